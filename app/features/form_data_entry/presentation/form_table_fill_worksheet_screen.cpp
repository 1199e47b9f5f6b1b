/*
 * Shows one table of a form as an editable grid and passes what the user does there to a view
 * model that holds the stored values, the chain of writes and the control check. Loading ends in
 * onLoaded, which builds a new sheet store and gives it to the grid. A change of that store comes
 * back as a notice, is queued as a link of the chain, read cell by cell and written as patches;
 * colour and format changes made by the screen are marked and not saved. Text in an open editor is
 * also saved after a pause, so the end of an edit may have to put the earlier figure back. Leaving
 * and reloading let the pending saves finish first.
 */
#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"
#include "shared/presentation/widgets/standard_icons.h"

#include "shared/presentation/font_scale.h"
#include "core/async/ui_async.h"
#include "core/router/orvanta_escape_stack.h"
#include "core/router/orvanta_router.h"
#include "features/form_data_entry/domain/form_table_control_violation_steps.h"
#include "features/form_data_entry/domain/form_table_entry_number.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_data_entry/presentation/form_table_escape_pop.h"
#include "features/form_data_entry/presentation/form_table_fill_extension.h"
#include "features/form_data_entry/presentation/form_table_cell_highlight_controller.h"
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "features/form_data_entry/presentation/form_table_structure_edit_controller.h"
#include "features/form_data_entry/presentation/form_table_title_edit_controller.h"
#include "features/form_data_entry/presentation/form_table_data_operation_dialogs.h"
#include "features/form_data_entry/presentation/form_table_summary_breakdown_overlay.h"
#include "features/form_data_entry/presentation/form_table_worksheet_data_builder.h"
#include "features/form_data_entry/presentation/form_table_worksheet_freeze_headers_control.h"
#include "features/form_data_entry/presentation/form_table_worksheet_middle_pan.h"
#include "features/form_data_entry/presentation/form_table_worksheet_scroll.h"
#include "features/form_data_entry/presentation/form_table_worksheet_zoom_control.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/route_names.h"
#include "core/utils/legacy_text.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/domain/cell_index_mapping.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/widgets/elided_lines_label.h"
#include "shared/presentation/widgets/orvanta_elided_label.h"
#include "shared/presentation/read_only_table/orvanta_read_only_table_overlay_controller.h"
#include "shared/services/logging/app_logger.h"
#include "worksheet/core/data/worksheet_data_batch.h"
#include "worksheet_view/view/worksheet.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace worksheet;
namespace steps = form_table_control_violation_steps;

namespace {

const QString kTag = QStringLiteral("FormTableWorksheet");
// Cells read, or stored values updated, per turn of the event loop while a
// large block is saved: a slice stays well within one frame.
constexpr qsizetype kCellsPerTurn = 2000;
// These names tie a key of the grid to its action: rebuildGrid lists them in options.shortcuts and
// registers a handler under the same name. A name used in one place only would leave the key
// without effect.
const QString kEscapeIntent = QStringLiteral("orvantaEscapePop");
const QString kControlIntent = QStringLiteral("runTableControl");
const QString kAdjacentIntent = QStringLiteral("adjacentTableOrViolation");
const QString kFormulaIntent = QStringLiteral("openCalculatedFormula");
const Argb kLeftTint = 0x7A3D5A80;  // the primary colour at 48 %
const Argb kRightTint = 0x9EBA1A1A; // the error colour at 62 %

// Each line break becomes one space, so a title stored as "A\nB" reads "A B" in the status line,
// while "A\r\nB" keeps two spaces because both characters are replaced. Blanks at the ends go
// last, so a text of breaks alone comes out empty and the callers move on to their next source.
QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text.trimmed();
}

} // namespace

// The order of creation matters. The highlight, formula menu and structure controllers must exist
// before buildFrame, which asks them for a banner, menu entries and a legend, while the grid
// itself is made only once a table has been read. Most host callbacks read the view model again at
// each call, so they keep giving current values after a reload or a change of draft.
FormTableFillWorksheetScreen::FormTableFillWorksheetScreen(std::shared_ptr<const AppContext> context,
                                                           FormTableFillScreenParams params, QWidget *parent)
    : QWidget(parent), _context(std::move(context))
{
    // The view model is a child of the screen, so it is deleted by the QWidget base, after the
    // screen's own members. The params are copied here and stay readable below for the table id.
    _viewModel = new FormTableFillViewModel(_context, params, this);
    // The table is read on the worker while this thread builds the frame
    // and shows it in its loading state: what is read comes back through the
    // event loop, after this constructor, so every connection below is made
    // by then.
    _viewModel->load();
    // The undo manager comes first because the worksheet controller is built on a raw pointer to
    // it.
    _undoManager = std::make_unique<UndoManager>();
    _controller = std::make_unique<WorksheetController>(_undoManager.get());
    _middlePan = new FormTableWorksheetMiddlePan(_controller.get(), this);
    // The highlight controller knows the screen only through these callbacks. It gets the stored
    // layout as well as the shown one, with a mapping in each direction, because controls and
    // formulas name cells of the stored table while a draft may show them somewhere else.
    FormTableCellHighlightHost highlightHost;
    highlightHost.tableId = params.tableId;
    highlightHost.buildControlIndex = [this](FormTableLayoutForEntry layout, QString formName, QString tableName,
                                             std::function<void(const FormTableHighlightBuildProgress &)> progress) {
        return _viewModel->buildControlHighlightIndex(std::move(layout), std::move(formName), std::move(tableName),
                                                      std::move(progress));
    };
    highlightHost.loadFormulaMasks = [this](int dataColumns, int dataRows) {
        return _viewModel->loadFormulaMasks(dataColumns, dataRows);
    };
    highlightHost.logger = &_context->logger();
    highlightHost.layout = [this] { return _viewModel->storedLayout(); };
    // The explicit return type is needed: without it the lambda would deduce a plain value and
    // return a copy of the layout, and a reference taken from that copy would dangle.
    highlightHost.shownLayout = [this]() -> const std::optional<FormTableLayoutForEntry> & { return layout(); };
    highlightHost.storedDataCell = [this](int r, int c) { return storedDataCellOf(r, c); };
    highlightHost.shownDataCell = [this](int r, int c) { return shownDataCellOf(r, c); };
    highlightHost.formName = [this] { return _viewModel->formName(); };
    highlightHost.tableName = [this] { return _viewModel->tableName(); };
    highlightHost.refreshTints = [this] { refreshControlHighlightTints(); };
    highlightHost.changed = [this] { refreshInteractive(); };
    _cellHighlight = new FormTableCellHighlightController(this, std::move(highlightHost));
    _summaryBreakdownOverlay = new OrvantaReadOnlyTableOverlayController(this);
    // The first callback decides whether a cell may be edited at all, the second lets the
    // highlight controller take a double tap before it opens an editor.
    _editController = std::make_unique<FormTableDataOnlyEditController>(
        [this](CellCoordinate cell) { return acceptsEdit(cell); },
        [this](CellCoordinate cell, EditTrigger trigger) { return _cellHighlight->interceptsDoubleTap(cell, trigger); });
    connect(_editController.get(), &EditController::changed, this, &FormTableFillWorksheetScreen::onEditControllerChanged);
    connect(_controller->selection(), &SelectionController::changed, this,
            &FormTableFillWorksheetScreen::onSelectionChanged);
    connect(_controller->zoomController(), &ZoomController::changed, this, &FormTableFillWorksheetScreen::onZoomChanged);
    connect(_undoManager.get(), &UndoManager::changed, this, [this] { refreshToolbar(); });
    _errorsOverlay = new FormTableControlErrorsOverlayController(this);
    _escapePop = new FormTableEscapePop(this, _context, [this] { navigateBackFromTable(); });
    FormTableFillMenuPart::Inputs formulaInputs;
    formulaInputs.tableId = params.tableId;
    formulaInputs.layout = [this]() -> const std::optional<FormTableLayoutForEntry> & { return layout(); };
    // The pair is row first, then column, 0-based over the whole grid including header rows and
    // side titles. With nothing focused the menu gets none.
    formulaInputs.focusCell = [this]() -> std::optional<std::pair<int, int>> {
        if (!_focusCell)
            return std::nullopt;
        return std::make_pair(_focusCell->row, _focusCell->column);
    };
    // Over the window, not the screen: Escape then closes a floating window
    // registered for it before the dialog, as everywhere else.
    formulaInputs.dialogParent = [this] { return window(); };
    _formulaMenu =
        form_table_fill_extensions::menuPart(FormTableFillKind::calculated, _context, std::move(formulaInputs), this);

    // Both callbacks hold the bare screen pointer. That works because the destructor replaces them
    // with empty functions before the widgets they read are gone.
    _viewModel->setPendingInputFlush([this] { flushDebouncedEditPersist(); });
    _viewModel->setEditingProbe([this] { return _editController->isEditing(); });
    connect(_viewModel, &FormTableFillViewModel::viewPreferencesRead, this,
            &FormTableFillWorksheetScreen::applyViewPreferences);
    connect(_viewModel, &FormTableFillViewModel::loaded, this, &FormTableFillWorksheetScreen::onLoaded);
    connect(_viewModel, &FormTableFillViewModel::notice, this, &FormTableFillWorksheetScreen::notice);
    connect(_viewModel, &FormTableFillViewModel::persisted, this, &FormTableFillWorksheetScreen::persisted);
    connect(_viewModel, &FormTableFillViewModel::persistIdle, this, &FormTableFillWorksheetScreen::persistIdle);
    connect(_viewModel, &FormTableFillViewModel::controlRecheckStarted, this,
            &FormTableFillWorksheetScreen::controlRecheckStarted);
    connect(_viewModel, &FormTableFillViewModel::checkApplied, this, &FormTableFillWorksheetScreen::onCheckApplied);
    // A failed check is passed on as controlCheckApplied too, so whoever waits for the end of a
    // check hears of it in both cases; only the successful one runs onCheckApplied.
    connect(_viewModel, &FormTableFillViewModel::checkFailed, this, &FormTableFillWorksheetScreen::controlCheckApplied);
    // Switching the mode on needs just the toolbar here, since colours and status follow with the
    // check's result. Switching it off empties the view model's key sets, so refreshViolationTints
    // repaints the cells it coloured last and the violation line disappears.
    connect(_viewModel, &FormTableFillViewModel::checkModeChanged, this, [this] {
        if (!_viewModel->controlCheckMode()) {
            refreshViolationTints();
            refreshStatus();
        }
        refreshToolbar();
    });
    connect(_viewModel, &FormTableFillViewModel::violationSelected, this,
            &FormTableFillWorksheetScreen::onViolationSelected);
    // Recalculation replaces the figures under the undo history. The history is dropped, as
    // undoing a step would write back a figure from before the recalculation.
    connect(_viewModel, &FormTableFillViewModel::valuesReplaced, this, [this] {
        _undoManager->clear();
        rebuildWorksheetData();
        refreshStatus();
    });
    connect(_viewModel, &FormTableFillViewModel::left, this, [this] {
        // The violations window goes with the table, before the route changes.
        _errorsOverlay->remove();
        emit left();
    });

    // A single-shot timer that onEditControllerChanged starts again at every change of the editor:
    // the typed text is queued 500 ms after the last change, not at each key. Typing 1, 2, 3
    // quickly therefore queues 123 once.
    _editPersistTimer.setSingleShot(true);
    _editPersistTimer.setInterval(500);
    connect(&_editPersistTimer, &QTimer::timeout, this, [this] {
        // The edit may have ended between the start of the timer and this call; then the commit or
        // the abandoning has its own path to the store.
        if (!_editController->isEditing() || !_editController->editingCell())
            return;
        // A text that is not a number yet is not saved while typing.
        const CellCoordinate cell = *_editController->editingCell();
        _viewModel->enqueueTypedText(_editController->currentText(), cell.row, cell.column);
    });
    // The same pattern for the zoom: turning the wheel through many steps leads to one save, 400
    // ms after the last step that started the timer.
    _zoomSaveTimer.setSingleShot(true);
    _zoomSaveTimer.setInterval(400);
    connect(&_zoomSaveTimer, &QTimer::timeout, this, [this] { _viewModel->saveViewPreferences(_controller->zoom()); });

    // The questions and file pickers are held as function members, and the callers test _confirm
    // before using it. Without a function, a question that guards an action counts as agreed,
    // whereas the rounding question in recalculateSummaryTable counts as no.
    _confirm = [](QWidget *parent, const FormTableQuestion &question) {
        return askFormTableQuestion(parent, question);
    };
    _pickOpenFile = [](QWidget *parent, const QString &title, const QString &dir,
                       const QString &filter) -> std::optional<QString> {
        // The guard's result is optional on top of the picker's own answer: no result from the
        // guard and an empty path from a cancelled dialog both come out as none, so callers have
        // one case to test.
        const auto picked = ExclusiveFilePickerGuard::run(
            [&] { return QFileDialog::getOpenFileName(parent, title, dir, filter); });
        if (!picked || picked->isEmpty())
            return std::nullopt;
        return *picked;
    };
    // This picker takes no parent argument, because the export flow calls it from a continuation
    // that can run much later. The QPointer gives a null parent if the screen has gone by then,
    // not a dangling one.
    QPointer<FormTableFillWorksheetScreen> pickerOwner(this);
    _pickSaveFile = [pickerOwner](const QString &title, const QString &name) -> std::optional<QString> {
        const auto picked = ExclusiveFilePickerGuard::run([&] {
            return QFileDialog::getSaveFileName(pickerOwner, title, name, QStringLiteral("Книга Excel (*.xlsx)"));
        });
        if (!picked || picked->isEmpty())
            return std::nullopt;
        return *picked;
    };
    FormTableStructureEditController::Host structureHost;
    structureHost.focusCell = [this]() -> std::optional<std::pair<int, int>> {
        if (!_focusCell)
            return std::nullopt;
        return std::make_pair(_focusCell->row, _focusCell->column);
    };
    structureHost.notice = [this](const QString &text) { notice(text); };
    structureHost.reloadTable = [this] { reloadTable({}); };
    // Structure edits are allowed for an organisation's table, for a table whose stored layout is
    // of a calculated form, and when the screen was opened from the calculated forms. A plain
    // summary table meets none of the three. The last condition also answers before the layout has
    // been read.
    structureHost.tableKindAllows = [this] {
        const auto &p = _viewModel->params();
        const auto &stored = _viewModel->storedLayout();
        return p.hospitalId.has_value() || (stored && stored->isCalculatedForm) || p.returnToCalculatedForms;
    };
    _structureEdit = new FormTableStructureEditController(_context, _viewModel, this, std::move(structureHost));
    connect(_structureEdit, &FormTableStructureEditController::offeredChanged, this, [this] { refreshInteractive(); });
    connect(_viewModel, &FormTableFillViewModel::structureDraftChanged, this,
            &FormTableFillWorksheetScreen::onStructureDraftChanged);
    // The frame needs the banner of _structureEdit, and the refreshInteractive at its end asks the
    // menu and highlight controllers, so all of them are created above this call.
    buildFrame();

    FormTableTitleEditController::Host titleHost;
    // Title cells are those of the stored table; a draft's planned grid is
    // handed over as its slots.
    titleHost.layout = [this] { return _viewModel->storedLayout(); };
    // Translates the planned grid into the title editor's own slot type. Without a draft the
    // answer is none, which differs from a draft with empty slot lists.
    titleHost.draftSlots = [this]() -> std::optional<TitleDraftSlots> {
        const auto &grid = _viewModel->plannedGrid();
        if (!grid)
            return std::nullopt;
        const auto convert = [](const QList<AxisMutationPreviewSlot> &from) {
            QList<TitleDraftAxisSlot> out;
            for (const auto &s : from) {
                TitleDraftAxisSlot slot;
                slot.kind = s.kind == AxisMutationPreviewSlotKind::inserted ? TitleDraftAxisSlot::Kind::inserted
                    : s.kind == AxisMutationPreviewSlotKind::deleted        ? TitleDraftAxisSlot::Kind::deleted
                                                                            : TitleDraftAxisSlot::Kind::kept;
                // An index the slot does not carry becomes 0. An inserted row has no base index,
                // for example, so kind has to be looked at before baseIndex is used.
                slot.baseIndex = int(s.baseIndex.value_or(0));
                slot.operationIndex = int(s.opIndex.value_or(0));
                slot.position = int(s.slotIndex.value_or(0));
                out.append(slot);
            }
            return out;
        };
        return TitleDraftSlots{convert(grid->preview.rowSlots), convert(grid->preview.colSlots)};
    };
    titleHost.editDraftTitle = [this](const TitleEditCellAction &action) { _structureEdit->editDraftTitle(action); };
    titleHost.selectedRange = [this] { return _controller->selection()->selectedRange(); };
    titleHost.reload = [this](std::function<void()> done) { reloadTable(std::move(done)); };
    titleHost.notice = [this](const QString &text) { notice(text); };
    // Created after the frame, which is early enough: rebuildGrid connects the grid's edit
    // requests to it, and that runs only after loaded has come back through the event loop.
    _titleEdit = new FormTableTitleEditController(_context, _viewModel->titleEditing(), this, std::move(titleHost));
}

