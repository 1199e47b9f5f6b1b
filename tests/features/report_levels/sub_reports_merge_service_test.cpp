/*
 * Runs SubReportsMergeService::sumIntoTarget on real database files in a temporary directory and
 * checks what the target, the sources and the backups hold afterwards. A test fills level files
 * with write, calls sum, then looks at the result through read and backups. Each level has its own
 * file, named by its id inside the year directory. The merge receives a callback that runs its
 * job, and the fixture counts those calls, so a test can also tell whether the job was reached at
 * all.
 */
#include "features/report_levels/data/sub_reports_merge_service.h"

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "shared/services/config/app_runtime_config.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

using Key = std::tuple<qint64, qint64, qint64, qint64, qint64>; // hospital, year, table, column, row
using Cells = std::map<Key, double>;

class SubReportsMergeServiceTest : public ::testing::Test {
protected:
    SubReportsMergeServiceTest()
    {
        // The year and the storage path here must agree with yearDir(), which spells out 2025. If
        // only one of them changed, the merge and the helpers would work on different files.
        config.year = 2025;
        config.databases = {{QStringLiteral("Основная база"), storage()}};
        config.activeDatabasePath = storage();
    }

    QString storage() const { return _root.filePath(QStringLiteral("database")); }
    QString yearDir() const { return storage() + QStringLiteral("/2025"); }
    QString levelPath(qint64 id) const { return yearDir() + QStringLiteral("/data%1.db").arg(id); }

    // Creates the level's file if it is missing and adds rows to whatever it already holds. The
    // directory has to be made first, since SQLite creates a file but not its parent directories.
    // A summary row must bring its seven values in column order.
    void write(qint64 level, const Cells &cells, const QList<QVariantList> &summary = {})
    {
        QDir().mkpath(yearDir());
        auto db = openUserFormDataDatabase(levelPath(level), false);
        for (const auto &[k, v] : cells)
            db->execute(QStringLiteral("INSERT INTO \"data\" VALUES (?, ?, ?, ?, ?, ?)"),
                        {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), std::get<4>(k), v});
        for (const QVariantList &row : summary)
            db->execute(QStringLiteral("INSERT INTO summary_data VALUES (?, ?, ?, ?, ?, ?, ?)"), row);
        db->close();
    }

    Cells read(qint64 level) const { return readFile(levelPath(level)); }

    // Takes a path rather than a level id, so that a backup can be read in the same way as a
    // level's own file.
    static Cells readFile(const QString &path)
    {
        Cells out;
        auto db = openUserFormDataDatabase(path, false);
        for (const SqlRow &r : db->rawQuery(QStringLiteral("SELECT * FROM \"data\"")))
            out[{r.toInt("hospital_id"), r.toInt("year"), r.toInt("table_id"), r.toInt("column"), r.toInt("row")}] =
                r.value("data").toDouble();
        db->close();
        return out;
    }

    QStringList backups(qint64 level) const
    {
        // The ".db" right after the number keeps levels apart: the pattern for level 9 does not
        // match a backup of level 90. A directory that does not exist gives an empty list.
        return QDir(yearDir()).entryList({QStringLiteral("data%1.db.*.bak").arg(level)}, QDir::Files);
    }

    void sum(const QList<qint64> &sources, qint64 target)
    {
        // The callback must run the job itself, or nothing would be merged. It counts first and
        // then runs the job at once, so 0 suspensions means the merge gave up before it got that
        // far.
        SubReportsMergeService::sumIntoTarget(_root.path(), config, sources, target,
                                              [this](const std::function<void()> &job) {
                                                  ++suspensions;
                                                  job();
                                              });
    }

    // The sums as the test expects them: every source cell added once per
    // source it appears in.
    static Cells expected(const QList<Cells> &sources)
    {
        // A key not yet in the map starts at 0.0. For kFour and kSeven the shared cell of row 1
        // becomes 5.5 + 0.25 = 5.75, row 2 becomes 5 - 5 = 0 and stays as a cell, and the result
        // has five cells.
        Cells out;
        for (const Cells &s : sources)
            for (const auto &[k, v] : s)
                out[k] += v;
        return out;
    }

    QTemporaryDir _root;
    AppRuntimeConfig config;
    int suspensions = 0;
};

// The 2024 row lies outside config.year and is still expected in the target, so the year is part
// of a cell's key and not a filter. The value 1e-15 would be lost by rounding or by a near-zero
// check.
const Cells kFour = {
    {{1, 2025, 10, 3, 1}, 5.5},
    {{1, 2025, 10, 3, 2}, 5.0},
    {{2, 2025, 10, 3, 1}, 1e-15},
    {{1, 2024, 10, 3, 1}, 100.0},
};
// Two keys are shared with kFour and one is found only here. The shared values add up exactly in
// binary, which lets the tests compare doubles with ==.
const Cells kSeven = {
    {{1, 2025, 10, 3, 1}, 0.25},
    {{1, 2025, 10, 3, 2}, -5.0},
    {{3, 2025, 11, 4, 4}, 42.0},
};

} // namespace

