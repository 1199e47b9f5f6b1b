#pragma once

#include <QDateTime>
#include <optional>

namespace worksheet {

// The lenient date-text reader behind CellValue::parse. Matching is
// case-insensitive and the whole (trimmed) text must match one of:
//   yyyy-M-d and yyyy/M/d, optionally followed by " " or "T" and a time
//     H:mm, H:mm:ss or H:mm:ss.f (1 to 6 fraction digits), optionally "Z";
//   yyyy-mmm-d                      2024-Mar-05
//   d<s>mmm<s>yy and d<s>mmm<s>yyyy 5-Mar-24, 5/Mar/2024, 5 March 2024
//                                   (<s> is "-", "/" or a blank, the same
//                                   both times)
//   mmm d yyyy, mmm d, yyyy         Mar 5 2024, March 5, 2024
//   M/d/yyyy, M-d-yyyy, M.d.yyyy    month first; day first only when the
//                                   first number cannot be a month (25.12.2024)
// where M and d have one or two digits, yyyy four digits, yy two digits
// (00-68 -> 20xx, 69-99 -> 19xx) and mmm/mmmm the English month abbreviation
// or full name. The date must exist in the calendar. A date without "Z" is local
// time; with "Z" it is UTC.
class LenientDateParser {
public:
    static std::optional<QDateTime> tryParse(QStringView text);
};

} // namespace worksheet
