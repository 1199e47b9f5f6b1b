// The table fill screen's highlight modes, the cell controls window, the
// «= 0» hatching, the summary breakdown, clearing and recalculation, over the
// real store locally and through a real server.
#include "core/async/serial_executor.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/form_data_entry/presentation/form_table_structure_edit_controller.h"
#include "features/table_structure/data/local_table_structure_repository.h"
#include "features/form_data_entry/presentation/form_table_cell_controls_overlay_controller.h"
#include "features/form_data_entry/presentation/form_table_cell_highlight_controller.h"
#include "features/form_data_entry/presentation/form_table_data_operation_dialogs.h"
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "features/form_data_entry/presentation/form_table_highlight_progress_dialog.h"
#include "features/form_data_entry/presentation/form_table_must_be_zero_hatch_overlay.h"
#include "features/form_data_entry/presentation/form_table_worksheet_data_builder.h"
#include "fill_screen_test_context.h"
#include "support/signal_wait.h"
#include "form_data_entry_test_stores.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/read_only_table/orvanta_read_only_table_overlay_controller.h"
#include "worksheet_view/view/cell_editor_overlay.h"
#include "worksheet_view/view/worksheet.h"
#include "worksheet/core/data/worksheet_data_batch.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace worksheet;

namespace {

const QString kForm = QStringLiteral("Ф11");
const QString kTable = QStringLiteral("(3000)");

// Dark pixels (red below 210) inside a rectangle of a grabbed image: the
// hatch lines over the pale cell colours, title grey and white.
int darkPixels(const QImage &image, const QRectF &area)
{
    const QRect r = area.toAlignedRect().intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qRed(image.pixel(x, y)) < 210)
                ++n;
    return n;
}

class HighlightScreenTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        // 3 header rows and 2 side columns; room to scroll.
        table = stores->year().addTable(stores->year().ids().formF11, kTable, QStringLiteral("Проверочная"), 2, 3, 30,
                                        60);
        stores->year().addTitle(table, 1, 1, 1, 2, QStringLiteral("Наименование"));
        executor = std::make_shared<SerialExecutor>();
        context = fillScreenTestContext(*stores, executor);
    }
    void TearDown() override
    {
        screen.reset();
        executor->drain();
    }

    FormTableFillWorksheetScreen &open(FormTableFillScreenParams params)
    {
        screen = std::make_unique<FormTableFillWorksheetScreen>(context, params);
        screen->resize(1100, 650);
        QSignalSpy loaded(screen.get(), &FormTableFillWorksheetScreen::loaded);
        screen->show();
        EXPECT_TRUE(loaded.wait(10000));
        EXPECT_FALSE(screen->loadError()) << screen->loadError().value_or(QString()).toStdString();
        return *screen;
    }
    FormTableFillWorksheetScreen &openOrganisationTable()
    {
        FormTableFillScreenParams params;
        params.hospitalId = stores->year().ids().orgNorthHospital;
        params.tableId = table;
        return open(params);
    }

    // One planned change of a structure draft at a stored line.
    static AxisMutationStructureOps planned(FormulaAxisKind axis, FormulaAxisMutationOp operation, qint64 schemaPivot,
                                            qint64 formulaPivot, qint64 count = 1)
    {
        AxisMutationStructureOps ops;
        ops.axis = axis;
        ops.operation = operation;
        ops.schemaPivot = schemaPivot;
        ops.count = count;
        ops.formulaPivot = formulaPivot;
        ops.normalizeTitles();
        return ops;
    }
    // Shows a draft of these changes on the open screen.
    void showDraft(const QList<AxisMutationStructureOps> &ops)
    {
        AxisMutationBatch draft;
        draft.meta.id = QStringLiteral("b1");
        draft.meta.status = AxisMutationBatchStatus::draft;
        draft.ops = ops;
        screen->viewModel()->setStructureDraft(draft);
        ASSERT_TRUE(screen->viewModel()->plannedGrid());
    }

    // Switches a mode and waits until its build has ended.
    void toggle(FormTableCellHighlightMode mode)
    {
        QSignalSpy applied(screen->cellHighlight(), &FormTableCellHighlightController::applied);
        screen->cellHighlight()->toggle(mode);
        ASSERT_TRUE(applied.count() > 0 || applied.wait(10000));
    }

    std::optional<Argb> background(CellCoordinate cell)
    {
        const auto style = screen->worksheetData()->getStyle(cell);
        return style ? style->backgroundColor : std::nullopt;
    }

    QAction *highlightItem(const QString &id)
    {
        QMenu *menu = screen->menuRow()->menuFor(QStringLiteral("table_highlight"));
        return menu ? menu->findChild<QAction *>(id) : nullptr;
    }

    void addControls()
    {
        auto &y = stores->year();
        // Data row 1, grid column 3 must be 0; data row 2, column 4 only ≥ 0.
        y.addControl(kForm, kTable, QStringLiteral("СТР1ГР3"), QStringLiteral("="), QStringLiteral("0"), {},
                     QStringLiteral("Нуль"));
        y.addControl(kForm, kTable, QStringLiteral("СТР2ГР4"), QStringLiteral(">="), QStringLiteral("0"),
                     QStringLiteral("1-3"));
        // Data row 3, column 5 by another table of the form and by another form.
        y.addControl(kForm, std::nullopt, QStringLiteral("Т(3000)СТР3ГР5"), QStringLiteral("="),
                     QStringLiteral("Т(1000)СТР1ГР3"));
        y.addControl(std::nullopt, std::nullopt, QStringLiteral("Ф11Т(3000)СТР3ГР5"), QStringLiteral("="),
                     QStringLiteral("Ф12Т(1000)СТР1ГР3"));
    }

    QPoint centre(CellCoordinate cell)
    {
        const auto r = screen->worksheetController()->getCellScreenBounds(cell);
        EXPECT_TRUE(r);
        return r ? r->center().toPoint() : QPoint();
    }

    // A press that selects the cell, then the double click itself, as the
    // grid gets them from the pointer.
    void doubleTap(CellCoordinate cell)
    {
        const QPoint at = centre(cell);
        QTest::mouseClick(screen->grid(), Qt::LeftButton, {}, at);
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(at), screen->grid()->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(screen->grid(), &event);
    }

    std::unique_ptr<FormDataEntryTestStores> stores;
    qint64 table = 0;
    std::shared_ptr<SerialExecutor> executor;
    std::shared_ptr<AppContext> context;
    std::unique_ptr<FormTableFillWorksheetScreen> screen;
};

