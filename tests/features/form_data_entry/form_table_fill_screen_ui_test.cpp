// The table fill screen over the real store, locally and through a real
// server: loading, saving typed and pasted figures, the 500 ms save and its
// revert, leaving with pending edits, preferences, checks and the
// violations window.
#include "core/async/serial_executor.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "features/form_data_entry/presentation/form_table_fill_view_model.h"
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "features/report_levels/data/local_sub_reports_repository.h"
#include "worksheet_view/view/cell_editor_overlay.h"
#include "features/user_settings/data/user_settings_repository.h"
#include "fill_screen_test_context.h"
#include "form_data_entry_test_stores.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/widgets/elided_lines_label.h"
#include "core/utils/app_error.h"
#include "support/signal_wait.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <mutex>

using namespace worksheet;

namespace {

// Preferences kept in memory; a read can be made to fail.
class MemoryUserSettings : public UserSettingsRepository {
public:
    // The mutex covers calls that come from another thread than the test's. Tests set stored and
    // failLoad directly, without the lock, so they do it before open(), while no screen is reading
    // them.
    UserUiConfig load(std::optional<qint64>) override
    {
        std::lock_guard lock(_mutex);
        // The throw leaves through lock_guard, so the mutex is released and a later load() or
        // save() does not block.
        if (failLoad)
            throw AppError::io(QStringLiteral("нет доступа"));
        return stored;
    }
    void save(const UserUiConfig &config, std::optional<qint64>) override
    {
        std::lock_guard lock(_mutex);
        stored = config;
        ++saves;
    }
    // Returns a copy made under the lock, which is how a test reads the preferences once a screen
    // may be saving them.
    UserUiConfig snapshot()
    {
        std::lock_guard lock(_mutex);
        return stored;
    }
    int saveCount()
    {
        std::lock_guard lock(_mutex);
        return saves;
    }
    UserUiConfig stored;
    bool failLoad = false;

private:
    std::mutex _mutex;
    int saves = 0;
};

// Runs its tests once per StoreKind. A test seeds the store, calls open(), edits through type() or
// the grid, calls waitSaved() and then reads the store directly with stored(), so what it checks
// is what was really written and not what the screen believes.
class FillScreenTest : public ::testing::TestWithParam<StoreKind> {
protected:
    // The order matters: the context is built from the stores and the executor, so both exist
    // first. The table and its titles are in the store before a screen can load them, and a test
    // can still add cells, titles, controls or context entries before it calls open().
    void SetUp() override
    {
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        // 3 header rows and 2 side columns, 4 data rows by 4 data columns.
        table = stores->year().addTable(stores->year().ids().formF11, QStringLiteral("(3000)"),
                                        QStringLiteral("Проверочная"), 2, 3, 6, 7, true);
        // The four numbers are top row, left column, bottom row and right column, counted from 1.
        // This title covers rows 1 to 3 of the two side columns; the next one covers row 1 over
        // the data columns 3 to 6.
        stores->year().addTitle(table, 1, 1, 3, 2, QStringLiteral("Наименование"));
        stores->year().addTitle(table, 1, 3, 1, 6, QStringLiteral("Графы"));
        executor = std::make_shared<SerialExecutor>();
        settings = std::make_shared<MemoryUserSettings>();
        context = fillScreenTestContext(*stores, executor);
        auto settingsBuilder = std::make_shared<RepositoryBuilder<UserSettingsRepository>>();
        // The local copy lets the lambda hold the settings object itself instead of the fixture.
        // The builder hands out this same object at each call, so a screen opened later reads what
        // an earlier one saved.
        auto s = settings;
        settingsBuilder->build = [s] { return std::shared_ptr<UserSettingsRepository>(s); };
        context->provide<RepositoryBuilder<UserSettingsRepository>>(settingsBuilder);
    }
    // The screen goes first, so nothing new is queued from it. Draining then finishes the work
    // already queued while the stores it may use are still alive.
    void TearDown() override
    {
        screen.reset();
        executor->drain();
    }

    qint64 hospital() { return stores->year().ids().orgNorthHospital; }

    // Opens the table and returns once loaded has arrived, which also happens when the table
    // cannot be loaded, so callers that need the grid check loadError() first. A second call
    // destroys the previous screen, and references returned earlier dangle from then on: after
    // reopening, go through the screen member.
    FormTableFillWorksheetScreen &open(std::optional<qint64> tableId = std::nullopt)
    {
        FormTableFillScreenParams params;
        params.hospitalId = hospital();
        params.tableId = tableId.value_or(table);
        screen = std::make_unique<FormTableFillWorksheetScreen>(context, params);
        screen->resize(1000, 600);
        // QSignalSpy::wait() sees only signals emitted after it is called, so this relies on
        // loaded coming from the event loop and not from inside show().
        QSignalSpy loaded(screen.get(), &FormTableFillWorksheetScreen::loaded);
        screen->show();
        EXPECT_TRUE(loaded.wait(10000));
        return *screen;
    }

    // Sends the pending edits at once instead of waiting for the save timer, and returns when they
    // are finished. Without it a read of the store could run ahead of the write. The callback
    // refers to locals of this function, so the function must not return before it has run.
    void waitSaved()
    {
        QEventLoop loop;
        bool done = false;
        screen->flushPendingSaves([&] {
            done = true;
            loop.quit();
        });
        // The callback may already have run inside flushPendingSaves(). A quit() before exec() has
        // no effect, so entering the loop then would wait for good.
        if (!done)
            loop.exec();
        executor->drain();
    }