TEST_F(SubReportsMergeServiceTest, SumsEverySourceOnceIntoAMissingTarget)
{
    write(4, kFour);
    write(7, kSeven);
    // Level 4 is named twice but must count once: counted twice, the first cell would be 11.25 and
    // not 5.75.
    sum({4, 4, 7}, 9);
    const Cells stored = read(9);
    EXPECT_EQ(stored, expected({kFour, kSeven}));
    // 5 and −5 give a stored 0, and a tiny value is kept as it is.
    EXPECT_EQ(stored.at({1, 2025, 10, 3, 2}), 0.0);
    EXPECT_EQ(stored.at({2, 2025, 10, 3, 1}), 1e-15);
    EXPECT_TRUE(backups(9).isEmpty());
    EXPECT_EQ(suspensions, 1);
    // The sources are left as they were.
    EXPECT_EQ(read(4), kFour);
    EXPECT_EQ(read(7), kSeven);
}

TEST_F(SubReportsMergeServiceTest, AMissingSourceContributesNothing)
{
    write(4, kFour);
    sum({4, 5}, 9);
    EXPECT_EQ(read(9), kFour);
    // Opening a missing level through openUserFormDataDatabase would create its file, as write
    // relies on, so the merge has to pass over it without opening it that way.
    EXPECT_FALSE(QFile::exists(levelPath(5)));
}

TEST_F(SubReportsMergeServiceTest, ReplacesTheTargetsFiguresKeepingABackupAndItsSummaryData)
{
    // One former key also occurs in kFour and would give 1005.5 if the figures were added. The
    // other does not, and would survive if the merge only overwrote matching cells.
    const Cells former = {{{8, 2025, 10, 3, 1}, 7.0}, {{1, 2025, 10, 3, 1}, 1000.0}};
    write(9, former, {{QVariant(qint64(1)), QVariant(qint64(0)), QVariant(qint64(2025)), QVariant(qint64(10)),
                       QVariant(qint64(3)), QVariant(qint64(1)), QVariant(12.5)}});
    write(4, kFour);
    sum({4}, 9);
    EXPECT_EQ(read(9), kFour) << "former rows are replaced, not added to";

    const QStringList saved = backups(9);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(readFile(yearDir() + QLatin1Char('/') + saved.first()), former);

    auto db = openUserFormDataDatabase(levelPath(9), false);
    const SqlRows summary = db->rawQuery(QStringLiteral("SELECT data FROM summary_data"));
    db->close();
    ASSERT_EQ(summary.size(), 1);
    EXPECT_EQ(summary.first().value("data").toDouble(), 12.5);
}

// The target is often open elsewhere (the program or its server), its last
// figures still in the journal rather than in the file itself.
TEST_F(SubReportsMergeServiceTest, TheBackupHoldsWhatIsStillInTheTargetsJournal)
{
    write(9, {});
    auto holder = openUserFormDataDatabase(levelPath(9), false);
    // With automatic checkpoints off, the row inserted below stays in the journal. The holder must
    // also stay open until the sum is done, because closing the last connection would move the row
    // into the file, and a plain copy of that file would then hold it too.
    holder->execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    const Cells former = {{{8, 2025, 10, 3, 1}, 7.0}};
    holder->execute(QStringLiteral("INSERT INTO \"data\" VALUES (8, 2025, 10, 3, 1, 7.0)"));
    write(4, kFour);
    sum({4}, 9);
    holder->close();

    EXPECT_EQ(read(9), kFour);
    const QStringList saved = backups(9);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(readFile(yearDir() + QLatin1Char('/') + saved.first()), former);
}

TEST_F(SubReportsMergeServiceTest, AnEmptyTargetGetsNoBackup)
{
    // The file exists with its tables but has no rows, unlike the missing target of the first
    // test.
    write(9, {});
    write(4, kFour);
    sum({4}, 9);
    EXPECT_EQ(read(9), kFour);
    EXPECT_TRUE(backups(9).isEmpty());
}

TEST_F(SubReportsMergeServiceTest, WrongIdsFailBeforeAnythingIsTouched)
{
    write(4, kFour);
    const struct {
        QList<qint64> sources;
        qint64 target;
        const char *message;
    } cases[] = {
        {{}, 9, "Нет подотчётов-источников"},
        {{4, 9}, 9, "Целевой подотчёт не должен быть среди источников"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            sum(c.sources, c.target);
            ADD_FAILURE() << "no failure";
        } catch (const AppError &e) {
            EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // Neither the callback nor the target's file was reached, so the ids are checked before any
    // work starts.
    EXPECT_EQ(suspensions, 0);
    EXPECT_FALSE(QFile::exists(levelPath(9)));
}

TEST_F(SubReportsMergeServiceTest, AFailingSourceLeavesTheTargetUntouched)
{
    const Cells former = {{{8, 2025, 10, 3, 1}, 7.0}};
    write(9, former);
    // The readable source comes first in the list, so the failure at level 7 must not leave the
    // figures of level 4 in the target.
    write(4, kFour);
    QDir().mkpath(yearDir());
    QFile broken(levelPath(7));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is no database, only text that fills a page of the file........");
    broken.close();
    EXPECT_ANY_THROW(sum({4, 7}, 9));
    EXPECT_EQ(read(9), former);
    EXPECT_TRUE(backups(9).isEmpty());
}
