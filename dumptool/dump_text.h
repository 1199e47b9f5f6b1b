#pragma once

#include "dumptool/legacy_access_database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace dumptool {

// Every UTF-16 code unit outside 32..126 becomes \uXXXX (lower-case hex);
// the result is pure ASCII.
QByteArray jsonEscape(const QString &text);
// The nine characters that Windows file names cannot hold become "_".
QString safeTableFileName(const QString &table);
// "0.##############" over at most 18 significant digits, "." as separator;
// 1e18 and more in the general form with 15 digits ("1E20"); NaN and
// infinities, which JSON cannot hold, as null.
QByteArray formatJsonFloat(double value);
QByteArray formatJsonDateTime(const LegacyDateTime &v);
QByteArray formatJsonDate(const LegacyDateTime &v);
QByteArray formatJsonTime(const LegacyDateTime &v);

struct DataFileIndex {
    bool accepted = false;
    QString nText;
};
// "data<N>.mdb" with N a whole number (surrounding blanks allowed); the
// prefix and the extension are compared without regard to ASCII case.
DataFileIndex parseDataFileIndex(const QString &fileName);
qint64 parseIntOr(const QString &text, qint64 fallback);
bool isDatabaseFormatError(const QString &message);

} // namespace dumptool

// Jet 4 stores UTF-16 (little-endian) code units, either as they are or,
// after the mark FF FE, in runs that alternate at each zero byte between one
// byte per unit (its high byte zero) and two. Read here unit by unit, a
// character outside the basic plane keeps both halves of its surrogate pair
// (libmdb's conversion turns each into "?"). A last odd byte is dropped.
QString decodeJet4Text(QByteArrayView bytes);