// Runs when a draft appears, changes or is dropped. The shown grid can gain or lose rows and
// columns, so the store and grid are rebuilt first, then menus and banner, and last the selection
// is brought back inside the new size.
void FormTableFillWorksheetScreen::onStructureDraftChanged()
{
    // Remembered before the rebuild, since replacing the grid and its data may move or clear the
    // selection and with it _focusCell.
    const std::optional<CellCoordinate> focus = _focusCell;
    rebuildWorksheetData();
    refreshInteractive();
    _structureEdit->refresh();
    const auto &shown = layout();
    if (!focus || !shown)
        return;
    // Without rows or columns there is no cell to select, and std::clamp below requires an upper
    // bound that is not under the lower one; with totalRows 0 it would be -1.
    if (shown->totalRows <= 0 || shown->totalColumns <= 0) {
        _focusCell.reset();
        _controller->clearSelection();
        return;
    }
    // Example: the focus was on row 12 and dropping the draft leaves 10 rows, so the row becomes
    // 9, the last one. The column is treated the same way.
    const CellCoordinate clamped{std::clamp(focus->row, 0, shown->totalRows - 1),
                                 std::clamp(focus->column, 0, shown->totalColumns - 1)};
    _focusCell = clamped;
    // The selection waits one turn so that the rebuilt grid is in place when it is told; the guard
    // covers a screen closed in between.
    QPointer<FormTableFillWorksheetScreen> self(this);
    QTimer::singleShot(0, this, [self, clamped] {
        if (self)
            self->_controller->selectCell(clamped);
    });
}

// Takes the screen apart in an order that leaves nobody calling into a dead part: timers, then
// callbacks and connections, then overlays, and the grid at the end. The zoom is saved while the
// controller and the view model both still exist.
FormTableFillWorksheetScreen::~FormTableFillWorksheetScreen()
{
    _editPersistTimer.stop();
    flushZoomPersist();
    // The view model outlives the widgets below by a moment: it must not
    // call back into them.
    _viewModel->setPendingInputFlush({});
    _viewModel->setEditingProbe({});
    // Without this, a signal sent by the view model while the base class deletes it would reach a
    // screen whose own members are already destroyed.
    QObject::disconnect(_viewModel, nullptr, this, nullptr);
    _dataSubscription.cancel();
    QObject::disconnect(_raiseWatch);
    _errorsOverlay->remove();
    _cellHighlight->reset();
    _summaryBreakdownOverlay->dispose();
    // The progress dialog is a child of the window, not of the screen, so it would stay open if
    // the screen went during a recalculation.
    if (_recalculationProgress)
        _recalculationProgress->deleteLater();
    // The grid holds raw pointers to the sheet store, the controller and the edit controller,
    // which are members of the screen. Members die before the base class deletes child widgets, so
    // the grid has to be deleted here, while those pointers still hold.
    if (_grid)
        delete _grid.data();
}

void FormTableFillWorksheetScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _escapePop->attachToPage();
}

// --- Frame ----------------------------------------------------------------

