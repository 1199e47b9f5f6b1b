/*
 * Strips numbering from decoded formula text line by line with plain text rules. The two
 * multi-line methods share stripTrailingNumericLabel and keep the number of lines, since a line
 * that becomes empty stays in place. The single instance holds no state.
 */
#include "shared/services/formula/axis_title_semantic_normalizer.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kChainSeparator = QStringLiteral(" -> ");

// Digits with an optional final dot and blanks around: «12» and «12.» match, «1.2» does not.
bool isPureNumber(const QString &text)
{
    static const QRegularExpression pure(QStringLiteral("^\\s*\\d+\\.?\\s*$"));
    return pure.match(text).hasMatch();
}

} // namespace

const AxisTitleSemanticNormalizer &AxisTitleSemanticNormalizer::instance()
{
    static const AxisTitleSemanticNormalizer normalizer;
    return normalizer;
}

QString AxisTitleSemanticNormalizer::stripTrailingNumericLabel(const QString &line) const
{
    const QString t = line.trimmed();
    if (t.isEmpty())
        return t;
    // Just the last part is examined, so one label goes per call: «1 -> 2» gives «1», not the
    // empty text.
    const qsizetype at = t.lastIndexOf(kChainSeparator);
    if (at >= 0) {
        if (isPureNumber(t.mid(at + kChainSeparator.size()))) {
            QString before = t.left(at);
            while (!before.isEmpty() && before.back().isSpace())
                before.chop(1);
            return before;
        }
        return t;
    }
    return isPureNumber(t) ? QString() : t;
}

QString AxisTitleSemanticNormalizer::stripTrailingNumericLabelsInDecode(const QString &text) const
{
    if (text.isEmpty())
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = stripTrailingNumericLabel(line);
    return lines.join(QLatin1Char('\n'));
}

QString AxisTitleSemanticNormalizer::normalizeDecodeForInvariantCompare(const QString &text) const
{
    if (text.isEmpty())
        return text;
    static const QRegularExpression leadingAxisIndex(QStringLiteral("^(\\s*)(?:стр|гр)\\.\\d+\\s*"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // The number goes first, the index second: «стр.2 10» ends as «10», where the reverse
        // order would leave nothing.
        line = stripTrailingNumericLabel(line);
        line.replace(leadingAxisIndex, QStringLiteral("\\1"));
    }
    return lines.join(QLatin1Char('\n'));
}
