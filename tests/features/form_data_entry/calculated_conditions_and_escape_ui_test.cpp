// The condition dialog of calculated tables, the "Формулы" menu with F5–F7,
// and Escape on the table fill screen, locally and through a real server.
#include "core/async/serial_executor.h"
#include "core/router/orvanta_escape_stack.h"
#include "core/router/orvanta_router.h"
#include "core/router/presentation/orvanta_navigation_shortcuts_filter.h"
#include "features/calculated_forms/presentation/calculated_condition_edit_dialog.h"
#include "features/calculated_forms/presentation/calculated_formula_menu_controller.h"
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "features/form_data_entry/presentation/form_table_escape_pop.h"
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "fill_screen_test_context.h"
#include "form_data_entry_test_stores.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "shared/presentation/widgets/orvanta_compact_radio_column.h"
#include "worksheet_view/view/cell_editor_overlay.h"

#include "shared/presentation/formula_decode/formula_decode_binder.h"
#include "shared/presentation/formula_decode/formula_decode_panel.h"
#include <QApplication>
#include <mutex>
#include <QEventLoop>
#include <QTimer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace worksheet;

namespace {

// The calculated tables' menu the screen hosts (their extension is added).
CalculatedFormulaMenuController *formulaMenu(FormTableFillWorksheetScreen &screen)
{
    // The screen hands its menu out under a more general type, so the cast is what makes
    // openDialogWidget() and openByMenuIndex() reachable for the cases below.
    auto *menu = qobject_cast<CalculatedFormulaMenuController *>(screen.formulaMenu());
    EXPECT_TRUE(menu);
    return menu;
}

// Records what the dialog asks to decode.
class RecordingDecoder : public FormulaDecoder {
public:
    // Echoes the reference in the first two members, so a non-empty reference gives a non-empty
    // answer without any lookup.
    FormulaDecodeResult decode(const FormulaDecodeRequest &request) override
    {
        // decode() may run on another thread than the test body that calls seen(), so both take
        // the same lock.
        std::lock_guard lock(mutex);
        requests.append(request);
        return {request.referenceText, request.referenceText, QStringLiteral("Форма: Ф11")};
    }
    QList<FormulaDecodeRequest> seen()
    {
        std::lock_guard lock(mutex);
        // Returned by value while the lock is held: the caller inspects a snapshot that a later
        // decode() cannot change.
        return requests;
    }
    std::mutex mutex;
    QList<FormulaDecodeRequest> requests;
};

// Each case runs against its own stores, executor and context, once per StoreKind. A case that
// opens a screen or installs the key filter puts it in the members below, and TearDown then
// removes it.
class ConditionsScreenTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override
    {
        // The stack is one instance for the whole process. It is reset on both sides of a case, so
        // that an entry left by one case cannot answer Escape in the next.
        OrvantaEscapeStack::instance().reset();
        stores = std::make_unique<FormDataEntryTestStores>(GetParam());
        executor = std::make_shared<SerialExecutor>();
        // The screen's context gets the same executor the fixture holds, which is why draining
        // that executor in a case also waits for work the screen has queued on it.
        context = fillScreenTestContext(*stores, executor);
    }
    void TearDown() override
    {
        // The screen is created without a parent, so nothing else owns it. The QPointer turns null
        // if it was destroyed earlier, which rules out a second delete.
        if (screen)
            delete screen.data();
        if (filter) {
            // Taken off the application before it is deleted, so no event is sent through it in
            // between.
            qApp->removeEventFilter(filter);
            delete filter;
        }
        // Runs after the screen is gone but while the stores still exist, so writes queued by the
        // screen end against live repositories.
        executor->drain();
        OrvantaEscapeStack::instance().reset();
    }

    const FixtureYear::Ids &ids() { return stores->year().ids(); }