TEST_P(HighlightScreenTest, ControlsModeTintsListsAndHatchesAndGoesOffAgain)
{
    FDE_REQUIRE_ROUTE(*stores, "/form-controls?kind=interForm&filter=all");
    addControls();
    auto &s = openOrganisationTable();
    FormTableCellHighlightController *h = s.cellHighlight();
    ASSERT_TRUE(highlightItem(QStringLiteral("table_highlight_formulas")));
    ASSERT_TRUE(highlightItem(QStringLiteral("table_highlight_controls")));
    EXPECT_FALSE(highlightItem(QStringLiteral("table_highlight_controls"))->isChecked());

    // While the index is built the dialog is up and both items are disabled;
    // a second choice is ignored.
    QSignalSpy applied(h, &FormTableCellHighlightController::applied);
    h->toggle(FormTableCellHighlightMode::controls);
    EXPECT_TRUE(h->isBusy());
    ASSERT_TRUE(h->progressDialog());
    EXPECT_TRUE(h->progressDialog()->isVisible());
    EXPECT_FALSE(highlightItem(QStringLiteral("table_highlight_formulas"))->isEnabled());
    EXPECT_FALSE(highlightItem(QStringLiteral("table_highlight_controls"))->isEnabled());
    h->toggle(FormTableCellHighlightMode::formulas);
    ASSERT_TRUE(applied.wait(10000));
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(h->isBusy());
    EXPECT_FALSE(h->progressDialog());
    EXPECT_EQ(h->mode(), FormTableCellHighlightMode::controls);
    EXPECT_TRUE(highlightItem(QStringLiteral("table_highlight_controls"))->isChecked());
    EXPECT_TRUE(highlightItem(QStringLiteral("table_highlight_controls"))->isEnabled());
    EXPECT_FALSE(highlightItem(QStringLiteral("table_highlight_formulas"))->isChecked());
    EXPECT_TRUE(s.legendLine()->isVisibleTo(&s));
    EXPECT_TRUE(s.legendLine()->text().startsWith(QStringLiteral("Подсветка контролей: жёлтый — внутритабличные")));

    // One intra-table control: pale yellow; the cell of the other two kinds
    // mixes their colours; an untouched cell has none.
    EXPECT_EQ(background(CellCoordinate(3, 2)), Argb(0xFFFFFFBB));
    EXPECT_EQ(background(CellCoordinate(4, 3)), Argb(0xFFFFFFBB));
    ASSERT_TRUE(h->controlIndex());
    const FormTableControlCellHighlight *mixed = (*h->controlIndex())[QStringLiteral("2_c2")];
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->interTableCount, 1);
    EXPECT_EQ(mixed->interFormCount, 1);
    EXPECT_EQ(background(CellCoordinate(5, 4)),
              FormTableCellHighlightController::rgbColor(FormTableCellHighlight::controlRgb(mixed)));
    EXPECT_NE(background(CellCoordinate(5, 4)), Argb(0xFFFFFFBB));
    EXPECT_FALSE(background(CellCoordinate(6, 6)));

    // A double tap on a data cell lists its controls instead of editing.
    doubleTap(CellCoordinate(3, 2));
    EXPECT_FALSE(s.editController()->isEditing());
    FormTableCellControlsOverlayController *w = h->cellControlsOverlay();
    ASSERT_TRUE(w->isOpen());
    EXPECT_EQ(w->title(), QStringLiteral("Контроли ячейки — строка 1, графа 3"));
    ASSERT_EQ(w->controls().size(), 1);
    EXPECT_EQ(FormTableCellControlsOverlayController::rowLines(w->controls()[0]),
              (QStringList{QStringLiteral("Внутритабличный (= 0)"), QStringLiteral("Нуль"),
                           QStringLiteral("СТР1ГР3 = 0")}));
    EXPECT_EQ(w->list()->count(), 1);
    // Another cell, in the same window: the mixed one lists both controls.
    doubleTap(CellCoordinate(5, 4));
    EXPECT_EQ(w->title(), QStringLiteral("Контроли ячейки — строка 3, графа 5"));
    ASSERT_EQ(w->controls().size(), 2);
    EXPECT_EQ(w->controls()[0].kind, FormTableHighlightControlKind::interTable);
    EXPECT_EQ(w->controls()[1].kind, FormTableHighlightControlKind::interForm);
    // A cell no control touches says so.
    doubleTap(CellCoordinate(6, 6));
    EXPECT_TRUE(w->controls().isEmpty());
    EXPECT_TRUE(w->emptyLabel()->isVisibleTo(w->window()));
    EXPECT_EQ(w->emptyLabel()->text(), QStringLiteral("Для этой ячейки контролей нет."));
    w->remove();
    // Titles never open the window; typing still edits a data cell.
    doubleTap(CellCoordinate(0, 0));
    EXPECT_FALSE(w->isOpen());
    s.grid()->startIntegratedEdit(CellCoordinate(4, 3), EditTrigger::typing, QStringLiteral("5"));
    EXPECT_TRUE(s.editController()->isEditing());
    s.editController()->cancelEdit();

    // The same choice again: everything goes off.
    doubleTap(CellCoordinate(3, 2));
    ASSERT_TRUE(w->isOpen());
    toggle(FormTableCellHighlightMode::controls);
    EXPECT_EQ(h->mode(), FormTableCellHighlightMode::off);
    EXPECT_FALSE(w->isOpen());
    EXPECT_FALSE(s.legendLine()->isVisibleTo(&s));
    EXPECT_FALSE(background(CellCoordinate(3, 2)));
    EXPECT_FALSE(h->hatchOverlay()->draws());
}

TEST_P(HighlightScreenTest, ViolationTintsCoverTheHighlightAndGiveItBack)
{
    FDE_REQUIRE_ROUTE(*stores, "/form-controls?kind=interForm&filter=all");
    addControls();
    // Data row 1, column 3 holds 5 where the control wants 0.
    stores->year().setCell(stores->year().ids().orgNorthHospital, table, 4, 5, 5.0);
    auto &s = openOrganisationTable();
    toggle(FormTableCellHighlightMode::controls);
    EXPECT_EQ(background(CellCoordinate(3, 2)), Argb(0xFFFFFFBB));
    QSignalSpy checked(&s, &FormTableFillWorksheetScreen::controlCheckApplied);
    s.runTableControlFromHotkey();
    ASSERT_TRUE(checked.wait(10000));
    ASSERT_EQ(s.controlViolations().size(), 1);
    const std::optional<Argb> violation = background(CellCoordinate(3, 2));
    ASSERT_TRUE(violation);
    EXPECT_NE(*violation, Argb(0xFFFFFFBB));
    // The other highlighted cells keep their colours meanwhile.
    EXPECT_EQ(background(CellCoordinate(4, 3)), Argb(0xFFFFFFBB));
    // Both modes are independent: the highlight survives the check going
    // off, and the violation's cell shows the highlight again.
    s.toggleControlCheckMode();
    EXPECT_FALSE(s.controlCheckMode());
    EXPECT_EQ(s.cellHighlight()->mode(), FormTableCellHighlightMode::controls);
    EXPECT_EQ(background(CellCoordinate(3, 2)), Argb(0xFFFFFFBB));
}

