/*
 * Stores one access token with its expiry, either in a JSON file or in memory behind a mutex, and
 * converts expiry times to and from UTC text. The factory at the end picks the storage by whether
 * the directory is blank. The file storage caches nothing: each read opens the file anew, and the
 * token and the expiry are read separately.
 */
#include "shared/api/access_token_storage.h"

#include "core/utils/app_error.h"
#include "shared/api/private_file.h"
#include "shared/api/access_token_file_codec.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

// The file's text; none when it is missing or cannot be read.
std::optional<QByteArray> readTokenFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

QString formatAccessTokenExpiry(const QDateTime &time)
{
    // The time is moved to UTC first, which makes the appended Z true: 11:30 at +03:00 is written
    // as 08:30:00.000Z.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseIsoDateTimeUtc(const QString &text)
{
    // Qt reads at most milliseconds; other writers may give microseconds, so
    // the fraction is cut to three digits before parsing.
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString t = text.trimmed();
    // Cuts and does not round: .999999 becomes .999, while .12 does not match and stays as it is.
    t.replace(longFraction, QStringLiteral("\\1"));
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toUTC();
}

FileAccessTokenStorage::FileAccessTokenStorage(const QString &directory) : _directory(directory.trimmed()) {}

QString FileAccessTokenStorage::filePath() const
{
    return QDir(_directory).filePath(QString::fromLatin1(kFileName));
}

std::optional<QString> FileAccessTokenStorage::readAccessToken() const
{
    const std::optional<QByteArray> text = readTokenFile(filePath());
    if (!text)
        return std::nullopt;
    std::optional<QString> token = access_token_file_codec::textMember(*text, "token");
    // An empty token in the file counts as nothing stored.
    if (!token || token->isEmpty())
        return std::nullopt;
    return token;
}

std::optional<QDateTime> FileAccessTokenStorage::readAccessExpiresAt() const
{
    const std::optional<QByteArray> file = readTokenFile(filePath());
    if (!file)
        return std::nullopt;
    const std::optional<QString> text = access_token_file_codec::textMember(*file, "expiresAt");
    if (!text || text->isEmpty())
        return std::nullopt;
    return parseIsoDateTimeUtc(*text);
}

void FileAccessTokenStorage::saveAccessToken(const QString &token, const QDateTime &expiresAt)
{
    private_file::writeAtomically(filePath(), access_token_file_codec::encode(token, formatAccessTokenExpiry(expiresAt)));
}

void FileAccessTokenStorage::clear()
{
    QFile file(filePath());
    // A missing file is already the wanted state, so clearing twice does not throw.
    if (file.exists() && !file.remove())
        throw AppError::io(QStringLiteral("Не удалось удалить файл %1: %2").arg(filePath(), file.errorString()));
}

std::optional<QString> MemoryAccessTokenStorage::readAccessToken() const
{
    // The lock is held until the returned copy is made, so a concurrent save cannot change the
    // value midway.
    std::lock_guard lock(_mutex);
    return _token;
}

std::optional<QDateTime> MemoryAccessTokenStorage::readAccessExpiresAt() const
{
    std::lock_guard lock(_mutex);
    return _expiresAt;
}

void MemoryAccessTokenStorage::saveAccessToken(const QString &token, const QDateTime &expiresAt)
{
    std::lock_guard lock(_mutex);
    _token = token;
    // Kept in UTC, as the file storage also returns it.
    _expiresAt = expiresAt.toUTC();
}

void MemoryAccessTokenStorage::clear()
{
    std::lock_guard lock(_mutex);
    _token.reset();
    _expiresAt.reset();
}

std::unique_ptr<AccessTokenStorage> createAccessTokenStorage(const QString &directory)
{
    // Spaces alone count as blank and select the memory storage, whose token is gone once the
    // object is destroyed.
    const QString trimmed = directory.trimmed();
    if (trimmed.isEmpty())
        return std::make_unique<MemoryAccessTokenStorage>();
    return std::make_unique<FileAccessTokenStorage>(trimmed);
}