    // Builds a new view model on each call, so two dialogs opened in one case share the stored
    // data but no dialog state.
    CalculatedConditionDialogServices services()
    {
        FormDataEntryRepository *store = &stores->store();
        CalculationConditionsRepository *conditions = &stores->conditions();
        // The deleters are empty because the stores object owns both repositories. The pointers
        // only lend them out, so a dialog must be gone before the stores are.
        return {std::make_shared<CalculatedConditionEditViewModel>(
                    std::shared_ptr<CalculationConditionsRepository>(conditions, [](auto *) {}),
                    std::shared_ptr<FormDataEntryRepository>(store, [](auto *) {}), executor),
                nullptr};
    }

    // The dialog shown and its reads done.
    std::unique_ptr<CalculatedConditionEditDialog> dialog(qint64 row, qint64 column, CalculatedFormulaTarget target)
    {
        auto d = std::make_unique<CalculatedConditionEditDialog>(services(), ids().tableF99_1000, row, column, target);
        // The spy is connected before show(). Its wait() counts only signals that arrive while it
        // waits, so this relies on the load ending from the event loop after show() has returned.
        QSignalSpy done(d.get(), &CalculatedConditionEditDialog::loadFinished);
        d->show();
        EXPECT_TRUE(done.wait(10000));
        return d;
    }

    // Waits for the dialog's write to end in accept or in a failure.
    bool finished(CalculatedConditionEditDialog &d)
    {
        // Call this straight after the click that starts the write. A result delivered before the
        // connections below exist would be missed, and the call would then run into the timeout.
        QEventLoop loop;
        // Three states: unset while nothing has come, true for accept, false for a reject or a
        // failed write.
        std::optional<bool> accepted;
        // The loop is also the context object of the connection. It is destroyed on return, which
        // cuts the connection before the locals captured by reference go out of scope.
        QObject::connect(&d, &QDialog::finished, &loop, [&](int result) {
            accepted = result == QDialog::Accepted;
            loop.quit();
        });
        QObject::connect(&d, &CalculatedConditionEditDialog::writeFailed, &loop, [&] {
            accepted = false;
            loop.quit();
        });
        QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a hung write fails the case, not the run
        if (!accepted)
            loop.exec();
        // A timeout leaves the value unset and reads as false, the same as a reported failure.
        return accepted.value_or(false);
    }

    // Reads past the dialog, directly from the repository. Draining first lets a queued write
    // land, so an empty result means that nothing was saved rather than not yet.
    std::optional<CalculatedConditionRecord> stored(qint64 row, qint64 column)
    {
        executor->drain();
        // The repository takes the column before the row, the reverse of this helper's own
        // parameters. Both are qint64, so the compiler would not notice a swap.
        return stores->conditions().loadCalculatedCondition(column, row, ids().tableF99_1000);
    }

    // Opens one summary table and returns once it has loaded. The screen member holds a single
    // screen, so call this once per case.
    FormTableFillWorksheetScreen &openSummary(qint64 tableId)
    {
        FormTableFillScreenParams params;
        params.summaryReportId = ids().summaryReport;
        params.tableId = tableId;
        screen = new FormTableFillWorksheetScreen(context, params);
        screen->resize(1000, 600);
        QSignalSpy loaded(screen.data(), &FormTableFillWorksheetScreen::loaded);
        screen->show();
        EXPECT_TRUE(loaded.wait(10000));
        return *screen;
    }

    // Declared first and so destroyed last: the executor, the context and the screen pointer below
    // go before the stores they work on.
    std::unique_ptr<FormDataEntryTestStores> stores;
    std::shared_ptr<SerialExecutor> executor;
    std::shared_ptr<AppContext> context;
    QPointer<FormTableFillWorksheetScreen> screen;
    OrvantaNavigationShortcutsFilter *filter = nullptr;
};

} // namespace

// Adds the store's name to each test name, for example StoredConditionOpensWithItsFields/Local, so
// a failure shows which store it came from.
INSTANTIATE_TEST_SUITE_P(Stores, ConditionsScreenTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "Local" : "Remote"; });