    // Types into a cell as a user does: select, open the editor with the text as first input,
    // press Return. With commit false the editor stays open on the uncommitted text, for tests of
    // saving during the edit and of leaving the screen.
    void type(CellCoordinate cell, const QString &text, bool commit = true)
    {
        screen->worksheetController()->selectCell(cell);
        screen->grid()->startIntegratedEdit(cell, EditTrigger::typing, text);
        if (commit)
            QTest::keyClick(static_cast<QWidget *>(screen->grid()->editorOverlay()), Qt::Key_Return);
    }

    // Reads the store past the screen. The order is column, row, the reverse of CellCoordinate,
    // and the store's address is the grid's zero-based one plus 2 both ways: CellCoordinate(3, 2)
    // is row 3, column 2, so it is stored(4, 5). Empty means that no figure is stored there.
    std::optional<double> stored(int column, int row) { return stores->year().cell(hospital(), table, column, row); }

    // Declared first so that it is destroyed last: the context and the screen declared below are
    // built over it.
    std::unique_ptr<FormDataEntryTestStores> stores;
    qint64 table = 0;
    std::shared_ptr<SerialExecutor> executor;
    std::shared_ptr<MemoryUserSettings> settings;
    std::shared_ptr<AppContext> context;
    std::unique_ptr<FormTableFillWorksheetScreen> screen;
};

TEST_P(FillScreenTest, TypedFigureIsStoredAtItsAddressAndReadBackOnReopening)
{
    auto &s = open();
    ASSERT_FALSE(s.loadError()) << s.loadError()->toStdString();
    EXPECT_EQ(s.layoutForEntry()->fixedRows, 3);
    // The text has a group space and a decimal comma, so the parser must accept both. Row 3 is the
    // first row under the three header rows, and column 2 the first after the two side columns.
    type(CellCoordinate(3, 2), QStringLiteral("1 234,5"));
    waitSaved();
    ASSERT_TRUE(stored(4, 5));
    EXPECT_DOUBLE_EQ(*stored(4, 5), 1234.5);
    // The keys of values() are column, underscore, row in store addresses, so "4_5" is the same
    // cell as stored(4, 5).
    EXPECT_DOUBLE_EQ(s.values().value(QStringLiteral("4_5")), 1234.5);
    s.worksheetController()->selectCell(CellCoordinate(3, 2));
    // The line counts rows from the first data row but columns from the table's left edge. Grid
    // row 3 less 3 header rows is row 1, while grid column 2 is column 3.
    EXPECT_EQ(s.focusedDataCellLine(), QStringLiteral("Строка 1, Графа 3 --> \"1234.50\""));
    // Reopening shows the stored figure.
    open();
    // Reads through screen, because s refers to the screen that open() has just destroyed.
    const CellValue *value = screen->worksheetData()->valueAt(CellCoordinate(3, 2));
    ASSERT_TRUE(value);
    EXPECT_DOUBLE_EQ(value->numberValue(), 1234.5);
}

// A figure of a table with decimals has one display wherever it is shown:
// in the cell right after typing, in the status line and after reopening,
// in the table's number format.
TEST_P(FillScreenTest, FiguresOfADecimalTableShowOneWay)
{
    // Store row 8 and column 4 are grid cell (6, 2), the last data row. It is filled before
    // loading and not typed over, so it shows how a merely loaded figure looks next to typed ones.
    stores->year().setCell(hospital(), table, 4, 8, 3500.0);
    auto &s = open();
    ASSERT_TRUE(s.layoutForEntry()->floatType);
    struct Case {
        CellCoordinate cell;
        QString typed; // none: a stored figure
        double stored;
        const char *shown;
        const char *line;
    };
    const QList<Case> cases = {
        {CellCoordinate(3, 2), QStringLiteral("60500,5"), 60500.5, "60500.50", "Строка 1, Графа 3 --> \"60500.50\""},
        {CellCoordinate(3, 3), QStringLiteral("59800.25"), 59800.25, "59800.25", "Строка 1, Графа 4 --> \"59800.25\""},
        {CellCoordinate(4, 2), QStringLiteral("88000"), 88000, "88000.00", "Строка 2, Графа 3 --> \"88000.00\""},
        {CellCoordinate(4, 3), QStringLiteral("7500,5"), 7500.5, "7500.50", "Строка 2, Графа 4 --> \"7500.50\""},
        {CellCoordinate(6, 2), QString(), 3500, "3500.00", "Строка 4, Графа 3 --> \"3500.00\""},
    };
    for (const Case &c : cases)
        if (!c.typed.isEmpty())
            type(c.cell, c.typed);
    waitSaved();
    // Gives the text as the grid would draw it: the cell's number format if it has one, else the
    // value's own display text. It reads through screen, so it keeps working after the reopening
    // below.
    const auto shownText = [&](CellCoordinate cell) -> std::string {
        const CellValue *value = screen->worksheetData()->valueAt(cell);
        const auto format = screen->worksheetData()->getFormat(cell);
        if (!value)
            return "(empty)";
        return (format ? format->format(*value) : value->displayValue()).toStdString();
    };
    // The first pass sees the cells as typing left them, the second as they were loaded from the
    // store by the open() that ends the first pass. A difference between the two would mean that
    // typing and loading build the value or its format differently.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case &c : cases) {
            const char *when = pass == 0 ? "as typed" : "after reopening";
            EXPECT_EQ(shownText(c.cell), c.shown) << when << " " << c.typed.toStdString();
            screen->worksheetController()->selectCell(c.cell);
            EXPECT_EQ(screen->shownStatusLine().toStdString(), c.line) << when << " " << c.typed.toStdString();
            EXPECT_DOUBLE_EQ(stored(c.cell.column + 2, c.cell.row + 2).value_or(0), c.stored) << when;
        }
        open();
    }
}

