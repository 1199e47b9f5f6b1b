#include "core/database/local_database.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/utils/app_error.h"
#include "features/updates/data/content_sql_migration_runner.h"
#include "support/fixture_year.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

// How far a supervisor's content scripts reach, case by case, on the
// standard year with a supervisor given one organisation and the summary
// report: what runs, and what is refused with which reason, leaving the
// database as it was.
namespace {

using Reach = ContentSqlMigrationRunner::Reach;

const QString kLaterExpression = QStringLiteral("не добавляют к таблице «%1» выражений");
const QString kClosedDefinition = QStringLiteral("которые называет определение таблицы «%1»");
const QString kClosedStatistics = QStringLiteral("недоступна статистика планировщика таблицы «%1»");

class ContentSqlRunnerTest : public ::testing::Test {
protected:
    // The year is built once; each case of runCases starts from a copy of it.
    void SetUp() override
    {
        FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("2025")));
        const qint64 boss = year.addUser(QStringLiteral("boss"), QStringLiteral("supervisor"));
        year.addUser(QStringLiteral("plain"));
        year.assignUserToAdministration(boss, year.ids().orgNorthHospital);
        year.assignUserToSummaryReport(boss, year.ids().summaryReport);
        ContentSqlMigrationRunner().applyScripts(year.main(), {});
        templatePath = year.mainPath();
        year.close();
        openCopy();
    }
    void openCopy()
    {
        if (database)
            database->close();
        database.reset();
        const QString path = dir.filePath(QStringLiteral("copy%1.db").arg(++copies));
        ASSERT_TRUE(QFile::copy(templatePath, path));
        database = SqliteLocalDatabaseFactory(path).open();
        if (prepareYear)
            prepareYear();
    }
    void TearDown() override
    {
        if (database)
            database->close();
    }
    LocalDatabase &main() const { return *database; }

    // The refusal's message, or none when the script was applied.
    std::optional<QString> run(Reach reach, const QString &script)
    {
        lastScript = QStringLiteral("s%1.sql").arg(++scripts);
        try {
            const QStringList applied = ContentSqlMigrationRunner().applyScripts(main(), {{lastScript, script}}, reach);
            EXPECT_EQ(applied, QStringList{lastScript});
            return std::nullopt;
        } catch (const AppError &e) {
            return e.message();
        }
    }
    // Everything a refused script must leave as it was.
    QString state() const
    {
        QString text;
        for (const SqlRow &row : main().rawQuery(QStringLiteral(
                 "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || ifnull(sql, '') AS v FROM sqlite_master "
                 "ORDER BY type, name")))
            text += row.toString(u"v") + QLatin1Char('\n');
        if (!main().rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'sqlite_stat1'")).isEmpty())
            for (const SqlRow &row : main().rawQuery(QStringLiteral(
                     "SELECT tbl || ' ' || ifnull(idx, '') || ' ' || stat AS v FROM sqlite_stat1 ORDER BY 1")))
                text += row.toString(u"v") + QLatin1Char('\n');
        for (const char *table : {"user_administration", "user_summary_reports", "administration", "applied_content_migrations"})
            text += QString::number(main().rawQuery(QStringLiteral("SELECT count(*) AS n FROM %1").arg(QLatin1String(table)))
                                        .first()
                                        .toInt(u"n"))
                  + QLatin1Char(' ');
        return text;
    }

    struct Case {
        const char *script;
        // Part of the refusal for each reach; none: applied.
        std::optional<QString> manager, supervisor;
        // Applied: a query of one row whose "n" is 1.
        const char *effect = nullptr;
    };
    // Each case on a year of its own; "%1" in a case stands for a name of its own.
    void runCases(const std::vector<Case> &cases)
    {
        int i = 0;
        for (const Case &c : cases) {
            const QString name = QStringLiteral("c%1").arg(i++);
            const auto named = [&](const QString &text) {
                return text.contains(QLatin1String("%1")) ? text.arg(name) : text;
            };
            const QString script = named(QString::fromUtf8(c.script));
            for (const Reach reach : {Reach::wholeDatabase, Reach::contentTables}) {
                SCOPED_TRACE(script.toStdString() + (reach == Reach::wholeDatabase ? " (manager)" : " (supervisor)"));
                openCopy();
                const QString before = state();
                std::optional<QString> expected = reach == Reach::wholeDatabase ? c.manager : c.supervisor;
                if (expected)
                    expected = named(*expected);
                const std::optional<QString> refusal = run(reach, script);
                if (!expected) {
                    EXPECT_EQ(refusal, std::nullopt);
                    if (c.effect && !refusal) {
                        EXPECT_EQ(main().rawQuery(named(QString::fromUtf8(c.effect))).first().toInt(u"n"), 1);
                    }
                    continue;
                }
                ASSERT_TRUE(refusal.has_value());
                EXPECT_TRUE(refusal->contains(*expected)) << refusal->toStdString();
                EXPECT_TRUE(refusal->startsWith(QStringLiteral("Скрипт «%1» отклонён").arg(lastScript))) << refusal->toStdString();
                EXPECT_EQ(state(), before);
            }
        }
    }

    int scripts = 0;
    QString lastScript;
    // Run on each year of runCases before its case.
    std::function<void()> prepareYear;
    QTemporaryDir dir;
    QString templatePath;
    int copies = 0;
    std::shared_ptr<LocalDatabase> database;
};

} // namespace

