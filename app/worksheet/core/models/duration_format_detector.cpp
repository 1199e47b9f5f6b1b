/*
 * Recovers the format a duration was typed in by rendering the value through the candidate codes
 * in turn until one gives back the trimmed text.
 */
#include "worksheet/core/models/duration_format_detector.h"

#include "worksheet/core/models/date_time_formatter.h"

namespace worksheet {

std::optional<CellFormat> DurationFormatDetector::detect(const QString &input, Duration value)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (const char16_t *code : {u"[h]:mm:ss", u"[h]:mm", u"[m]:ss"}) {
        CellFormat format(CellFormatType::duration, QString::fromUtf16(code));
        // The comparison is exact, so a text spelled differently from the formatter's output gets
        // no format.
        if (DateTimeFormatter::formatDuration(value, format) == text)
            return format;
    }
    return std::nullopt;
}

} // namespace worksheet