// While a structure draft is open the grid shows the planned table; the
// controls, the violation and the «= 0» hatching still speak of stored cells
// and must be drawn where those cells are shown now.
TEST_P(HighlightScreenTest, HighlightsDuringADraftFollowThePlannedGrid)
{
    FDE_REQUIRE_ROUTE(*stores, "/form-controls?kind=interForm&filter=all");
    addControls();
    // Data row 1, column 3 holds 5 where the control wants 0.
    stores->year().setCell(stores->year().ids().orgNorthHospital, table, 4, 5, 5.0);
    auto &s = openOrganisationTable();
    toggle(FormTableCellHighlightMode::controls);
    ASSERT_EQ(background(CellCoordinate(3, 2)), Argb(0xFFFFFFBB));

    // Two data rows before data row 1, and grid column 4 deleted.
    showDraft({planned(FormulaAxisKind::row, FormulaAxisMutationOp::insert, 4, 1, 2),
               planned(FormulaAxisKind::col, FormulaAxisMutationOp::remove, 4, 2)});

    const Argb inserted = 0x664CAF50, deleted = 0x66E57373;
    const FormTableControlCellHighlight *mixed = (*s.cellHighlight()->controlIndex())[QStringLiteral("2_c2")];
    ASSERT_TRUE(mixed);
    const auto mixedColour = FormTableCellHighlightController::rgbColor(FormTableCellHighlight::controlRgb(mixed));
    struct Case {
        const char *what;
        CellCoordinate cell;
        std::optional<Argb> colour;
    };
    const QList<Case> planned = {
        {"a new row where row 1 was", CellCoordinate(3, 2), inserted},
        {"row 1, column 3 two rows lower", CellCoordinate(5, 2), Argb(0xFFFFFFBB)},
        {"row 2 in the deleted column", CellCoordinate(6, 3), deleted},
        {"row 3, column 5 two rows lower", CellCoordinate(7, 4), mixedColour},
        {"no control in the new place of row 2, column 5", CellCoordinate(6, 4), std::nullopt},
    };
    for (const Case &c : planned)
        EXPECT_EQ(background(c.cell), c.colour) << c.what;
    const QStringList hatched = s.cellHighlight()->hatchOverlay()->keys();
    EXPECT_EQ(hatched, QStringList{QStringLiteral("2_c0")}) << "the «= 0» cell is hatched where it is shown";

    // The violation of row 1, column 3 is tinted in its shown place.
    QSignalSpy checked(&s, &FormTableFillWorksheetScreen::controlCheckApplied);
    s.runTableControlFromHotkey();
    ASSERT_TRUE(checked.wait(10000));
    ASSERT_EQ(s.controlViolations().size(), 1);
    const std::optional<Argb> violation = background(CellCoordinate(5, 2));
    ASSERT_TRUE(violation);
    EXPECT_NE(*violation, Argb(0xFFFFFFBB));
    EXPECT_EQ(background(CellCoordinate(3, 2)), inserted);

    // The cell controls window names the stored cell; a new cell has none.
    doubleTap(CellCoordinate(5, 2));
    FormTableCellControlsOverlayController *w = s.cellHighlight()->cellControlsOverlay();
    ASSERT_TRUE(w->isOpen());
    EXPECT_EQ(w->title(), QStringLiteral("Контроли ячейки — строка 1, графа 3"));
    EXPECT_EQ(w->controls().size(), 1);
    w->remove();
    EXPECT_FALSE(s.cellHighlight()->interceptsDoubleTap(CellCoordinate(3, 2), EditTrigger::doubleTap));

    // The draft discarded: everything is back in its stored place.
    s.toggleControlCheckMode();
    s.viewModel()->setStructureDraft(std::nullopt);
    EXPECT_EQ(background(CellCoordinate(3, 2)), Argb(0xFFFFFFBB));
    EXPECT_EQ(background(CellCoordinate(5, 4)), mixedColour);
    EXPECT_EQ(s.cellHighlight()->hatchOverlay()->keys(), QStringList{QStringLiteral("0_c0")});
}

// While a draft is shown the focus line names the stored row and column:
// that is the numbering of the formulas and of the saves until the batch
// is applied, and a planned row or column has no number yet.
TEST_P(HighlightScreenTest, FocusLineDuringADraftNamesStoredRowsAndColumns)
{
    // Data row 1, column 3 holds 5.
    stores->year().setCell(stores->year().ids().orgNorthHospital, table, 4, 5, 5.0);
    auto &s = openOrganisationTable();
    // Two data rows before data row 1, a data column before column 3.
    showDraft({planned(FormulaAxisKind::row, FormulaAxisMutationOp::insert, 4, 1, 2),
               planned(FormulaAxisKind::col, FormulaAxisMutationOp::insert, 3, 3)});

    struct Case {
        CellCoordinate cell;
        const char *line;
    };
    const QList<Case> cases = {
        {CellCoordinate(3, 2), "Новая строка, новая графа"},
        {CellCoordinate(3, 3), "Новая строка, Графа 3"},
        {CellCoordinate(5, 2), "Строка 1, новая графа"},
        {CellCoordinate(5, 3), "Строка 1, Графа 3 --> \"5\""},
        {CellCoordinate(6, 5), "Строка 2, Графа 5"},
    };
    for (const Case &c : cases) {
        s.worksheetController()->selectCell(c.cell);
        EXPECT_EQ(s.focusedDataCellLine().toStdString(), c.line) << c.cell.row << "," << c.cell.column;
        EXPECT_EQ(s.shownStatusLine().toStdString(), c.line) << c.cell.row << "," << c.cell.column;
    }

    // Without the draft the same stored cell has its own place again.
    s.viewModel()->setStructureDraft(std::nullopt);
    s.worksheetController()->selectCell(CellCoordinate(3, 2));
    EXPECT_EQ(s.shownStatusLine().toStdString(), "Строка 1, Графа 3 --> \"5\"");
}