void FormTableFillWorksheetScreen::buildFrame()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb = new OrvantaBreadcrumbBar(this);
    _breadcrumb->setTitle(_viewModel->screenTitle());
    _breadcrumb->setOnBack([this] { navigateBackFromTable(); });
    _breadcrumb->setOnHome([this] { goHome(); });
    layout->addWidget(_breadcrumb);
    layout->addWidget(_structureEdit->banner());

    _toolbar = new QWidget(this);
    auto *bar = new QHBoxLayout(_toolbar);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->setSpacing(4);
    auto tool = [this, bar](const QString &label, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(_toolbar);
        b->setText(label);
        b->setIcon(orvantaKeptStandardIcon(style(), icon));
        b->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    _previous = tool(QStringLiteral("Пред. таблица"), QStyle::SP_ArrowLeft);
    _next = tool(QStringLiteral("След. таблица"), QStyle::SP_ArrowRight);
    // Reversing the direction puts the arrow to the right of the text, so the two step buttons
    // mirror each other.
    _next->setLayoutDirection(Qt::RightToLeft);
    connect(_previous, &QToolButton::clicked, this, [this] { goAdjacentTableOrViolation(-1); });
    connect(_next, &QToolButton::clicked, this, [this] { goAdjacentTableOrViolation(+1); });
    _control = new QToolButton(_toolbar);
    _control->setText(QStringLiteral("Контроль"));
    _control->setCheckable(true);
    _control->setToolTip(QStringLiteral("Контроль таблицы (F3)"));
    _control->setAutoRaise(true);
    connect(_control, &QToolButton::clicked, this, [this] { toggleControlCheckMode(); });
    bar->addWidget(_control);
    _undo = tool(QString(), QStyle::SP_ArrowBack);
    _undo->setToolTip(QStringLiteral("Отменить ввод (Ctrl+Z)"));
    connect(_undo, &QToolButton::clicked, this, [this] { _controller->undo(); });
    _redo = tool(QString(), QStyle::SP_ArrowForward);
    _redo->setToolTip(QStringLiteral("Вернуть ввод (Ctrl+Y или Ctrl+Shift+Z)"));
    connect(_redo, &QToolButton::clicked, this, [this] { _controller->redo(); });
    _menus = new OrvantaMenuBarRow(_toolbar);
    bar->addWidget(_menus, 1);
    _freeze = new FormTableWorksheetFreezeHeadersControl(
        _viewModel->freezeHeaders(), [this](bool on) { setFreezeHeadersEnabled(on); }, _toolbar);
    bar->addWidget(_freeze);
    _zoom = new FormTableWorksheetZoomControl(_controller.get(), _toolbar);
    bar->addWidget(_zoom);
    layout->addWidget(_toolbar);

    _status = new QWidget(this);
    auto *status = new QVBoxLayout(_status);
    status->setContentsMargins(8, 2, 8, 4);
    status->setSpacing(1);
    // One line: a long title ends in an ellipsis instead of widening the
    // screen.
    _focusLine = new OrvantaElidedLabel(QStringLiteral("—"), _status);
    // The current violation takes at most three lines; the rest is in its
    // tooltip.
    _violationLine = new ElidedLinesLabel(3, _status);
    _violationLine->setBare(true);
    QFont small = font();
    small = scaledFont(small, 0.9);
    _plannedLine = new QLabel(_status);
    _plannedLine->setVisible(false);
    _legendLine = new QLabel(_status);
    _legendLine->setWordWrap(true);
    // The legend wraps but is held to two lines of the small font plus 2 pixels, so a long legend
    // cannot push the grid down the screen.
    _legendLine->setMaximumHeight(QFontMetrics(small).lineSpacing() * 2 + 2);
    _focusLine->setFont(small);
    _plannedLine->setFont(small);
    _violationLine->setFont(small);
    _legendLine->setFont(small);
    status->addWidget(_focusLine);
    status->addWidget(_plannedLine);
    status->addWidget(_violationLine);
    status->addWidget(_legendLine);
    auto *line = new QFrame(_status);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: #d0d0d0"));
    status->addWidget(line);
    layout->addWidget(_status);

    _content = new QStackedWidget(this);
    _progress = new QWidget(_content);
    auto *p = new QVBoxLayout(_progress);
    auto *spinner = new QProgressBar(_progress);
    // A range of 0 to 0 makes QProgressBar show a busy animation without a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    p->addWidget(spinner, 0, Qt::AlignCenter);
    _message = new QLabel(_content);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _gridBox = new QWidget(_content);
    auto *g = new QVBoxLayout(_gridBox);
    g->setContentsMargins(4, 4, 4, 4);
    _content->addWidget(_progress);
    _content->addWidget(_message);
    _content->addWidget(_gridBox);
    layout->addWidget(_content, 1);

    // The shortcut works while the focus is in the screen or one of its children. The action is
    // skipped while the table is being read, after a failed read and without a layout, so the
    // bound actions may take a loaded table for granted.
    auto bind = [this](const QKeySequence &keys, std::function<void()> action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (!_viewModel->isLoading() && !_viewModel->loadError() && _viewModel->layout())
                action();
        });
    };
    bind(QKeySequence(Qt::Key_F3), [this] { runTableControlFromHotkey(); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { goAdjacentTableOrViolation(-1); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { goAdjacentTableOrViolation(+1); });
    // F5, F6 and F7 open the formula menu's items 0, 1 and 2. Whether the menu is offered is asked
    // at the key press, as that can change after this frame is built.
    for (int i = 0; i < 3; ++i)
        bind(QKeySequence(Qt::Key_F5 + i), [this, i] {
            if (_formulaMenu->isOffered())
                _formulaMenu->openByMenuIndex(i);
        });
    // Puts the frame into its loading state. The table has not been taken in yet at this point, so
    // the spinner page shows and the toolbar is hidden.
    refreshInteractive();
}

bool FormTableFillWorksheetScreen::hasDataCellSelection() const
{
    return _formulaMenu->hasDataCellSelection();
}

// Checks only that the cell lies past the headers. With 3 fixed rows and 2 fixed columns, (3, 2)
// is the first data cell and (2, 5) is a header. The lower right bounds are not tested, so
// persistCellSlice compares with the size of the store as well.
bool FormTableFillWorksheetScreen::isDataCell(CellCoordinate cell) const
{
    return layout() && cell.row >= layout()->fixedRows && cell.column >= layout()->fixedColumns;
}

bool FormTableFillWorksheetScreen::isPlannedDataCell(CellCoordinate cell) const
{
    return _viewModel->isPlannedDataCell(cell.row, cell.column);
}

// The edit controller asks this before it opens an editor. It is more than a test: on a planned
// row or column it also shows the notice that explains the refusal, so it should not be called
// just to find out.
bool FormTableFillWorksheetScreen::acceptsEdit(CellCoordinate cell)
{
    if (!isDataCell(cell))
        return false;
    if (isPlannedDataCell(cell)) {
        notice(kPlannedCellReadOnly);
        return false;
    }
    return true;
}

// Brings the whole frame in line with the view model: which page shows, whether toolbar and status
// are visible, and what the menus hold. Call it after any change of loading state, error, layout
// or offered menus; refreshToolbar and refreshStatus cover the smaller changes.
void FormTableFillWorksheetScreen::refreshInteractive()
{
    const FormTableFillViewModel &vm = *_viewModel;
    const bool offered = _structureEdit->isOffered();
    // A draft's planned grid counts its header rows and side-title columns
    // as slots: new data rows make a table without data fillable.
    const bool hasDataArea = vm.hasDataArea()
        || (vm.plannedGrid() && vm.layout()->totalRows > vm.layout()->fixedRows
            && vm.layout()->totalColumns > vm.layout()->fixedColumns);
    // A table without data cells still gets its toolbar when structure edits are offered, because
    // the menu that adds the first rows and columns sits there.
    const bool interactive = !vm.isLoading() && !vm.loadError() && (hasDataArea || offered);
    _toolbar->setVisible(interactive);
    _status->setVisible(interactive);
    _breadcrumb->setTitle(vm.screenTitle());
    _breadcrumb->setWindowLocation(vm.params().summaryReportId ? vm.summaryReportTitle() : vm.hospitalTitle());
    // The order decides: reading hides an earlier error, an error hides the remark about an empty
    // table, and the grid comes last. A reload after a failure thus shows the spinner and not the
    // old message.
    if (vm.isLoading()) {
        _content->setCurrentWidget(_progress);
    } else if (vm.loadError()) {
        _message->setText(*vm.loadError());
        _content->setCurrentWidget(_message);
    } else if (!hasDataArea) {
        _message->setText(offered ? QStringLiteral("Нет области ввода. Добавьте строки и графы через меню «Структура».")
                                  : QStringLiteral("Нет области ввода (строки/колонки не заданы в структуре таблицы)."));
        _content->setCurrentWidget(_message);
    } else {
        _content->setCurrentWidget(_gridBox);
    }
    _structureEdit->refresh();
    if (interactive) {
        // The entries are built afresh each time, so items that depend on the kind of table or the
        // selection are current. This is skipped while the toolbar is hidden.
        _menus->setContent({}, menuEntries(), {});
        refreshToolbar();
        refreshStatus();
    }
}

// Builds the menus from the current state, and the order of the appends is the order on screen.
// Breakdown and recalculation exist for a summary's table only; the formula and structure menus
// appear when their controllers offer them.
QList<OrvantaMenuEntry> FormTableFillWorksheetScreen::menuEntries()
{
    QList<OrvantaMenuEntry> menus;
    const bool summary = _viewModel->params().summaryReportId.has_value();
    if (summary) {
        QList<OrvantaMenuEntry> split;
        split << OrvantaMenuEntry::item(QStringLiteral("Ячейку"), QStringLiteral("table_split_cell"),
                                        [this] { openSummaryBreakdown(FormTableSummaryBreakdownKind::cell); });
        // A calculated form has no breakdown by row; cell and column remain.
        if (!(layout() && layout()->isCalculatedForm))
            split << OrvantaMenuEntry::item(QStringLiteral("Строку"), QStringLiteral("table_split_row"),
                                            [this] { openSummaryBreakdown(FormTableSummaryBreakdownKind::row); });
        split << OrvantaMenuEntry::item(QStringLiteral("Графу"), QStringLiteral("table_split_col"),
                                        [this] { openSummaryBreakdown(FormTableSummaryBreakdownKind::column); });
        menus << OrvantaMenuEntry::submenu(QStringLiteral("Разрезать"), QStringLiteral("table_split"), split);
    }
    if (summary)
        menus << OrvantaMenuEntry::item(QStringLiteral("Пересчитать таблицу"), QStringLiteral("table_recalculate"),
                                        [this] { recalculateSummaryTable(); });
    menus << OrvantaMenuEntry::item(QStringLiteral("Очистить"), QStringLiteral("table_clear"), [this] { clearTable(); });
    menus << OrvantaMenuEntry::submenu(
        QStringLiteral("Excel"), QStringLiteral("table_excel"),
        {OrvantaMenuEntry::item(QStringLiteral("Открыть таблицу в Excel"), QStringLiteral("table_excel_export"),
                                [this] { exportTableToExcel(); }),
         OrvantaMenuEntry::item(QStringLiteral("Загрузить данные из Excel"), QStringLiteral("table_excel_import"),
                                [this] { importTableFromExcel(); })});
    OrvantaMenuEntry load = OrvantaMenuEntry::item(QStringLiteral("Подгрузить"), QStringLiteral("table_load_transfer"),
                                                   [this] { importTableFromTransferFile(); });
    load.tooltip = QStringLiteral("Подгрузить данные таблицы из файла передачи .ovt");
    menus << load;
    menus << _cellHighlight->menuEntry();
    // Remembers the selection state these entries were built for. onSelectionChanged compares
    // against it and rebuilds the menus only when it differs, not at each move of the selection.
    _formulaMenuEnabled = hasDataCellSelection();
    if (_formulaMenu->isOffered())
        menus << _formulaMenu->menu();
    if (_structureEdit->isOffered())
        menus << _structureEdit->menu();
    return menus;
}

// The two step buttons serve two purposes: in the check mode they walk through the violations,
// otherwise through the tables of the form. Text, tooltip and enabled state are therefore set
// together in each branch, and goAdjacentTableOrViolation makes the same choice at the click.
void FormTableFillWorksheetScreen::refreshToolbar()
{
    // The undo manager is connected before the frame is built, so a call may come before the
    // buttons exist.
    if (!_previous)
        return;
    const FormTableFillViewModel &vm = *_viewModel;
    const QList<FormDataTableNavItem> &navItems = vm.navItems();
    const bool stepsShown = !navItems.isEmpty() || vm.controlCheckMode();
    _previous->setVisible(stepsShown);
    _next->setVisible(stepsShown);
    if (vm.controlCheckMode()) {
        const int n = int(vm.controlViolations().size());
        const int index = vm.controlViolationIndex();
        _previous->setText(QStringLiteral("Пред. ошибка"));
        _next->setText(QStringLiteral("След. ошибка"));
        _previous->setToolTip(QStringLiteral("Предыдущая ошибка контроля (Alt+←)"));
        _next->setToolTip(QStringLiteral("Следующая ошибка контроля (Alt+→)"));
        // Steps stop at the ends and do not wrap. With 3 violations, index 0 enables only the next
        // button, index 1 both and index 2 only the previous one; a single violation enables
        // neither.
        _previous->setEnabled(n >= 2 && index > 0);
        _next->setEnabled(n >= 2 && index < n - 1);
    } else {
        // Without a position in the list, both buttons are off and the tooltips say there is no
        // table to go to. At position 0 of 4 only the next one is on, as 0 + 1 < 4.
        const std::optional<int> at = vm.tableNavIndex();
        const bool hasPrevious = at && *at > 0;
        const bool hasNext = at && *at + 1 < navItems.size();
        _previous->setText(QStringLiteral("Пред. таблица"));
        _next->setText(QStringLiteral("След. таблица"));
        _previous->setToolTip(hasPrevious ? navItems[*at - 1].menuTooltipLabel() + QStringLiteral(" (Alt+←)")
                                          : QStringLiteral("Нет предыдущей таблицы (Alt+←)"));
        _next->setToolTip(hasNext ? navItems[*at + 1].menuTooltipLabel() + QStringLiteral(" (Alt+→)")
                                  : QStringLiteral("Нет следующей таблицы (Alt+→)"));
        _previous->setEnabled(hasPrevious);
        _next->setEnabled(hasNext);
    }
    _control->setChecked(vm.controlCheckMode());
    _undo->setEnabled(_controller->canUndo());
    _redo->setEnabled(_controller->canRedo());
    _freeze->setFlag(vm.freezeHeaders());
}

// Rewrites the status lines from the current focus, violation and highlight mode. A line without
// text is hidden, apart from the focus line, which shows a dash when no cell is focused.
void FormTableFillWorksheetScreen::refreshStatus()
{
    _focusLine->setFullText(focusedDataCellLine());
    const QString violation = currentViolationDescriptionText();
    _violationLine->setVisible(!violation.isEmpty());
    _violationLine->setText(violation);
    // On a planned line of a draft the status says why the cell takes no
    // input. Its place is kept while a draft is shown, so that the grid
    // below does not jump each time the selection enters or leaves such a
    // line.
    const bool planned = _focusCell && isPlannedDataCell(*_focusCell);
    const bool draftShown = _viewModel->plannedGrid().has_value();
    // The policy is replaced only when the draft state changed, so moving the selection does not
    // set the size policy again at each step.
    if (_plannedLine->sizePolicy().retainSizeWhenHidden() != draftShown) {
        QSizePolicy policy = _plannedLine->sizePolicy();
        policy.setRetainSizeWhenHidden(draftShown);
        _plannedLine->setSizePolicy(policy);
    }
    _plannedLine->setVisible(planned);
    _plannedLine->setText(planned ? kPlannedCellReadOnly : QString());
    const QString legend = _cellHighlight->legendText();
    _legendLine->setVisible(!legend.isEmpty());
    _legendLine->setText(legend);
}

// Finds the text of any grid cell, data or title, by trying three sources in turn: the cell's
// value, its rich text, then the title from the layout. The first one that is not empty after
// oneLine wins.
QString FormTableFillWorksheetScreen::statusBarValueFor(CellCoordinate cell) const
{
    if (!_worksheetData)
        return {};
    // In a merged block the content belongs to the anchor cell, so a focus on any other cell of
    // the block is read from there.
    CellCoordinate anchor = cell;
    if (const MergeRegion *region = _worksheetData->mergedCells().findRegion(cell))
        anchor = region->anchor();
    if (const CellValue *value = _worksheetData->valueAt(anchor)) {
        QString text;
        // A number is written in the table's own number format, so the status line shows the same
        // digits as the cell and not the raw double.
        if (value->isNumber() && layout())
            text = CellFormat(CellFormatType::number, FormTableWorksheetDataBuilder::numberFormatCode(*layout()))
                       .format(*value);
        else
            text = value->displayValue();
        text = oneLine(text);
        if (!text.isEmpty())
            return text;
    }
    // A title may be held as runs of differently styled text. They are joined without separators,
    // and a run without text adds nothing.
    if (const auto rich = _worksheetData->getRichText(anchor)) {
        QString joined;
        for (const TextRun &run : *rich)
            joined += run.text.value_or(QString());
        joined = oneLine(joined);
        if (!joined.isEmpty())
            return joined;
    }
    // The layout counts rows and columns from one, the grid from zero, hence the + 1 on both.
    if (layout())
        return oneLine(layout()->displayTitleAt(anchor.row + 1, anchor.column + 1));
    return {};
}

QString FormTableFillWorksheetScreen::shownStatusLine() const
{
    return _focusLine ? _focusLine->fullText() : QString();
}

// For a title cell the line is just its text. For a data cell it names the row and column first
// and adds the value after an arrow, if there is one.
QString FormTableFillWorksheetScreen::focusedDataCellLine() const
{
    if (!layout() || !_focusCell)
        return QStringLiteral("—");
    const QString v = statusBarValueFor(*_focusCell);
    if (!isDataCell(*_focusCell))
        return v;
    QString line;
    if (const auto &grid = _viewModel->plannedGrid(); grid && _viewModel->storedLayout()) {
        // During a draft the line names the stored table's row and column,
        // the numbering of the formulas and of the saves, which stays until
        // the batch is applied; a new row or column has none yet.
        const FormTableLayoutForEntry &stored = *_viewModel->storedLayout();
        // Gives the stored index behind a shown row or column, or none for an inserted line, for a
        // position outside the list and for a slot without a base index.
        const auto base = [](const QList<AxisMutationPreviewSlot> &axis, int i) -> std::optional<int> {
            if (i < 0 || i >= axis.size() || axis[i].kind == AxisMutationPreviewSlotKind::inserted)
                return std::nullopt;
            return axis[i].baseIndex ? std::optional<int>(int(*axis[i].baseIndex)) : std::nullopt;
        };
        const auto row = base(grid->preview.rowSlots, _focusCell->row);
        const auto column = base(grid->preview.colSlots, _focusCell->column);
        // The base index counts from one and includes the header rows, which is why only fixedRows
        // is subtracted. With 3 header rows, base row 6 reads as row 3. Columns are numbered from
        // the left edge, side titles included, so that index is used unchanged.
        line = (row ? QStringLiteral("Строка %1").arg(*row - stored.fixedRows) : QStringLiteral("Новая строка"))
            + QStringLiteral(", ")
            + (column ? QStringLiteral("Графа %1").arg(*column) : QStringLiteral("новая графа"));
    } else {
        // Here the focus counts from zero, so one is added. With 3 header rows, a focus at row 5
        // and column 2 gives row 3 and column 3, the same row number the draft branch gives for
        // base row 6.
        line = QStringLiteral("Строка %1, Графа %2").arg(_focusCell->row - layout()->fixedRows + 1).arg(_focusCell->column + 1);
    }
    if (!v.isEmpty())
        line += QStringLiteral(" --> \"") + v + u'"';
    return line;
}

QString FormTableFillWorksheetScreen::currentViolationDescriptionText() const
{
    return _viewModel->currentViolationDescription();
}

void FormTableFillWorksheetScreen::notice(const QString &text)
{
    OrvantaNotice::show(this, text);
}

// --- Loading --------------------------------------------------------------

void FormTableFillWorksheetScreen::applyViewPreferences()
{
    // Both values are the saved zoom, so the change this raises differs from it by nothing and
    // onZoomChanged does not start a save.
    _lastZoom = _viewModel->savedZoom();
    _controller->setZoom(_viewModel->savedZoom());
}

void FormTableFillWorksheetScreen::onLoaded()
{
    // After a failed read the old store and selection are left alone; refreshInteractive then
    // shows the error page over them.
    if (!_viewModel->loadError()) {
        _focusCell.reset();
        // These targets belong to the store about to be replaced. The selection and highlight are
        // reset before the rebuild, so the new store is built without tints of the previous one.
        _selectionHeaderTargets.clear();
        _controller->clearSelection();
        _cellHighlight->reset();
        rebuildWorksheetData();
        // Cleared after the rebuild, so nothing from before the read can be undone into the table
        // just read.
        _undoManager->clear();
    }
    refreshInteractive();
    // Sent after a failed read too. reloadTable relies on this: its done callback waits for this
    // signal and would otherwise never run.
    emit loaded();
}

// Builds a new sheet store from the view model and moves the listeners and the grid over to it.
// The old listeners go first, then the store is built and tinted, and the old store is released
// last. Without a layout nothing is touched, so the previous store stays in use.
void FormTableFillWorksheetScreen::rebuildWorksheetData()
{
    if (!layout())
        return;
    _dataSubscription.cancel();
    QObject::disconnect(_raiseWatch);
    // Marks and notices are paired by position, so both must start from nothing for the new store.
    // A mark left over would shift the pairing, and a user's change could be taken for the
    // screen's own.
    _ownNotices.clear();
    // Kept until the end of the method because the grid still points at it until rebuildGrid has
    // switched to the new store.
    std::unique_ptr<SparseWorksheetData> old = std::move(_worksheetData);
    // Most tables open with nothing tinted: then no cell is asked.
    const bool tinted = _viewModel->plannedGrid()
                        || (_viewModel->controlCheckMode() && !_viewModel->controlViolations().isEmpty())
                        || _cellHighlight->mode() != FormTableCellHighlightMode::off;
    // Left empty when nothing is tinted, which the builder takes as no colour for any cell.
    FormTableWorksheetDataBuilder::TintFunction tint;
    if (tinted)
        tint = [this](int r, int c) { return controlTintForDataCell(r, c); };
    // Three sources, in this order: a draft's planned grid filled through stored addresses, the
    // stored cell table, and otherwise the keyed values. The second is absent while a draft is
    // shown and before the table is read.
    if (const auto &grid = _viewModel->plannedGrid(); grid && _viewModel->storedLayout())
        _worksheetData = FormTableWorksheetDataBuilder::build(
            [this](qint64 column, qint64 row) { return _viewModel->storedValue(column, row); }, tint,
            FormTableWorksheetDataBuilder::DraftGrid{grid->preview, layout()->fixedRows, layout()->fixedColumns},
            *_viewModel->storedLayout());
    else if (const FormulaCellTable *stored = _viewModel->storedCellTable())
        _worksheetData = FormTableWorksheetDataBuilder::build(*stored, tint, *layout());
    else
        _worksheetData = FormTableWorksheetDataBuilder::build(_viewModel->values(), tint, *layout());
    // Records which cells the build has just tinted for the current violation, so that the next
    // refreshViolationTints knows which ones to repaint.
    _violationTintedKeys = _viewModel->leftHighlightKeys() + _viewModel->rightHighlightKeys();
    // A text committed into the old store must not be read as the entry of a cell in the new one.
    _committedTexts.clear();
    // The store hands its notices out later, and a user's change may be
    // raised between a restyling and the delivery of its notice (a paste
    // selects the pasted block, which retints the titles). So whether a
    // notice is the screen's own is noted when it is raised, and read when
    // it arrives, in the same order; a notice of a replaced store is dropped.
    const quint64 generation = ++_storeGeneration;
    _raiseWatch = connect(
        &_worksheetData->changes(), &DataChangeStream::changed, this,
        [this](const DataChangeEvent &) { _ownNotices.push_back(_suppressPersist); }, Qt::DirectConnection);
    // The subscription can still deliver after a rebuild. Each listener keeps the generation of
    // its store, and a notice whose number is not the current one is dropped.
    _dataSubscription = _worksheetData->changes().listen(this, [this, generation](const DataChangeEvent &event) {
        if (generation == _storeGeneration)
            onWorksheetDataChanged(event);
    });
    // The new store's titles are plain: the selection's titles are tinted
    // again at once (never over a draft's planned grid).
    if (!_viewModel->plannedGrid()) {
        // Computed against the new store and remembered, so that syncSelectionHeaderTints later
        // compares with what is really painted.
        _selectionHeaderTargets = FormTableWorksheetDataBuilder::selectionHeaderStyleTargets(
            *_worksheetData, *layout(), _controller->selectedRange());
        if (!_selectionHeaderTargets.isEmpty())
            restyleWithoutSaving([&] {
                FormTableWorksheetDataBuilder::refreshSelectionHeaderTints(*_worksheetData, *layout(),
                                                                           _selectionHeaderTargets, {});
            });
    }
    rebuildGrid();
    if (old) {
        // The grid may still draw the old store in this frame. The timer
        // owns it, so it goes also when the screen goes before the timer.
        std::shared_ptr<SparseWorksheetData> retired(std::move(old));
        QTimer::singleShot(0, this, [retired] {});
    }
}

// Gives the grid the current store. If the counts and the custom sizes are unchanged, the existing
// widget is kept, which saves building it again; otherwise a new one is made and wired up.
void FormTableFillWorksheetScreen::rebuildGrid()
{
    if (!layout() || !_worksheetData)
        return;
    const FormTableLayoutForEntry &table = *layout();
    WorksheetOptions options;
    options.rowCount = table.totalRows;
    options.columnCount = table.totalColumns;
    // Stored sizes are keyed from one, the grid's from zero, and keys outside the table are
    // skipped. A width of 500 under key 3 becomes 400 for column 2, and a width of 10 becomes 40,
    // so no column turns too narrow to click or fills the screen.
    for (auto it = table.columnWidthsByIndex.constBegin(); it != table.columnWidthsByIndex.constEnd(); ++it)
        if (it.key() >= 1 && it.key() <= options.columnCount)
            options.customColumnWidths.insert(it.key() - 1, std::clamp(it.value(), 40.0, 400.0));
    for (auto it = table.rowHeightsByIndex.constBegin(); it != table.rowHeightsByIndex.constEnd(); ++it)
        if (it.key() >= 1 && it.key() <= options.rowCount)
            options.customRowHeights.insert(it.key() - 1, std::clamp(it.value(), 18.0, 400.0));
    // An empty config freezes nothing. With the option on, exactly the header rows and side-title
    // columns stay in place.
    options.freezeConfig = _viewModel->freezeHeaders() ? FreezeConfig{table.fixedRows, table.fixedColumns} : FreezeConfig{};
    // The table's own header rows and side-title columns stand in for the
    // grid's lettered and numbered headers.
    options.theme = WorksheetThemeData::dataEntry();
    // While the grid has the focus it handles these keys itself and turns them into intents. They
    // lead to the same methods as the shortcuts bound in buildFrame, so a change of a key has to
    // be made in both places.
    options.shortcuts = {
        {KeyActivator{Qt::Key_Escape, Qt::NoModifier}, HostIntent{kEscapeIntent, {}}},
        {KeyActivator{Qt::Key_F3, Qt::NoModifier}, HostIntent{kControlIntent, {}}},
        {KeyActivator{Qt::Key_Left, Qt::AltModifier}, HostIntent{kAdjacentIntent, -1}},
        {KeyActivator{Qt::Key_Right, Qt::AltModifier}, HostIntent{kAdjacentIntent, 1}},
    };
    if (table.isCalculatedForm)
        for (int i = 0; i < 3; ++i)
            options.shortcuts.append({KeyActivator{Qt::Key(Qt::Key_F5 + i), Qt::NoModifier}, HostIntent{kFormulaIntent, i}});
    // Stored sizes changed by the title editor need a new grid: the grid keeps
    // its sizes while the counts stay.
    if (_grid && _grid->maxRow() == options.rowCount && _grid->maxColumn() == options.columnCount
        && _grid->options().customColumnWidths == options.customColumnWidths
        && _grid->options().customRowHeights == options.customRowHeights) {
        // The counts equal the old ones here, so the wiring made when the widget was created stays
        // valid and only the data, the frozen area and the highlight need renewing.
        _grid->setData(_worksheetData.get(), options.rowCount, options.columnCount);
        _grid->setFreezeConfig(options.freezeConfig);
        _cellHighlight->attachGrid(_grid, _controller.get());
        return;
    }
    // Deleted at once, not later: two grids would otherwise share the controllers and the layout
    // of the box. Its connections go with it and are made again below for the new one.
    if (_grid)
        delete _grid.data();
    _grid = new Worksheet(_worksheetData.get(), _controller.get(), _editController.get(), options, _gridBox);
    _gridBox->layout()->addWidget(_grid);
    _middlePan->setChild(_grid);
    // The first function tells whether the intent is enabled, the second carries it out. Escape is
    // always taken here, so the escape handling of the page decides what it closes.
    _grid->registerHostAction(
        kEscapeIntent, [](const HostIntent &) { return true; },
        [this](const HostIntent &) { _escapePop->answerEscape(); });
    _grid->registerHostAction(
        kFormulaIntent, [this](const HostIntent &) { return _formulaMenu->isOffered(); },
        [this](const HostIntent &intent) { _formulaMenu->openByMenuIndex(intent.argument.toInt()); });
    _grid->registerHostAction(
        kControlIntent, [](const HostIntent &) { return true; }, [this](const HostIntent &) { runTableControlFromHotkey(); });
    _grid->registerHostAction(
        kAdjacentIntent, [](const HostIntent &) { return true; },
        [this](const HostIntent &intent) { goAdjacentTableOrViolation(intent.argument.toInt()); });
    connect(_grid, &Worksheet::cellTapped, this, [this](CellCoordinate cell) { _controller->selectCell(cell); });
    connect(_grid, &Worksheet::editCellRequested, _titleEdit, &FormTableTitleEditController::onWorksheetEditCellForTitle);
    connect(_grid, &Worksheet::cellSecondaryTapped, _titleEdit,
            &FormTableTitleEditController::onWorksheetCellSecondaryTap);
    _cellHighlight->attachGrid(_grid, _controller.get());
    // The grid turns a typed text into a value of its own, so the text itself is kept beside the
    // store. onEditControllerChanged takes an entry here as the sign of a commit, and entryOfCell
    // uses it up when the cell is saved.
    connect(_grid, &Worksheet::cellEditCommitted, this, [this](CellCoordinate cell) {
        if (isDataCell(cell))
            _committedTexts.insert(cell, _lastEditText);
    });
}

// --- Selection, zoom, frozen headers -------------------------------------

void FormTableFillWorksheetScreen::onSelectionChanged()
{
    // The focus is taken over first, because the formula menu reads _focusCell through its
    // callback and would otherwise answer for the previous cell.
    const std::optional<CellCoordinate> focus = _controller->focusCell();
    if (focus != _focusCell)
        _focusCell = focus;
    // The formula items follow the focus: rebuilt only when they change.
    if (_menus && _toolbar && _toolbar->isVisible() && _formulaMenu->isOffered()
        && hasDataCellSelection() != _formulaMenuEnabled)
        _menus->setContent({}, menuEntries(), {});
    syncSelectionHeaderTints();
    if (_status && _status->isVisible())
        refreshStatus();
}

void FormTableFillWorksheetScreen::syncSelectionHeaderTints()
{
    // A draft's planned grid keeps its own title colours: red and green
    // there say what the draft does to the line, and a selection tint over
    // them would hide it.
    if (_viewModel->plannedGrid() || !layout() || !_worksheetData)
        return;
    const QSet<CellCoordinate> targets = FormTableWorksheetDataBuilder::selectionHeaderStyleTargets(
        *_worksheetData, *layout(), _controller->selectedRange());
    // Many moves leave the same titles highlighted. Stopping here spares a round of restyling and
    // its notices.
    if (targets == _selectionHeaderTargets)
        return;
    // The old set is passed along so that titles that lost the selection get their plain look
    // back, while the new set gets the tint.
    const QSet<CellCoordinate> previous = std::exchange(_selectionHeaderTargets, targets);
    restyleWithoutSaving([&] {
        FormTableWorksheetDataBuilder::refreshSelectionHeaderTints(*_worksheetData, *layout(), targets, previous);
    });
}

// Runs changes of the store that must not be saved. The flag is read at the moment a change is
// raised, by the direct connection made in rebuildWorksheetData, so restyle has to make its
// changes before it returns. Calls must not be nested: the inner one would clear the flag while
// the outer one is still working. The flag is also cleared when restyle throws, or later edits by
// the user would go unsaved.
void FormTableFillWorksheetScreen::restyleWithoutSaving(const std::function<void()> &restyle)
{
    _suppressPersist = true;
    try {
        restyle();
    } catch (...) {
        _suppressPersist = false;
        throw;
    }
    _suppressPersist = false;
}

void FormTableFillWorksheetScreen::onZoomChanged()
{
    const double zoom = _controller->zoom();
    if (std::abs(zoom - _lastZoom) > 1e-9)
        _lastZoom = zoom;
    // A difference under 0.0005 counts as the saved zoom, so rounding in the zoom arithmetic, or
    // setting the saved zoom after a load, causes no write.
    if (std::abs(zoom - _viewModel->savedZoom()) < 0.0005)
        return;
    _zoomSaveTimer.start();
}

// For moments when waiting 400 ms is not possible. The timer is stopped first so that the same
// zoom is not saved a second time afterwards.
void FormTableFillWorksheetScreen::flushZoomPersist()
{
    _zoomSaveTimer.stop();
    _viewModel->saveZoomIfChanged(_controller->zoom());
}

// The frozen area changes on the existing grid without a rebuild. Saving the preferences writes
// the zoom along with the flag, so a zoom save still waiting is covered and its timer is stopped.
void FormTableFillWorksheetScreen::setFreezeHeadersEnabled(bool enabled)
{
    if (enabled == _viewModel->freezeHeaders())
        return;
    _viewModel->setFreezeHeaders(enabled);
    if (_grid && layout())
        _grid->setFreezeConfig(enabled ? FreezeConfig{layout()->fixedRows, layout()->fixedColumns} : FreezeConfig{});
    _zoomSaveTimer.stop();
    _viewModel->saveViewPreferences(_controller->zoom());
    refreshToolbar();
}

// --- Saving ---------------------------------------------------------------

FormTableCellEntry FormTableFillWorksheetScreen::entryOfCell(CellCoordinate cell)
{
    // The typed text comes before the value the grid made of it, and it is used once: a later
    // change of the same cell, such as a paste or an undo, must be read from the store and not
    // from this old text.
    if (auto typed = _committedTexts.find(cell); typed != _committedTexts.end()) {
        const QString text = *typed;
        _committedTexts.erase(typed);
        return text;
    }
    // An empty cell counts as 0, which is how clearing a cell becomes a stored zero.
    const CellValue *value = _worksheetData ? _worksheetData->valueAt(cell) : nullptr;
    if (!value)
        return 0.0;
    if (value->isNumber())
        return value->numberValue();
    if (value->isText())
        return value->displayValue();
    // Formulas, booleans, dates and the like are never figures of a table.
    return std::monostate{};
}

void FormTableFillWorksheetScreen::onWorksheetDataChanged(const DataChangeEvent &event)
{
    // Marks and notices come in the same order (see rebuildWorksheetData).
    const bool own = !_ownNotices.empty() && _ownNotices.front();
    // One mark is taken for each notice, also for the ones ignored below; leaving one behind would
    // assign the following marks to the wrong notices.
    if (!_ownNotices.empty())
        _ownNotices.pop_front();
    if (own)
        return;
    // A range includes both its ends: rows 4 to 5 and columns 2 to 4 give 6 cells, row by row.
    // Notices of other types, such as those for formats, leave the list empty and save nothing.
    QList<CellCoordinate> cells;
    if (event.type == DataChangeType::cellValue && event.cell) {
        cells << *event.cell;
    } else if (event.type == DataChangeType::range && event.range) {
        const CellRange r = *event.range;
        for (int row = r.startRow; row <= r.endRow; ++row)
            for (int column = r.startColumn; column <= r.endColumn; ++column)
                cells << CellCoordinate(row, column);
    }
    if (cells.isEmpty())
        return;
    // Only the coordinates are queued. The entries are read when the link's turn comes, after all
    // writes queued before it, so the link saves what the cell holds then and not what it held
    // when the notice came.
    _viewModel->enqueue([this, cells](std::function<void()> next) { persistCells(cells, next); });
}

// What a link saving the cells of one change notice has read so far: a
// large block is read a slice per turn of the event loop and written as one
// batch at the end.
struct FormTableFillWorksheetScreen::PersistRun {
    QList<CellCoordinate> cells;
    qsizetype at = 0;
    QList<FormTableCellPatch> patches;
    // Maps a packed stored address to the position of its patch in patches, so that an address met
    // twice in one block is written once.
    QHash<quint64, qsizetype> seen;
    // The three flags collect refusals over the whole block, so that a paste with a hundred bad
    // cells ends in one notice.
    bool refused = false;
    bool fraction = false;
    bool planned = false;
    std::function<void()> next;
};

// The body of one chain link. Each way out has to call next or hand it on to writePatches, because
// the chain starts its following link only then; a path without it would hold back all later saves
// and everything that waits for them.
void FormTableFillWorksheetScreen::persistCells(const QList<CellCoordinate> &cells, std::function<void()> next)
{
    if (!_viewModel->canWrite() || !_worksheetData) {
        next();
        return;
    }
    // Shared, because the run has to outlive this call: the timer for the next slice and the slice
    // at work both hold it.
    auto run = std::make_shared<PersistRun>();
    run->cells = cells;
    run->next = std::move(next);
    persistCellSlice(run);
}

void FormTableFillWorksheetScreen::persistCellSlice(const std::shared_ptr<PersistRun> &run)
{
    // Checked again for every slice, as the table can be reloaded or replaced between two turns of
    // the event loop.
    if (!layout() || !_worksheetData) {
        run->next();
        return;
    }
    // A pasted block of 5000 cells is read in three turns, of 2000, 2000 and 1000 cells. The
    // position is kept in the run, so each turn goes on where the last one stopped.
    const qsizetype end = std::min(run->at + kCellsPerTurn, run->cells.size());
    for (; run->at < end; ++run->at) {
        const CellCoordinate cell = run->cells[run->at];
        // Title cells and cells past the store's edge are passed over without a notice, for
        // instance when a paste reaches into the headers or beyond the last row.
        if (!isDataCell(cell) || cell.row >= _worksheetData->rowCount() || cell.column >= _worksheetData->columnCount())
            continue;
        const FormTableCellInput input = _viewModel->cellInput(entryOfCell(cell), cell.row, cell.column);
        switch (input.kind) {
        case FormTableCellInput::Kind::outside:
        case FormTableCellInput::Kind::ignored:
            break;
        case FormTableCellInput::Kind::plannedLine: {
            // A paste, fill or clear over a planned line: the cell shows
            // what the draft shows there again.
            const CellValue *now = _worksheetData->valueAt(cell);
            const double current = now && now->isNumber() ? now->numberValue() : 0.0;
            // Nothing to do if the cell already shows the figure. That also ends the round started
            // by revertCellToStored, whose change comes back here as a new link. A cell holding
            // something other than a number is reverted even when the figure is 0, since a text
            // also counts as 0 in current.
            if (!(now && !now->isNumber()) && FormTableEntryNumber::same(current, input.shown))
                break;
            run->planned = true;
            revertCellToStored(cell, input.shown);
            break;
        }
        case FormTableCellInput::Kind::notANumber:
            // The figure put back is the one cellInput names, and no patch is added, so a refused
            // text never reaches the store through this link.
            run->refused = true;
            revertCellToStored(cell, input.shown);
            break;
        case FormTableCellInput::Kind::wholeNumbersOnly:
            run->fraction = true;
            revertCellToStored(cell, input.shown);
            break;
        case FormTableCellInput::Kind::figure:
            // The grid may have made something else of a typed or pasted
            // figure (a text, a grouped number, a format of its own): the
            // cell shows the figure it stands for, in the table's number
            // format, as the grid shows it after reopening and the status
            // line tells it.
            showFigure(cell, input.shown);
            if (const auto &patch = input.patch) {
                // Packs the address into one number: column 3 and row 7 give 3 * 2^32 + 7 =
                // 12884901895. The row goes through quint32 first, so a negative one could not
                // spread its sign bits over the column.
                const quint64 at = (quint64(patch->column) << 32) | quint64(quint32(patch->row));
                // Two grid cells may stand for the same stored address. The later one in reading
                // order wins, and it takes the earlier patch's place so that the batch holds the
                // address once.
                if (const auto earlier = run->seen.constFind(at); earlier != run->seen.cend()) {
                    run->patches[*earlier] = *patch;
                    break;
                }
                run->seen.insert(at, run->patches.size());
                run->patches << *patch;
            }
            break;
        }
    }
    if (run->at < run->cells.size()) {
        QTimer::singleShot(0, this, [this, run] { persistCellSlice(run); });
        return;
    }
    // One notice for the block even if several kinds of refusal occurred: planned lines come
    // first, then texts that are no figure, then fractions.
    if (run->planned)
        notice(FormTableFillViewModel::kPlannedCellReadOnly);
    else if (run->refused)
        notice(FormTableFillViewModel::kNotANumber);
    else if (run->fraction)
        notice(FormTableFillViewModel::kWholeNumbersOnly);
    // The status line tells what is stored, not the refused text.
    if (run->refused || run->fraction || run->planned)
        refreshStatus();
    // A block with nothing new, for example a paste of figures the store already holds, moves the
    // chain on without a write.
    if (run->patches.isEmpty()) {
        run->next();
        return;
    }
    _viewModel->writePatches(run->patches, run->next);
}

// Makes the cell look as it would after reopening the table: a number in the table's format
// without rich text, or an empty cell for zero. The figure is saved by the caller's patch, which
// is why this change is marked as the screen's own.
void FormTableFillWorksheetScreen::showFigure(CellCoordinate cell, double value)
{
    if (!_worksheetData || !layout())
        return;
    const CellValue *now = _worksheetData->valueAt(cell);
    const std::optional<CellFormat> format = _worksheetData->getFormat(cell);
    const QString code = FormTableWorksheetDataBuilder::numberFormatCode(*layout());
    const bool zero = FormTableEntryNumber::isZero(value);
    // A zero is right when the cell has no value at all; another figure needs the same number, the
    // table's format code and no rich text. Most cells of a reread block pass this test and cost
    // no update.
    const bool shown = zero ? !now
                            : now && now->isNumber() && now->numberValue() == value && format
                                  && format->type == CellFormatType::number && format->formatCode == code
                                  && !_worksheetData->getRichText(cell);
    if (shown)
        return;
    // Not a change of the figure: its notice is the screen's own.
    restyleWithoutSaving([&] {
        // Value, format and rich text are set in one batch, so they change in the store together.
        _worksheetData->batchUpdate([&](WorksheetDataBatch &batch) {
            if (zero) {
                batch.setCell(cell, std::nullopt);
            } else {
                batch.setCell(cell, CellValue::number(value));
                batch.setFormat(cell, CellFormat(CellFormatType::number, code));
            }
            batch.setRichText(cell, std::nullopt);
        });
    });
}

// Puts a figure back after a refused entry. It differs from showFigure in that the change is not
// marked as the screen's own, so it returns through onWorksheetDataChanged and is read once more;
// there the cell already agrees with the figure shown. The layout has to be present, which
// persistCellSlice checks before it calls this.
void FormTableFillWorksheetScreen::revertCellToStored(CellCoordinate cell, double value)
{
    if (!_worksheetData)
        return;
    const CellFormat format(CellFormatType::number, FormTableWorksheetDataBuilder::numberFormatCode(*layout()));
    _worksheetData->batchUpdate([&](WorksheetDataBatch &batch) {
        if (FormTableEntryNumber::isZero(value)) {
            batch.setCell(cell, std::nullopt);
        } else {
            batch.setCell(cell, CellValue::number(value));
            batch.setFormat(cell, format);
        }
        batch.setRichText(cell, std::nullopt);
    });
}

// Follows an edit from its first change to its end. While the editor is open it notes the cell,
// the value from before and the latest text, and restarts the save timer. When the editor closes
// it decides whether the value from before has to go back into the store, because a timed save may
// already have replaced it.
void FormTableFillWorksheetScreen::onEditControllerChanged()
{
    if (_editController->isEditing() && _editController->editingCell()) {
        // Taken only at the first change of an edit. Later changes must not overwrite the original
        // value, or there would be nothing to go back to.
        if (!_trackingEdit) {
            _trackingEdit = true;
            _trackedEditCell = _editController->editingCell();
            _preEditValue = _editController->originalValue();
        }
        // Kept because the text is needed when the grid reports the commit, and the
        // cellEditCommitted handler in rebuildGrid reads it from here.
        _lastEditText = _editController->currentText();
        _editPersistTimer.start();
        return;
    }
    if (!_trackingEdit)
        return;
    // The tracking state is emptied before anything else happens, so a further change signal after
    // the end of the edit finds nothing tracked and returns above.
    const std::optional<CellCoordinate> cell = std::exchange(_trackedEditCell, std::nullopt);
    const std::optional<CellValue> before = std::exchange(_preEditValue, std::nullopt);
    _trackingEdit = false;
    _editPersistTimer.stop();
    if (!cell || !_worksheetData)
        return;
    // An entry in _committedTexts is the only sign that the edit was accepted. It is set by the
    // grid's commit signal, which therefore has to arrive before the editor reports its end.
    const bool committed = _committedTexts.contains(*cell);
    // The value from before the edit as a figure. An empty cell, a text that does not parse and
    // any other kind of value count as 0. Example: the cell held 5, the user types 12 and pauses,
    // so 12 is stored; Escape then queues 5 again.
    double beforeNumber = 0;
    if (before) {
        if (before->isNumber())
            beforeNumber = before->numberValue();
        else if (before->isText())
            beforeNumber = FormTableEntryNumber::parse(before->displayValue()).value_or(0.0);
    }
    if (committed) {
        // A commit that is not a figure goes back to the value from before
        // the edit, in the store as well, should a debounced save have
        // replaced it.
        if (!FormTableEntryNumber::parse(_committedTexts.value(*cell)))
            _viewModel->enqueueNumber(cell->row, cell->column, beforeNumber);
        return;
    }
    // The edit was abandoned: a debounced save may have stored the typed
    // figure; the old one goes back.
    _viewModel->enqueueNumber(cell->row, cell->column, beforeNumber);
}

// Queues the text of an open editor at once instead of after its 500 ms, without closing the
// editor. The view model calls this before it waits for the chain, so leaving or reloading in the
// middle of typing does not lose the figure.
void FormTableFillWorksheetScreen::flushDebouncedEditPersist()
{
    _editPersistTimer.stop();
    if (_editController->isEditing() && _editController->editingCell()) {
        const CellCoordinate cell = *_editController->editingCell();
        _viewModel->enqueueTypedText(_editController->currentText(), cell.row, cell.column);
    }
}

void FormTableFillWorksheetScreen::flushPendingSaves(std::function<void()> done)
{
    _viewModel->flushPendingSaves(std::move(done));
}

// --- Leaving --------------------------------------------------------------

void FormTableFillWorksheetScreen::reloadTable(std::function<void()> done)
{
    // The saves are finished before the table is read again, so the read cannot return values from
    // before them.
    QPointer<FormTableFillWorksheetScreen> self(this);
    flushPendingSaves([self, done] {
        if (!self)
            return;
        // Makes a connection that serves once. It is shared with its own handler so that the
        // handler can cut it before calling done; a reload started from done would otherwise call
        // the same done again.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(self, &FormTableFillWorksheetScreen::loaded, self, [connection, done] {
            disconnect(*connection);
            if (done)
                done();
        });
        // The loading state is set and shown before the read starts, and the connection above is
        // already in place when its answer comes.
        self->_viewModel->beginReload();
        self->refreshInteractive();
        self->_viewModel->load();
    });
}

