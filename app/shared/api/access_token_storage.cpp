#include "shared/api/access_token_storage.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "shared/api/private_file.h"
#include "shared/data/json_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

Json readTokenFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return Json();
    const QByteArray bytes = file.readAll();
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded() || !value.is_object())
        return Json();
    return value;
}

} // namespace

QString formatAccessTokenExpiry(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseIsoDateTimeUtc(const QString &text)
{
    // Qt reads at most milliseconds; other writers may give microseconds, so
    // the fraction is cut to three digits before parsing.
    static const QRegularExpression longFraction(QStringLiteral("(\\.\\d{3})\\d+"));
    QString t = text.trimmed();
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
    const Json obj = readTokenFile(filePath());
    if (!obj.is_object())
        return std::nullopt;
    auto it = obj.find("token");
    if (it == obj.end() || !it->is_string())
        return std::nullopt;
    QString token = it->get<QString>();
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

std::optional<QDateTime> FileAccessTokenStorage::readAccessExpiresAt() const
{
    const Json obj = readTokenFile(filePath());
    if (!obj.is_object())
        return std::nullopt;
    auto it = obj.find("expiresAt");
    if (it == obj.end() || !it->is_string())
        return std::nullopt;
    const QString text = it->get<QString>();
    if (text.isEmpty())
        return std::nullopt;
    return parseIsoDateTimeUtc(text);
}

void FileAccessTokenStorage::saveAccessToken(const QString &token, const QDateTime &expiresAt)
{
    Json obj = Json::object();
    obj["token"] = token;
    obj["expiresAt"] = formatAccessTokenExpiry(expiresAt);
    private_file::writeAtomically(filePath(), json::dumpCompact(obj));
}

void FileAccessTokenStorage::clear()
{
    QFile file(filePath());
    if (file.exists() && !file.remove())
        throw AppError::io(QStringLiteral("Не удалось удалить файл %1: %2").arg(filePath(), file.errorString()));
}

std::optional<QString> MemoryAccessTokenStorage::readAccessToken() const
{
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
    const QString trimmed = directory.trimmed();
    if (trimmed.isEmpty())
        return std::make_unique<MemoryAccessTokenStorage>();
    return std::make_unique<FileAccessTokenStorage>(trimmed);
}
