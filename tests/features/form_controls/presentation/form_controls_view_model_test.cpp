/*
 * Drives the view model against a local repository on a temporary fixture year, checking loading,
 * filters, row marks, saving, replacing, deleting, comment search, export and import. Each test
 * gets fresh objects from SetUp(), waits in loadAndWait(), acts, then reads the published state
 * through ready(). Results that arrive later are awaited by spinning a local event loop:
 * waitUntil() follows state changes, while call() waits for an operation's own callback. A message
 * of std::nullopt means success, and text is the reason for a refusal.
 */
#include "features/form_controls/presentation/form_controls_view_model.h"

#include "core/async/serial_executor.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "support/fixture_year.h"

#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

// Counts the list queries, to see the comment debounce.
class CountingRepository : public LocalFormControlsRepository {
public:
    using LocalFormControlsRepository::LocalFormControlsRepository;
    // Records the call and then forwards it unchanged, so tests still see real query results. An
    // absent comment filter is recorded as an empty string.
    QList<ControlRecord> loadControls(FormControlListFilter f, FormControlKind k, const std::optional<QString> &form,
                                      const std::optional<QString> &table, const FormControlOriginFilter &origins,
                                      const std::optional<QString> &comment) override
    {
        ++listQueries;
        lastComment = comment.value_or(QString());
        return LocalFormControlsRepository::loadControls(f, k, form, table, origins, comment);
    }
    // Atomic, so a test can read the count even if a load runs on another thread. lastComment has
    // no such guard: read it once the reload's rows have arrived.
    std::atomic<int> listQueries{0};
    QString lastComment;
};

class FormControlsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        year.emplace(FixtureYear::create(dir.filePath(QStringLiteral("year"))));
        store = std::make_shared<CountingRepository>(year->main());
        executor = std::make_shared<SerialExecutor>();
        vm = std::make_unique<FormControlsViewModel>(store, executor);
    }
    void TearDown() override
    {
        // Close first, then drain, so that queued work runs out while the store and the fixture
        // year still exist.
        vm->close();
        executor->drain();
    }

    // Waits for state changes until the condition holds.
    bool waitUntil(const std::function<bool()> &condition)
    {
        // Each turn waits for the next published state; the timer only ends
        // a wait that would otherwise hang a broken build.
        for (int i = 0; i < 50 && !condition(); ++i) {
            // The loop is also the connection's context object, so the connection ends with each
            // turn instead of piling up. The condition is tested before waiting: one that already
            // holds returns at once.
            QEventLoop loop;
            QObject::connect(vm.get(), &FormControlsViewModel::stateChanged, &loop, &QEventLoop::quit);
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return condition();
    }
    // Dereferences without a check, so a ready state must exist. Call it again after each action
    // to read the current state.
    const FormControlsReady &ready() { return *vm->ready(); }
    void loadAndWait()
    {
        vm->load();
        // The null check must come first, because ready() would dereference a missing state.
        ASSERT_TRUE(waitUntil([&] { return vm->ready() && ready().contentEpoch >= 1; }));
    }
    // Runs an operation whose callback reports its message.
    template <typename Op>
    FormControlsViewModel::Message call(Op op)
    {
        QEventLoop loop;
        FormControlsViewModel::Message message;
        bool finished = false;
        op([&](const FormControlsViewModel::Message &m) {
            message = m;
            finished = true;
            loop.quit();
        });
        // The callback may run inside op itself. A quit() before exec() has no effect, so entering
        // the loop then would wait for a callback that has already come.
        if (!finished)
            loop.exec();
        return message;
    }
    QList<qint64> listedIds()
    {
        QList<qint64> ids;
        // An unsaved row has no id and is listed as 0.
        for (const auto &c : ready().controls)
            ids.append(c.id.value_or(0));
        return ids;
    }

    // Members are destroyed in reverse order: the view model goes first and the directory that
    // holds the fixture year goes last.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    std::shared_ptr<CountingRepository> store;
    std::shared_ptr<SerialExecutor> executor;
    std::unique_ptr<FormControlsViewModel> vm;
};

} // namespace

TEST_F(FormControlsViewModelTest, LoadChoosesTheFirstFormAndTable)
{
    EXPECT_TRUE(std::holds_alternative<FormControlsInitial>(vm->state()));
    loadAndWait();
    EXPECT_EQ(ready().selectedForm()->formName, q("Ф11"));
    EXPECT_EQ(ready().selectedTable()->tableName, q("(1000)"));
    EXPECT_EQ(ready().kind, FormControlKind::intraTable);
    EXPECT_EQ(ready().contentEpoch, 1);
    EXPECT_EQ(listedIds(), (QList<qint64>{year->ids().controlIntraTable, year->ids().controlIntraTableCycle}));
    EXPECT_EQ(ready().selectedOrigins.size(), 4);
}