void FormTableFillWorksheetScreen::navigateBackFromTable()
{
    if (_viewModel->isLeaving())
        return;
    const auto context = _context;
    // The step runs after the saves have ended, so it holds the context and a guarded view model
    // and does not touch the screen.
    QPointer<FormTableFillViewModel> vm(_viewModel);
    _zoomSaveTimer.stop();
    _viewModel->leave(_controller->zoom(), true, [context, vm] {
        OrvantaRouter *router = context->router();
        if (!router || !vm)
            return;
        const FormTableFillScreenParams &params = vm->params();
        if (router->canPop()) {
            // The result is put together before pop, as popping can take this page and its view
            // model away. Only an organisation's table returns one, telling the entry screen which
            // table was left; a summary's page gets an empty value.
            QVariant result;
            if (params.hospitalId)
                result = QVariant::fromValue(FormDataEntryTableReturn{*params.hospitalId, params.tableId, vm->formId()});
            router->pop(result);
            return;
        }
        router->go(vm->backFallbackPath());
    });
}

void FormTableFillWorksheetScreen::goHome()
{
    if (_viewModel->isLeaving())
        return;
    const auto context = _context;
    // leave receives the zoom and saves it, so the pending timer would only save it a second time.
    _zoomSaveTimer.stop();
    _viewModel->leave(_controller->zoom(), true, [context] {
        if (OrvantaRouter *router = context->router())
            router->go(QStringLiteral("/"));
    });
}