TEST_P(ConditionsScreenTest, StoredConditionOpensWithItsFields)
{
    // The fixture's count condition at data row 1, column 0, for «Больницы».
    auto d = dialog(1, 0, CalculatedFormulaTarget::cell);
    ASSERT_FALSE(d->loadError());
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Формула по ячейке (col=0, row=1)"));
    EXPECT_TRUE(d->isStored());
    EXPECT_FALSE(d->deleteButton()->isHidden());
    EXPECT_TRUE(d->okButton()->isEnabled());
    EXPECT_FALSE(d->allTypesBox()->isChecked());
    EXPECT_EQ(d->typeTree()->config().checkedKeys,
              QSet<QString>{CalculatedConditionEditDialog::treeKey(ids().typeHospitals)});
    // chosen() is a row number of the radio column: 0 is the count here, and row 1 is the sum that
    // a later case clicks.
    EXPECT_EQ(d->calcTypeColumn()->chosen(), 0); // «Счётчик»
    // «Счётчик» hides the formula but keeps its text.
    EXPECT_TRUE(d->formulaField()->isHidden());
    EXPECT_EQ(d->formulaField()->text(), QStringLiteral("Ф11Т[1000]СТР1ГР3"));
    EXPECT_EQ(d->koeffField()->text(), QStringLiteral("1"));
}

// A tap in the condition field decodes the reference at its cursor in the
// context of the dialog's own form and table.
TEST_P(ConditionsScreenTest, TheActiveFieldIsDecodedInTheTablesContext)
{
    // The case keeps its own reference, so it can still read the recorded requests after handing
    // the decoder to the dialog.
    auto decoder = std::make_shared<RecordingDecoder>();
    CalculatedConditionDialogServices s = services();
    s.decoder = decoder;
    // Built by hand because dialog() takes its services without a decoder.
    CalculatedConditionEditDialog d(s, ids().tableF99_1000, 2, 2, CalculatedFormulaTarget::cell);
    QSignalSpy done(&d, &CalculatedConditionEditDialog::loadFinished);
    d.show();
    ASSERT_TRUE(done.wait(10000));
    d.conditionField()->setPlainText(QStringLiteral("СТР1ГР3>9"));
    QSignalSpy decoded(d.decodeBinder(), &FormulaDecodeBinder::stateChanged);
    // A text edit receives mouse events through its viewport, so a click sent to the field itself
    // would not move the cursor.
    QTest::mouseClick(d.conditionField()->viewport(), Qt::LeftButton);
    ASSERT_TRUE(decoded.wait(10000));
    EXPECT_EQ(d.decodeBinder()->activeField(), QStringLiteral("condition"));
    const QList<FormulaDecodeRequest> seen = decoder->seen();
    ASSERT_FALSE(seen.isEmpty());
    // The reference СТР1ГР3 names neither a form nor a table. It therefore counts as one inside
    // the table, and the two defaults below have to come from the dialog's own table.
    EXPECT_EQ(seen.last().controlKind, FormulaDecodeControlKind::intraTable);
    EXPECT_TRUE(seen.last().defaultFormName.has_value());
    EXPECT_TRUE(seen.last().defaultTableName.has_value());
    EXPECT_EQ(d.decodePanel()->normalizedLine().isEmpty(), false);
}