TEST_P(FillScreenTest, TinyStoredValueShowsEmptyAndNearEqualTypingSendsNothing)
{
    // A stored 1e-13 counts as no figure, so the grid must have no value there rather than a zero.
    stores->year().setCell(hospital(), table, 4, 5, 1e-13);
    stores->year().setCell(hospital(), table, 5, 5, 7.0);
    auto &s = open();
    EXPECT_FALSE(s.worksheetData()->valueAt(CellCoordinate(3, 2)));
    QSignalSpy persisted(&s, &FormTableFillWorksheetScreen::persisted);
    // This differs from the stored 7.0 by about 1e-13, which must count as unchanged: no write is
    // sent and the stored figure keeps its exact value.
    type(CellCoordinate(3, 3), QStringLiteral("7.0000000000001"));
    waitSaved();
    EXPECT_EQ(persisted.count(), 0);
    EXPECT_DOUBLE_EQ(*stored(5, 5), 7.0);
}

TEST_P(FillScreenTest, TextThatIsNoFigureGoesBackAndEmptyTextClears)
{
    stores->year().setCell(hospital(), table, 4, 5, 5.0);
    auto &s = open();
    // The text cannot be read as a number, so nothing is written and the cell gets its stored 5.0
    // back, which the check of the grid below confirms.
    type(CellCoordinate(3, 2), QStringLiteral("пять"));
    waitSaved();
    EXPECT_DOUBLE_EQ(*stored(4, 5), 5.0);
    ASSERT_TRUE(OrvantaNotice::of(s.window()));
    EXPECT_EQ(OrvantaNotice::of(s.window())->text(), QStringLiteral("В ячейку можно ввести только число"));
    const CellValue *shown = s.worksheetData()->valueAt(CellCoordinate(3, 2));
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->numberValue(), 5.0);
    type(CellCoordinate(3, 2), QString());
    s.grid()->dispatchAction(ClearCellsIntent{});
    waitSaved();
    // Holds both when the cell has no stored figure and when it has a stored zero, since either
    // one is an empty cell to the user.
    EXPECT_FALSE(stored(4, 5).value_or(0.0) != 0.0);
    EXPECT_FALSE(s.values().contains(QStringLiteral("4_5")));
}

TEST_P(FillScreenTest, PasteOfABlockWritesOnlyItsDataCellsInOneBatch)
{
    auto &s = open();
    QSignalSpy persisted(&s, &FormTableFillWorksheetScreen::persisted);
    // A block over a title row and two data rows, as one store batch.
    s.worksheetData()->batchUpdate([](WorksheetDataBatch &batch) {
        // Row 2 is still a header row, so this cell must be left out of the save. By the address
        // rule it would land in stored(4, 4), which is checked to be empty below.
        batch.setCell(CellCoordinate(2, 2), CellValue::text(QStringLiteral("заголовок")));
        // The no-break space is a group separator that arrives with copied figures, so this text
        // must be read as 1000.
        batch.setCell(CellCoordinate(3, 2), CellValue::text(QStringLiteral("1\u00A0000")));
        batch.setCell(CellCoordinate(4, 3), CellValue::number(2.5));
    });
    waitSaved();
    // One signal for the two data cells shows that the batch went out as one write and not cell by
    // cell.
    EXPECT_EQ(persisted.count(), 1);
    EXPECT_DOUBLE_EQ(*stored(4, 5), 1000.0);
    EXPECT_DOUBLE_EQ(*stored(5, 6), 2.5);
    EXPECT_FALSE(stored(4, 4));
}

// The grid's own paste selects the pasted block, which retints the titles
// around it before the paste's notice arrives; neither the paste nor its
// undo may be taken for that restyling.
TEST_P(FillScreenTest, PasteThroughTheGridAndItsUndoAreStored)
{
    stores->year().setCell(hospital(), table, 4, 5, 5.0);
    auto &s = open();
    // Tabs part columns and line ends part rows. Pasted at (3, 2), the 1 and 2 go to stored(4, 5)
    // and stored(5, 5), the 3 and 4 to stored(4, 6) and stored(5, 6).
    QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\n3\t4\n"));
    s.worksheetController()->selectCell(CellCoordinate(3, 2));
    s.grid()->dispatchAction(PasteCellsIntent{});
    waitSaved();
    EXPECT_DOUBLE_EQ(stored(4, 5).value_or(0), 1.0);
    EXPECT_DOUBLE_EQ(stored(5, 5).value_or(0), 2.0);
    EXPECT_DOUBLE_EQ(stored(4, 6).value_or(0), 3.0);
    EXPECT_DOUBLE_EQ(stored(5, 6).value_or(0), 4.0);
    ASSERT_TRUE(s.worksheetController()->canUndo());
    s.worksheetController()->undo();
    waitSaved();
    EXPECT_DOUBLE_EQ(stored(4, 5).value_or(0), 5.0);
    // These cells were empty before the paste. The undo may leave them without a figure or with a
    // zero, and value_or(0) accepts both.
    EXPECT_EQ(stored(5, 5).value_or(0), 0.0);
    EXPECT_EQ(stored(4, 6).value_or(0), 0.0);
}

