/*
 * Finds the date format a user typed by working backwards: it renders the already parsed value
 * with one candidate code after another and keeps the first whose output equals the text. Text
 * that no candidate reproduces gives no format.
 */
#include "worksheet/core/models/date_format_detector.h"

#include "worksheet/core/models/date_time_formatter.h"

namespace worksheet {

std::optional<CellFormat> DateFormatDetector::detect(const QString &input, const QDateTime &value, bool dayFirst)
{
    static const char16_t *const common[] = {u"yyyy-MM-dd", u"yyyy-mmm-dd", u"d-mmm-yy", u"d-mmm-yyyy", u"d/mmm/yyyy", u"d mmmm yyyy"};
    // Both lists hold the same codes, and only the order differs. It matters when day and month
    // are equal: "5/5/2024" yields m/d/yyyy here but d/m/yyyy from the day-first list.
    static const char16_t *const monthFirst[] = {u"mm/dd/yyyy", u"m/d/yyyy", u"dd/mm/yyyy", u"d/m/yyyy",
                                                 u"m-d-yyyy",   u"d-m-yyyy", u"m.d.yyyy",   u"d.m.yyyy"};
    static const char16_t *const dayFirstOrder[] = {u"dd/mm/yyyy", u"d/m/yyyy", u"mm/dd/yyyy", u"m/d/yyyy",
                                                    u"d-m-yyyy",   u"m-d-yyyy", u"d.m.yyyy",   u"m.d.yyyy"};
    const QString text = input.trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    auto tryCode = [&](const char16_t *code) -> std::optional<CellFormat> {
        CellFormat format(CellFormatType::date, QString::fromUtf16(code));
        // Lower-casing both sides lets "5-MAR-24" match the rendered "5-Mar-24".
        if (DateTimeFormatter::formatDateTime(value, format).toLower() == text)
            return format;
        return std::nullopt;
    };
    for (const char16_t *code : common)
        if (auto format = tryCode(code))
            return format;
    for (const char16_t *code : dayFirst ? dayFirstOrder : monthFirst)
        if (auto format = tryCode(code))
            return format;
    return std::nullopt;
}
} // namespace worksheet
