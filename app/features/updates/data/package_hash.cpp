/*
 * Computes the SHA-256 of a file and throws unless it equals the expected hexadecimal text. Both
 * sides are lower-cased first, so letter case does not matter.
 */
#include "features/updates/data/package_hash.h"

#include "core/utils/app_error.h"

#include <QCryptographicHash>
#include <QFile>

namespace package_hash {

QString sha256HexOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // False means the file was not read to its end, so no hash of a partial file is returned.
    if (!hash.addData(&file))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

void assertMatches(const QString &actualHex, const QString &expectedSha256)
{
    // An empty expectation is no exemption: it differs from any 64 digits and throws.
    const QString expected = expectedSha256.trimmed().toLower();
    if (actualHex.toLower() != expected)
        throw AppError(QStringLiteral("SHA-256 не совпадает: ожидалось %1, получено %2").arg(expected, actualHex),
                       AppError::Kind::InvalidArgument);
}

void assertFileMatches(const QString &path, const QString &expectedSha256)
{
    assertMatches(sha256HexOfFile(path), expectedSha256);
}

} // namespace package_hash