// Every form of ALTER TABLE runs with the engine's own work inside it (its
// rewrite of the schema, its check of an added column's constraints), for
// the service manager anywhere and for a supervisor on the year's content.
TEST_F(ContentSqlRunnerTest, EveryFormOfAlterTableRuns)
{
    const char *table = "CREATE TABLE %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, main TEXT, junk TEXT, v INTEGER); "
                        "INSERT INTO %1 (main, junk, v) VALUES ('a', 'b', 1); ";
    const auto column = [](const char *name) {
        return QStringLiteral("SELECT count(*) AS n FROM pragma_table_xinfo('%1') WHERE name = '%2'").arg(QStringLiteral("%1"), QLatin1String(name));
    };
    const QByteArray hasW = column("w").toUtf8(), hasK = column("k").toUtf8(), hasR = column("r").toUtf8();
    const QByteArray noJunk = QStringLiteral("SELECT count(*) = 0 AS n FROM pragma_table_info('%1') WHERE name = 'junk'").toUtf8();
    const QByteArray noMain = QStringLiteral("SELECT count(*) = 0 AS n FROM pragma_table_info('%1') WHERE name = 'main'").toUtf8();
    const auto with = [&](const char *alter) { return std::string(table) + alter; };
    const std::string renameTo = with("ALTER TABLE %1 RENAME TO %1_renamed; INSERT INTO %1_renamed (v) VALUES (2);");
    const std::string renameColumn = with("ALTER TABLE %1 RENAME COLUMN v TO w;");
    const std::string notNull = with("ALTER TABLE %1 ADD COLUMN k INTEGER NOT NULL DEFAULT 0;");
    const std::string check = with("ALTER TABLE %1 ADD COLUMN k INTEGER CHECK (k > 0);");
    const std::string references = with("ALTER TABLE %1 ADD COLUMN r INTEGER REFERENCES administration(id);");
    const std::string generated = with("ALTER TABLE %1 ADD COLUMN k AS (v * 2);");
    const std::string dropJunk = with("ALTER TABLE %1 DROP COLUMN junk;");
    const std::string dropMain = with("ALTER TABLE %1 DROP COLUMN main;");
    const QString later = kLaterExpression.arg(QStringLiteral("%1"));
    runCases({
        {renameTo.c_str(), {}, {}, "SELECT count(*) AS n FROM %1_renamed WHERE v = 2"},
        {renameColumn.c_str(), {}, {}, hasW.constData()},
        {notNull.c_str(), {}, {}, hasK.constData()},
        {check.c_str(), {}, later, hasK.constData()},
        {references.c_str(), {}, {}, hasR.constData()},
        {generated.c_str(), {}, later, hasK.constData()},
        {dropJunk.c_str(), {}, {}, noJunk.constData()},
        {dropMain.c_str(), {}, {}, noMain.constData()},
        // A strict table's added column is checked as a CHECK is.
        {"CREATE TABLE %1 (v INTEGER) STRICT; INSERT INTO %1 VALUES (1); ALTER TABLE %1 ADD COLUMN k INTEGER;", {}, {},
         "SELECT count(*) AS n FROM %1 WHERE k IS NULL"},
        // The year's own tables.
        {"ALTER TABLE administration ADD COLUMN %1 TEXT NOT NULL DEFAULT '';", {}, {},
         "SELECT count(*) > 0 AS n FROM administration WHERE %1 = ''"},
        {"ALTER TABLE calculation_conditions ADD COLUMN %1 INTEGER;", {}, {},
         "SELECT count(*) AS n FROM pragma_table_info('calculation_conditions') WHERE name = '%1'"},
        // Still closed, whatever column a drop names.
        {"ALTER TABLE users DROP COLUMN password_salt;", {}, QStringLiteral("недоступна таблица «users»")},
        {"ALTER TABLE users ADD COLUMN k INTEGER CHECK (k > 0);", {}, QStringLiteral("недоступна таблица «users»")},
        // The check's table stays the engine's own.
        {"SELECT * FROM pragma_quick_check('administration');",
         QStringLiteral("без ATTACH, PRAGMA"), QStringLiteral("недоступна служебная таблица «pragma_quick_check»")},
    });
}

