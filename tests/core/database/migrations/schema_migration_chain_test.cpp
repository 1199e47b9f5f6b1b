/*
 * Checks how schema steps are sorted, validated and run, first with bare steps that only note
 * their version, then with the application's own steps on real files. RecordingStep appends its
 * target version to a list owned by the test, which shows what ran and in which order. The file
 * tests open at an older version, add data, close, and open again at 25; the user_version stored
 * in the file decides which steps are still due.
 */
#include "core/database/local_database.h"
#include "core/database/migrations/schema_migration_chain.h"
#include "core/database/migrations/steps/app_schema_steps.h"
#include "core/database/sqlite_local_database.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/utils/app_error.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Records the versions it runs; optionally fails after running a statement.
class RecordingStep : public SchemaMigration {
public:
    // The log is a plain pointer, so the list must outlive the chain that holds this step. Without
    // an inner step, apply() only records.
    RecordingStep(int version, QList<int> *log, std::shared_ptr<const SchemaMigration> inner = nullptr, bool fail = false)
        : _version(version), _log(log), _inner(std::move(inner)), _fail(fail) {}
    int targetVersion() const override { return _version; }
    void apply(LocalDatabase &db) const override
    {
        // Recorded before any work is done, so a step that throws still appears in the log.
        _log->append(_version);
        if (_inner)
            _inner->apply(db);
        if (_fail) {
            // The table is created after the inner step has run, so a rollback has both the real
            // changes and this extra table to undo.
            db.execute("CREATE TABLE half_done (a)");
            throw AppError::state("step failed");
        }
    }

private:
    int _version;
    QList<int> *_log;
    std::shared_ptr<const SchemaMigration> _inner;
    bool _fail;
};

QList<SchemaMigrationChain::Step> bareSteps(const QList<int> &versions, QList<int> *log)
{
    QList<SchemaMigrationChain::Step> steps;
    for (int v : versions)
        steps << std::make_shared<RecordingStep>(v, log);
    return steps;
}

// The application's steps, recorded; a failing last step when asked.
SchemaMigrationChain recordedAppChain(QList<int> *log, int failAt = 0)
{
    QList<SchemaMigrationChain::Step> steps;
    // The default failAt of 0 matches no step, since versions start at 1. Each wrapper shares
    // ownership of the real step and reports the same version.
    for (const auto &step : appSchemaSteps())
        steps << std::make_shared<RecordingStep>(step->targetVersion(), log, step, step->targetVersion() == failAt);
    return SchemaMigrationChain(steps);
}

// Both ends are included: range(19, 25) holds seven versions.
QList<int> range(int from, int to)
{
    QList<int> r;
    for (int v = from; v <= to; ++v)
        r << v;
    return r;
}

// SQLite keeps user_version in the file header, and it is 0 until something sets it.
int userVersion(LocalDatabase &db)
{
    return int(db.rawQuery("PRAGMA user_version").value(0).value(0).toLongLong());
}