void FormTableFillWorksheetScreen::goAdjacentTableOrViolation(int delta)
{
    // In the check mode the same buttons and keys move between violations and the table stays
    // open. Past the last violation nothing happens; it does not go on to the next table.
    if (_viewModel->controlCheckMode()) {
        _viewModel->stepViolation(delta);
        return;
    }
    const std::optional<QString> path = _viewModel->adjacentTablePath(delta);
    if (!path || _viewModel->isLeaving())
        return;
    const auto context = _context;
    _zoomSaveTimer.stop();
    // Like the back button, the step saves what is pending first.
    _viewModel->leave(_controller->zoom(), false, [context, path = *path] {
        // Replacing the route keeps the history short: after stepping through five tables, back
        // still leads to where the first was opened from and not through each of them.
        if (OrvantaRouter *router = context->router())
            router->replace(path);
    });
}

// --- Control checks -------------------------------------------------------

std::optional<Argb> FormTableFillWorksheetScreen::controlTintForDataCell(int dataRow, int dataColumn) const
{
    // The planned grid: red where the draft deletes, green where it inserts.
    if (const auto &grid = _viewModel->plannedGrid(); grid && layout()) {
        // Data indices start after the headers, the tint function works on whole-grid cells. With
        // 3 fixed rows, data row 2 is grid row 5.
        const CellCoordinate cell(dataRow + layout()->fixedRows, dataColumn + layout()->fixedColumns);
        if (const auto tint = FormTableWorksheetDataBuilder::draftTint(
                FormTableWorksheetDataBuilder::DraftGrid{grid->preview, layout()->fixedRows, layout()->fixedColumns}, cell))
            return tint;
    }
    // Violations and highlight modes name the stored table's cells.
    const auto stored = storedDataCellOf(dataRow, dataColumn);
    // An inserted row or column has no stored cell, so no violation or highlight can refer to it.
    if (!stored)
        return std::nullopt;
    // The violation's colours come before the highlight mode's, and the left side before the
    // right: a cell that stands on both sides of a control is shown in the left colour.
    if (_viewModel->controlCheckMode() && !_viewModel->controlViolations().isEmpty()) {
        const QString key = controlHighlightCellKey(stored->first, stored->second);
        if (_viewModel->leftHighlightKeys().contains(key))
            return kLeftTint;
        if (_viewModel->rightHighlightKeys().contains(key))
            return kRightTint;
    }
    // Cells outside the current violation show the highlight mode's colour.
    return _cellHighlight->persistentTint(stored->first, stored->second);
}

