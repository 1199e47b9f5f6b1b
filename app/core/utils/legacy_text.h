#pragma once

#include <QByteArray>
#include <QString>

// Text files of the legacy reporting program come either as UTF-8 or as
// Windows-1251, with nothing in the file to tell which.

// Strict UTF-8 (a leading byte-order mark dropped) when the whole input is
// well-formed; otherwise the whole input as Windows-1251, byte by byte.
QString decodeBytes(const QByteArray &bytes);

// One byte per UTF-16 code unit; code units without a Windows-1251 code
// (and each half of a surrogate pair) become "?".
QByteArray encodeCp1251Bytes(const QString &text);

// Whether the input is well-formed UTF-8: no stray continuation bytes,
// overlong forms, encoded surrogates, code points past U+10FFFF or
// truncated sequences.
bool isWellFormedUtf8(const char *data, qsizetype size);

// The character that Windows-1251 byte b stands for.
QChar cp1251ByteToChar(unsigned char b);