bool hasTable(LocalDatabase &db, const char *name)
{
    return !db.rawQuery("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {QString::fromLatin1(name)})
                .isEmpty();
}

TEST(SchemaMigrationChainTest, SortsStepsGivenInAnyOrder)
{
    QList<int> log;
    const SchemaMigrationChain chain(bareSteps({3, 1, 2}, &log));
    QList<int> order;
    for (const auto &step : chain.migrations())
        order << step->targetVersion();
    EXPECT_EQ(order, QList<int>({1, 2, 3}));
    // An empty chain has no version that could be out of line, so it must be accepted.
    EXPECT_NO_THROW(SchemaMigrationChain({}));
}

TEST(SchemaMigrationChainTest, ValidationNamesTheFirstStepOutOfLine)
{
    struct Case {
        QList<int> versions;
        const char *message;
    };
    // Sorting comes before the check, and numbering must start at 1. With {1, 2, 2} the duplicate
    // stands where 3 is expected, so the message names 3 and 2.
    const Case cases[] = {
        {{1, 2, 4}, "Миграции должны идти подряд: ожидался targetVersion=3, получено 4"},
        {{2, 3}, "Миграции должны идти подряд: ожидался targetVersion=1, получено 2"},
        {{1, 2, 2}, "Миграции должны идти подряд: ожидался targetVersion=3, получено 2"},
    };
    for (const Case &c : cases) {
        QList<int> log;
        try {
            SchemaMigrationChain chain(bareSteps(c.versions, &log));
            ADD_FAILURE() << c.message;
        } catch (const AppError &e) {
            EXPECT_EQ(e.kind(), AppError::Kind::State);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(SchemaMigrationChainTest, UpgradeAndApplyThroughRunTheirRange)
{
    struct Case {
        int from; // -1: applyThrough
        int to;
        QList<int> runs;
    };
    // The start is excluded and the end included, so 18 to 25 runs 19 up to 25. Equal or falling
    // bounds run nothing: 25 to 18 is no downgrade.
    const Case cases[] = {
        {25, 25, {}}, {25, 18, {}}, {0, 25, range(1, 25)}, {18, 25, range(19, 25)}, {-1, 7, range(1, 7)},
    };
    for (const Case &c : cases) {
        QList<int> log;
        const SchemaMigrationChain chain(bareSteps(range(1, 25), &log));
        auto db = SqliteLocalDatabase::open(":memory:", {});
        if (c.from < 0)
            chain.applyThrough(*db, c.to);
        else
            chain.upgrade(*db, c.from, c.to);
        EXPECT_EQ(log, c.runs) << c.from << "->" << c.to;
    }
}

TEST(SchemaMigrationChainTest, AppChainHas25ContiguousSteps)
{
    EXPECT_EQ(appSchemaMigrationChain().migrations().size(), 25);
}

// All opens within a test use the same path, so closing and opening again shows what was really
// saved.
class MainDatabaseMigrationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(_dir.isValid()); }
    QString path() const { return _dir.filePath("main.db"); }
    // The version is the target for this open, even if the chain has later steps. The factory
    // receives the chain's address, so the chain must live until open() returns; a temporary in
    // the calling expression lasts long enough.
    std::shared_ptr<LocalDatabase> openAt(int version, const SchemaMigrationChain &chain)
    {
        return SqliteLocalDatabaseFactory(path(), version, false, &chain).open();
    }
    QTemporaryDir _dir;
};

TEST_F(MainDatabaseMigrationTest, OpenRunsOnlyTheMissingSteps)
{
    QList<int> log;
    const SchemaMigrationChain chain = recordedAppChain(&log);
    // The chain holds all the application's steps, yet opening at 18 stops there. The other tests
    // make their older files in the same way.
    openAt(18, chain)->close();
    EXPECT_EQ(log, range(1, 18));

    log.clear();
    auto db = openAt(25, chain);
    EXPECT_EQ(log, range(19, 25));
    EXPECT_EQ(userVersion(*db), 25);
    db->close();

    log.clear();
    openAt(25, chain)->close();
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(MainDatabaseMigrationTest, NewFileGetsEveryStepInOneTransaction)
{
    QList<int> log;
    EXPECT_THROW(openAt(25, recordedAppChain(&log, 25)), AppError);
    EXPECT_EQ(log, range(1, 25));
    // Nothing of steps 1 to 24 survived the failure of step 25.
    auto plain = SqliteLocalDatabase::open(path(), {});
    // This handle was opened without the chain, so it shows the file just as the failed open left
    // it.
    EXPECT_EQ(userVersion(*plain), 0);
    EXPECT_FALSE(hasTable(*plain, "_schema_meta"));
    plain->close();

    log.clear();
    // A failed creation must not stand in the way of the next attempt: the same file now gets all
    // the steps from the beginning.
    auto db = openAt(25, recordedAppChain(&log));
    EXPECT_EQ(log, range(1, 25));
    EXPECT_EQ(userVersion(*db), 25);
    db->close();
}

TEST_F(MainDatabaseMigrationTest, FileAtVersion24GetsOnlyStep25)
{
    QList<int> log;
    const SchemaMigrationChain chain = recordedAppChain(&log);
    openAt(24, chain)->close();
    log.clear();
    auto db = openAt(25, chain);
    EXPECT_EQ(log, QList<int>({25}));
    EXPECT_EQ(userVersion(*db), 25);
    db->close();
}

TEST_F(MainDatabaseMigrationTest, FileOfALaterProgramKeepsItsVersion)
{
    QList<int> log;
    const SchemaMigrationChain chain = recordedAppChain(&log);
    auto db = openAt(25, chain);
    // Imitates a newer program by raising only the number; the tables remain those of version 25.
    db->execute("PRAGMA user_version = 26");
    db->close();
    log.clear();
    db = openAt(25, chain);
    EXPECT_TRUE(log.isEmpty());
    // Besides running no step, the open must not write its own lower version into the file.
    EXPECT_EQ(userVersion(*db), 26);
    db->close();
}

TEST_F(MainDatabaseMigrationTest, FailingStepLeavesTheOldVersionAndTables)
{
    QList<int> log;
    openAt(24, recordedAppChain(&log))->close();
    const SchemaMigrationChain failing = recordedAppChain(&log, 25);
    EXPECT_THROW(openAt(25, failing), AppError);

    // Opening at 24 runs nothing if the file is still at 24. An empty list therefore shows that
    // the version was rolled back along with the tables.
    QList<int> none;
    auto db = openAt(24, recordedAppChain(&none));
    EXPECT_EQ(userVersion(*db), 24);
    EXPECT_FALSE(hasTable(*db, "half_done"));
    // This table was there before the failing step, so the rollback must leave it alone.
    EXPECT_TRUE(hasTable(*db, "user_summary_reports"));
    EXPECT_TRUE(none.isEmpty());
    db->close();
}

TEST_F(MainDatabaseMigrationTest, Step7KeepsTableIdsAndDropsTheCountColumns)
{
    QList<int> log;
    const SchemaMigrationChain chain = recordedAppChain(&log);
    // At version 6 form_tables still has columns_count and rows_count, so the insert below can
    // fill them.
    auto db = openAt(6, chain);
    db->execute("INSERT INTO forms (id, form_name, title, sort) VALUES (1, 'f', 'F', 1)");
    db->execute("INSERT INTO form_tables (id, form_id, table_name, title, columns_count, rows_count, fixed_columns) "
                "VALUES (17, 1, 'T1', 'a', 5, 6, 2), (40, 1, 'T2', 'b', 1, 1, 0)");
    db->close();

    db = openAt(25, chain);
    const SqlRows rows = db->rawQuery("SELECT id, table_name, fixed_columns FROM form_tables ORDER BY id");
    ASSERT_EQ(rows.size(), 2);
    // The ids have gaps, so a rebuild of the table that renumbered its rows would show here as 1
    // and 2.
    EXPECT_EQ(rows[0].toInt("id"), 17);
    EXPECT_EQ(rows[0].toInt("fixed_columns"), 2);
    EXPECT_EQ(rows[1].toInt("id"), 40);
    const SqlRows columns = db->rawQuery("SELECT name FROM pragma_table_info('form_tables')");
    for (const SqlRow &c : columns) {
        EXPECT_NE(c.toString("name"), "columns_count");
        EXPECT_NE(c.toString("name"), "rows_count");
    }
    // Step 8 upper-cased the form name (ASCII only).
    EXPECT_EQ(db->rawQuery("SELECT form_name FROM forms").value(0).toString("form_name"), "F");
    db->close();
}

TEST_F(MainDatabaseMigrationTest, Step8FailsOnFormNamesEqualAfterUpperCasing)
{
    QList<int> log;
    const SchemaMigrationChain chain = recordedAppChain(&log);
    auto db = openAt(7, chain);
    db->execute("INSERT INTO forms (form_name, title, sort) VALUES ('ф1a', 'a', 1), ('ф1A', 'b', 2), ('Ф1A', 'c', 3)");
    db->close();
    // Cyrillic keeps its case, so only the first two collide.
    EXPECT_THROW(openAt(25, chain), AppError);
    // The failed upgrade left the file at 7, so opening at 7 runs no step and gives access to the
    // conflicting rows.
    db = openAt(7, chain);
    EXPECT_EQ(userVersion(*db), 7);
    // This removes the row that already had the upper-cased name, so 'ф1a' can now become 'ф1A'.
    db->execute("DELETE FROM forms WHERE title = 'b'");
    db->close();
    db = openAt(25, chain);
    const SqlRows names = db->rawQuery("SELECT form_name FROM forms ORDER BY sort");
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0].toString("form_name"), QStringLiteral("ф1A"));
    EXPECT_EQ(names[1].toString("form_name"), QStringLiteral("Ф1A"));
    db->close();
}

TEST_F(MainDatabaseMigrationTest, Step13OrdersExistingReportLevelsById)
{
    QList<int> log;
    const SchemaMigrationChain chain = recordedAppChain(&log);
    auto db = openAt(12, chain);
    db->execute("INSERT INTO sub_reports (id, title) VALUES (3, 'a'), (8, 'b')");
    db->close();
    db = openAt(25, chain);
    const SqlRows rows = db->rawQuery("SELECT id, sort FROM sub_reports ORDER BY id");
    ASSERT_EQ(rows.size(), 2);
    // The sort value is the id itself, 3 and 8, not the position 1 and 2.
    EXPECT_EQ(rows[0].toInt("sort"), 3);
    EXPECT_EQ(rows[1].toInt("sort"), 8);
    db->close();
}

TEST_F(MainDatabaseMigrationTest, Step18KeepsConditionsUnderTheNewName)
{
    QList<int> log;
    const SchemaMigrationChain chain = recordedAppChain(&log);
    auto db = openAt(17, chain);
    // The condition refers to table 5, which refers to form 1, so the parents are inserted first.
    db->execute("INSERT INTO forms (id, form_name, title, sort) VALUES (1, 'F', 'F', 1)");
    db->execute("INSERT INTO form_tables (id, form_id, table_name, title) VALUES (5, 1, 'T', 't')");
    db->execute("INSERT INTO calculated_conditions (table_id, row_index, column_index, calc_type, formula) "
                "VALUES (5, -1, 2, 'cnt', 'x')");
    db->close();
    db = openAt(25, chain);
    EXPECT_FALSE(hasTable(*db, "calculated_conditions"));
    EXPECT_EQ(db->rawQuery("SELECT formula FROM calculation_conditions").value(0).toString("formula"), "x");
    // In SQLite an index keeps its own name when its table is renamed, so the old index name has
    // to be checked separately from the table.
    EXPECT_TRUE(db->rawQuery("SELECT 1 FROM sqlite_master WHERE name = 'idx_calculated_conditions_table'").isEmpty());
    db->close();
}

} // namespace