// What a supervisor's script leaves for the program's own statements to
// evaluate later, with no bound on their time and holding the write lock,
// is refused: CHECK constraints, generated columns, DEFAULT values that are
// not plain values, expression and partial indexes, on any table. Plain
// values, plain indexes and what the year's tables carry already pass, also
// through a rename.
TEST_F(ContentSqlRunnerTest, NoExpressionIsPlantedForLater)
{
    const QString administration = kLaterExpression.arg(QStringLiteral("administration"));
    const QString own = kLaterExpression.arg(QStringLiteral("%1"));
    runCases({
        // Cheap for today's rows, costly for every new one.
        {"CREATE INDEX %1 ON administration (CASE WHEN id > 1000000 THEN length(hex(zeroblob(100000000))) END);", {},
         administration, "SELECT count(*) AS n FROM sqlite_master WHERE name = '%1'"},
        {"CREATE INDEX %1 ON administration (title) WHERE length(title) > 0;", {}, administration},
        {"CREATE INDEX %1 ON administration (lower(title));", {}, administration},
        {"ALTER TABLE administration ADD COLUMN %1 INTEGER CHECK (%1 IS NULL OR %1 > 0);", {}, administration},
        {"ALTER TABLE administration ADD COLUMN %1 AS (length(title));", {}, administration},
        {"CREATE TABLE %1 (v INTEGER CHECK (v > 0));", {}, own},
        {"CREATE TABLE %1 (v INTEGER, CONSTRAINT positive CHECK (v > 0));", {}, own},
        {"CREATE TABLE %1 (v INTEGER, g INTEGER GENERATED ALWAYS AS (v + 1) STORED);", {}, own},
        {"CREATE TABLE %1 (v TEXT DEFAULT (lower('X')));", {}, own},
        {"CREATE TABLE %1 (v TEXT DEFAULT (CAST(1 AS TEXT)));", {}, own},
        {"CREATE TABLE %1 (v); ALTER TABLE %1 ADD COLUMN d TEXT DEFAULT (hex(randomblob(8)));", {}, own},
        // A table rebuilt with its constraint or partial index, as the
        // program made them, is refused too.
        {"DROP INDEX idx_sub_reports_title_active; "
         "CREATE UNIQUE INDEX idx_sub_reports_title_active ON sub_reports (title) WHERE deleted = 0;",
         {}, kLaterExpression.arg(QStringLiteral("sub_reports"))},
        // Quotes, comments and names that merely look like keywords hide nothing.
        {"CREATE TABLE %1 (v /* ' */ CHECK (v > 0));", {}, own},
        {"CREATE TABLE %1 (v -- '\n CHECK (v > 0));", {}, own},
        {"CREATE TABLE %1 (v DEFAULT '/*', w CHECK (w > 0));", {}, own},
        {"CREATE TABLE %1 ([a'] INTEGER CHECK ([a'] > 0), \"b\"\"\" DEFAULT (abs(-1)));", {}, own},
        {"CREATE TABLE %1 (ſet DEFAULT (lower('x')));", {}, own},
        // Plain values and indexes.
        {"CREATE TABLE %1 (a INTEGER NOT NULL DEFAULT 0, b TEXT DEFAULT 'x', c DEFAULT -1.5, d DEFAULT NULL, "
         "e DEFAULT CURRENT_TIMESTAMP, f DEFAULT (0), g DEFAULT (-1 + 2), h BLOB DEFAULT x'00', i DEFAULT TRUE, "
         "j DEFAULT 'CHECK (1)', [check] INTEGER, \"as\" INTEGER, k DEFAULT abc, "
         "l REFERENCES administration (id) ON DELETE SET DEFAULT, UNIQUE (a, b), PRIMARY KEY (a));"
         "INSERT INTO %1 (a) VALUES (1);",
         {}, {}, "SELECT count(*) AS n FROM %1 WHERE b = 'x' AND k = 'abc' AND g = 1"},
        {"CREATE INDEX %1 ON administration (title COLLATE NOCASE DESC, sort);", {}, {},
         "SELECT count(*) AS n FROM sqlite_master WHERE name = '%1'"},
        {"CREATE TABLE %1 AS SELECT * FROM calculation_conditions;", {}, {},
         "SELECT count(*) AS n FROM sqlite_master WHERE name = '%1'"},
        // The year's constraints and partial indexes go along with a rename.
        {"ALTER TABLE calculation_conditions RENAME TO %1; ALTER TABLE %1 RENAME COLUMN formula TO %1_formula; "
         "ALTER TABLE %1 RENAME COLUMN %1_formula TO formula; ALTER TABLE %1 RENAME TO calculation_conditions;",
         {}, {}, "SELECT count(*) > 0 AS n FROM calculation_conditions"},
        {"ALTER TABLE sub_reports RENAME COLUMN deleted TO %1; ALTER TABLE sub_reports RENAME COLUMN %1 TO deleted;", {}, {},
         "SELECT count(*) AS n FROM sqlite_master WHERE name = 'idx_sub_reports_title_active' AND sql LIKE '%WHERE deleted = 0'"},
        {"ALTER TABLE calculation_conditions DROP COLUMN average; ALTER TABLE calculation_conditions ADD COLUMN average INTEGER;",
         {}, {}, "SELECT count(*) AS n FROM pragma_table_info('calculation_conditions') WHERE name = 'average'"},
    });
}