// Without a draft the shown and stored tables are the same and the indices pass through. With one,
// the planned grid does the mapping and gives none where no stored cell exists.
std::optional<std::pair<int, int>> FormTableFillWorksheetScreen::storedDataCellOf(int dataRow, int dataColumn) const
{
    const auto &grid = _viewModel->plannedGrid();
    if (!grid || !_viewModel->storedLayout())
        return std::pair{dataRow, dataColumn};
    return grid->storedDataCell(dataRow, dataColumn, *_viewModel->storedLayout());
}

// The inverse of storedDataCellOf, used to find where a cell named by a control key is drawn now.
std::optional<std::pair<int, int>> FormTableFillWorksheetScreen::shownDataCellOf(int dataRow, int dataColumn) const
{
    const auto &grid = _viewModel->plannedGrid();
    if (!grid || !_viewModel->storedLayout())
        return std::pair{dataRow, dataColumn};
    return grid->shownDataCell(dataRow, dataColumn, *_viewModel->storedLayout());
}

// Repaints every data cell, which is needed when the highlight mode changes. For a step between
// violations refreshViolationTints does the same with far fewer cells.
void FormTableFillWorksheetScreen::refreshControlHighlightTints()
{
    if (!layout() || !_worksheetData)
        return;
    restyleWithoutSaving([&] {
        FormTableWorksheetDataBuilder::refreshControlHighlightTints(
            [this](int r, int c) { return controlTintForDataCell(r, c); }, *_worksheetData, *layout());
    });
    _violationTintedKeys = _viewModel->leftHighlightKeys() + _viewModel->rightHighlightKeys();
}