// A paste whose text cell is refused and shown with its stored figure
// again, then undone and redone twice: each undo gives back exactly what
// stood before the paste, each redo the paste with the same cell refused
// again, in the store and in the grid.
TEST_P(FillScreenTest, UndoAndRedoOfAPasteWithARefusedCell)
{
    stores->year().setCell(hospital(), table, 4, 5, 5.0);
    stores->year().setCell(hospital(), table, 5, 5, 7.0);
    auto &s = open();
    // The names are store addresses, so c45 is column 4, row 5. Zero stands for an empty cell.
    struct Expected {
        double c45, c55, c46, c56;
    };
    const Expected beforePaste{5, 7, 0, 0};
    const Expected pasted{1, 7, 3, 4};
    // Compares the four cells in the store and then in the grid, so that a value put back in one
    // place but not in the other is caught. The step name tells in which round a check failed.
    const auto check = [&](const Expected &e, const char *step) {
        EXPECT_DOUBLE_EQ(stored(4, 5).value_or(0), e.c45) << step;
        EXPECT_DOUBLE_EQ(stored(5, 5).value_or(0), e.c55) << step;
        EXPECT_DOUBLE_EQ(stored(4, 6).value_or(0), e.c46) << step;
        EXPECT_DOUBLE_EQ(stored(5, 6).value_or(0), e.c56) << step;
        // Must stay in the same order as cells below, which lists the grid positions of the same
        // four store addresses.
        const double shown[] = {e.c45, e.c55, e.c46, e.c56};
        const CellCoordinate cells[] = {CellCoordinate(3, 2), CellCoordinate(3, 3), CellCoordinate(4, 2), CellCoordinate(4, 3)};
        for (int i = 0; i < 4; ++i) {
            const CellValue *value = s.worksheetData()->valueAt(cells[i]);
            if (shown[i] == 0) {
                EXPECT_FALSE(value) << step << " cell " << i;
                continue;
            }
            ASSERT_TRUE(value) << step << " cell " << i;
            // A refused text that was left standing in the cell would also be a value, so the type
            // is checked before the number is read.
            ASSERT_TRUE(value->isNumber()) << step << " cell " << i << ": " << value->toString().toStdString();
            EXPECT_DOUBLE_EQ(value->numberValue(), shown[i]) << step << " cell " << i;
        }
    };
    // The second cell is a word, so it is refused and keeps its 7 while its three neighbours are
    // stored. That gives the figures 1, 7, 3, 4 of pasted.
    QGuiApplication::clipboard()->setText(QStringLiteral("1\tсемь\n3\t4\n"));
    s.worksheetController()->selectCell(CellCoordinate(3, 2));
    s.grid()->dispatchAction(PasteCellsIntent{});
    waitSaved();
    check(pasted, "paste");
    EXPECT_EQ(OrvantaNotice::of(s.window())->text(), QStringLiteral("В ячейку можно ввести только число"));
    // The second round repeats the first from the state that a redo left, which shows that redoing
    // has not changed what the next undo will restore.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(s.worksheetController()->undo());
        waitSaved();
        check(beforePaste, round ? "second undo" : "undo");
        // The undo has been saved by now. Neither that save nor the return of the refused cell may
        // add an edit of its own, since a new edit would drop the redo.
        ASSERT_TRUE(s.worksheetController()->canRedo());
        ASSERT_TRUE(s.worksheetController()->redo());
        waitSaved();
        check(pasted, round ? "second redo" : "redo");
    }
    // Just the paste is on the stack. Showing the stored figure again in the refused cell must not
    // become a step that the user would have to undo.
    EXPECT_EQ(s.worksheetController()->undoManager()->undoStack().size(), 1);
}

TEST_P(FillScreenTest, DebouncedSaveWhileEditingAndEscapeWritesTheOldValueBack)
{
    stores->year().setCell(hospital(), table, 4, 5, 5.0);
    auto &s = open();
    type(CellCoordinate(3, 2), QStringLiteral("7"), false);
    // Passes the text to the edit controller as a change made during the edit, which is what the
    // delayed save reacts to. The editor is still open when the save arrives.
    s.editController()->updateText(QStringLiteral("7"));
    QSignalSpy persisted(&s, &FormTableFillWorksheetScreen::persisted);
    ASSERT_TRUE(persisted.wait(5000)); // the 500 ms save
    executor->drain();
    EXPECT_DOUBLE_EQ(*stored(4, 5), 7.0);
    // By now the store already holds 7, so dropping the editor's text is not enough: Escape has to
    // send a further write with the 5 from before the edit.
    QTest::keyClick(static_cast<QWidget *>(s.grid()->editorOverlay()), Qt::Key_Escape);
    EXPECT_FALSE(s.editController()->isEditing());
    waitSaved();
    EXPECT_DOUBLE_EQ(*stored(4, 5), 5.0);
}