// A figure typed into a line the draft inserts or deletes has no stored
// place until the draft is applied, and the applier does not carry it: such
// cells take no input while the draft is shown, and the screen says why.
// Kept cells are still filled and stored at their stored address.
TEST_P(HighlightScreenTest, PlannedLinesOfADraftTakeNoInput)
{
    // Data row 2 (grid row 5) holds 6 in grid column 3.
    const qint64 hospital = stores->year().ids().orgNorthHospital;
    stores->year().setCell(hospital, table, 4, 6, 6.0);
    auto &s = openOrganisationTable();
    // A new data row before data row 1; data row 2 deleted.
    showDraft({planned(FormulaAxisKind::row, FormulaAxisMutationOp::insert, 4, 1),
               planned(FormulaAxisKind::row, FormulaAxisMutationOp::remove, 5, 2)});
    ASSERT_EQ(s.viewModel()->plannedGrid()->rowKind(3), AxisMutationPreviewSlotKind::inserted);
    ASSERT_EQ(s.viewModel()->plannedGrid()->rowKind(5), AxisMutationPreviewSlotKind::deleted);

    struct Case {
        const char *what;
        CellCoordinate cell;
        std::optional<double> shown; // what the cell shows before and after
    };
    const QList<Case> planned = {
        {"a cell of the new row", CellCoordinate(3, 2), std::nullopt},
        {"a cell of the deleted row", CellCoordinate(5, 2), 6.0},
    };
    const auto shownNumber = [&](CellCoordinate cell) -> std::optional<double> {
        const CellValue *value = s.worksheetData()->valueAt(cell);
        if (!value)
            return std::nullopt;
        return value->isNumber() ? std::optional<double>(value->numberValue()) : std::optional<double>(-1);
    };
    for (const Case &c : planned) {
        s.worksheetController()->selectCell(c.cell);
        EXPECT_FALSE(s.grid()->startIntegratedEdit(c.cell, EditTrigger::typing, QStringLiteral("8"))) << c.what;
        EXPECT_FALSE(s.editController()->isEditing()) << c.what;
        OrvantaNotice *notice = OrvantaNotice::of(s.window());
        ASSERT_TRUE(notice) << c.what;
        EXPECT_EQ(notice->text(), FormTableFillWorksheetScreen::kPlannedCellReadOnly) << c.what;
        EXPECT_TRUE(s.plannedCellLine()->isVisibleTo(&s)) << c.what;
        EXPECT_EQ(s.plannedCellLine()->text(), FormTableFillWorksheetScreen::kPlannedCellReadOnly) << c.what;
        EXPECT_EQ(shownNumber(c.cell), c.shown) << c.what;

        // A paste over the cell is taken back.
        s.worksheetData()->batchUpdate([&](WorksheetDataBatch &batch) { batch.setCell(c.cell, CellValue::number(9)); });
        EXPECT_TRUE(waitFor([&] { return shownNumber(c.cell) == c.shown; })) << c.what;
    }
    // A kept cell takes its figure and stores it at its stored address:
    // data row 1, grid column 3, shown one row lower.
    const CellCoordinate kept(4, 2);
    s.worksheetController()->selectCell(kept);
    ASSERT_TRUE(s.grid()->startIntegratedEdit(kept, EditTrigger::typing, QStringLiteral("7")));
    QTest::keyClick(static_cast<QWidget *>(s.grid()->editorOverlay()), Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] {
        executor->drain();
        return stores->year().cell(hospital, table, 4, 5) == 7.0;
    }));
    // Enter moved the focus on into the deleted row; back on the kept cell
    // the line says nothing of a planned line.
    s.worksheetController()->selectCell(kept);
    EXPECT_EQ(s.shownStatusLine().toStdString(), "Строка 1, Графа 3 --> \"7\"");
    EXPECT_FALSE(s.plannedCellLine()->isVisibleTo(&s));
    // Nothing was written for the planned cells.
    EXPECT_EQ(stores->year().cell(hospital, table, 4, 6), 6.0);
    EXPECT_FALSE(stores->year().cell(hospital, table, 4, 4));
}

// Over a draft's planned grid the titles keep the draft's colours: a
// selection tint over the red of a deleted column would hide what the draft
// does to it. Once the draft is gone the selection's titles are tinted again.
TEST_P(HighlightScreenTest, SelectionLeavesTheTitlesOfADraftInTheirDraftColours)
{
    auto &s = openOrganisationTable();
    // Grid column 4 (store column 3) deleted.
    showDraft({planned(FormulaAxisKind::col, FormulaAxisMutationOp::remove, 4, 4)});
    ASSERT_EQ(s.viewModel()->plannedGrid()->columnKind(3), AxisMutationPreviewSlotKind::deleted);

    const Argb title = FormTableWorksheetDataBuilder::kTitleBackground;
    const Argb deleted = FormTableWorksheetDataBuilder::kDraftDeletedTint;
    struct Case {
        const char *what;
        CellCoordinate selected;
        QList<std::pair<CellCoordinate, Argb>> titles;
    };
    const QList<Case> cases = {
        {"a header cell of the deleted column",
         CellCoordinate(1, 3),
         {{CellCoordinate(0, 3), deleted}, {CellCoordinate(1, 3), deleted}, {CellCoordinate(2, 3), deleted}}},
        {"a data cell of the deleted column",
         CellCoordinate(6, 3),
         {{CellCoordinate(0, 3), deleted}, {CellCoordinate(6, 0), title}, {CellCoordinate(6, 1), title}}},
        {"a data cell of a kept column",
         CellCoordinate(6, 4),
         {{CellCoordinate(2, 4), title}, {CellCoordinate(0, 3), deleted}, {CellCoordinate(6, 1), title}}},
    };
    for (const Case &c : cases) {
        s.worksheetController()->selectCell(c.selected);
        for (const auto &[cell, colour] : c.titles)
            EXPECT_EQ(background(cell), std::optional<Argb>(colour))
                << c.what << ": title " << cell.row << "," << cell.column;
    }

    // Without the draft the selected cell's titles show the selection.
    s.viewModel()->setStructureDraft(std::nullopt);
    ASSERT_FALSE(s.viewModel()->plannedGrid());
    EXPECT_EQ(background(CellCoordinate(2, 4)), std::optional<Argb>(FormTableWorksheetDataBuilder::kSelectionHeaderTint));
    EXPECT_EQ(background(CellCoordinate(6, 1)), std::optional<Argb>(FormTableWorksheetDataBuilder::kSelectionHeaderTint));
    EXPECT_EQ(background(CellCoordinate(2, 3)), std::optional<Argb>(title));
}

// The status area keeps its height as the selection moves over a draft's
// planned lines and back, over titles with and without text: the grid
// under it stays where it is.
TEST_P(HighlightScreenTest, TheGridStaysInPlaceAsTheSelectionCrossesPlannedLines)
{
    auto &s = openOrganisationTable();
    // A new data row before data row 1, data row 2 deleted.
    showDraft({planned(FormulaAxisKind::row, FormulaAxisMutationOp::insert, 4, 1),
               planned(FormulaAxisKind::row, FormulaAxisMutationOp::remove, 5, 2)});

    // Layouts are redone on posted requests; nested ones take a few rounds.
    const auto gridPlace = [&] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return QRect(s.grid()->mapTo(&s, QPoint(0, 0)), s.grid()->size());
    };
    s.worksheetController()->selectCell(CellCoordinate(4, 2));
    const QRect place = gridPlace();
    ASSERT_GT(place.height(), 0);
    struct Case {
        const char *what;
        CellCoordinate cell;
        bool plannedNote;
    };
    const QList<Case> cases = {
        {"a cell of the new row", CellCoordinate(3, 2), true},
        {"a kept cell", CellCoordinate(4, 3), false},
        {"a cell of the deleted row", CellCoordinate(5, 2), true},
        {"a title without text", CellCoordinate(0, 5), false},
        {"a titled header cell", CellCoordinate(0, 0), false},
        {"a kept cell again", CellCoordinate(4, 2), false},
    };
    for (const Case &c : cases) {
        s.worksheetController()->selectCell(c.cell);
        EXPECT_EQ(s.plannedCellLine()->isVisibleTo(&s), c.plannedNote) << c.what;
        EXPECT_EQ(gridPlace(), place) << c.what;
    }
}

