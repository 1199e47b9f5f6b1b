/*
 * Strips or writes a trailing year stamp. apply strips first, so repeating it replaces the stamp:
 * "Total_2024a" with 2025 gives "Total_2025a".
 */
#include "shared/domain/axis_mutation_control_comment_stamp.h"

#include <QRegularExpression>

namespace AxisMutationControlCommentStamp {

namespace {
QString withoutTrailingSpace(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}
} // namespace

QString stripYearSuffix(const QString &text)
{
    static const QRegularExpression stamp(QStringLiteral("(?:[-_\\s]\\d{4}[a-z]?)\\s*$"));
    QString out = text;
    // A single match is removed: "Total_2024a_2025a" becomes "Total_2024a".
    const QRegularExpressionMatch m = stamp.match(out);
    if (m.hasMatch())
        out.remove(m.capturedStart(), m.capturedLength());
    return withoutTrailingSpace(out);
}

QString apply(const QString &text, int year)
{
    const QString base = stripYearSuffix(text);
    const QString stamp = QStringLiteral("_%1a").arg(year);
    return base.isEmpty() ? stamp : base + stamp;
}

QChar normalizeLetter(const QString &letter)
{
    const QString t = letter.trimmed().toLower();
    // Only the first character counts: " B7" gives "b", while "7b" or a Cyrillic letter gives "a".
    if (!t.isEmpty() && t.at(0) >= QLatin1Char('a') && t.at(0) <= QLatin1Char('z'))
        return t.at(0);
    return QLatin1Char('a');
}

} // namespace AxisMutationControlCommentStamp