TEST_P(FillScreenTest, LeavingWithTheEditorOpenSavesTheTypedFigureAndStagesTheReturn)
{
    auto viewModel = std::make_shared<FormDataEntryViewModel>(context->get<RepositoryBuilder<FormDataEntryRepository>>()->build(),
                                                              executor, std::nullopt);
    // Provided before open(), so that the screen can find it in the context when it stages the
    // return.
    context->provide<FormDataEntryViewModel>(viewModel);
    auto &s = open();
    type(CellCoordinate(4, 3), QStringLiteral("42"), false);
    // The 42 is not committed and no save is awaited, so leaving must itself take the text from
    // the open editor and write it before left is emitted.
    s.editController()->updateText(QStringLiteral("42"));
    QSignalSpy left(&s, &FormTableFillWorksheetScreen::left);
    s.navigateBackFromTable();
    s.navigateBackFromTable(); // a second press while leaving is ignored
    ASSERT_TRUE(left.wait(5000));
    executor->drain();
    // Two calls give one signal. A second one would make the receiver go back twice.
    EXPECT_EQ(left.count(), 1);
    EXPECT_DOUBLE_EQ(*stored(5, 6), 42.0);
    ASSERT_TRUE(viewModel->state().pendingReturnFromTable);
    EXPECT_EQ(viewModel->state().pendingReturnFromTable->tableId, table);
}

TEST_P(FillScreenTest, PreferencesReadAndSavedTogether)
{
    settings->stored.worksheetZoom = 1.5;
    settings->stored.worksheetFreezeHeaders = false;
    auto &s = open();
    EXPECT_DOUBLE_EQ(s.worksheetController()->zoom(), 1.5);
    EXPECT_FALSE(s.freezeHeaders());
    // An empty FreezeConfig means that nothing is frozen, as the stored preference asks.
    EXPECT_EQ(s.grid()->clampedFreezeConfig(), FreezeConfig{});
    s.setFreezeHeadersEnabled(true);
    executor->drain();
    // The preferences are saved as one whole config. Changing the freeze must therefore carry
    // along the zoom of 1.5 that was read earlier, or the save would reset it.
    EXPECT_EQ(settings->snapshot().worksheetFreezeHeaders, true);
    EXPECT_EQ(settings->snapshot().worksheetZoom, 1.5);
    // The frozen part is the table's own head: 3 header rows and 2 side columns.
    EXPECT_EQ(s.grid()->clampedFreezeConfig(), (FreezeConfig{3, 2}));
}

TEST_P(FillScreenTest, FailedPreferenceReadOpensAtTheDefaults)
{
    // load() now throws. Preferences are secondary, so the failure must not become a load error of
    // the table: the screen opens at zoom 1.0 with frozen headers.
    settings->failLoad = true;
    auto &s = open();
    EXPECT_FALSE(s.isLoading());
    EXPECT_FALSE(s.loadError());
    EXPECT_DOUBLE_EQ(s.worksheetController()->zoom(), 1.0);
    EXPECT_TRUE(s.freezeHeaders());
}

TEST_P(FillScreenTest, UnknownTableShowsNotFound)
{
    auto &s = open(999999);
    ASSERT_TRUE(s.loadError());
    EXPECT_EQ(*s.loadError(), QStringLiteral("Таблица не найдена"));
    // No grid is built for a table that was not found, so code using grid() has to look at
    // loadError() first.
    EXPECT_FALSE(s.grid());
}