// Stepping through violations rests each violation's row 56 px below the
// header rows, also when the row is already in view, so that the rows
// above it stay in sight.
TEST_P(HighlightScreenTest, ViolationStepsRestTheirRowBelowTheHeaderRows)
{
    // Data rows 30 and 31 (grid rows 32 and 33) must be 0 in grid column 3.
    auto &y = stores->year();
    y.addControl(kForm, kTable, QStringLiteral("СТР30ГР3"), QStringLiteral("="), QStringLiteral("0"), {},
                 QStringLiteral("А"));
    y.addControl(kForm, kTable, QStringLiteral("СТР31ГР3"), QStringLiteral("="), QStringLiteral("0"), {},
                 QStringLiteral("Б"));
    y.setCellAt(y.ids().orgNorthHospital, table, 30, 3, 5.0);
    y.setCellAt(y.ids().orgNorthHospital, table, 31, 3, 5.0);
    auto &s = openOrganisationTable();
    LayoutSolver *layout = s.worksheetController()->layoutSolver();
    ASSERT_TRUE(layout);
    // The table's rows are 20 px; its 3 header rows are frozen.
    ASSERT_EQ(layout->getRowTop(32), 32 * 20.0);
    ASSERT_EQ(layout->getRowTop(3), 3 * 20.0);
    const double headers = 60, inset = 56;
    const auto restsAt = [&](double y) {
        return waitFor([&] {
            return s.worksheetController()->scrollY() == y
                   && !s.worksheetController()->verticalScrollController()->isAnimating();
        });
    };
    QSignalSpy checked(&s, &FormTableFillWorksheetScreen::controlCheckApplied);
    s.runTableControlFromHotkey();
    ASSERT_TRUE(checked.wait(10000));
    ASSERT_EQ(s.controlViolations().size(), 2);
    EXPECT_TRUE(restsAt(32 * 20 - headers - inset)) << s.worksheetController()->scrollY();
    EXPECT_EQ(s.worksheetController()->focusCell(), std::optional<CellCoordinate>(CellCoordinate(32, 2)));
    // Grid row 33 is in view now; it still comes to rest below the headers.
    const QRectF next = *s.worksheetController()->getCellScreenBounds(CellCoordinate(33, 2));
    ASSERT_GT(next.top(), headers);
    ASSERT_LT(next.bottom(), s.grid()->height());
    s.goAdjacentTableOrViolation(+1);
    EXPECT_TRUE(restsAt(33 * 20 - headers - inset)) << s.worksheetController()->scrollY();
    EXPECT_EQ(s.worksheetController()->focusCell(), std::optional<CellCoordinate>(CellCoordinate(33, 2)));
}

// The structure road from the fill screen's menu: the count prompt, the
// progress window while the journal works, and the planned grid. The
// progress window must go when the work ends, whatever its outcome: it is
// modal and would hold the whole program.
TEST_P(HighlightScreenTest, StructureMenuPlansADraftAndClosesItsProgress)
{
    auto admin = std::make_shared<AdminModeService>(QString());
    admin->enable();
    context->provide<AdminModeService>(admin);
    QTemporaryDir appRoot;
    if (GetParam() == StoreKind::local) {
        auto builder = std::make_shared<RepositoryBuilder<TableStructureRepository>>();
        const YearSqliteDatabases pair = stores->year().databases();
        const QString root = appRoot.path();
        builder->build = [pair, root] { return std::make_shared<LocalTableStructureRepository>(pair, root); };
        context->provide<RepositoryBuilder<TableStructureRepository>>(builder);
    }
    auto &s = openOrganisationTable();
    FormTableStructureEditController *edit = s.structureEdit();
    ASSERT_TRUE(edit && edit->isOffered());
    QStringList asked;
    edit->promptNumber = [&](const QString &title) -> std::optional<int> {
        asked << title;
        return 2;
    };
    // Data row 3, the first data column.
    s.worksheetController()->selectCell(CellCoordinate(5, 2));
    QMenu *menu = s.menuRow()->menuFor(QStringLiteral("table_structure"));
    ASSERT_TRUE(menu);
    QAction *after = menu->findChild<QAction *>(QStringLiteral("table_structure_add_row_after"));
    ASSERT_TRUE(after);
    QSignalSpy finished(edit, &FormTableStructureEditController::structureEditFinished);
    after->trigger();
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Сколько строк?")});
    ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }))
        << "the progress window stays up";
    for (QDialog *d : s.findChildren<QDialog *>())
        EXPECT_FALSE(d->isVisible()) << d->windowTitle().toStdString();
    if (GetParam() == StoreKind::remote) {
        EXPECT_FALSE(finished.first().first().toBool());
        EXPECT_FALSE(s.viewModel()->plannedGrid());
        return;
    }
    EXPECT_TRUE(finished.first().first().toBool());
    const auto &grid = s.viewModel()->plannedGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->rowKind(5), AxisMutationPreviewSlotKind::kept);
    EXPECT_EQ(grid->rowKind(6), AxisMutationPreviewSlotKind::inserted);
    EXPECT_EQ(grid->rowKind(7), AxisMutationPreviewSlotKind::inserted);
    EXPECT_EQ(grid->storedRow(8), 6);
    EXPECT_EQ(background(CellCoordinate(6, 2)), Argb(0x664CAF50));
    EXPECT_TRUE(edit->banner()->isVisibleTo(&s));
}

TEST_P(HighlightScreenTest, HatchingFollowsZoomAndScrollAndStaysOffTheFrozenPanes)
{
    FDE_REQUIRE_ROUTE(*stores, "/form-controls?kind=interForm&filter=all");
    addControls();
    auto &s = openOrganisationTable();
    toggle(FormTableCellHighlightMode::controls);
    FormTableMustBeZeroHatchOverlay *hatch = s.cellHighlight()->hatchOverlay();
    ASSERT_TRUE(hatch);
    ASSERT_TRUE(hatch->draws());
    EXPECT_EQ(hatch->keys(), QStringList{QStringLiteral("0_c0")});
    WorksheetController *c = s.worksheetController();
    auto probe = [&](CellCoordinate cell) {
        const QImage image = s.grid()->grab().toImage();
        return darkPixels(image, c->getCellScreenBounds(cell)->adjusted(3, 3, -3, -3));
    };
    const CellCoordinate zero(3, 2);
    const CellCoordinate other(4, 3); // pale yellow too, without «= 0»
    const QRectF cell = *c->getCellScreenBounds(zero);
    const int area = int(cell.width() - 6) * int(cell.height() - 6);
    EXPECT_GT(probe(zero), area / 10);
    EXPECT_EQ(probe(other), 0);

    // Zoomed, the lines move with the cell.
    c->setZoom(1.5);
    QCoreApplication::processEvents();
    EXPECT_GT(c->getCellScreenBounds(zero)->width(), cell.width() * 1.4);
    EXPECT_GT(probe(zero), area / 10);
    EXPECT_EQ(probe(other), 0);
    c->setZoom(1.0);
    QCoreApplication::processEvents();

    // Scrolled under the frozen header rows: only the visible part is
    // hatched, the header band above it is not.
    c->verticalScrollController()->jumpTo(10);
    QCoreApplication::processEvents();
    const QRectF moved = *c->getCellScreenBounds(zero);
    const double frozenBottom = 3 * c->layoutSolver()->getRowHeight(0);
    ASSERT_LT(moved.top(), frozenBottom);
    ASSERT_GT(moved.bottom(), frozenBottom);
    const QImage image = s.grid()->grab().toImage();
    EXPECT_EQ(darkPixels(image, QRectF(moved.left() + 3, moved.top() + 1, moved.width() - 6,
                                       frozenBottom - moved.top() - 3)),
              0);
    EXPECT_GT(darkPixels(image, QRectF(moved.left() + 3, frozenBottom + 2, moved.width() - 6,
                                       moved.bottom() - frozenBottom - 5)),
              0);

    // Scrolled past: nothing of the cell is left to hatch.
    c->verticalScrollController()->jumpTo(200);
    const auto plan =
        FormTableMustBeZeroHatchOverlay::plan(*c, *s.layoutForEntry(), hatch->keys(), QSizeF(s.grid()->size()));
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->cells.isEmpty());
    EXPECT_DOUBLE_EQ(plan->paintable.top(), frozenBottom);
}

