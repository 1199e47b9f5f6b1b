#pragma once

#include <QString>
#include <QStringList>

namespace worksheet {

// Quoted texts and backslash-escaped characters of a format code stand in
// the code as private-use placeholders from this base on, so that the format
// letters inside them are not read; at most 255 are kept, later ones stay as
// they are.
inline constexpr char16_t kFormatLiteralBase = 0xE000;

// Replaces the literals of a format code by placeholders, appending their
// texts to `literals` in order.
QString extractFormatLiterals(QStringView in, QStringList *literals);

} // namespace worksheet