TEST_F(FormControlsViewModelTest, EmptyYearHintsAtTheChoice)
{
    QTemporaryDir other;
    FixtureYear empty = FixtureYear::createEmpty(other.path());
    vm = std::make_unique<FormControlsViewModel>(std::make_shared<LocalFormControlsRepository>(empty.main()), executor);
    loadAndWait();
    EXPECT_TRUE(ready().controls.isEmpty());
    EXPECT_EQ(ready().loadHint, q("Выберите форму и таблицу."));
    // The year and directory are locals that end before TearDown(), so work on them must finish
    // here. TearDown() then closes the same view model again, so close() has to accept a repeated
    // call.
    vm->close();
    executor->drain();
}

TEST_F(FormControlsViewModelTest, FiltersAndHints)
{
    loadAndWait();
    vm->setKind(FormControlKind::interForm);
    // The first load gave epoch 1; switching kind without a draft raises it to 2 when the new rows
    // arrive.
    ASSERT_TRUE(waitUntil([&] { return ready().contentEpoch >= 2; }));
    EXPECT_EQ(listedIds(), QList<qint64>{year->ids().controlInterForm});
    vm->setKind(FormControlKind::interTable);
    vm->setListFilter(FormControlListFilter::byTable);
    year->addForm(q("Ф50"), q("Без таблиц"), 5);
    vm->load();
    // Waiting for three forms tells this load from earlier states, which lack the form just added.
    ASSERT_TRUE(waitUntil([&] { return vm->ready() && ready().forms.size() == 3 && ready().contentEpoch >= 1; }));
    // The added form has no tables, so the by-table filter has nothing to select and gives a hint
    // instead of rows.
    vm->selectForm(ready().forms.last().id);
    ASSERT_TRUE(waitUntil([&] { return ready().loadHint.has_value(); }));
    EXPECT_EQ(ready().loadHint, q("Для фильтра «Таблица» выберите таблицу."));
    EXPECT_TRUE(ready().controls.isEmpty());
}

TEST_F(FormControlsViewModelTest, ClicksMarkAndChooseTheEditingRow)
{
    loadAndWait();
    const qint64 a = ready().controls[0].id.value();
    const qint64 b = ready().controls[1].id.value();
    vm->listRowToggleMarkClick(0);
    EXPECT_EQ(ready().markedForDeleteIds, QList<qint64>{a});
    EXPECT_EQ(ready().editingIndex, 0);
    vm->listRowToggleMarkClick(1);
    EXPECT_EQ(ready().markedForDeleteIds, (QList<qint64>{a, b}));
    EXPECT_EQ(ready().editingIndex, 0);
    // Unmarking the row being edited moves editing to a row still marked: marks go from {a, b} to
    // {b}, and the index from 0 to 1.
    vm->listRowToggleMarkClick(0);
    EXPECT_EQ(ready().markedForDeleteIds, QList<qint64>{b});
    EXPECT_EQ(ready().editingIndex, 1);
    // The range end may lie past the list: 0 to 40 over two rows marks just those two.
    vm->listRowRangeClick(0, 40);
    EXPECT_EQ(ready().markedForDeleteIds, (QList<qint64>{a, b}));

    vm->addNewRow();
    EXPECT_EQ(ready().editingIndex, 2);
    EXPECT_TRUE(ready().controls.last().comment.isEmpty()) << "the editor shows the hint";
    EXPECT_EQ(ready().markedForDeleteIds.size(), 2);
    // A second call reuses the unsaved row, so the count stays at 3.
    vm->addNewRow();
    EXPECT_EQ(ready().controls.size(), 3);
    // A plain click replaces the marks with the clicked row's id; the draft has none, so the marks
    // end up empty.
    vm->listRowPlainClick(2);
    EXPECT_TRUE(ready().markedForDeleteIds.isEmpty());

    // A kind switch carries the draft and leaves the epoch alone.
    const int epoch = ready().contentEpoch;
    vm->setKind(FormControlKind::interTable);
    // One stored control plus the carried draft makes two rows. The epoch can't signal this
    // change, so the wait checks size and kind.
    ASSERT_TRUE(waitUntil([&] { return ready().controls.size() == 2 && ready().kind == FormControlKind::interTable; }));
    EXPECT_FALSE(ready().controls.last().id);
    EXPECT_EQ(ready().editingIndex, 1);
    EXPECT_EQ(ready().contentEpoch, epoch);
}