TEST_P(HighlightScreenTest, FormulasModeLocallyAndThroughTheServer)
{
    FDE_REQUIRE_ROUTE(*stores, "/form-controls?kind=interForm&filter=all");
    addControls();
    auto &y = stores->year();
    // Data column 1 as a whole, data row 2 as a whole, and data cell (0, 0).
    y.addCalculationCondition(table, -1, 1, QStringLiteral("sum"), QStringLiteral("Ф12Т(1000)ГР[4]"));
    y.addCalculationCondition(table, 2, -1, QStringLiteral("sum"), QStringLiteral("Ф12Т(1000)СТР1"));
    y.addCalculationCondition(table, 0, 0, QStringLiteral("sum"), QStringLiteral("Ф12Т(1000)СТР1ГР3"));
    y.addCalculationCondition(table, 1, 5, QStringLiteral("sum"), QString()); // blank: ignored
    auto &s = openOrganisationTable();
    FormTableCellHighlightController *h = s.cellHighlight();
    toggle(FormTableCellHighlightMode::controls);
    doubleTap(CellCoordinate(3, 2));
    ASSERT_TRUE(h->cellControlsOverlay()->isOpen());

    // The conditions are read through the server as well.
    toggle(FormTableCellHighlightMode::formulas);
    EXPECT_EQ(h->mode(), FormTableCellHighlightMode::formulas);
    EXPECT_FALSE(h->cellControlsOverlay()->isOpen());
    EXPECT_FALSE(h->hatchOverlay()->draws());
    EXPECT_FALSE(h->controlIndex());
    EXPECT_EQ(s.legendLine()->text(),
              QStringLiteral("Подсветка формул: жёлтый — по ячейке, зелёный — по строке, синий — по графе."));
    const struct {
        CellCoordinate cell;
        std::optional<Argb> colour;
    } cases[] = {
        {CellCoordinate(3, 2), Argb(0xFFFFFFE7)},  // the cell itself: (255 + 255) / 2, …, (255 + 208) / 2
        {CellCoordinate(10, 3), Argb(0xFFE7E7FF)}, // column 1
        {CellCoordinate(5, 20), Argb(0xFFE7FFE7)}, // row 2
        {CellCoordinate(5, 3), Argb(0xFFDFEFEF)},  // row and column: (223, 239, 239)
        {CellCoordinate(4, 7), std::nullopt},      // the blank condition's cell is not targeted
    };
    for (const auto &k : cases)
        EXPECT_EQ(background(k.cell), k.colour) << k.cell.row << "," << k.cell.column;
    // The mode survives no load: a clearing reloads the table with it off.
    s.setConfirm([](QWidget *, const FormTableQuestion &) { return true; });
    QSignalSpy loaded(&s, &FormTableFillWorksheetScreen::loaded);
    s.clearTable();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(h->mode(), FormTableCellHighlightMode::off);
    EXPECT_FALSE(background(CellCoordinate(5, 3)));
}

TEST_P(HighlightScreenTest, TableWithoutControlsOrFormulasSaysSo)
{
    FDE_REQUIRE_ROUTE(*stores, "/form-controls?kind=interForm&filter=all");
    auto &s = openOrganisationTable();
    FormTableCellHighlightController *h = s.cellHighlight();
    toggle(FormTableCellHighlightMode::controls);
    EXPECT_EQ(h->mode(), FormTableCellHighlightMode::controls);
    EXPECT_EQ(OrvantaNotice::of(s.window())->text(), QStringLiteral("Для этой таблицы контроли не найдены"));
    EXPECT_TRUE(s.legendLine()->isVisibleTo(&s));
    EXPECT_FALSE(h->hatchOverlay()->draws());
    if (GetParam() == StoreKind::local) {
        toggle(FormTableCellHighlightMode::formulas);
        EXPECT_EQ(h->mode(), FormTableCellHighlightMode::formulas);
        EXPECT_EQ(OrvantaNotice::of(s.window())->text(), QStringLiteral("В таблице нет формул расчёта"));
    }
}

// --- Summary breakdown ------------------------------------------------------

