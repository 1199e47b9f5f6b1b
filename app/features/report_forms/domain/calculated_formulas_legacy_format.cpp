/*
 * Turns one line of TAB-separated text into a parsed record, and a set of values back into such a
 * line. No state is kept between calls, and a line that cannot be read gives nullopt, not an
 * exception. tryParseLine hands back the calculation type, formula, condition and types still in
 * file form, and formatLine writes the calculation type as given, so callers do those translations
 * with the calcType helpers and conditionFromFile.
 */
#include "features/report_forms/domain/calculated_formulas_legacy_format.h"

#include <QStringList>

namespace CalculatedFormulasLegacyFormat {

namespace {

std::optional<qint64> readInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Any nonzero value becomes True, so a 5 written here reads back as 1.
QString flag(qint64 v)
{
    return v != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

std::optional<qint64> tryParseLegacyBoolOrInt(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true"))
        return 1;
    if (t == QLatin1String("false") || t.isEmpty())
        return 0;
    return readInteger(t);
}

std::optional<ParsedLegacyFormulaLine> tryParseLine(const QString &input)
{
    QString line = input;
    line.remove(u'\r');
    if (line.isEmpty())
        return std::nullopt;
    QStringList f;
    qsizetype start = 0;
    for (int i = 0; i < 10; ++i) {
        // Once the tabs run out, start stays -1 and the remaining fields are filled with empty
        // strings, so f ends up with eleven entries and the fixed indexes below stay in range.
        const qsizetype tab = start < 0 ? -1 : line.indexOf(u'\t', start);
        if (tab < 0) {
            f.append(start < 0 ? QString() : line.mid(start));
            start = -1;
        } else {
            f.append(line.mid(start, tab - start));
            start = tab + 1;
        }
    }
    f.append(start < 0 ? QString() : line.mid(start));
    for (int i : {0, 1, 2, 3, 7, 8, 9})
        f[i] = f[i].trimmed();
    // The average, index 9, is not required: a line that stops after the country is accepted and
    // gets average 0.
    for (int i : {0, 1, 2, 3, 7, 8})
        if (f[i].isEmpty())
            return std::nullopt;
    const auto row = readInteger(f[2]);
    const auto column = readInteger(f[3]);
    const auto koeff = readInteger(f[7]);
    const auto country = tryParseLegacyBoolOrInt(f[8]);
    if (!row || !column || !koeff || !country)
        return std::nullopt;
    const auto average = tryParseLegacyBoolOrInt(f[9]);
    // Unlike the country, which may be any integer, the average must be 0 or 1.
    if (!average || (*average != 0 && *average != 1))
        return std::nullopt;
    ParsedLegacyFormulaLine p;
    p.formName = f[0];
    p.tableName = f[1];
    p.rowIndex = *row;
    p.columnIndex = *column;
    p.calcType = f[4];
    p.formula = f[5];
    p.conditionText = f[6];
    p.koeff = *koeff;
    p.country = *country;
    p.average = *average;
    p.types = f[10];
    return p;
}

QString conditionToFile(const QString &text)
{
    QString s = text;
    // CR and LF get separate codes, so a CR LF pair becomes U+0002 U+0001 and conditionFromFile
    // restores it exactly.
    s.replace(u'\r', QChar(0x0002));
    s.replace(u'\n', QChar(0x0001));
    return s;
}

QString conditionFromFile(const QString &text)
{
    QString s = text;
    s.replace(QChar(0x0001), u'\n');
    s.replace(QChar(0x0002), u'\r');
    return s;
}

QString calcTypeDbToLegacyFile(const QString &storedType)
{
    return storedType.trimmed().toLower() == QLatin1String("cnt") ? QStringLiteral("False") : QStringLiteral("True");
}

QString calcTypeLegacyFileToDb(const QString &field)
{
    const QString t = field.trimmed().toLower();
    return t == QLatin1String("cnt") || t == QLatin1String("false") ? QStringLiteral("cnt") : QStringLiteral("sum");
}

QString formatLine(const LineValues &v)
{
    QString formula = conditionToFile(v.formula);
    formula.replace(u'\t', u' ');
    const QStringList fields = {
        v.formName,
        v.tableName,
        QString::number(v.rowIndex),
        QString::number(v.columnIndex),
        v.calcType,
        formula,
        conditionToFile(v.conditionText),
        QString::number(v.koeff),
        flag(v.country),
        flag(v.average),
        conditionToFile(v.types),
    };
    return fields.join(u'\t');
}

} // namespace CalculatedFormulasLegacyFormat