TEST_P(FillScreenTest, ControlCheckNoticesTintsAndTheViolationsWindow)
{
    // Data row 1: column 3 must equal columns 4 + 5; column 6 must be 0.
    const QString form = QStringLiteral("Ф11");
    stores->year().addControl(form, QStringLiteral("(3000)"), QStringLiteral("СТР1ГР3"), QStringLiteral("="),
                              QStringLiteral("СТР1ГР4+СТР1ГР5"), {}, QStringLiteral("Итог"));
    stores->year().addControl(form, QStringLiteral("(3000)"), QStringLiteral("СТР1ГР6"), QStringLiteral("="),
                              QStringLiteral("0"), {}, QStringLiteral("Нуль"));
    // With no figures typed both controls hold, since empty cells count as zero: 0 = 0 + 0 and 0 =
    // 0. The first check therefore gives the notice without errors.
    auto &s = open();
    QSignalSpy checked(&s, &FormTableFillWorksheetScreen::controlCheckApplied);
    s.runTableControlFromHotkey();
    ASSERT_TRUE(checked.wait(10000));
    EXPECT_TRUE(s.controlCheckMode());
    EXPECT_TRUE(s.controlViolations().isEmpty());
    EXPECT_EQ(OrvantaNotice::of(s.window())->text(), QStringLiteral("Ошибок контроля нет"));
    // The window opens for a check without violations too, since the mode is on and later rechecks
    // fill it.
    EXPECT_TRUE(s.errorsOverlay()->isOpen());

    // Two failures after typing; the recheck runs 200 ms after the save.
    type(CellCoordinate(3, 2), QStringLiteral("10"));
    // Now 10 differs from 0 + 0 in the first control and 3 differs from 0 in the second, which
    // makes two violations.
    type(CellCoordinate(3, 5), QStringLiteral("3"));
    ASSERT_TRUE(checked.wait(10000));
    // A recheck may run between the two saves and find just the first violation, so the test waits
    // for further checks until both are there.
    while (s.controlViolations().size() < 2)
        ASSERT_TRUE(checked.wait(10000));
    EXPECT_EQ(s.controlViolations().size(), 2);
    s.runTableControlFromHotkey();
    ASSERT_TRUE(checked.wait(10000));
    EXPECT_EQ(OrvantaNotice::of(s.window())->text(), QStringLiteral("Обнаружены ошибки контроля: 2"));
    EXPECT_TRUE(s.currentViolationDescriptionText().startsWith(QStringLiteral("Ошибка 1 / 2:  Итог  —  ")));
    // The failing cell of the left side is tinted.
    const auto style = s.worksheetData()->getStyle(CellCoordinate(3, 2));
    ASSERT_TRUE(style && style->backgroundColor);
    // Alt+→ steps violations while the mode is on.
    s.goAdjacentTableOrViolation(+1);
    EXPECT_EQ(s.controlViolationIndex(), 1);
    // Index 1 is the last of two violations, so there is no next one. The further step below must
    // leave the index where it is instead of wrapping round or running past the end.
    EXPECT_FALSE(s.nextButton()->isEnabled());
    // The tint moves from the first violation's cells to the second's.
    EXPECT_FALSE(s.worksheetData()->getStyle(CellCoordinate(3, 2))->backgroundColor);
    EXPECT_TRUE(s.worksheetData()->getStyle(CellCoordinate(3, 5))->backgroundColor);
    s.goAdjacentTableOrViolation(+1);
    EXPECT_EQ(s.controlViolationIndex(), 1);
    ASSERT_TRUE(s.errorsOverlay()->list());
    EXPECT_EQ(s.errorsOverlay()->list()->rowCount(), 2);
    // The export writes a document when the desktop cannot open it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("errors"));
    // Returning false stands for a desktop that cannot open the document, which sends the export
    // on to asking for a path.
    s.errorsOverlay()->setOpenDocx([](const QByteArray &, const QString &) { return false; });
    // Replaces the file dialog. The chosen path has no extension, and the check below expects the
    // export to add .docx to it.
    s.errorsOverlay()->setPickSavePath([path](QWidget *, const QString &, const QString &proposed) {
        EXPECT_TRUE(proposed.startsWith(QStringLiteral("control_errors_")));
        return std::optional<QString>(path);
    });
    s.errorsOverlay()->exportToWord();
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".docx")));
    // Closing the window switches the mode off and the tints go.
    s.errorsOverlay()->window()->closeButton()->click();
    EXPECT_FALSE(s.controlCheckMode());
    EXPECT_FALSE(s.worksheetData()->getStyle(CellCoordinate(3, 2))->backgroundColor);
    EXPECT_FALSE(s.worksheetData()->getStyle(CellCoordinate(3, 5))->backgroundColor);
}

// The current violation takes at most three lines of the status area: a
// longer text ends in an ellipsis and is whole in the tooltip, a short one
// takes one line.
TEST_P(FillScreenTest, TheViolationLineTakesAtMostThreeLines)
{
    const QString form = QStringLiteral("Ф11");
    const QString longComment = QStringLiteral("Сумма коек по профилям не сходится с итогом отделения ").repeated(12);
    // Both controls want 1 in a cell that is empty, so they fail without any typing and give one
    // violation with a long text and one with a short text.
    stores->year().addControl(form, QStringLiteral("(3000)"), QStringLiteral("СТР1ГР6"), QStringLiteral("="),
                              QStringLiteral("1"), {}, longComment.trimmed());
    stores->year().addControl(form, QStringLiteral("(3000)"), QStringLiteral("СТР2ГР6"), QStringLiteral("="),
                              QStringLiteral("1"), {}, QStringLiteral("Нуль"));
    auto &s = open();
    QSignalSpy checked(&s, &FormTableFillWorksheetScreen::controlCheckApplied);
    s.runTableControlFromHotkey();
    ASSERT_TRUE(checked.wait(10000));
    ASSERT_EQ(s.controlViolations().size(), 2);
    ElidedLinesLabel *line = s.violationLine();
    ASSERT_TRUE(line);
    const int lineSpacing = line->fontMetrics().lineSpacing();
    for (int violation = 0; violation < 2; ++violation) {
        SCOPED_TRACE(violation);
        // Steps one violation at a time towards the wanted index, and does nothing if it is
        // already there.
        while (s.controlViolationIndex() != violation)
            s.goAdjacentTableOrViolation(violation > s.controlViolationIndex() ? +1 : -1);
        // A changed text resizes the label through posted layout requests. They are delivered here
        // directly, in several rounds, so that requests raised by earlier ones are settled too
        // before the height is measured.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The kind of text is read from the violation itself, so the test does not depend on the
        // order in which the check lists the two. The first 40 characters are enough to tell them
        // apart.
        const bool isLong = s.currentViolationDescriptionText().contains(longComment.left(40));
        const qsizetype lines = isLong ? 3 : 1;
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->toolTip(), s.currentViolationDescriptionText());
        const QStringList shown = line->shownLines();
        EXPECT_EQ(shown.size(), lines);
        // The last shown line must end in the ellipsis character exactly when the text was cut, so
        // a short text that gets one fails too.
        EXPECT_EQ(!shown.isEmpty() && shown.last().endsWith(QChar(0x2026)), isLong);
        EXPECT_EQ(line->height(), lines * lineSpacing);
    }
}

