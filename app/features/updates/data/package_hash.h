#pragma once

#include <QString>

// SHA-256 checks of update packages, downloaded or local.
namespace package_hash {

// 64 lower-case hexadecimal digits; the file is read in pieces.
QString sha256HexOfFile(const QString &path);
// Throws AppError "SHA-256 не совпадает: ожидалось <expected>, получено
// <actual>" unless the hashes agree (the expected one trimmed, any case).
void assertMatches(const QString &actualHex, const QString &expectedSha256);
void assertFileMatches(const QString &path, const QString &expectedSha256);

} // namespace package_hash