void FormTableFillWorksheetScreen::refreshViolationTints()
{
    if (!layout() || !_worksheetData)
        return;
    // Only the cells of the violation shown before and of the one shown now
    // can change colour: the rest of a large table is not read again.
    const QSet<QString> current = _viewModel->leftHighlightKeys() + _viewModel->rightHighlightKeys();
    // Keys name stored data cells and are turned into shown positions. A key that does not parse
    // or whose cell is not shown is skipped, and the set removes cells that several keys lead to.
    QSet<CellCoordinate> cells;
    for (const QString &key : _violationTintedKeys + current)
        if (const auto indices = dataGridIndicesFromControlHighlightKey(key))
            if (const auto shown = shownDataCellOf(indices->row, indices->column))
                cells.insert(CellCoordinate(shown->first, shown->second));
    // Stored before the early return, so the record is right even when no cell has to be painted.
    _violationTintedKeys = current;
    if (cells.isEmpty())
        return;
    restyleWithoutSaving([&] {
        FormTableWorksheetDataBuilder::refreshControlHighlightTints(
            [this](int r, int c) { return controlTintForDataCell(r, c); }, *_worksheetData, *layout(), cells.values());
    });
}

// The button turns the mode on and off. On the way out the violations window is removed first, and
// the mode change then clears the colours through checkModeChanged.
void FormTableFillWorksheetScreen::toggleControlCheckMode()
{
    if (_viewModel->controlCheckMode()) {
        _errorsOverlay->remove();
        _viewModel->disableControlCheckMode();
        return;
    }
    _viewModel->startControlCheck();
}

// F3 always starts a check, also when the mode is already on, so pressing it again checks anew.
// Leaving the mode is up to the button or the closing of the window.
void FormTableFillWorksheetScreen::runTableControlFromHotkey() { _viewModel->startControlCheck(); }

// Takes in the result of a check. A check started by the user opens the window and scrolls to the
// violation. A recheck after a save only updates the window, or removes it once no violation is
// left, so it does not move the grid under someone who is typing.
void FormTableFillWorksheetScreen::onCheckApplied(bool notify, bool openPanel)
{
    const QList<FormTableControlViolation> &violations = _viewModel->controlViolations();
    refreshViolationTints();
    if (openPanel) {
        ensureControlErrorsPanelOpen();
        if (!violations.isEmpty()) {
            QPointer<FormTableFillWorksheetScreen> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->scrollToControlViolation();
            });
        }
    } else if (!violations.isEmpty()) {
        _errorsOverlay->syncDisplay(_viewModel->errorsPanelCaption(), _viewModel->controlViolationIndex(), violations);
    } else {
        _errorsOverlay->remove();
    }
    if (notify) {
        notice(steps::resultNotice(violations));
        // Some controls may not have been computable. The short notice cannot explain that, so a
        // message box follows on a later turn, with the counts taken now because the list may have
        // changed by then.
        const int uncomputed = steps::notComputedCount(violations);
        if (uncomputed > 0) {
            QPointer<FormTableFillWorksheetScreen> guard(this);
            // Section headers are not records: the count is of data lines.
            const int count = steps::dataLineCount(violations);
            QTimer::singleShot(0, this, [guard, uncomputed, count] {
                if (!guard)
                    return;
                QMessageBox box(QMessageBox::Information, QStringLiteral("Проверка контроля"),
                                steps::notComputedExplanation(uncomputed, count), QMessageBox::NoButton, guard);
                box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
                box.open();
                box.exec();
            });
        }
    }
    refreshToolbar();
    refreshStatus();
    emit controlCheckApplied();
}

// Opens the violations window over the main window, or brings an open one up to date. Its buttons
// do not change the window themselves: they go to the view model, whose violationSelected signal
// brings the new index back to window, grid and status together.
void FormTableFillWorksheetScreen::ensureControlErrorsPanelOpen()
{
    if (!_viewModel->controlCheckMode())
        return;
    FormTableControlErrorsOverlayActions actions;
    actions.onSelectIndex = [this](int index) { applyControlViolationSelection(index); };
    actions.onPrevious = [this] { _viewModel->stepViolation(-1); };
    actions.onNext = [this] { _viewModel->stepViolation(+1); };
    // Closing the window ends the check mode as well; otherwise the colours would stay without a
    // list that explains them.
    actions.onClose = [this] {
        _errorsOverlay->remove();
        _viewModel->disableControlCheckMode();
    };
    _errorsOverlay->ensureOpen(window(), actions, _viewModel->errorsPanelCaption(), _viewModel->controlViolationIndex(),
                               _viewModel->controlViolations());
}

void FormTableFillWorksheetScreen::applyControlViolationSelection(int index) { _viewModel->selectViolation(index); }

