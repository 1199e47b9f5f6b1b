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
// another database file (ATTACH), not the connection's settings, and with a
// narrower reach not the tables closed to it.
struct MainDatabaseOnly {
    MainDatabaseOnly(LocalDatabase &db, ContentSqlMigrationRunner::Reach reach)
    {
        if (auto *sqlite = dynamic_cast<SqliteLocalDatabase *>(&db))
            connection = sqlite->connection().get();
        if (!connection)
            throw AppError::state(QStringLiteral("Скрипты содержимого выполняются только на базе SQLite"));
        connection->setMainDatabaseOnly(true, reach == ContentSqlMigrationRunner::Reach::contentTables
                                                  ? ContentSqlMigrationRunner::closedTables()
                                                  : QStringList());
    }
    ~MainDatabaseOnly() { connection->setMainDatabaseOnly(false); }
    MainDatabaseOnly(const MainDatabaseOnly &) = delete;
    MainDatabaseOnly &operator=(const MainDatabaseOnly &) = delete;
    SqliteConnection *connection = nullptr;
};

// The engine's text stays in the log, never in the message: the script's
// name tells the caller which one to mend.
AppError refusedBy(const QString &name, const SqliteConnection::ScriptRefusal &refusal, const AppError &cause)
{
    using Reason = SqliteConnection::ScriptRefusal::Reason;
    QString message;
    switch (refusal.reason) {
    case Reason::closedTable:
        message = QStringLiteral("Скрипт «%1» отклонён: скриптам содержимого управляющего недоступна таблица «%2» "
                                 "(пользователи, их права и сессии, версии пакета и учёт скриптов)")
                      .arg(name, refusal.table);
        break;
    case Reason::schemaObject:
        message = QStringLiteral("Скрипт «%1» отклонён: скрипты содержимого управляющего не создают и не удаляют "
                                 "триггеры и представления")
                      .arg(name);
        break;
    default:
        message = QStringLiteral("Скрипт «%1» отклонён: скрипт содержимого меняет только таблицы основной базы года "
                                 "(без ATTACH, PRAGMA, временных таблиц и своих транзакций)")
                      .arg(name);
        break;
    }
    AppError refused = AppError::forbidden(message);
    refused.setDetail(QStringLiteral("script ") + name + QStringLiteral(": ") + cause.message() + QStringLiteral("; ")
                      + cause.detail());
    return refused;
}

// Runs one script on the transaction's view; false when it was applied before.
bool applyOne(LocalDatabase &db, LocalDatabase &tx, const QString &name, const QString &sql,
              ContentSqlMigrationRunner::Reach reach, qint64 appliedAt)
{
    if (!tx.rawQuery(QStringLiteral("SELECT 1 AS ok FROM applied_content_migrations WHERE name = ?"), {name}).isEmpty())
        return false;
    // A script of nothing but blanks and comments runs no statement.
    if (!isBlankScript(sql)) {
        const MainDatabaseOnly confined(db, reach);
        try {
            tx.execute(sql);
        } catch (const AppError &e) {
            if (e.kind() == AppError::Kind::Forbidden)
                throw refusedBy(name, confined.connection->lastScriptRefusal(), e);
            // SQLite's plain error (code 1) is the script's own fault: a
            // syntax error, a missing table. Its text stays in the log,
            // never in the message. Busy files or a full disk say nothing
            // of the script.
            static const QRegularExpression code(QStringLiteral("\\(код (\\d+)\\)"));
            const QRegularExpressionMatch m = code.match(e.message());
            if (!e.detail().startsWith(QLatin1String("SQL: ")) || !m.hasMatch() || m.captured(1) != QLatin1String("1"))
                throw;
            AppError refused = AppError::invalidArgument(
                QStringLiteral("migrations"), QStringLiteral("скрипт «%1» не принят базой данных (код 1)").arg(name));
            refused.setDetail(QStringLiteral("script ") + name + QStringLiteral(": ") + e.detail());
            throw refused;
        }
    }
    tx.execute(QStringLiteral("INSERT INTO applied_content_migrations (name, applied_at) VALUES (?, ?)"), {name, appliedAt});
    return true;
}

// The applied names, in order; stops at the first failing script.
QStringList applyAll(LocalDatabase &db, std::vector<ContentSqlMigrationRunner::Script> scripts,
                     ContentSqlMigrationRunner::Reach reach, bool oneTransaction)
{
    db.execute(kCreateTable);
    std::sort(scripts.begin(), scripts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const qint64 appliedAt = QDateTime::currentMSecsSinceEpoch();
    QStringList applied;
    if (oneTransaction) {
        db.transaction([&](LocalDatabase &tx) {
            for (const auto &[name, sql] : scripts)
                if (applyOne(db, tx, name, sql, reach, appliedAt))
                    applied << name;
        });
        return applied;
    }
    for (const auto &[name, sql] : scripts)
        if (db.transaction([&](LocalDatabase &tx) { return applyOne(db, tx, name, sql, reach, appliedAt); }))
            applied << name;
    return applied;
}

} // namespace

const QStringList &ContentSqlMigrationRunner::closedTables()
{
    static const QStringList tables{
        QStringLiteral("users"),           QStringLiteral("user_administration"), QStringLiteral("user_summary_reports"),
        QStringLiteral("user_sessions"),   QStringLiteral("user_settings"),       QStringLiteral("refresh_tokens"),
        QStringLiteral("_schema_meta"),    QStringLiteral("applied_content_migrations"),
    };
    return tables;
}

QStringList ContentSqlMigrationRunner::applyScripts(LocalDatabase &mainDatabase, std::vector<Script> scripts,
                                                    Reach reach) const
{
    return applyAll(mainDatabase, std::move(scripts), reach, true);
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
        applyAll(*db, std::move(scripts), Reach::wholeDatabase, false);
    } catch (...) {
        db->close();
        throw;
    }
    db->close();
}