void waitForPanel(OrvantaReadOnlyTableOverlayController &panel, SerialExecutor &executor)
{
    executor.drain();
    QDeadlineTimer deadline(10000);
    while (panel.isLoading() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

TEST_P(HighlightScreenTest, BreakdownOfTheFocusedCellRowAndColumn)
{
    auto &y = stores->year();
    const qint64 summary = y.ids().summaryReport;
    const qint64 t = y.ids().tableF11_1000;
    stores->summaries().recalculateSummaryTable(summary, t, y.year());
    FormTableFillScreenParams params;
    params.summaryReportId = summary;
    params.tableId = t;
    auto &s = open(params);
    QMenu *split = s.menuRow()->menuFor(QStringLiteral("table_split"));
    ASSERT_TRUE(split);
    EXPECT_TRUE(split->findChild<QAction *>(QStringLiteral("table_split_row")));
    OrvantaReadOnlyTableOverlayController *panel = s.summaryBreakdownOverlay();

    // A title cell is not a data cell.
    s.worksheetController()->selectCell(CellCoordinate(0, 0));
    s.openSummaryBreakdown(FormTableSummaryBreakdownKind::cell);
    EXPECT_EQ(OrvantaNotice::of(s.window())->text(), QStringLiteral("Выберите ячейку данных в таблице."));
    EXPECT_FALSE(panel->isOpen());

    const FormTableLayoutForEntry layout = *s.layoutForEntry();
    s.worksheetController()->selectCell(CellCoordinate(layout.fixedRows, layout.fixedColumns));
    ASSERT_TRUE(s.menuRow()->trigger(QStringLiteral("table_split_cell")));
    EXPECT_TRUE(panel->isOpen());
    waitForPanel(*panel, *executor);
    ASSERT_TRUE(panel->data()) << panel->bodyMessage().toStdString();
    EXPECT_EQ(panel->data()->title, QStringLiteral("Ф11 — (1000) — Всего: 1 — Число коек: всего"));
    EXPECT_EQ(panel->data()->headers, (QStringList{QStringLiteral("Подразделение"), QStringLiteral("3")}));
    ASSERT_EQ(panel->data()->rows.size(), 4);
    EXPECT_EQ(panel->data()->rows[0], (QStringList{QStringLiteral("ЦРБ Северная"), QStringLiteral("10")}));
    EXPECT_EQ(panel->data()->rows[3], (QStringList{QStringLiteral("Всего"), QStringLiteral("18")}));
    // The printouts carry the year, the storage and the summary.
    EXPECT_EQ(panel->printTitleParts().first, QStringLiteral("%1 - Основная база - Годовой: %2")
                                                  .arg(y.year())
                                                  .arg(stores->store().loadSummaryReportTitle(summary).value_or(QString())));

    // The column of the next data cell: one value column per data row.
    s.worksheetController()->selectCell(CellCoordinate(layout.fixedRows, layout.fixedColumns + 1));
    ASSERT_TRUE(s.menuRow()->trigger(QStringLiteral("table_split_col")));
    waitForPanel(*panel, *executor);
    ASSERT_TRUE(panel->data());
    EXPECT_EQ(panel->data()->headers.size(), 1 + layout.totalRows - layout.fixedRows);
    ASSERT_TRUE(s.menuRow()->trigger(QStringLiteral("table_split_row")));
    waitForPanel(*panel, *executor);
    ASSERT_TRUE(panel->data());
    EXPECT_EQ(panel->data()->headers.size(), 1 + layout.totalColumns - layout.fixedColumns);
}

TEST_P(HighlightScreenTest, CalculatedSummaryTableOffersNoRowBreakdown)
{
    auto &y = stores->year();
    const qint64 form = y.addForm(QStringLiteral("Ф98"), QStringLiteral("Расчёт"), 3, true);
    const qint64 t = y.addTable(form, QStringLiteral("(1000)"), QStringLiteral("Итоги"), 1, 1, 3, 3);
    FormTableFillScreenParams params;
    params.summaryReportId = y.ids().summaryReport;
    params.tableId = t;
    auto &s = open(params);
    QMenu *split = s.menuRow()->menuFor(QStringLiteral("table_split"));
    ASSERT_TRUE(split);
    EXPECT_TRUE(split->findChild<QAction *>(QStringLiteral("table_split_cell")));
    EXPECT_FALSE(split->findChild<QAction *>(QStringLiteral("table_split_row")));
    EXPECT_TRUE(split->findChild<QAction *>(QStringLiteral("table_split_col")));
}

// --- Clearing and recalculation ----------------------------------------------

TEST_P(HighlightScreenTest, ClearingAnOrganisationTableAsksAndRemovesOnlyItsValues)
{
    auto &y = stores->year();
    const qint64 north = y.ids().orgNorthHospital;
    const qint64 clinic = y.ids().orgNorthClinic;
    y.setCell(north, table, 4, 5, 7.0);
    y.setCell(north, table, 5, 6, 8.0);
    y.setCell(clinic, table, 4, 5, 9.0);
    auto &s = openOrganisationTable();
    QList<FormTableQuestion> asked;
    bool answer = false;
    s.setConfirm([&](QWidget *, const FormTableQuestion &q) {
        asked << q;
        return answer;
    });
    s.clearTable();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], FormTableQuestion::clearTable(false));
    EXPECT_EQ(asked[0].title, QStringLiteral("Очистить таблицу?"));
    executor->drain();
    EXPECT_EQ(y.cell(north, table, 4, 5), 7.0);

    answer = true;
    QSignalSpy loaded(&s, &FormTableFillWorksheetScreen::loaded);
    s.clearTable();
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_FALSE(y.cell(north, table, 4, 5));
    EXPECT_FALSE(y.cell(north, table, 5, 6));
    EXPECT_EQ(y.cell(clinic, table, 4, 5), 9.0);
    EXPECT_TRUE(s.values().isEmpty());
    EXPECT_FALSE(s.worksheetData()->valueAt(CellCoordinate(3, 2)));
}

TEST_P(HighlightScreenTest, ClearingASummaryTableRemovesOnlyItsOwnValues)
{
    auto &y = stores->year();
    const qint64 summary = y.ids().summaryReport;
    const qint64 t = y.ids().tableF11_1000;
    stores->summaries().recalculateSummaryTable(summary, t, y.year());
    const CellValueMap before = stores->store().loadCellValues(y.ids().orgNorthHospital, t, y.year());
    ASSERT_FALSE(before.isEmpty());
    FormTableFillScreenParams params;
    params.summaryReportId = summary;
    params.tableId = t;
    auto &s = open(params);
    ASSERT_FALSE(s.values().isEmpty());
    QList<FormTableQuestion> asked;
    s.setConfirm([&](QWidget *, const FormTableQuestion &q) {
        asked << q;
        return true;
    });
    QSignalSpy loaded(&s, &FormTableFillWorksheetScreen::loaded);
    s.clearTable();
    ASSERT_TRUE(loaded.wait(10000));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Все значения этой таблицы в своде за текущий год будут удалены из базы."));
    EXPECT_TRUE(s.values().isEmpty());
    EXPECT_TRUE(stores->store().loadSummaryCellValues(summary, t, y.year()).isEmpty());
    EXPECT_EQ(stores->store().loadCellValues(y.ids().orgNorthHospital, t, y.year()), before);
}