// Reached by the window, the toolbar and the keys alike, since all of them step through the view
// model. The scrolling waits one turn so that the repainting and the window's update are done
// first.
void FormTableFillWorksheetScreen::onViolationSelected()
{
    refreshViolationTints();
    _errorsOverlay->syncDisplay(_viewModel->errorsPanelCaption(), _viewModel->controlViolationIndex(),
                                _viewModel->controlViolations());
    refreshToolbar();
    refreshStatus();
    QPointer<FormTableFillWorksheetScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->scrollToControlViolation();
    });
}

// Brings one cell of the current violation into view and selects it. It does nothing once the mode
// has been switched off, which may happen between the scheduling and this call.
void FormTableFillWorksheetScreen::scrollToControlViolation()
{
    const QList<FormTableControlViolation> &violations = _viewModel->controlViolations();
    if (!_viewModel->controlCheckMode() || !layout() || violations.isEmpty())
        return;
    const FormTableControlViolation &v = violations[_viewModel->controlViolationIndex()];
    std::optional<CellCoordinate> best;
    for (const QSet<QString> *keys : {&v.leftCellKeys, &v.rightCellKeys}) {
        for (const QString &key : *keys) {
            const auto indices = dataGridIndicesFromControlHighlightKey(key);
            const auto shown = indices ? shownDataCellOf(indices->row, indices->column) : std::nullopt;
            if (!shown)
                continue;
            const CellCoordinate cell(shown->first + layout()->fixedRows, shown->second + layout()->fixedColumns);
            // Picks the leftmost cell, and the topmost one within that column, from both sides
            // together. Between row 5, column 2 and row 3, column 4 it takes the first. The key
            // sets have no order, so without this rule the target could differ from one visit to
            // the next.
            if (!best || cell.column < best->column || (cell.column == best->column && cell.row < best->row))
                best = cell;
        }
    }
    if (!best)
        return;
    // The grid's own size: the margins of the box around it show no cells.
    if (_grid)
        scrollWorksheetCellWithTopInset(*_controller, *best, _grid->size());
    // Selected after scrolling, and even without a grid, so that the status line names the cell of
    // the violation.
    _controller->selectCell(*best);
}

// --- Summary breakdown ----------------------------------------------------

void FormTableFillWorksheetScreen::openSummaryBreakdown(FormTableSummaryBreakdownKind kind)
{
    const FormTableFillViewModel &vm = *_viewModel;
    if (!vm.params().summaryReportId || !vm.layout() || !vm.year())
        return;
    // Collects all that the breakdown window needs to know about the table. The focus is handed on
    // as it is and may be none; the window's code gets the notice callback for what it has to say.
    FormTableSummaryBreakdownRequest request;
    request.summaryReportId = *vm.params().summaryReportId;
    request.tableId = vm.params().tableId;
    request.year = *vm.year();
    request.layout = *vm.layout();
    request.focusCell = _focusCell;
    request.storageTitle = vm.storageTitle();
    request.reportLevelTitle = vm.reportLevelTitle();
    request.summaryReportTitle = vm.summaryReportTitle();
    openFormTableSummaryBreakdown(
        *_summaryBreakdownOverlay, this,
        [this](qint64 dataColumn, qint64 dataRow, FormTableSummaryBreakdownKind kind) {
            return _viewModel->loadSummaryBreakdown(dataColumn, dataRow, kind);
        },
        request, kind, [this](const QString &text) { notice(text); });
}

// --- Clearing and recalculation -------------------------------------------

void FormTableFillWorksheetScreen::clearTable()
{
    // Clearing needs a year and an organisation or a summary. The question differs for a summary,
    // and without a yes nothing is deleted.
    const FormTableFillScreenParams &params = _viewModel->params();
    if (!_viewModel->year() || (!params.hospitalId && !params.summaryReportId))
        return;
    if (_confirm && !_confirm(this, FormTableQuestion::clearTable(params.summaryReportId.has_value())))
        return;
    _viewModel->clearStoredValues();
}

void FormTableFillWorksheetScreen::importTableFromTransferFile()
{
    const FormTableFillScreenParams &params = _viewModel->params();
    if (!layout() || !_viewModel->year() || (!params.hospitalId && !params.summaryReportId))
        return;
    // The file replaces the whole table: values already there go, as with Excel.
    if (!_viewModel->values().isEmpty() && _confirm && !_confirm(this, FormTableQuestion::importFromTransferFile()))
        return;
    const bool summary = params.summaryReportId.has_value();
    // Only a starting folder for the dialog. If the session or its configuration cannot give one,
    // the dialog opens without it and the import goes on.
    std::optional<QString> dir;
    if (const auto scope = _context->find<OrvantaSessionScope>()) {
        try {
            dir = QDir::cleanPath(scope->config().resolvedActiveEntry(scope->data().applicationRoot).path)
                  + QStringLiteral("/%1/data").arg(scope->config().year);
        } catch (const std::exception &) {
        }
    }
    // A file dialog runs its own event loop, during which the screen may be closed; hence the
    // guard is tested before any member is used again.
    QPointer<FormTableFillWorksheetScreen> self(this);
    const auto picked = _pickOpenFile(this, QStringLiteral("Подгрузить %1 из...").arg(_viewModel->formTableLabel()),
                                      dir.value_or(QString()),
                                      summary ? QStringLiteral("Файлы передачи (*.rps *.rpd)")
                                              : QStringLiteral("Файлы передачи (*.ovt *.ovd)"));
    if (!self || !picked)
        return;
    // The answer has three values: none means the name is not that of a transfer file, while true
    // and false tell how the form is named in the file, by its id or not. That goes to the import
    // along with the text.
    const std::optional<bool> isFormId = summary ? isSummaryTransferRpsByName(*picked) : isFormDataOvtByName(*picked);
    if (!isFormId) {
        notice(summary ? QStringLiteral("Укажите файл с расширением .rps или .rpd")
                       : QStringLiteral("Укажите файл с расширением .ovt или .ovd"));
        return;
    }
    // A read that throws leaves the bytes empty, so a missing file, an unreadable one and an empty
    // one end in the same notice.
    QByteArray bytes;
    try {
        bytes = readFileBytes(*picked);
    } catch (const std::exception &) {
    }
    if (bytes.isEmpty()) {
        notice(QStringLiteral("Не удалось прочитать файл."));
        return;
    }
    _viewModel->importTransferText(decodeBytes(bytes), *isFormId, QFileInfo(*picked).fileName());
}

// Only for an organisation's table; a summary's is left alone without a message. Here the question
// comes before the file dialog, and after each of the two the screen is checked for being still
// there.
void FormTableFillWorksheetScreen::importTableFromExcel()
{
    if (!layout() || !_viewModel->year() || !_viewModel->params().hospitalId)
        return;
    QPointer<FormTableFillWorksheetScreen> self(this);
    if (_confirm && !_confirm(this, FormTableQuestion::importFromExcel()))
        return;
    if (!self)
        return;
    const auto picked = _pickOpenFile(this, QStringLiteral("Книга Excel с листом таблицы"), QString(),
                                      QStringLiteral("Книга Excel (*.xlsx)"));
    if (!self || !picked)
        return;
    QByteArray bytes;
    try {
        bytes = readFileBytes(*picked);
    } catch (const std::exception &) {
    }
    if (bytes.isEmpty()) {
        notice(QStringLiteral("Не удалось прочитать файл."));
        return;
    }
    _viewModel->importExcelBytes(bytes);
}

void FormTableFillWorksheetScreen::exportTableToExcel()
{
    if (!layout() || !_viewModel->year() || !_viewModel->params().hospitalId)
        return;
    // Form and table names may hold characters a file name cannot take, so each part is cleaned
    // and kept to 40 characters, with a fixed word as the fallback for a missing name.
    const QString formPart = sanitizeExportFileStem(_viewModel->formName().value_or(QString()), QStringLiteral("form"), 40);
    const QString tablePart =
        sanitizeExportFileStem(_viewModel->tableName().value_or(QString()), QStringLiteral("table"), 40);
    const QString fileName = (formPart + QLatin1Char('_') + tablePart + QStringLiteral(".xlsx")).toLower();
    const QString stem = sanitizeExportFileStem(formPart + tablePart, QStringLiteral("table"), 40);
    QPointer<FormTableFillWorksheetScreen> self(this);
    // The workbook is built on a worker and the answer arrives later, so the file names are
    // captured by value and the screen by a guarded pointer. Ending without bytes means failure
    // and carries the error text.
    _viewModel->buildExcelWorkbook([self, fileName, stem](std::optional<QByteArray> bytes, const QString &error) {
        if (!self)
            return;
        if (!bytes) {
            self->notice(QStringLiteral("Ошибка выгрузки в Excel: ") + error);
            emit self->excelExportFinished();
            return;
        }
        const auto [outcome, text] = runXlsxBytesExportFlow(fileName, stem, self->_pickSaveFile, *bytes);
        switch (outcome) {
        case XlsxBytesExportFlowOutcome::openedWithOsAssociation:
            self->notice(QStringLiteral("Открыто в Excel (временный файл в temp)."));
            break;
        case XlsxBytesExportFlowOutcome::savedToPath:
            self->notice(QStringLiteral("Таблица сохранена: %1").arg(text.value_or(QString())));
            break;
        // Cancelling is the user's own choice and gets no notice; the finished signal below is
        // sent all the same.
        case XlsxBytesExportFlowOutcome::cancelled:
            break;
        case XlsxBytesExportFlowOutcome::saveFailed:
            self->notice(text.value_or(QStringLiteral("Не удалось сохранить файл")));
            break;
        }
        if (self)
            emit self->excelExportFinished();
    });
}

// Asks, shows a progress dialog and has the view model recalculate. The busy flag keeps a second
// run from starting. It is tested again after every question, because the dialogs let other events
// through and a run could have begun meanwhile.
void FormTableFillWorksheetScreen::recalculateSummaryTable()
{
    if (!_viewModel->params().summaryReportId || _viewModel->isRecalculating() || !_viewModel->year())
        return;
    QPointer<FormTableFillWorksheetScreen> self(this);
    if (_confirm && !_confirm(this, FormTableQuestion::recalculateTable()))
        return;
    if (!self || _viewModel->isRecalculating())
        return;
    const bool calculated = _viewModel->isCalculatedTable();
    bool round = false;
    // Only a calculated form is asked about rounding. Here a no means going on without rounding,
    // whereas a no to the first question ends the whole action.
    if (calculated) {
        round = _confirm && _confirm(this, FormTableQuestion::roundResults());
        if (!self || _viewModel->isRecalculating())
            return;
    }
    _viewModel->setRecalculating(true);
    _recalculationProgress = new FormTableRecalculationProgressDialog(calculated, window());
    _recalculationProgress->show();
    // Undoes what was set up before the start: dialog, busy flag and the signal for listeners. The
    // view model calls it after success and failure alike. If the screen has gone, its destructor
    // has already seen to the dialog.
    auto finish = [self] {
        if (!self)
            return;
        if (self->_recalculationProgress) {
            self->_recalculationProgress->hide();
            self->_recalculationProgress->deleteLater();
        }
        self->_recalculationProgress = nullptr;
        self->_viewModel->setRecalculating(false);
        emit self->recalculationFinished();
    };
    // The dialog is on screen before the work starts.
    QTimer::singleShot(0, this, [self, round, finish] {
        if (self)
            self->_viewModel->recalculate(round, finish);
    });
}
