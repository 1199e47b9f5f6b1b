#include "shared/services/config/app_runtime_config.h"

#include "core/utils/app_error.h"
#include "core/utils/crypto_utils.h"
#include "shared/services/config/app_runtime_config_codec.h"
#include "shared/services/config/atomic_file_writer.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDate>
#include <QDir>
#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

int currentLocalYear()
{
    return QDate::currentDate().year();
}

std::mutex &saveMutex()
{
    static std::mutex m;
    return m;
}

// The bytes of the settings file.
QByteArray readSettingsText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// The file holds the token signing secret and keys: a copy restored with
// the usual 0644 is made private again as soon as it is read.
void keepPrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(name.constData(), st.st_mode & 0700);
}

// Replaces a password given in clear with its tagged hash. True when it did.
bool hashInPlace(QString &secret)
{
    if (secret.trimmed().isEmpty() || crypto::isHashedSecret(secret))
        return false;
    secret = crypto::hashSecret(secret);
    return true;
}

} // namespace

// --- NsiConfig --------------------------------------------------------------

QString NsiConfig::resolvedBaseUrl() const
{
    QString url = baseUrl.trimmed();
    if (url.isEmpty())
        url = QString::fromLatin1(kDefaultBaseUrl);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

// --- UserUiConfig -----------------------------------------------------------

namespace {
double clampZoom(double zoom)
{
    return std::clamp(zoom, 0.1, 4.0);
}
} // namespace

double UserUiConfig::resolvedWorksheetZoom() const
{
    return clampZoom(worksheetZoom.value_or(1.0));
}

// --- AppRuntimeConfig -------------------------------------------------------

AppRuntimeConfig AppRuntimeConfig::defaults()
{
    AppRuntimeConfig c;
    c.year = currentLocalYear();
    return c;
}

AppRuntimeConfig AppRuntimeConfig::copyWith(const AppRuntimeConfigChanges &changes) const
{
    AppRuntimeConfig c = *this;
    if (changes.year)
        c.year = *changes.year;
    if (changes.databases)
        c.databases = *changes.databases;
    if (changes.activeDatabasePath)
        c.activeDatabasePath = *changes.activeDatabasePath;
    if (changes.clearActiveSubReportId)
        c.activeSubReportId.reset();
    else if (changes.activeSubReportId)
        c.activeSubReportId = *changes.activeSubReportId;
    if (changes.server)
        c.server = *changes.server;
    if (changes.serverClient)
        c.serverClient = *changes.serverClient;
    if (changes.recentAppUserLogins)
        c.recentAppUserLogins = *changes.recentAppUserLogins;
    if (changes.userUi)
        c.userUi = *changes.userUi;
    return c;
}

DatabaseStorageEntry AppRuntimeConfig::resolvedActiveEntry(const QString &applicationRoot) const
{
    if (databases.isEmpty())
        throw AppError::state(QStringLiteral("databases is empty"));
    if (activeDatabasePath && !activeDatabasePath->isEmpty()) {
        for (const auto &entry : databases)
            if (databaseStorageRootsEqual(entry.path, *activeDatabasePath, applicationRoot))
                return entry;
    }
    return databases.first();
}

// --- the file ---------------------------------------------------------------

QString appRuntimeConfigFilePath(const QString &applicationRoot)
{
    return QDir::cleanPath(applicationRoot + QStringLiteral("/orvanta.config.json"));
}

AppRuntimeConfig loadOrCreateAppRuntimeConfig(const QString &applicationRoot)
{
    const QString path = appRuntimeConfigFilePath(applicationRoot);
    if (!QFileInfo::exists(path)) {
        const AppRuntimeConfig c = AppRuntimeConfig::defaults();
        saveAppRuntimeConfig(applicationRoot, c);
        return c;
    }
    keepPrivate(path);
    const auto [c0, olderLayout] = app_runtime_config_codec::fromText(readSettingsText(path), path, applicationRoot);
    AppRuntimeConfig c = c0;
    // Passwords written in clear by the installer are kept only as hashes.
    const bool hashedManager = hashInPlace(c.managerPassword);
    const bool hashedAdmin = hashInPlace(c.adminModePassword);
    if (olderLayout) {
        saveAppRuntimeConfig(applicationRoot, c);
    } else if (hashedManager || hashedAdmin) {
        try {
            saveAppRuntimeConfig(applicationRoot, c);
        } catch (const AppError &) {
            // A read-only installation still starts; the value in memory
            // holds the hash either way.
        }
    }
    return c;
}

void saveAppRuntimeConfigReplacingUserUi(const QString &applicationRoot, const AppRuntimeConfig &config)
{
    std::lock_guard lock(saveMutex());
    writeFileAtomically(appRuntimeConfigFilePath(applicationRoot), app_runtime_config_codec::text(config));
}

void saveAppRuntimeConfig(const QString &applicationRoot, const AppRuntimeConfig &config)
{
    std::lock_guard lock(saveMutex());
    const QString path = appRuntimeConfigFilePath(applicationRoot);
    AppRuntimeConfig value = config;
    if (!value.userUi.hasAnyPreference() && QFileInfo::exists(path)) {
        try {
            const UserUiConfig kept = app_runtime_config_codec::userUiFromText(readSettingsText(path));
            if (kept.hasAnyPreference())
                value.userUi = kept;
        } catch (const std::exception &) {
            // An unreadable old file only means there is nothing to keep.
        }
    }
    writeFileAtomically(path, app_runtime_config_codec::text(value));
}