// The focused cell's line is one line: a long title ends in an ellipsis
// and leaves the screen as narrow as it was.
TEST_P(FillScreenTest, ALongTitleInTheFocusLineDoesNotWidenTheScreen)
{
    const QString title = QStringLiteral("Число коек круглосуточного стационара на конец отчётного года ").repeated(8);
    // One-based row 2, column 3 is a header cell under the wide title, which the grid addresses as
    // CellCoordinate(1, 2).
    stores->year().addTitle(table, 2, 3, 2, 3, title.trimmed());
    auto &s = open();
    // Measured before the title's cell is selected, so the later comparison shows what the long
    // line alone does to the width.
    const int narrowest = s.minimumSizeHint().width();
    s.worksheetController()->selectCell(CellCoordinate(1, 2));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // shownStatusLine() gives the whole text even where the label draws it shortened.
    EXPECT_EQ(s.shownStatusLine(), title.trimmed());
    EXPECT_EQ(s.minimumSizeHint().width(), narrowest);
    EXPECT_LE(s.minimumSizeHint().width(), 1000);
}

TEST_P(FillScreenTest, ViolationsHeadingNamesTheActiveReportLevel)
{
    const qint64 level = stores->year().addSubReport(QStringLiteral("Первый"));
    // The lambda below keeps this plain pointer. That holds because stores outlives the context
    // and the screens that call the builder.
    LocalDatabase *main = &stores->year().main();
    auto levels = std::make_shared<RepositoryBuilder<SubReportsRepository>>();
    levels->build = [main] { return std::make_shared<LocalSubReportsRepository>(*main); };
    context->provide<RepositoryBuilder<SubReportsRepository>>(levels);
    // No active level gives the yearly title, a known id its own name, and an id that no level has
    // (level + 100) falls back to the yearly title.
    const struct {
        std::optional<qint64> active;
        QString title;
    } cases[] = {
        {std::nullopt, QStringLiteral("Годовой")},
        {level, QStringLiteral("Первый")},
        {level + 100, QStringLiteral("Годовой")},
    };
    for (const auto &c : cases) {
        auto scope = context->get<OrvantaSessionScope>();
        // The session data is taken as a copy, changed and set back before open(), so each screen
        // of the loop starts with its case's level.
        OrvantaSessionData data = scope->data();
        data.config.activeSubReportId = c.active;
        scope->setData(data);
        auto &s = open();
        QSignalSpy checked(&s, &FormTableFillWorksheetScreen::controlCheckApplied);
        s.runTableControlFromHotkey();
        ASSERT_TRUE(checked.wait(10000));
        ASSERT_TRUE(s.errorsOverlay()->isOpen());
        EXPECT_EQ(s.errorsOverlay()->caption().reportLevelTitle, c.title);
        EXPECT_TRUE(s.errorsOverlay()->caption().fullHeading().contains(c.title + QStringLiteral(": ")))
            << s.errorsOverlay()->caption().fullHeading().toStdString();
    }
}

TEST_P(FillScreenTest, FailedWriteShowsTheNoticeAndKeepsTheComparisonBase)
{
    auto &s = open();
    // The user-data table is gone: every write fails.
    stores->year().userData().execute(QStringLiteral("DROP TABLE \"data\""));
    QSignalSpy persisted(&s, &FormTableFillWorksheetScreen::persisted);
    type(CellCoordinate(3, 2), QStringLiteral("9"));
    ASSERT_TRUE(persisted.wait(10000));
    // The signal's first argument tells whether the write succeeded.
    EXPECT_FALSE(persisted.first().first().toBool());
    EXPECT_TRUE(OrvantaNotice::of(s.window())->text().startsWith(QStringLiteral("Не удалось сохранить: ")));
    // values() is what new input is compared with, so it must not take over the 9 that was not
    // stored. If it did, typing 9 again would look unchanged and would not be sent.
    EXPECT_FALSE(s.values().contains(QStringLiteral("4_5")));
}

// A table without decimals takes whole numbers only: a typed or pasted
// fraction is refused with a notice and the stored figure stays (one was
// stored, shown rounded on reopening and used by the controls unrounded).
TEST_P(FillScreenTest, AFractionInATableOfWholeNumbersIsRefused)
{
    const qint64 whole = stores->year().ids().tableF11_1000;
    // stored() is tied to the fixture's own table, so this reads the same way from the
    // whole-number table.
    const auto storedIn = [&](int column, int row) { return stores->year().cell(hospital(), whole, column, row); };
    stores->year().setCell(hospital(), whole, 4, 4, 10.0);
    auto &s = open(whole);
    ASSERT_FALSE(s.layoutForEntry()->floatType);
    const QString refused = QStringLiteral("В этой таблице только целые числа");
    const struct {
        // The cases build on one another, since all are typed into one cell: 10 stays through both
        // fractions, then becomes 12 and then 1000.
        const char *typed;
        std::optional<double> stored;
    } cases[] = {{"10,5", 10.0}, {"0.25", 10.0}, {"12", 12.0}, {"1 000", 1000.0}};
    for (const auto &c : cases) {
        // Read before typing, as it is the figure that a refused fraction must leave in the store
        // and in the grid.
        const double before = storedIn(4, 4).value_or(0.0);
        type(CellCoordinate(2, 2), QString::fromUtf8(c.typed));
        waitSaved();
        EXPECT_DOUBLE_EQ(storedIn(4, 4).value_or(0.0), *c.stored) << c.typed;
        // True for "10,5" and "0.25", where the expected 10 equals the figure before. False for
        // "12", which replaces 10, and for "1 000", which replaces 12.
        const bool fraction = *c.stored == before && QString::fromUtf8(c.typed) != QStringLiteral("12");
        if (fraction) {
            ASSERT_TRUE(OrvantaNotice::of(s.window()));
            EXPECT_EQ(OrvantaNotice::of(s.window())->text(), refused) << c.typed;
            const CellValue *shown = s.worksheetData()->valueAt(CellCoordinate(2, 2));
            ASSERT_TRUE(shown);
            EXPECT_DOUBLE_EQ(shown->numberValue(), before) << "the stored figure shows again";
        }
    }
    // A pasted fraction goes back too; whole numbers of the same paste are stored.
    const std::optional<double> before = storedIn(4, 5);
    s.worksheetData()->batchUpdate([](WorksheetDataBatch &batch) {
        // This value is already a number and not text, so the refusal has to test the value itself
        // and not just parsing. It must not hold back the 4.0 of the same batch.
        batch.setCell(CellCoordinate(3, 2), CellValue::number(3.25));
        batch.setCell(CellCoordinate(3, 3), CellValue::number(4.0));
    });
    waitSaved();
    EXPECT_EQ(storedIn(4, 5), before);
    EXPECT_DOUBLE_EQ(storedIn(5, 5).value_or(0.0), 4.0);
    EXPECT_EQ(OrvantaNotice::of(s.window())->text(), refused);
}