TEST_F(FormControlsViewModelTest, SaveChecksThenStores)
{
    loadAndWait();
    vm->addNewRow();
    // Takes the parts in reading order, while saveCurrentDraft() expects both expressions before
    // the relation.
    const auto save = [&](const char *left, const char *relation, const char *right, const char *cycl) {
        return call([&](auto done) { vm->saveCurrentDraft(q(left), q(right), q(relation), q(cycl), q("Новый"), done); });
    };
    EXPECT_EQ(save("СТР1ГР3", "=>", "СТР2ГР3", ""), q("Недопустимый знак сравнения."));
    // Equal bracket counts are not enough: here the depth falls to -1 at the first character. The
    // next case ends at depth 1.
    EXPECT_EQ(save(")(", "=", "СТР2ГР3", ""), q("В левом выражении нарушен баланс скобок."));
    EXPECT_EQ(save("(СТР1", "=", "СТР2ГР3", ""), q("В левом выражении нарушен баланс скобок."));
    EXPECT_EQ(save("СТР1ГР3", "=", "СТР2ГР3", "СТР(1"), q("В поле «Цикл» нарушен баланс скобок."));
    EXPECT_EQ(save("СТР1ГР3", "=", "СТР9ГР3", ""), q("Строка № 9 вне рабочей области таблицы"));

    EXPECT_EQ(save("СТР1ГР3", "=", "СТР2ГР4", ""), std::nullopt);
    ASSERT_TRUE(ready().editingRecord());
    EXPECT_TRUE(ready().editingRecord()->id);
    EXPECT_EQ(ready().editingRecord()->rightExpression, q("СТР2ГР4"));
    EXPECT_TRUE(ready().controls.last().id) << "the stored draft leaves no unsaved row";

    // A table reference with a form chosen saves an inter-table control.
    vm->addNewRow();
    vm->listRowPlainClick(int(ready().controls.size()) - 1);
    EXPECT_EQ(save("Т[1000]СТР1ГР3", "=", "Т[2000]СТР1ГР2", ""), std::nullopt);
    EXPECT_EQ(ready().kind, FormControlKind::interTable);
}

TEST_F(FormControlsViewModelTest, ReplaceDeleteAndFocus)
{
    loadAndWait();
    // The search text is the third argument and the replacement the first. Empty search text is
    // refused before marks are checked, while a single space counts as text and reaches the marks
    // check.
    EXPECT_EQ(call([&](auto d) { vm->replaceInMarked(q("x"), ControlReplaceScope::everywhere, q(""), d); }),
              q("Не задан текст для поиска."));
    EXPECT_EQ(call([&](auto d) { vm->replaceInMarked(q("x"), ControlReplaceScope::everywhere, q(" "), d); }),
              q("Отметьте записи чекбоксами."));
    vm->listRowPlainClick(0);
    EXPECT_EQ(call([&](auto d) { vm->replaceInMarked(q("СТР9"), ControlReplaceScope::leftOnly, q("СТР1"), d); }),
              std::nullopt);
    EXPECT_TRUE(ready().markedForDeleteIds.isEmpty());
    EXPECT_TRUE(ready().controls[0].leftExpression.startsWith(q("СТР9")));

    // Focusing an inter-form control switches the kind and clears the chosen form. It also marks
    // the control, which deleteMarked() below relies on; the failed focus in between leaves that
    // mark alone.
    EXPECT_EQ(call([&](auto d) { vm->focusControlBySavedId(year->ids().controlInterForm, d); }), std::nullopt);
    EXPECT_EQ(ready().kind, FormControlKind::interForm);
    EXPECT_FALSE(ready().selectedFormId);
    EXPECT_EQ(ready().editingRecord()->id, year->ids().controlInterForm);
    EXPECT_EQ(call([&](auto d) { vm->focusControlBySavedId(999999, d); }), q("Контроль #999999 не найден в базе."));

    EXPECT_EQ(call([&](auto d) { vm->deleteMarked(d); }), std::nullopt);
    EXPECT_TRUE(ready().controls.isEmpty());
    EXPECT_EQ(call([&](auto d) { vm->deleteMarked(d); }), q("Не отмечены записи для удаления."));
}

TEST_F(FormControlsViewModelTest, TypingReloadsOnceAfterThePause)
{
    loadAndWait();
    // Lets queued loads finish before the count is taken, so a late one can't be mistaken for a
    // reload caused by typing.
    executor->drain();
    const int before = store->listQueries;
    vm->setCommentSubstring(q("В"));
    vm->setCommentSubstring(q("Вс"));
    vm->setCommentSubstring(q("Всего"));
    // The text is published at once, although the query is still pending.
    EXPECT_EQ(ready().commentSubstring, q("Всего"));
    EXPECT_TRUE(vm->hasPendingCommentReload());
    ASSERT_TRUE(waitUntil([&] { return ready().controls.size() == 1; }));
    EXPECT_EQ(store->listQueries, before + 1);
    EXPECT_EQ(store->lastComment, q("Всего"));
}

TEST_F(FormControlsViewModelTest, ExportAndImport)
{
    loadAndWait();
    QEventLoop loop;
    ControlsExportContent all;
    // The callback has to arrive while the loop runs, since no flag here records an earlier finish
    // as call() does.
    vm->exportEntireControlsTableContent([&](const ControlsExportContent &c) {
        all = c;
        loop.quit();
    });
    loop.exec();
    ASSERT_TRUE(all.content);
    EXPECT_EQ(all.content->count(QStringLiteral("\r\n")), 4);

    ControlsImportResult result;
    // The sole row is rejected, so the replacement is skipped and the four stored controls remain.
    vm->importControlsFromBytes(QByteArray("\"x\""), std::nullopt, ControlsImportMode::replace,
                                [&](const ControlsImportResult &r) {
                                    result = r;
                                    loop.quit();
                                });
    loop.exec();
    EXPECT_TRUE(result.replaceSkipped);
    EXPECT_EQ(result.rejected, 1);
    // Reads through a separate repository, so the check covers stored data and not the view
    // model's state.
    EXPECT_EQ(LocalFormControlsRepository(year->main()).loadEntireControlsTable().size(), 4);
}
