// The store calls of the controls dialogs and comment runs, without a window.
#include "features/form_controls/presentation/control_commands_view_model.h"

#include "core/async/serial_executor.h"
#include "features/form_controls/data/local_control_comment_lookup.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "support/fixture_year.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

// Runs the commands on a serial executor over a fixture year in a temporary directory. The tests
// wait on the returned futures and read the store directly to see what was written.
class ControlCommandsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        year.emplace(FixtureYear::create(dir.filePath(QStringLiteral("year"))));
        // The factories keep this pointer, so the year must not be replaced or destroyed while a
        // command may still run.
        LocalDatabase *db = &year->main();
        commands.emplace(executor, [db] { return std::make_shared<LocalFormControlsRepository>(*db); },
                         [db] { return std::make_shared<LocalControlCommentLookup>(*db); });
    }
    // Queued work may still use the year's database, so it is finished before the members are
    // destroyed.
    void TearDown() override { executor->drain(); }

    // Reads through a repository of its own, so the result comes from the database and not from
    // the record a command returned.
    std::optional<ControlRecord> stored(qint64 id)
    {
        return LocalFormControlsRepository(year->main()).loadSavedControlRecordById(id);
    }
    // Runs the wait and returns the message of the exception it throws, or nothing when it ends
    // normally.
    static std::optional<QString> failureOf(const std::function<void()> &wait)
    {
        try {
            wait();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return std::nullopt;
    }

    // Members are destroyed from the last to the first: the commands go before the executor, the
    // year after both, and the directory with its files last.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::optional<ControlCommandsViewModel> commands;
};

} // namespace

TEST_F(ControlCommandsViewModelTest, FindsStoresAndWritesTheCommentOfOneControl)
{
    const qint64 id = year->ids().controlIntraTable;
    // Two fixture comments contain this text and the cyclic control's does not, so the search is
    // shown to select and not merely to return everything.
    const QList<ControlRecord> found = commands->searchByComment(q("не меньше")).result();
    QList<qint64> ids;
    for (const ControlRecord &c : found)
        ids << c.id.value_or(0);
    EXPECT_TRUE(ids.contains(id));
    EXPECT_TRUE(ids.contains(year->ids().controlInterTable));
    EXPECT_FALSE(ids.contains(year->ids().controlIntraTableCycle));

    // The dereference relies on the fixture holding this id.
    ControlRecord control = *stored(id);
    EXPECT_EQ(ControlCommandsViewModel::kindOf(control), FormControlKind::intraTable);
    control.comment = q("Новый комментарий");
    // The returned record and the stored one are both compared: the first alone would not show
    // that the comment reached the database.
    EXPECT_EQ(commands->updateControl(control, FormControlKind::intraTable).result().comment, control.comment);
    EXPECT_EQ(stored(id)->comment, q("Новый комментарий"));

    const QString generated = commands
                                  ->generateComment(control.formName, control.tableName, FormControlKind::intraTable,
                                                    control.leftExpression, control.relation, control.rightExpression,
                                                    control.cycl, control.comment, year->year())
                                  .result();
    EXPECT_FALSE(generated.trimmed().isEmpty());

    // Without the year's main database no comment can be written.
    const ControlCommandsViewModel remote(executor, {}, {});
    EXPECT_EQ(failureOf([&] {
                  remote
                      .generateComment(control.formName, control.tableName, FormControlKind::intraTable,
                                       control.leftExpression, control.relation, control.rightExpression, control.cycl,
                                       control.comment, year->year())
                      .waitForFinished();
              }),
              q("Нет базы данных года для генерации комментария"));
}

TEST_F(ControlCommandsViewModelTest, ARunWritesEveryCommentReportsItsProgressAndStops)
{
    // Each job carries the record along with its form, table and kind, the kind being worked out
    // from the record.
    QList<ControlCommentJobItem> items;
    for (const qint64 id : {year->ids().controlIntraTable, year->ids().controlIntraTableCycle,
                            year->ids().controlInterTable}) {
        const ControlRecord c = *stored(id);
        items.append({c, c.formName, c.tableName, ControlCommandsViewModel::kindOf(c)});
    }
    // The lock lets the progress callback run on another thread while the test owns the list.
    std::mutex mutex;
    QList<std::pair<int, int>> steps;
    const auto progress = [&](int done, int total, qint64) {
        std::lock_guard lock(mutex);
        steps.append({done, total});
    };
    // The flag is the cancel request: false here lets the run go to its end.
    const ControlCommentRun run =
        commands->generateComments(items, year->year(), std::make_shared<std::atomic<bool>>(false), progress, {})
            .result();
    EXPECT_FALSE(run.cancelled);
    ASSERT_EQ(run.results.size(), 3);
    for (const ControlCommentJobResult &r : run.results) {
        EXPECT_FALSE(r.error) << r.error.value_or(QString()).toStdString();
        EXPECT_TRUE(r.generated);
    }
    {
        std::lock_guard lock(mutex);
        // Three items give two reports, after the first and after the last; the second item is not
        // reported by itself.
        EXPECT_EQ(steps, (QList<std::pair<int, int>>{{1, 3}, {3, 3}}));
    }

    // With the flag raised before the start no item is handled, so the run comes back cancelled
    // and without results.
    const ControlCommentRun stopped =
        commands->generateComments(items, year->year(), std::make_shared<std::atomic<bool>>(true), {}, {}).result();
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.results.isEmpty());
}