// After a refused text the status line shows what is stored, not the text:
// the cell is chosen again while the text still stands in it, and the line
// used to keep the text once the cell went back.
TEST_P(FillScreenTest, TheStatusLineShowsTheStoredValueAfterARefusal)
{
    stores->year().setCell(hospital(), table, 4, 5, 5.0);
    auto &s = open();
    const struct {
        CellCoordinate cell;
        const char *typed;
        const char *line;
    } cases[] = {
        {CellCoordinate(3, 2), "абв", "Строка 1, Графа 3 --> \"5.00\""},
        {CellCoordinate(3, 3), "где", "Строка 1, Графа 4"},
    };
    for (const auto &c : cases) {
        type(c.cell, QString::fromUtf8(c.typed));
        // Selected again before the save is flushed, so the status line is built while the refused
        // text may still be in the cell and has to be refreshed afterwards.
        s.worksheetController()->selectCell(c.cell);
        waitSaved();
        QCoreApplication::processEvents();
        EXPECT_EQ(s.shownStatusLine(), QString::fromUtf8(c.line)) << c.typed;
    }
}

// A figure typed while the server is away stays in its cell with a Russian
// notice and is sent again, in order, once the server is back: it used to
// be dropped with the transport's English text.
TEST_P(FillScreenTest, FiguresTypedWhileTheServerIsAwayAreStoredWhenItIsBack)
{
    // The local store has no server to stop, so the test is skipped there.
    if (GetParam() != StoreKind::remote)
        GTEST_SKIP() << "an outage of the server";
    auto &s = open();
    // Shortens the pause between resends so that the test does not have to sit through the usual
    // interval.
    s.viewModel()->setResendIntervalMs(50);
    QSignalSpy persisted(&s, &FormTableFillWorksheetScreen::persisted);
    // Stopped after the table has loaded, so the outage meets just the writes.
    stores->server()->stop();
    type(CellCoordinate(3, 2), QStringLiteral("55"));
    ASSERT_TRUE(persisted.wait(10000));
    EXPECT_FALSE(persisted.first().first().toBool());
    ASSERT_TRUE(OrvantaNotice::of(s.window()));
    EXPECT_EQ(OrvantaNotice::of(s.window())->text(), FormTableFillViewModel::kNoConnection);
    type(CellCoordinate(3, 3), QStringLiteral("7"));
    type(CellCoordinate(3, 2), QStringLiteral("56"));
    // Three figures were typed but two patches wait, since 56 takes the place of 55 for the same
    // cell and 7 belongs to another.
    ASSERT_TRUE(waitFor([&] { return s.viewModel()->unsentPatches().size() == 2; }));
    const CellValue *shown = s.worksheetData()->valueAt(CellCoordinate(3, 2));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->displayValue(), QStringLiteral("56")) << "the typed figure stays in its cell";
    // The store is read directly here, which works while the server is down, and shows that
    // neither 55 nor 56 has reached it.
    EXPECT_FALSE(stored(4, 5).has_value());

    stores->server()->restart();
    // Waits for both conditions: no patch left to send and no write still running.
    ASSERT_TRUE(waitFor([&] { return s.viewModel()->unsentPatches().isEmpty() && s.viewModel()->isPersistIdle(); }));
    waitSaved();
    EXPECT_DOUBLE_EQ(stored(4, 5).value_or(0.0), 56.0) << "the later figure of the cell wins";
    EXPECT_DOUBLE_EQ(stored(5, 5).value_or(0.0), 7.0);
    EXPECT_EQ(OrvantaNotice::of(s.window())->text(), FormTableFillViewModel::kConnectionBack);
    EXPECT_DOUBLE_EQ(s.values().value(QStringLiteral("4_5")), 56.0);
}

// Runs the suite over both kinds of store. The generator ends the test names in local or remote,
// so a failure shows at once which store it came from.
INSTANTIATE_TEST_SUITE_P(Stores, FillScreenTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

} // namespace