TEST_P(ConditionsScreenTest, NewRowConditionSavesTheLeavesOfATickedParent)
{
    // Gives the hospitals type a second child next to the fixture's child hospitals. It must be
    // added before the dialog opens and reads the types.
    const qint64 maternity = stores->year().addMedicalType(QStringLiteral("Роддома"), 5, ids().typeHospitals);
    // A row condition has no column, and -1 stands for it both when the dialog is opened and when
    // the record is read back.
    auto d = dialog(1, -1, CalculatedFormulaTarget::row);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Формула по строке (row=1)"));
    EXPECT_FALSE(d->isStored());
    EXPECT_TRUE(d->deleteButton()->isHidden());
    EXPECT_TRUE(d->allTypesBox()->isChecked());
    // While all types is on, every node shows ticked and clicks do nothing.
    const QString parent = CalculatedConditionEditDialog::treeKey(ids().typeHospitals);
    // Tried while the box is still ticked: the click must leave the chosen set empty, or it would
    // come back as a choice once the box is cleared.
    d->typeTree()->clickRow(parent, OrvantaTreeView::Region::checkbox);
    QApplication::processEvents();
    EXPECT_TRUE(d->form().chosenTypeIds.isEmpty());
    d->allTypesBox()->setChecked(false);
    // Nothing ticked: the notice, nothing saved.
    d->okButton()->click();
    ASSERT_TRUE(OrvantaNotice::of(d.get()));
    EXPECT_EQ(OrvantaNotice::of(d.get())->text(), QStringLiteral("Выберите типы учреждений или «Все типы»"));
    EXPECT_FALSE(stored(1, -1));
    d->typeTree()->clickRow(parent, OrvantaTreeView::Region::checkbox);
    QApplication::processEvents();
    // Ticking the parent stores its two leaves and not the parent's own id.
    EXPECT_EQ(d->form().chosenTypeIds, (QSet<qint64>{ids().typeChildHospitals, maternity}));
    d->calcTypeColumn()->clickRow(1); // «Сумма»
    QApplication::processEvents();
    EXPECT_FALSE(d->formulaField()->isHidden());
    d->formulaField()->insert(QStringLiteral("Ф11Т[1000]СТР1ГР3"));
    d->conditionField()->setPlainText(QStringLiteral("ТИП=1"));
    // The field starts with the default 1, so it is cleared before typing. keyClicks() sends real
    // key events, as a user would, and the blanks around 12 must not keep 12 from being saved.
    d->koeffField()->clear();
    QTest::keyClicks(d->koeffField(), QStringLiteral(" 12 "));
    d->averageBox()->setChecked(true);
    d->okButton()->click();
    ASSERT_TRUE(finished(*d));
    const auto saved = stored(1, -1);
    ASSERT_TRUE(saved);
    QList<qint64> expected{ids().typeChildHospitals, maternity};
    // The chosen ids are a set and have no order of their own. The saved text is expected to list
    // them in ascending order, hence the sort before encoding.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved->types, CalculatedConditionRecord::encodeTypeIds(expected));
    EXPECT_EQ(saved->calcType, CalculatedAggregationType::sum);
    EXPECT_EQ(saved->formula, QStringLiteral("Ф11Т[1000]СТР1ГР3"));
    EXPECT_EQ(saved->conditionText, QStringLiteral("ТИП=1"));
    EXPECT_EQ(saved->koeff, 12);
    EXPECT_TRUE(saved->average);
    EXPECT_FALSE(saved->country);
}

// The decision on a failed read: the defaults on screen must never replace
// what is stored, so nothing can be written.
TEST_P(ConditionsScreenTest, FailedReadKeepsEveryWriteDisabled)
{
    // With its table renamed, the read fails inside the database itself, so the same trick works
    // for the local and the remote store.
    stores->year().main().execute(QStringLiteral("ALTER TABLE calculation_conditions RENAME TO cc_away"));
    auto d = dialog(1, 0, CalculatedFormulaTarget::cell);
    ASSERT_TRUE(d->loadError());
    EXPECT_FALSE(d->errorLabel()->text().isEmpty());
    EXPECT_FALSE(d->okButton()->isEnabled());
    EXPECT_FALSE(d->deleteButton()->isEnabled());
    EXPECT_TRUE(d->cancelButton()->isEnabled());
    // Called directly because the disabled button would swallow a click: save() itself has to
    // refuse after a failed read.
    d->save();
    // The name goes back before stored() reads, since that call needs the same table.
    stores->year().main().execute(QStringLiteral("ALTER TABLE cc_away RENAME TO calculation_conditions"));
    const auto kept = stored(1, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->calcType, CalculatedAggregationType::cnt);
}