// A rename or drop of what a closed table's definition names would move
// that table's keys or triggers off the year's content (the rights of a
// supervisor to an organisation, to a summary report): refused, naming the
// closed table. What the definitions leave alone can change.
TEST_F(ContentSqlRunnerTest, WhatTheClosedTablesNameStaysWhereItIs)
{
    const QString organisations = kClosedDefinition.arg(QStringLiteral("user_administration"));
    const QString summaries = kClosedDefinition.arg(QStringLiteral("user_summary_reports"));
    runCases({
        {"ALTER TABLE administration RENAME TO %1;", {}, organisations},
        {"ALTER TABLE administration RENAME TO %1; CREATE TABLE administration AS SELECT * FROM %1;", {}, organisations},
        {"ALTER TABLE ADMINISTRATION RENAME COLUMN ID TO %1;", {}, organisations},
        {"ALTER TABLE summary_reports RENAME COLUMN id TO %1;", {}, summaries},
        {"ALTER TABLE summary_reports RENAME TO %1;", {}, summaries},
        {"DROP TABLE summary_reports;", {}, summaries},
        // A closed table that the year lacks yet cannot be made by a rename.
        {"CREATE TABLE %1 (key TEXT PRIMARY KEY, value TEXT NOT NULL); ALTER TABLE %1 RENAME TO server_state;", {},
         kClosedDefinition.arg(QStringLiteral("server_state")),
         "SELECT count(*) AS n FROM sqlite_master WHERE name = 'server_state'"},
        {"ALTER TABLE administration RENAME COLUMN title TO %1; ALTER TABLE administration RENAME COLUMN %1 TO title; "
         "ALTER TABLE administration ADD COLUMN %1 TEXT; ALTER TABLE administration DROP COLUMN %1;",
         {}, {}, "SELECT count(*) AS n FROM pragma_table_info('administration') WHERE name = 'title'"},
        {"ALTER TABLE summary_reports RENAME COLUMN title TO %1;", {}, {},
         "SELECT count(*) AS n FROM pragma_table_info('summary_reports') WHERE name = '%1'"},
        {"ALTER TABLE medical_types RENAME TO %1; ALTER TABLE %1 RENAME TO medical_types;", {}, {},
         "SELECT count(*) AS n FROM sqlite_master WHERE name = 'medical_types'"},
    });
    // The manager's rename reaches the closed table's definition, as sent.
    ASSERT_EQ(run(Reach::wholeDatabase, QStringLiteral("ALTER TABLE summary_reports RENAME TO renamed;")), std::nullopt);
    EXPECT_TRUE(main().rawQuery(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'user_summary_reports'"))
                    .first()
                    .toString(u"sql")
                    .contains(QStringLiteral("\"renamed\"")));
}

// The same holds for what the body of a closed table's trigger names.
TEST_F(ContentSqlRunnerTest, WhatAClosedTablesTriggerNamesStaysWhereItIs)
{
    ASSERT_EQ(run(Reach::wholeDatabase, QStringLiteral(
                  "CREATE TABLE login_log (login TEXT, note TEXT); "
                  "CREATE TRIGGER users_logged AFTER INSERT ON users BEGIN INSERT INTO login_log (login) VALUES (new.login); END;")),
              std::nullopt);
    const QString before = state();
    const QString refused = kClosedDefinition.arg(QStringLiteral("users"));
    for (const char *script : {"DROP TABLE login_log;", "ALTER TABLE login_log RENAME TO other_log;",
                               "ALTER TABLE login_log RENAME COLUMN login TO who;", "ALTER TABLE login_log DROP COLUMN login;"}) {
        SCOPED_TRACE(script);
        const std::optional<QString> refusal = run(Reach::contentTables, QString::fromUtf8(script));
        ASSERT_TRUE(refusal.has_value());
        EXPECT_TRUE(refusal->contains(refused)) << refusal->toStdString();
        EXPECT_EQ(state(), before);
    }
    EXPECT_EQ(run(Reach::contentTables, QStringLiteral("ALTER TABLE login_log DROP COLUMN note;")), std::nullopt);
    main().execute(QStringLiteral("INSERT INTO users (login, user_type) VALUES ('later', 'user')"));
    EXPECT_EQ(main().rawQuery(QStringLiteral("SELECT login FROM login_log")).size(), 1);
}

// The planner's statistics of a closed table or of its indexes are closed
// with it: a row that would make the planner misjudge the logins' index is
// refused, whichever table the row gives. The year's content keeps its own.
TEST_F(ContentSqlRunnerTest, StatisticsOfTheClosedTablesStayAsTheyAre)
{
    // The service manager's statistics of the whole year are in place.
    prepareYear = [this] {
        for (int i = 0; i < 3; ++i)
            main().execute(QStringLiteral("INSERT INTO users (login, user_type) VALUES (?, 'user')"),
                           {QStringLiteral("user%1").arg(i)});
        main().execute(QStringLiteral("ANALYZE"));
    };
    const QString users = kClosedStatistics.arg(QStringLiteral("users"));
    runCases({
        {"ANALYZE administration; INSERT INTO sqlite_stat1 VALUES ('users', 'idx_users_login_active', '1000000 1000000');",
         {}, users},
        // The planner finds an index by its name alone.
        {"INSERT INTO sqlite_stat1 VALUES ('administration', 'idx_users_login_active', '1000000 1000000');", {}, users},
        {"INSERT INTO sqlite_stat1 VALUES ('refresh_tokens', NULL, '1000000');", {},
         kClosedStatistics.arg(QStringLiteral("refresh_tokens"))},
        {"UPDATE sqlite_stat1 SET stat = '1000000 1' WHERE tbl = 'users';", {}, users},
        {"DELETE FROM sqlite_stat1 WHERE tbl = 'users';", {}, users},
        {"UPDATE sqlite_stat1 SET tbl = 'USERS' WHERE tbl = 'administration';", {}, users},
        {"DROP TABLE sqlite_stat1;", {}, users},
        {"ANALYZE users;", {}, QStringLiteral("недоступна таблица «users»")},
        {"ANALYZE;", {}, QStringLiteral("недоступна таблица «")},
        {"ANALYZE administration; UPDATE sqlite_stat1 SET stat = '7 7 7' WHERE idx = 'idx_administration_parent_sort'; "
         "DELETE FROM sqlite_stat1 WHERE tbl = 'medical_types';",
         {}, {}, "SELECT count(*) AS n FROM sqlite_stat1 WHERE stat = '7 7 7'"},
        {"DROP INDEX idx_administration_parent_sort; CREATE TABLE %1 (v); CREATE INDEX %1_v ON %1 (v); "
         "INSERT INTO %1 VALUES (1); ANALYZE %1; DROP TABLE %1;",
         {}, {}, "SELECT count(*) = 0 AS n FROM sqlite_stat1 WHERE idx = 'idx_administration_parent_sort'"},
    });
}
