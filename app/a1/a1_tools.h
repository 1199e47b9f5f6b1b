#pragma once

#include <QString>

namespace a1 {

// Column letters of a 0-based column index, bijective base 26 (0 -> A,
// 25 -> Z, 26 -> AA, 16383 -> XFD).
class A1Tools {
public:
    // Throws AppError (invalid argument) for a negative index.
    static QString a1Letters(qint64 columnIndex);
    // The 0-based index of upper- or lower-case letters; saturates far above
    // the sheet limit for absurdly long letter runs instead of overflowing.
    static qint64 columnIndexOf(QStringView letters);
};

} // namespace a1
