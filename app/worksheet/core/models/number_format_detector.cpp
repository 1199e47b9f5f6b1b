/*
 * Recognises typed numbers by their decoration and returns a format code together with the plain
 * value. The detector tests for a percent sign, then a dollar sign, then a comma; the last two
 * share the strict grouped-number reader. Plain numbers without any of these yield nothing.
 */
#include "worksheet/core/models/number_format_detector.h"

#include "core/utils/number_text.h"

namespace worksheet {

namespace {

// Accepts ASCII digits only; an empty text is false, which is what makes the reader below refuse
// ".5".
bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

} // namespace

// Checks the grouping first and then hands the digits without commas to the number parser:
// "-1,234.5" is parsed as "1234.5" and negated at the end.
std::optional<double> NumberFormatDetector::parseFormattedNumber(QStringView text)
{
    bool negative = false;
    if (text.startsWith(u'-')) {
        negative = true;
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    QStringView integerPart = text;
    QStringView fractionPart;
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0) {
        integerPart = text.left(dot);
        fractionPart = text.mid(dot + 1);
        // Splitting at the first point leaves any second one in the fraction, so "1.2.3" fails
        // here, as does "1." with its empty fraction.
        if (fractionPart.isEmpty() || !allDigits(fractionPart))
            return std::nullopt;
    }
    if (integerPart.startsWith(u',') || integerPart.endsWith(u','))
        return std::nullopt;
    QString digits;
    if (integerPart.contains(u',')) {
        const auto groups = integerPart.split(u',');
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const QStringView group = groups[i];
            // The first group may have one to three digits and the others exactly three, so
            // "1,234,567" passes but "12,34" and "1234,567" do not.
            const bool sizeOk = i == 0 ? group.size() >= 1 && group.size() <= 3 : group.size() == 3;
            if (!sizeOk || !allDigits(group))
                return std::nullopt;
            digits += group;
        }
    } else {
        if (!allDigits(integerPart))
            return std::nullopt;
        digits = integerPart.toString();
    }
    if (!fractionPart.isEmpty())
        digits += u'.' + fractionPart.toString();
    double value = 0;
    if (!numtext::gridParseDouble(digits, &value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<std::pair<CellFormat, CellValue>> NumberFormatDetector::detect(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // "12.5%" gives the code "0.00%" and the value 0.125. If the number does not parse, control
    // falls through, but the later branches accept only digits before the end and so refuse the
    // percent sign.
    if (text.endsWith(u'%')) {
        const QString number = text.chopped(1).trimmed();
        double value = 0;
        if (numtext::gridParseDouble(number, &value)) {
            const QString code = number.contains(u'.') ? QStringLiteral("0.00%") : QStringLiteral("0%");
            return std::make_pair(CellFormat(CellFormatType::percentage, code), CellValue::number(value / 100));
        }
    }
    // The sign is removed before parsing, so a minus is read behind it, as in "$-5". The code has
    // two decimals whether or not any were typed.
    if (text.startsWith(u'$')) {
        if (const auto value = parseFormattedNumber(QStringView(text).mid(1).trimmed()))
            return std::make_pair(CellFormat(CellFormatType::currency, QStringLiteral("$#,##0.00")), CellValue::number(*value));
    }
    // A comma is required here, so "1234.5" gets no format from this branch.
    if (text.contains(u',')) {
        if (const auto value = parseFormattedNumber(text)) {
            const QString code = text.contains(u'.') ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
            return std::make_pair(CellFormat(CellFormatType::number, code), CellValue::number(*value));
        }
    }
    return std::nullopt;
}

} // namespace worksheet
