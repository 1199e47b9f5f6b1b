#include "features/updates/data/content_sql_migration_runner.h"

#include "core/database/local_database.h"
#include "core/database/sqlite_local_database.h"
#include "core/utils/app_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString kCreateTable = QStringLiteral("CREATE TABLE IF NOT EXISTS applied_content_migrations (\n"
                                            "  name TEXT NOT NULL PRIMARY KEY,\n"
                                            "  applied_at INTEGER NOT NULL\n"
                                            ")\n");

bool isBlankScript(const QString &text)
{
    return text.trimmed().isEmpty();
}

// A script from a pack may change the year's catalogue, nothing else: not
// another database file (ATTACH), not the connection's settings.
struct MainDatabaseOnly {
    explicit MainDatabaseOnly(LocalDatabase &db)
    {
        if (auto *sqlite = dynamic_cast<SqliteLocalDatabase *>(&db))
            connection = sqlite->connection().get();
        if (!connection)
            throw AppError::state(QStringLiteral("Скрипты содержимого выполняются только на базе SQLite"));
        connection->setMainDatabaseOnly(true);
    }
    ~MainDatabaseOnly() { connection->setMainDatabaseOnly(false); }
    MainDatabaseOnly(const MainDatabaseOnly &) = delete;
    MainDatabaseOnly &operator=(const MainDatabaseOnly &) = delete;
    SqliteConnection *connection = nullptr;
};

// The applied names, in order; stops at the first failing script.
QStringList applyAll(LocalDatabase &db, std::vector<ContentSqlMigrationRunner::Script> scripts)
{
    db.execute(kCreateTable);
    std::sort(scripts.begin(), scripts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const qint64 appliedAt = QDateTime::currentMSecsSinceEpoch();
    QStringList applied;
    for (const auto &[name, sql] : scripts) {
        if (!db.rawQuery(QStringLiteral("SELECT 1 AS ok FROM applied_content_migrations WHERE name = ?"), {name}).isEmpty())
            continue;
        db.transaction([&](LocalDatabase &tx) {
            // A script of nothing but blanks and comments runs no statement.
            if (!isBlankScript(sql)) {
                const MainDatabaseOnly confined(db);
                try {
                    tx.execute(sql);
                } catch (const AppError &e) {
                    // SQLite's plain error (code 1) is the script's own fault:
                    // a syntax error, a missing table. Its text stays in the
                    // log, never in the message. Busy files, a full disk or a
                    // refused attach say nothing of the script.
                    static const QRegularExpression code(QStringLiteral("\\(код (\\d+)\\)"));
                    const QRegularExpressionMatch m = code.match(e.message());
                    if (!e.detail().startsWith(QLatin1String("SQL: ")) || !m.hasMatch() || m.captured(1) != QLatin1String("1"))
                        throw;
                    AppError refused = AppError::invalidArgument(
                        QStringLiteral("migrations"),
                        QStringLiteral("скрипт «%1» не принят базой данных (код 1)").arg(name));
                    refused.setDetail(QStringLiteral("script ") + name + QStringLiteral(": ") + e.detail());
                    throw refused;
                }
            }
            tx.execute(QStringLiteral("INSERT INTO applied_content_migrations (name, applied_at) VALUES (?, ?)"),
                       {name, appliedAt});
        });
        applied << name;
    }
    return applied;
}

} // namespace

QStringList ContentSqlMigrationRunner::applyScripts(LocalDatabase &mainDatabase, std::vector<Script> scripts) const
{
    return applyAll(mainDatabase, std::move(scripts));
}

void ContentSqlMigrationRunner::applyMigrationsDirectory(const QString &mainDatabasePath, const QString &directory) const
{
    if (!QFileInfo(directory).isDir())
        return;
    std::vector<Script> scripts;
    const QFileInfoList files = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo &file : files) {
        if (file.suffix().toLower() != QLatin1String("sql"))
            continue;
        QFile f(file.absoluteFilePath());
        if (!f.open(QIODevice::ReadOnly))
            throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(f.fileName(), f.errorString()));
        const QByteArray bytes = f.readAll();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (utf8.hasError())
            throw AppError::invalidArgument(QStringLiteral("file"), QStringLiteral("скрипт не в кодировке UTF-8"),
                                            file.fileName());
        scripts.emplace_back(file.fileName(), text);
    }
    // A connection of its own, no schema work: the program's connection to
    // the file is closed while this runs.
    SqliteOpenOptions options;
    auto db = SqliteLocalDatabase::open(mainDatabasePath, options);
    try {
        applyAll(*db, std::move(scripts));
    } catch (...) {
        db->close();
        throw;
    }
    db->close();
}