TEST_P(ConditionsScreenTest, FailedSaveKeepsTheDialogOpenWithItsInput)
{
    auto d = dialog(0, 1, CalculatedFormulaTarget::cell);
    // The keys land after the default 1, so typing 5 gives the 15 expected below.
    QTest::keyClicks(d->koeffField(), QStringLiteral("5"));
    // Renamed only after dialog() has returned, so the read succeeds and just the write fails.
    stores->year().main().execute(QStringLiteral("ALTER TABLE calculation_conditions RENAME TO cc_away"));
    d->okButton()->click();
    // False alone could also be a timeout. The notice text checked below shows that the failure
    // was really reported.
    EXPECT_FALSE(finished(*d));
    stores->year().main().execute(QStringLiteral("ALTER TABLE cc_away RENAME TO calculation_conditions"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(OrvantaNotice::of(d.get())->text().startsWith(QStringLiteral("Ошибка сохранения: ")));
    EXPECT_EQ(d->koeffField()->text(), QStringLiteral("15"));
    EXPECT_TRUE(d->okButton()->isEnabled());
}

TEST_P(ConditionsScreenTest, DeleteAsksFirstAndTheTargetOpensAgainWithTheDefaults)
{
    auto d = dialog(1, 0, CalculatedFormulaTarget::cell);
    int asked = 0;
    // Replaces the question to the user with a fixed answer. The first answer is no, which must
    // leave the record in place.
    d->setConfirmDelete([&](QWidget *) {
        ++asked;
        return false;
    });
    d->deleteButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(stored(1, 0));
    d->setConfirmDelete([](QWidget *) { return true; });
    d->deleteButton()->click();
    ASSERT_TRUE(finished(*d));
    EXPECT_FALSE(stored(1, 0));
    // A new dialog on the same target shows that the delete reached the store: it opens as for a
    // target that never had a condition.
    auto again = dialog(1, 0, CalculatedFormulaTarget::cell);
    EXPECT_FALSE(again->isStored());
    EXPECT_TRUE(again->deleteButton()->isHidden());
    EXPECT_TRUE(again->allTypesBox()->isChecked());
    EXPECT_EQ(again->koeffField()->text(), QStringLiteral("1"));
    EXPECT_EQ(again->calcTypeColumn()->chosen(), 0);
}

// Menu order, enabling by focus and the keys, on a table calculated by
// column (scan 1).
TEST_P(ConditionsScreenTest, FormulaMenuAndTheKeysFollowTheFocus)
{
    const qint64 table = stores->year().addTable(ids().formF99, QStringLiteral("(2000)"), QStringLiteral("По графам"),
                                                 1, 2, 4, 5, false, 1);
    auto &s = openSummary(table);
    ASSERT_FALSE(s.loadError()) << s.loadError()->toStdString();
    QMenu *menu = s.menuRow()->menuFor(QStringLiteral("calculated_formulas"));
    ASSERT_TRUE(menu);
    QStringList labels;
    for (QAction *a : menu->actions())
        labels << a->text();
    EXPECT_EQ(labels, (QStringList{"Формула по столбцу F5", "Формула по строке F6", "Формула по ячейке F7"}));
    struct Case {
        CellCoordinate focus;
        bool enabled;
    };
    // The grid counts title cells too. This table has two title rows and one title column, so (2,
    // 1) is its first data cell, while (0, 2) and (3, 0) lie in the titles.
    const Case cases[] = {{{0, 2}, false}, {{3, 0}, false}, {{2, 1}, true}, {{4, 3}, true}};
    for (const Case &c : cases) {
        // Row and column as one number for the failure message: the cell (2, 1) shows as 21.
        SCOPED_TRACE(c.focus.row * 10 + c.focus.column);
        s.worksheetController()->selectCell(c.focus);
        EXPECT_EQ(s.hasDataCellSelection(), c.enabled);
        // Asked for again after each selection, so the check does not depend on a menu pointer
        // taken before the focus moved.
        QMenu *m = s.menuRow()->menuFor(QStringLiteral("calculated_formulas"));
        ASSERT_TRUE(m);
        for (QAction *a : m->actions())
            EXPECT_EQ(a->isEnabled(), c.enabled);
        // Sent for the title cells as well, where the key must open nothing, just like the
        // disabled menu item.
        QTest::keyClick(s.grid(), Qt::Key_F5);
        EXPECT_EQ(formulaMenu(s)->openDialogWidget() != nullptr, c.enabled);
        if (auto *d = formulaMenu(s)->openDialogWidget()) {
            // F5 is the column of the focused data column.
            EXPECT_EQ(d->target(), CalculatedFormulaTarget::column);
            // A column condition has no row, so the row index is -1.
            EXPECT_EQ(d->rowIndex(), -1);
            EXPECT_EQ(d->columnIndex(), c.focus.column - 1);
            // The next key opens the next dialog at once.
            d->reject();
        }
    }
    // F6 and F7: the row and the cell of the focus.
    s.worksheetController()->selectCell(CellCoordinate(3, 2));
    // The focus (3, 2) becomes data row 3 - 2 = 1 and data column 2 - 1 = 1, the numbers in both
    // titles below.
    QTest::keyClick(s.grid(), Qt::Key_F6);
    ASSERT_TRUE(formulaMenu(s)->openDialogWidget());
    EXPECT_EQ(formulaMenu(s)->openDialogWidget()->windowTitle(), QStringLiteral("Формула по строке (row=1)"));
    // The F6 dialog has to go first, or the next check could find it instead of the one F7 opens.
    formulaMenu(s)->openDialogWidget()->reject();
    QTest::keyClick(s.grid(), Qt::Key_F7);
    ASSERT_TRUE(formulaMenu(s)->openDialogWidget());
    EXPECT_EQ(formulaMenu(s)->openDialogWidget()->windowTitle(),
              QStringLiteral("Формула по ячейке (col=1, row=1)"));
}

TEST_P(ConditionsScreenTest, SavingFromTheScreenChangesNothingOnIt)
{
    // Seeded before the screen opens, so it is part of what the screen loads and can be compared
    // after the save.
    stores->year().setSummaryCell(ids().summaryReport, ids().tableF99_1000, 3, 3, 4.0);
    auto &s = openSummary(ids().tableF99_1000);
    s.worksheetController()->selectCell(CellCoordinate(2, 2));
    // Index 2 is the third menu item, the formula of a single cell.
    formulaMenu(s)->openByMenuIndex(2);
    CalculatedConditionEditDialog *d = formulaMenu(s)->openDialogWidget();
    ASSERT_TRUE(d);
    QSignalSpy done(d, &CalculatedConditionEditDialog::loadFinished);
    ASSERT_TRUE(done.wait(10000));
    QSignalSpy closed(formulaMenu(s), &CalculatedFormulaMenuController::dialogClosed);
    d->okButton()->click();
    ASSERT_TRUE(closed.wait(10000));
    EXPECT_TRUE(closed.first().first().toBool());
    // This table has one title row, so the grid cell (2, 2) is data row 2 - 1 = 1 and data column
    // 2 - 1 = 1.
    EXPECT_TRUE(stored(1, 1));
    EXPECT_EQ(s.values(), (CellValueMap{{QStringLiteral("3_3"), 4.0}}));
}

TEST_P(ConditionsScreenTest, NoFormulaMenuOnATableThatIsNotCalculated)
{
    auto &s = openSummary(ids().tableF11_1000);
    EXPECT_FALSE(s.menuRow()->menuFor(QStringLiteral("calculated_formulas")));
    s.worksheetController()->selectCell(CellCoordinate(3, 3));
    QTest::keyClick(s.grid(), Qt::Key_F5);
    // The controller exists on this screen too, and it is the key that must do nothing.
    EXPECT_FALSE(formulaMenu(s)->openDialogWidget());
}

// Escape in the grid closes the violations window first; the next one
// leaves the table, once.
TEST_P(ConditionsScreenTest, EscapeClosesTheViolationsWindowBeforeLeaving)
{
    filter = OrvantaNavigationShortcutsFilter::install();
    auto &s = openSummary(ids().tableF11_1000);
    QSignalSpy checked(&s, &FormTableFillWorksheetScreen::controlCheckApplied);
    s.runTableControlFromHotkey();
    ASSERT_TRUE(checked.wait(10000));
    // The rest of the case needs this window open. It relies on the fixture's figures breaking at
    // least one control.
    ASSERT_TRUE(s.errorsOverlay()->isOpen());
    QSignalSpy left(&s, &FormTableFillWorksheetScreen::left);
    s.grid()->setFocus();
    QTest::keyClick(s.grid(), Qt::Key_Escape);
    // No events run between the two key presses. If the second were not swallowed, it would find
    // the window already closed and leave the table.
    QTest::keyClick(s.grid(), Qt::Key_Escape); // the same turn: acts once
    QApplication::processEvents();
    EXPECT_FALSE(s.errorsOverlay()->isOpen());
    EXPECT_EQ(left.count(), 0);
    // Escape raised elsewhere in the screen answers the same way.
    s.freezeSwitch()->setFocus();
    // The window is closed by now, so this press leaves, although the focus is on a switch outside
    // the grid.
    QTest::keyClick(s.freezeSwitch(), Qt::Key_Escape);
    ASSERT_TRUE(left.wait(10000));
    EXPECT_EQ(left.count(), 1);
}

// With the program's Escape handling installed, the in-cell editor takes
// Escape first: the figure the 500 ms save stored goes back, and the screen
// stays.
TEST_P(ConditionsScreenTest, EscapeInTheEditorAfterTheDebouncedSaveWritesTheOldValueBack)
{
    filter = OrvantaNavigationShortcutsFilter::install();
    // The old value has to be in the store before the screen loads, because it is what Escape must
    // bring back.
    stores->year().setSummaryCell(ids().summaryReport, ids().tableF11_1000, 4, 4, 5.0);
    auto &s = openSummary(ids().tableF11_1000);
    QSignalSpy left(&s, &FormTableFillWorksheetScreen::left);
    // The grid cell (2, 2) is stored under the key 4_4 in this table: both stored numbers are two
    // higher.
    const CellCoordinate cell(2, 2);
    s.worksheetController()->selectCell(cell);
    s.grid()->startIntegratedEdit(cell, EditTrigger::typing, QStringLiteral("7"));
    s.editController()->updateText(QStringLiteral("7"));
    // Connecting after the edit misses nothing, since the save starts only once its delay has run
    // out in the event loop.
    QSignalSpy persisted(&s, &FormTableFillWorksheetScreen::persisted);
    ASSERT_TRUE(persisted.wait(5000)); // the 500 ms save
    executor->drain();
    EXPECT_EQ(stores->store().loadSummaryCellValues(ids().summaryReport, ids().tableF11_1000, 2025)
                  .value(QStringLiteral("4_4")),
              7.0);
    auto *editor = static_cast<QWidget *>(s.grid()->editorOverlay());
    editor->setFocus();
    // The focus may sit on a child of the overlay, so the key goes to whichever widget holds it.
    // The overlay itself is used when no widget has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : editor, Qt::Key_Escape);
    EXPECT_FALSE(s.editController()->isEditing());
    // The same spy waits for one more signal, which is the write that puts 5 back.
    ASSERT_TRUE(persisted.wait(5000));
    executor->drain();
    EXPECT_EQ(stores->store().loadSummaryCellValues(ids().summaryReport, ids().tableF11_1000, 2025)
                  .value(QStringLiteral("4_4")),
              5.0);
    // Lets a leave that was only queued come through, so that the zero below means something.
    QApplication::processEvents();
    EXPECT_EQ(left.count(), 0);
}

// A pop request from the navigator is refused and becomes a leave after the
// saves; the page then goes with the return record.
TEST_P(ConditionsScreenTest, DirectPopIsRefusedAndBecomesALeave)
{
    OrvantaRouter router;
    RouteDefinition home;
    home.path = QStringLiteral("/");
    home.name = QStringLiteral("home");
    RouteDefinition table;
    table.path = QStringLiteral("/summary-reports/table/:summaryReportId/:tableId");
    table.name = QStringLiteral("summaryReportTable");
    router.addRoute(home);
    router.addRoute(table);
    router.go(QStringLiteral("/"));
    // Pushed on top of the home page, so there is a page to return to and leaving ends at "/".
    router.push(QStringLiteral("/summary-reports/table/%1/%2").arg(ids().summaryReport).arg(ids().tableF11_1000));
    context->setRouter(&router);
    FormTableFillScreenParams params;
    params.summaryReportId = ids().summaryReport;
    params.tableId = ids().tableF11_1000;
    screen = new FormTableFillWorksheetScreen(context, params);
    // Ties the screen to the router's page by its id, since the test creates the screen itself
    // instead of letting the router do it.
    screen->setProperty("orvantaPageId", QVariant::fromValue(router.topPage()->id));
    QSignalSpy loaded(screen.data(), &FormTableFillWorksheetScreen::loaded);
    screen->show();
    ASSERT_TRUE(loaded.wait(10000));
    QSignalSpy left(screen.data(), &FormTableFillWorksheetScreen::left);
    screen->worksheetController()->selectCell(CellCoordinate(2, 2));
    screen->grid()->startIntegratedEdit(CellCoordinate(2, 2), EditTrigger::typing, QStringLiteral("3"));
    // Leaves an edit pending: its delayed save has not run when the pop is requested, so leaving
    // has to write the 3 first.
    screen->editController()->updateText(QStringLiteral("3"));
    // False although leaving has begun: the router must keep the page until the save is done, so
    // the location below is still the table's.
    EXPECT_FALSE(router.maybePop());
    EXPECT_FALSE(router.maybePop()); // a second request while leaving is ignored
    EXPECT_EQ(router.currentLocation(),
              QStringLiteral("/summary-reports/table/%1/%2").arg(ids().summaryReport).arg(ids().tableF11_1000));
    ASSERT_TRUE(left.wait(10000));
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/"));
    executor->drain();
    EXPECT_EQ(stores->store().loadSummaryCellValues(ids().summaryReport, ids().tableF11_1000, 2025)
                  .value(QStringLiteral("4_4")),
              3.0);
    // The router is local to this case while the context lives on until after TearDown, so the
    // pointer is cleared before the router goes.
    context->setRouter(nullptr);
}

// As the only page (the root Escape with no focus lands here), the request
// still leaves: to the summary report's forms.
TEST_P(ConditionsScreenTest, PopRequestOnAFirstPageLeavesToTheReportsForms)
{
    OrvantaRouter router;
    RouteDefinition table;
    table.path = QStringLiteral("/summary-reports/table/:summaryReportId/:tableId");
    table.name = QStringLiteral("summaryReportTable");
    router.addRoute(table);
    // Only go() and no push(), so there is no page underneath and the target has to be worked out
    // from the report's id.
    router.go(QStringLiteral("/summary-reports/table/%1/%2").arg(ids().summaryReport).arg(ids().tableF11_1000));
    context->setRouter(&router);
    FormTableFillScreenParams params;
    params.summaryReportId = ids().summaryReport;
    params.tableId = ids().tableF11_1000;
    screen = new FormTableFillWorksheetScreen(context, params);
    screen->setProperty("orvantaPageId", QVariant::fromValue(router.topPage()->id));
    QSignalSpy loaded(screen.data(), &FormTableFillWorksheetScreen::loaded);
    screen->show();
    ASSERT_TRUE(loaded.wait(10000));
    QSignalSpy left(screen.data(), &FormTableFillWorksheetScreen::left);
    EXPECT_FALSE(router.maybePop());
    ASSERT_TRUE(left.wait(10000));
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/summary-reports/%1/forms").arg(ids().summaryReport));
    context->setRouter(nullptr);
}
