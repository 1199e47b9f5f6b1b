/*
 * Reads and writes the text of transfer files, one quoted line per cell, and draws a few facts
 * from their file names. Parsing splits the text, passes each line to the shared quoted-line
 * parser and converts the numeric fields; formatting emits the fields in the same order: data,
 * year, form, table, column, row. That order is fixed by position in both directions, so a change
 * to one needs the same change in the other. The suffix checks tell ids from names in the form
 * field, which is the flag the line filter takes.
 */
#include "shared/data/form_data_file_codec.h"

#include "shared/data/legacy_quoted_cell_line.h"

#include <QStringList>

#include <charconv>
#include <cmath>

namespace {

std::optional<qint64> readInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Plain spaces are dropped anywhere and a comma counts as the decimal point, so "1 234,5" reads as
// 1234.5, while "1,234.5" turns into "1.234.5" and gives none.
std::optional<double> readValue(QString text)
{
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString charsOf(double value, std::chars_format format)
{
    // The largest double has 309 integer digits in fixed form, so 400 characters hold it with its
    // sign. Without a precision argument std::to_chars writes the shortest text that reads back as
    // the same value.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// «1e-07» as «1e-7»: the exponent without leading zeros.
QString trimExponent(const QString &text)
{
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    QString sign;
    if (exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+'))) {
        if (exponent[0] == QLatin1Char('-'))
            sign = QStringLiteral("-");
        exponent = exponent.mid(1);
    }
    // The last digit is kept, so "00" shrinks to "0" and not to nothing. A plus sign is dropped on
    // the way: "1e+07" becomes "1e7".
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return mantissa + QLatin1Char('e') + sign + exponent;
}

// Compares the last four characters of the lower-cased file name, so the suffix passed in must be
// four characters long and in lower case. Both slash kinds are accepted as separators on every
// platform.
bool hasSuffix(const QString &path, const QString &suffix)
{
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1).toLower();
    return name.size() >= 4 && name.right(4) == suffix;
}

} // namespace

QList<FormDataFileCellLine> parseFormDataFileText(const QString &text)
{
    QList<FormDataFileCellLine> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const std::optional<QStringList> fields = parseLegacyQuotedCellLine(line);
        if (!fields)
            continue;
        const auto data = readValue(fields->at(0));
        const auto year = readInteger(fields->at(1));
        const auto column = readInteger(fields->at(4));
        const auto row = readInteger(fields->at(5));
        // One unreadable number drops the whole line. Form and table stay as text, because the
        // form field may hold an id or a name.
        if (!data || !year || !column || !row)
            continue;
        out.append(FormDataFileCellLine{*data, *year, fields->at(2), fields->at(3), *column, *row});
    }
    return out;
}

QString formatFormDataFileValue(double value)
{
    // The test is negated so that NaN, for which every comparison is false, also ends up here as
    // "0"; so does -1e-13.
    if (!(std::fabs(value) >= 1e-12))
        return std::isnan(value) ? QStringLiteral("0") : QStringLiteral("0");
    if (!std::isfinite(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Whole values skip the exponent form at any size: 1e20 is written out with all its 21 digits.
    if (std::round(value) == value)
        return charsOf(value, std::chars_format::fixed);
    if (std::fabs(value) < 1e-6)
        return trimExponent(charsOf(value, std::chars_format::scientific));
    return charsOf(value, std::chars_format::fixed);
}

QString formatFormDataFileText(const QList<FormDataFileCellLine> &lines)
{
    QString out;
    for (const FormDataFileCellLine &l : lines) {
        out += formatLegacyQuotedCellLine({formatFormDataFileValue(l.data), QString::number(l.year), l.form, l.table,
                                           QString::number(l.column), QString::number(l.row)});
        out += QStringLiteral("\r\n");
    }
    return out;
}

std::optional<bool> isFormDataOvtByName(const QString &path)
{
    if (hasSuffix(path, QStringLiteral(".ovt")))
        return true;
    if (hasSuffix(path, QStringLiteral(".ovd")))
        return false;
    return std::nullopt;
}

std::optional<bool> isSummaryTransferRpsByName(const QString &path)
{
    if (hasSuffix(path, QStringLiteral(".rps")))
        return true;
    if (hasSuffix(path, QStringLiteral(".rpd")))
        return false;
    return std::nullopt;
}

bool formDataFileLineMatchesSelectedForms(const QString &formField, const QMap<qint64, QString> &formNamesById,
                                          const QSet<QString> &chosenFormNamesUpper, bool formFieldIsId)
{
    if (chosenFormNamesUpper.isEmpty())
        return true;
    QString name = formField;
    if (formFieldIsId) {
        const auto id = readInteger(formField);
        if (!id)
            return false;
        const auto it = formNamesById.constFind(*id);
        if (it == formNamesById.cend())
            return false;
        // The mapped name goes through the same trimming and upper-casing below as a name taken
        // straight from the line, so both kinds of file meet the chosen set in one form.
        name = it.value();
    }
    return chosenFormNamesUpper.contains(name.trimmed().toUpper());
}

QString hospitalUnitFromFormDataFileName(const QString &path)
{
    QString name = path;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    // A dot counts as the start of the extension only within the last four characters. For "Clinic
    // 1 - all - 2024.ovd" the cut leaves "Clinic 1 - all - 2024", and the first " - " then leaves
    // "Clinic 1".
    if (dot >= 0 && dot >= name.size() - 4)
        name = name.left(dot);
    const qsizetype dash = name.indexOf(QStringLiteral(" - "));
    if (dash >= 0)
        name = name.left(dash);
    return name.trimmed();
}