TEST_P(HighlightScreenTest, RecalculationAsksSumsOrComputesAndTakesTheNewValues)
{
    auto &y = stores->year();
    const qint64 summary = y.ids().summaryReport;
    const qint64 form = y.addForm(QStringLiteral("Ф98"), QStringLiteral("Расчёт"), 3, true);
    const qint64 calculatedTable = y.addTable(form, QStringLiteral("(1000)"), QStringLiteral("Итоги"), 1, 1, 3, 3);
    y.addCalculationCondition(calculatedTable, 0, 0, QStringLiteral("sum"), QStringLiteral("Ф11Т[1000]СТР1ГР3"));
    const struct {
        const char *name;
        qint64 table;
        bool returnToCalculatedForms;
        int questions;
        QString line;
        std::optional<double> firstCell;
    } cases[] = {
        {"summed", y.ids().tableF11_1000, false, 1, QStringLiteral("Суммирование…"), 18.0},
        // Computed by its conditions, of which this table has none.
        {"opened from the calculated forms", y.ids().tableF11_1000, true, 2, QStringLiteral("Расчёт…"), std::nullopt},
        {"calculated form", calculatedTable, false, 2, QStringLiteral("Расчёт…"), 18.0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        FormTableFillScreenParams params;
        params.summaryReportId = summary;
        params.tableId = k.table;
        params.returnToCalculatedForms = k.returnToCalculatedForms;
        auto &s = open(params);
        QList<FormTableQuestion> asked;
        s.setConfirm([&](QWidget *, const FormTableQuestion &q) {
            asked << q;
            return q != FormTableQuestion::recalculateTable() || asked.size() > 1;
        });
        // Declined: nothing runs.
        s.recalculateSummaryTable();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], FormTableQuestion::recalculateTable());
        EXPECT_FALSE(s.recalculationProgress());

        // An edit before, so that there is something to undo.
        const FormTableLayoutForEntry layout = *s.layoutForEntry();
        const CellCoordinate first(layout.fixedRows, layout.fixedColumns);
        s.worksheetController()->selectCell(first);
        s.grid()->startIntegratedEdit(first, EditTrigger::typing, QStringLiteral("999"));
        QTest::keyClick(static_cast<QWidget *>(s.grid()->editorOverlay()), Qt::Key_Return);
        EXPECT_TRUE(s.worksheetController()->canUndo());

        QSignalSpy finished(&s, &FormTableFillWorksheetScreen::recalculationFinished);
        s.recalculateSummaryTable();
        ASSERT_EQ(asked.size(), 1 + k.questions);
        if (k.questions == 2) {
            EXPECT_EQ(asked.last(), FormTableQuestion::roundResults());
        }
        ASSERT_TRUE(s.recalculationProgress());
        EXPECT_EQ(s.recalculationProgress()->line(), k.line);
        EXPECT_TRUE(s.isRecalculating());
        // A second request while it runs is ignored without a question.
        s.recalculateSummaryTable();
        EXPECT_EQ(asked.size(), 1 + k.questions);
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_FALSE(s.isRecalculating());
        EXPECT_FALSE(s.recalculationProgress());
        EXPECT_EQ(OrvantaNotice::of(s.window())->text(), QStringLiteral("Готово!"));
        EXPECT_FALSE(s.worksheetController()->canUndo());
        const CellValueMap stored = stores->store().loadSummaryCellValues(summary, k.table, y.year());
        EXPECT_EQ(s.values(), stored);
        // The typed 999 is gone from the grid as from the store.
        const CellValue *shown = s.worksheetData()->valueAt(first);
        ASSERT_EQ(shown != nullptr, k.firstCell.has_value());
        if (shown) {
            EXPECT_DOUBLE_EQ(shown->numberValue(), *k.firstCell);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, HighlightScreenTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

// --- The cell controls window on its own -------------------------------------

TEST(CellControlsWindowTest, RowLinesOfEachKind)
{
    auto control = [](FormTableHighlightControlKind kind, const QString &left, const QString &relation,
                      const QString &right, const QString &cycle = {}, const QString &comment = {}) {
        FormTableHighlightControl c;
        c.kind = kind;
        c.leftExpression = left;
        c.relation = relation;
        c.rightExpression = right;
        c.cycl = cycle;
        c.comment = comment;
        return c;
    };
    using K = FormTableHighlightControlKind;
    const struct {
        FormTableHighlightControl control;
        QStringList lines;
    } cases[] = {
        {control(K::intraTable, QStringLiteral("СТР1ГР3"), QStringLiteral("="), QStringLiteral("0")),
         {QStringLiteral("Внутритабличный (= 0)"), QStringLiteral("СТР1ГР3 = 0")}},
        {control(K::intraTable, QStringLiteral("0.0"), QStringLiteral("="), QStringLiteral("ГР3")),
         {QStringLiteral("Внутритабличный (= 0)"), QStringLiteral("0.0 = ГР3")}},
        {control(K::intraTable, QStringLiteral("ГР3"), QStringLiteral("="), QStringLiteral("0,0"),
                 QStringLiteral(" 1-5 "), QStringLiteral("  Итог ")),
         {QStringLiteral("Внутритабличный (= 0)"), QStringLiteral("Итог"), QStringLiteral("ГР3 = 0,0"),
          QStringLiteral("Цикл: 1-5")}},
        {control(K::intraTable, QStringLiteral("ГР3"), QStringLiteral(">="), QStringLiteral("0")),
         {QStringLiteral("Внутритабличный"), QStringLiteral("ГР3 >= 0")}},
        // One side 0, the other empty: no «= 0» control.
        {control(K::intraTable, QString(), QStringLiteral("="), QStringLiteral("0")),
         {QStringLiteral("Внутритабличный"), QStringLiteral("= 0")}},
        {control(K::interTable, QStringLiteral("Т(1)ГР3"), QStringLiteral("="), QStringLiteral("0")),
         {QStringLiteral("Межтабличный"), QStringLiteral("Т(1)ГР3 = 0")}},
        {control(K::interForm, QStringLiteral("Ф1Т(1)ГР3"), QStringLiteral("<"), QStringLiteral("Ф2Т(1)ГР3")),
         {QStringLiteral("Межформенный"), QStringLiteral("Ф1Т(1)ГР3 < Ф2Т(1)ГР3")}},
    };
    for (const auto &k : cases)
        EXPECT_EQ(FormTableCellControlsOverlayController::rowLines(k.control), k.lines) << k.lines.join('|').toStdString();
    EXPECT_EQ(FormTableCellControlsOverlayController::kindColor(K::interForm), QColor(255, 120, 180));
}

TEST(CellControlsWindowTest, GeometryOnAWideAndANarrowWindow)
{
    QWidget host;
    host.resize(1280, 720);
    host.show();
    FormTableCellControlsOverlayController w;
    w.show(&host, {}, 3, 1);
    ASSERT_TRUE(w.isOpen());
    // First placement: centred, near the top.
    EXPECT_EQ(w.shownRect(1280, 720), QRectF(380, 80, 520, 320 + 30 + 14));
    EXPECT_EQ(w.window()->geometry().topLeft(), QPoint(380, 80));
    EXPECT_EQ(w.title(), QStringLiteral("Контроли ячейки — строка 1, графа 3"));

    const struct {
        double dx, dy;
        QRectF expected; // on 1280 × 720
    } drags[] = {
        {-1000, -1000, QRectF(0, 0, 520, 364)},
        {5000, 5000, QRectF(1232, 690, 360, 364)}, // width kept at its minimum at the right edge
    };
    for (const auto &d : drags) {
        w.dragBy(d.dx, d.dy);
        EXPECT_EQ(w.shownRect(1280, 720), d.expected) << d.dx;
    }
    w.dragBy(-5000, -5000);
    w.resizeBy(-1000, -1000);
    EXPECT_EQ(w.shownRect(1280, 720), QRectF(0, 0, 360, 160 + 44));
    w.toggleCollapsed();
    EXPECT_EQ(w.shownRect(1280, 720).height(), 30);
    w.toggleCollapsed();

    // Narrowed to 400 px: still 360 wide, its left edge at most 352.
    w.dragBy(600, 0);
    EXPECT_EQ(w.shownRect(400, 720).width(), 360);
    EXPECT_LE(w.shownRect(400, 720).left(), 352);
    w.remove();
    EXPECT_FALSE(w.isOpen());
}

} // namespace
