/*
 * Draws a grid of cells under a scroll and a zoom, and turns mouse, touch, wheel, key and
 * input-method events into selection, edits, resizes, fills and scrolling. Many changes end in
 * rebuild(), which updates the scroll extents, the bars and the in-cell editor and then asks for a
 * repaint. The layout solver, the selection and the data are shared by plain pointer among
 * painters, hit tester, gesture handler and layers, so set-up runs in the order controller,
 * layout, rendering, layers. Pointer positions and scroll offsets are in zoomed view pixels; row
 * heights and column widths are unzoomed.
 */
#include "worksheet_view/view/worksheet.h"

#include "worksheet/core/formula/formula_reference_inserter.h"
#include "worksheet/core/formula/formula_tokenizer.h"
#include "worksheet/core/geometry/editing_bounds_calculator.h"
#include "worksheet/core/gui/qt_text_measurer.h"
#include "worksheet_view/shortcuts/worksheet_actions.h"
#include "worksheet_view/view/cell_editor_overlay.h"
#include "worksheet_view/view/kept_scroll_bar.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLineF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QElapsedTimer>
#include <QPaintEngine>
#include <QPainter>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTextLayout>
#include <QScroller>
#include <QScrollerProperties>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace worksheet {

namespace {

// Unzoomed sizes for rows and columns without a custom size; the zoom is applied when scrolling
// and drawing.
constexpr double kDefaultRowHeight = 24.0;
constexpr double kDefaultColumnWidth = 100.0;
// View pixels, not scaled by the zoom. Each bar stops this far short of the lower right corner, so
// the two do not overlap there.
constexpr int kScrollBarThickness = 12;
// How far a finger may move and still tap (or be held for a long press).
constexpr double kTapSlop = 8;

// An empty rectangle counts as 0, so a keyboard that is down or not reported always compares lower
// than one that is up.
double keyboardInset(const QRectF &keyboard) { return keyboard.isEmpty() ? 0 : keyboard.height(); }

// A text field that takes the focus only so that the on-screen keyboard
// comes up within the finger's gesture, before the in-cell editor exists;
// it is never drawn and never hit.
class KeyboardTriggerField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *) override {}
};

CellTextAlignment alignmentFor(const CellStyle &style, const std::optional<CellValue> &value)
{
    // An alignment set in the style wins. Without one the type of the value decides, and a cell
    // without a value goes left.
    if (style.textAlignment)
        return *style.textAlignment;
    return value ? CellContentPainter::defaultAlignment(value->type()) : CellTextAlignment::left;
}

} // namespace

// The data, the controller and the edit controller are used but not owned; the destructor only
// detaches from them. Bars, timers and animations are set up before the init calls at the end,
// because initLayers() may start an animation and rebuild() writes to the bars.
Worksheet::Worksheet(SparseWorksheetData *data, WorksheetController *controller, EditController *editController, WorksheetOptions options,
                     QWidget *parent)
    : QWidget(parent), _data(data), _controller(controller), _editController(editController), _options(std::move(options))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt then does not clear the background before a paint, so paintGrid() has to cover every
    // pixel itself. That is why it fills white whenever the tiles may leave gaps.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a pressed button must arrive too, or updateCursor() could not change the
    // cursor over headers and handles.
    setMouseTracking(true);
    if (_options.touchMode)
        setAttribute(Qt::WA_AcceptTouchEvents);
    // handleShortcutKey() stops at the first binding that matches, so the order of this list
    // decides between two bindings on the same key.
    _bindings = DefaultWorksheetShortcuts::merged(_options.shortcuts);
    _actions = std::make_unique<WorksheetActions>(this);

    _horizontalBar = new KeptScrollBar(Qt::Horizontal, this);
    _verticalBar = new KeptScrollBar(Qt::Vertical, this);
    for (QScrollBar *bar : {_horizontalBar, _verticalBar}) {
        // A bar that took the focus when clicked would take the keys away from the grid or from an
        // open editor.
        bar->setFocusPolicy(Qt::NoFocus);
        // A child without a cursor of its own shows its parent's, which here would be the cross or
        // resize cursor that updateCursor() last set.
        bar->setCursor(Qt::ArrowCursor);
    }
    // valueChanged also fires when syncScrollBars() moves the bar. The flag breaks that loop;
    // without it the bar's whole number would be written back over a fractional offset, turning
    // 10.4 into 10.
    connect(_horizontalBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!_syncingBars && _controller)
            _controller->horizontalScrollController()->jumpTo(value);
    });
    connect(_verticalBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!_syncingBars && _controller)
            _controller->verticalScrollController()->jumpTo(value);
    });

    // Both phases run from 0 to 1 each second without end. The animations are started only for a
    // pending cut range or an active formula reference, so an idle grid is not repainted by them.
    for (QVariantAnimation *animation : {&_cutAnimation, &_formulaAnimation}) {
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(1000);
        animation->setLoopCount(-1);
    }
    connect(&_cutAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (_cutLayer && _cutLayer->range) {
            _cutLayer->phase = value.toDouble();
            updateCells();
        }
    });
    connect(&_formulaAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (_formulaLayer && _formulaLayer->activeIndex >= 0) {
            _formulaLayer->phase = value.toDouble();
            updateCells();
        }
    });
    // About 62 ticks a second. With 5 to 40 pixels a tick from calcAutoScrollDelta() that makes
    // roughly 310 to 2500 pixels a second.
    _autoScrollTimer.setInterval(16);
    connect(&_autoScrollTimer, &QTimer::timeout, this, &Worksheet::onAutoScrollTick);
    // Starting a single-shot timer again postpones it, so several keyboard changes in a row end in
    // one centring. The edit may have closed by the time it fires, hence the check inside.
    _recentreTimer.setSingleShot(true);
    connect(&_recentreTimer, &QTimer::timeout, this, [this] {
        if (_editController && _editController->isEditing() && _editController->editingCell())
            scrollCellToCenter(*_editController->editingCell());
    });
    _longPressTimer.setSingleShot(true);
    connect(&_longPressTimer, &QTimer::timeout, this, &Worksheet::onLongPress);

    _systemKeyboard = new InputMethodKeyboard(this);
    // Null selects the system keyboard, which must therefore have been made by now.
    setOnScreenKeyboard(nullptr);

    // Each step uses what the one before it made: the layout is attached to the controller,
    // rendering takes the solver and the hit tester, and the layers take the solver and reach the
    // tile painter through syncCoveredPanes().
    initController();
    initLayout();
    initRendering();
    initLayers();
    rebuild();
}

// The controllers and the data may outlive the grid, so whatever could call back into it is cut
// first: timers, the data subscription and the signals. Layers and tiles are torn down after that.
Worksheet::~Worksheet()
{
    stopAutoScroll();
    _recentreTimer.stop();
    _longPressTimer.stop();
    _pendingDataChanges.reset();
    _dataSubscription.cancel();
    if (_editController)
        disconnect(_editController, nullptr, this, nullptr);
    if (_controller) {
        // The dispatcher captures this and the solver is owned here, so the controller has to let
        // go of both before the members are destroyed.
        _controller->detachActionDispatcher();
        _controller->detachLayout();
        disconnect(_controller, nullptr, this, nullptr);
        _controller->horizontalScrollController()->detach();
        _controller->verticalScrollController()->detach();
    }
    if (_selectionLayer)
        _selectionLayer->dispose();
    if (_headerLayer)
        _headerLayer->dispose();
    if (_tileManager)
        _tileManager->dispose();
    // Deleted here rather than left to QWidget, which deletes its children only after the members
    // of this class are gone.
    delete _editor;
    _editor = nullptr;
}

// ---- set-up -------------------------------------------------------------

void Worksheet::initController()
{
    _controller->markAttachedToView();
    _controller->horizontalScrollController()->attach();
    _controller->verticalScrollController()->attach();
    // Kept so that setController() can cut exactly this connection from the old controller.
    _controllerConnection = connect(_controller, &WorksheetController::changed, this, &Worksheet::onControllerChanged);
}

FreezeConfig Worksheet::clampFreeze(FreezeConfig config) const
{
    // The counts are held between 0 and the size of the grid: ten frozen rows in a grid of four
    // become four. The inner max() is needed because std::clamp is undefined when its upper bound
    // lies below its lower one, as a negative count would make it.
    return FreezeConfig{std::clamp(config.frozenRows, 0, std::max(0, _options.rowCount)),
                        std::clamp(config.frozenColumns, 0, std::max(0, _options.columnCount))};
}

// Builds a new solver from the counts and custom sizes in the options and hands its plain pointer
// to the hit tester and the controller. Painters and layers made earlier still point at the old
// solver, so initRendering() and initLayers() have to follow.
void Worksheet::initLayout()
{
    const WorksheetThemeData &theme = _options.theme;
    _layout = std::make_unique<LayoutSolver>(SpanList(_options.rowCount, _options.customRowHeights, kDefaultRowHeight),
                                             SpanList(_options.columnCount, _options.customColumnWidths, kDefaultColumnWidth),
                                             &_data->mergedCells());
    _controller->selection()->setMergedCells(&_data->mergedCells());
    // A selection left over from a larger grid is brought back inside the new counts.
    _controller->selection()->clampToGrid(_options.rowCount, _options.columnCount);
    _freeze = clampFreeze(_options.freezeConfig);
    // The clamped value, not the requested one, goes to the scroll physics, the hit tester, the
    // controller and the layers, so that all agree on where the frozen panes end.
    _suppressor.freezeConfig = _freeze;
    _hitTester = std::make_unique<WorksheetHitTester>(_layout.get(), theme.rowHeaderWidth, theme.columnHeaderHeight, _freeze);
    _controller->attachLayout(_layout.get(), theme.rowHeaderWidth, theme.columnHeaderHeight);
    _controller->setFreezeConfig(_freeze);
    // Intents raised through the controller take the same path as keys, with the same enabled
    // check and the same actionInvoked signal.
    _controller->attachActionDispatcher([this](const WorksheetIntent &intent) { return dispatchAction(intent); });
}

// Runs again on a change of data or theme. The data subscription and the edit connection are
// therefore dropped before they are made anew; otherwise each notice would arrive twice.
void Worksheet::initRendering()
{
    const WorksheetThemeData &theme = _options.theme;
    // The tile manager points at the painter, and the painter is replaced first. setData() and
    // setTheme() dispose of the old tile manager before they come here for that reason.
    _tilePainter = std::make_unique<TilePainter>(_data, _layout.get(), theme.fontSize, theme.showNumberOverflow);
    _tilePainter->setMergedCells(&_data->mergedCells());
    _tileManager = std::make_unique<TileManager>(_layout.get(), TileConfig{}, _tilePainter.get());
    createGestureHandler();
    _scaleHandler = std::make_unique<ScaleHandler>(_controller->zoomController());
    _clipboard = std::make_unique<ClipboardHandler>(_data, _controller->selection());
    _actionContext = std::make_unique<WorksheetActionContext>(WorksheetActionContext::Parts{
        _data, _controller->selection(), _controller->undoManager(), _layout.get(), [this] { invalidateAndRebuild(); }});
    _dataSubscription.cancel();
    _dataSubscription = _data->changes().listen(this, [this](const DataChangeEvent &event) { onDataChanged(event); });
    if (_editController) {
        disconnect(_editConnection);
        _editConnection = connect(_editController, &EditController::changed, this, &Worksheet::onEditTextChanged);
    }
}

// The layers hold plain pointers to the renderers, which are replaced before the layers are.
// Callers that run this again reset the selection and header layers first, so that none is left
// pointing at a freed renderer.
void Worksheet::initLayers()
{
    const WorksheetThemeData &theme = _options.theme;
    auto repaint = [this] { updateCells(); };
    _selectionRenderer = std::make_unique<SelectionRenderer>(_layout.get(), theme.selectionStyle);
    _headerRenderer = std::make_unique<HeaderRenderer>(_layout.get(), theme.columnHeaderHeight, theme.rowHeaderWidth, theme.headerStyle);
    _selectionLayer = std::make_unique<SelectionLayer>(repaint, _selectionRenderer.get(), _controller->selection(), !_options.touchMode,
                                                       _options.touchMode);
    // A new formula layer starts without references, so nothing is left to animate.
    // updateFormulaReferences() starts the animation again when a reference is active.
    _formulaAnimation.stop();
    _formulaLayer = std::make_unique<FormulaReferenceLayer>(_layout.get(), repaint);
    _cutAnimation.stop();
    _cutLayer = std::make_unique<CutIndicatorLayer>(_layout.get());
    // The cut range is kept by the widget and not only by the layer, so the mark survives when the
    // layers are made again.
    if (_pendingCutRange) {
        _cutLayer->range = _pendingCutRange;
        _cutAnimation.start();
    }
    // The lambdas capture the bare solver pointer, so the header layer must not be used after that
    // solver has been replaced.
    LayoutSolver *layout = _layout.get();
    _headerLayer = std::make_unique<HeaderLayer>(
        _freeze, [layout](double offset, double extent) { return layout->getVisibleColumns(offset, extent); },
        [layout](double offset, double extent) { return layout->getVisibleRows(offset, extent); }, repaint, _headerRenderer.get(),
        _controller->selection());
    // Without frozen rows or columns there is no frozen layer at all, so its users test the
    // pointer first.
    _frozenLayer.reset();
    if (_freeze.frozenRows > 0 || _freeze.frozenColumns > 0) {
        _frozenLayer = std::make_unique<FrozenLayer>(_data, _freeze, theme.showNumberOverflow, _layout.get(), theme.fontSize);
        _frozenLayer->setMergedCells(&_data->mergedCells());
    }
    syncCoveredPanes();
}

// Tells the tile painter how many leading rows and columns lie under the frozen panes, or 0 and 0
// when no enabled layer draws them. Tiles recorded for other counts are dropped; equal counts
// return early and keep them.
void Worksheet::syncCoveredPanes()
{
    const bool panes = _frozenLayer && _frozenLayer->enabled();
    const int rows = panes ? _freeze.frozenRows : 0;
    const int columns = panes ? _freeze.frozenColumns : 0;
    if (_tilePainter->coveredRows() == rows && _tilePainter->coveredColumns() == columns)
        return;
    _tilePainter->setCoveredPanes(rows, columns);
    invalidateAllTiles();
}

// Needed again whenever the selection or the hit tester is replaced, as the handler points at
// both. The callbacks read options and layout when they are called, so they see later changes of
// either.
void Worksheet::createGestureHandler()
{
    WorksheetGestureHandler::Callbacks callbacks;
    callbacks.onSelectAll = [this] {
        // While an edit is open, selecting everything would move the selection away from under it.
        if (_editController && _editController->isEditing())
            return;
        // Both ends of a range are inclusive: 100 rows by 26 columns are selected as (0, 0) to
        // (99, 25).
        _controller->selection()->selectRange(CellRange(0, 0, _options.rowCount - 1, _options.columnCount - 1));
    };
    // The view raises editCellRequested itself after a double click, once.
    callbacks.onEditCell = nullptr;
    callbacks.onJumpToDataEdge = [this](CellCoordinate cell, int rowStep, int columnStep) { jumpToDataEdge(cell, rowStep, columnStep); };
    callbacks.onAutoFitRow = [this](int row) { autoFitRow(row); };
    callbacks.onAutoFitColumn = [this](int column) { autoFitColumn(column); };
    callbacks.onResizeRow = [this](int row, double delta) { onResizeRow(row, delta); };
    callbacks.onResizeColumn = [this](int column, double delta) { onResizeColumn(column, delta); };
    callbacks.onResizeRowEnd = [this](int row) { applyResizeToSelectedRows(row); };
    callbacks.onResizeColumnEnd = [this](int column) { applyResizeToSelectedColumns(column); };
    // A preview is only a range on the selection layer. No cell is written until onFillComplete.
    callbacks.onFillPreview = [this](const CellRange &range) {
        _selectionLayer->fillPreviewRange = range;
        rebuild();
    };
    callbacks.onFillComplete = [this](const CellRange &source, CellCoordinate target) { completeFill(source, target); };
    callbacks.onFillCancel = [this] {
        if (_selectionLayer) {
            _selectionLayer->fillPreviewRange.reset();
            _selectionLayer->movePreviewRange.reset();
        }
        rebuild();
    };
    callbacks.rowCount = [this] { return _options.rowCount; };
    callbacks.columnCount = [this] { return _options.columnCount; };
    _gesture = std::make_unique<WorksheetGestureHandler>(_hitTester.get(), _controller->selection(), std::move(callbacks));
}

// ---- changed options ----------------------------------------------------

void Worksheet::setData(SparseWorksheetData *data, int rowCount, int columnCount)
{
    // The edit belongs to a cell of the old data. It has to end before _data changes, or a later
    // commit would write into the new data.
    if (_editController && _editController->isEditing())
        _editController->cancelEdit();
    const bool countsChanged = rowCount != _options.rowCount || columnCount != _options.columnCount;
    _dataSubscription.cancel();
    _data = data;
    _options.rowCount = rowCount;
    _options.columnCount = columnCount;
    // New counts need a new solver. With the same counts the solver stays, and with it the current
    // row heights and column widths; only the merges are exchanged.
    if (countsChanged) {
        initLayout();
    } else {
        _layout->setMergedCells(&_data->mergedCells());
        _controller->selection()->setMergedCells(&_data->mergedCells());
    }
    _selectionLayer.reset();
    _headerLayer.reset();
    _tileManager->dispose();
    initRendering();
    initLayers();
    ++_layoutVersion;
    rebuild();
}

// Remakes only what points into the controller: the gesture, scale and clipboard handlers, the
// parts of the action context, and the layers. Solver and tile manager stay, so sizes and recorded
// tiles are kept.
void Worksheet::setController(WorksheetController *controller)
{
    if (controller == _controller)
        return;
    if (_controller) {
        _controller->detachActionDispatcher();
        _controller->detachLayout();
        disconnect(_controllerConnection);
    }
    _controller = controller;
    initController();
    const WorksheetThemeData &theme = _options.theme;
    _controller->attachLayout(_layout.get(), theme.rowHeaderWidth, theme.columnHeaderHeight);
    _controller->setFreezeConfig(_freeze);
    _controller->selection()->setMergedCells(&_data->mergedCells());
    _controller->attachActionDispatcher([this](const WorksheetIntent &intent) { return dispatchAction(intent); });
    createGestureHandler();
    _scaleHandler = std::make_unique<ScaleHandler>(_controller->zoomController());
    _clipboard = std::make_unique<ClipboardHandler>(_data, _controller->selection());
    _actionContext->setParts(WorksheetActionContext::Parts{_data, _controller->selection(), _controller->undoManager(), _layout.get(),
                                                           [this] { invalidateAndRebuild(); }});
    _selectionLayer.reset();
    _headerLayer.reset();
    initLayers();
    rebuild();
}

// Null is allowed and leaves the grid without editing.
void Worksheet::setEditController(EditController *editController)
{
    if (editController == _editController)
        return;
    if (_editController)
        disconnect(_editController, nullptr, this, nullptr);
    // The marks of the old edit are cleared while they can still be found. The overlay was built
    // for the old edit controller, so it goes as well; rebuild() makes a new one if the new
    // controller is editing.
    clearEditingCell();
    delete _editor;
    _editor = nullptr;
    _editController = editController;
    if (_editController)
        _editConnection = connect(_editController, &EditController::changed, this, &Worksheet::onEditTextChanged);
    rebuild();
}

// The requested value is stored even when the clamped one stays the same, so that setData() can
// grant it later. Ten frozen rows in a grid of four give four now and ten once the grid has that
// many.
void Worksheet::setFreezeConfig(FreezeConfig config)
{
    _options.freezeConfig = config;
    const FreezeConfig clamped = clampFreeze(config);
    if (clamped == _freeze)
        return;
    _freeze = clamped;
    _suppressor.freezeConfig = _freeze;
    _frozenLayer.reset();
    if (_freeze.frozenRows > 0 || _freeze.frozenColumns > 0) {
        _frozenLayer = std::make_unique<FrozenLayer>(_data, _freeze, _options.theme.showNumberOverflow, _layout.get(), _options.theme.fontSize);
        _frozenLayer->setMergedCells(&_data->mergedCells());
    }
    // Has to come after the frozen layer is made, because it asks whether that layer is enabled.
    syncCoveredPanes();
    _hitTester->setFreezeConfig(_freeze);
    _controller->setFreezeConfig(_freeze);
    _headerLayer->setFreezeConfig(_freeze);
    rebuild();
}

// Whatever holds a theme size or style is made again, while the solver stays. An open edit
// survives: its range and bounds are read from the old painter and renderer before these are
// replaced, and then given to the new ones.
void Worksheet::setTheme(const WorksheetThemeData &theme)
{
    if (theme == _options.theme)
        return;
    _options.theme = theme;
    _selectionLayer.reset();
    _headerLayer.reset();
    _tileManager->dispose();
    const std::optional<QRectF> editing = _selectionRenderer ? _selectionRenderer->editingBounds() : std::nullopt;
    const std::optional<CellRange> editingRange = _tilePainter ? _tilePainter->editingRange() : std::nullopt;
    _hitTester = std::make_unique<WorksheetHitTester>(_layout.get(), theme.rowHeaderWidth, theme.columnHeaderHeight, _freeze);
    _controller->attachLayout(_layout.get(), theme.rowHeaderWidth, theme.columnHeaderHeight);
    initRendering();
    initLayers();
    _tilePainter->setEditingRange(editingRange);
    _selectionRenderer->setEditingBounds(editing);
    ++_layoutVersion;
    rebuild();
}

void Worksheet::setShortcuts(const ShortcutList &extra)
{
    _options.shortcuts = extra;
    _bindings = DefaultWorksheetShortcuts::merged(extra);
}

void Worksheet::setTouchMode(bool touchMode)
{
    // Stored as well as applied, because initLayers() makes later selection layers from the
    // option. The fill handle goes with the mouse and the selection handles with the finger, so
    // just one kind is shown.
    _options.touchMode = touchMode;
    setAttribute(Qt::WA_AcceptTouchEvents, touchMode);
    if (_selectionLayer) {
        _selectionLayer->showFillHandle = !touchMode;
        _selectionLayer->showSelectionHandles = touchMode;
    }
    updateCells();
}

void Worksheet::setReadOnly(bool readOnly)
{
    _options.readOnly = readOnly;
    // An open edit is dropped, not committed. cancelEdit() ends it in the edit controller, and
    // cancelFromEditor() clears the marks the grid holds for it. Switching read-only off needs
    // nothing more, since startIntegratedEdit() reads the option each time.
    if (readOnly && _editController && _editController->isEditing()) {
        _editController->cancelEdit();
        cancelFromEditor();
    }
}

void Worksheet::setOnScreenKeyboard(OnScreenKeyboard *keyboard)
{
    disconnect(_keyboardConnection);
    _keyboard = keyboard ? keyboard : _systemKeyboard;
    // Looked at once the event that moved it is handled, so that an edit the
    // same gesture opens already counts.
    _keyboardConnection =
        connect(_keyboard, &OnScreenKeyboard::rectangleChanged, this, &Worksheet::onKeyboardRectangleChanged, Qt::QueuedConnection);
    // Taken from the new keyboard at once, so one that is already up when it is set does not count
    // as rising at its next notice.
    _lastViewInset = keyboardInset(_keyboard->rectangle());
}

// Null until an edit by touch has made the field.
QWidget *Worksheet::keyboardTrigger() const { return _editorTrigger; }

void Worksheet::onKeyboardRectangleChanged()
{
    // Only a growing inset centres the edited cell: going from 0 to 300 starts the timer, going
    // back to 0 does not. Each further step of a keyboard sliding up restarts the 100 ms, so the
    // centring waits until it has settled.
    const double inset = _keyboard ? keyboardInset(_keyboard->rectangle()) : 0;
    if (inset > _lastViewInset && _editController && _editController->isEditing())
        _recentreTimer.start(100);
    _lastViewInset = inset;
}

double Worksheet::keyboardOverlap() const
{
    if (!_keyboard)
        return 0;
    const QRectF keys = _keyboard->rectangle();
    if (keys.isEmpty())
        return 0;
    // Both rectangles are in window coordinates, so this also works for a grid that does not fill
    // its window. A view from y 100 to 700 under a keyboard from 500 to 800 is covered by 700 -
    // 500 = 200 pixels.
    const QRectF view(QPointF(mapTo(window(), QPoint(0, 0))), QSizeF(size()));
    const QRectF covered = view.intersected(keys);
    return covered.isEmpty() ? 0 : view.bottom() - covered.top();
}

void Worksheet::raiseOnScreenKeyboard()
{
    // Made at the first finger's edit: a grid used with a mouse never needs it.
    if (!_editorTrigger) {
        _editorTrigger = new KeyboardTriggerField(this);
        _editorTrigger->setObjectName(QStringLiteral("EditorTrigger"));
        _editorTrigger->setGeometry(0, 0, 1, 1);
        _editorTrigger->setFrame(false);
        // Keeps Tab and clicks from reaching the field. The setFocus() call below works all the
        // same, as the policy does not apply to it.
        _editorTrigger->setFocusPolicy(Qt::NoFocus);
        _editorTrigger->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont tiny = _editorTrigger->font();
        tiny.setPixelSize(1);
        _editorTrigger->setFont(tiny);
        // A hidden widget cannot hold the focus, so the field is shown at one pixel instead of
        // being kept hidden.
        _editorTrigger->show();
    }
    // The focus moves before the keyboard is asked for, because an input method serves the widget
    // that has the focus.
    _editorTrigger->setFocus(Qt::OtherFocusReason);
    if (_keyboard)
        _keyboard->show();
}

void Worksheet::registerHostAction(const QString &name, std::function<bool(const HostIntent &)> isEnabled,
                                   std::function<void(const HostIntent &)> invoke)
{
    _hostActions.insert(name, {std::move(isEnabled), std::move(invoke)});
}

// ---- change handling ----------------------------------------------------

void Worksheet::onControllerChanged() { rebuild(); }

void Worksheet::onDataChanged(const DataChangeEvent &event)
{
    // The optional doubles as the flag that a pass is already queued: three writes in one handler
    // start one timer and leave three events in the list.
    if (!_pendingDataChanges) {
        _pendingDataChanges = QList<DataChangeEvent>();
        // Every notice already handed over in this turn is collected first,
        // so a batch of writes costs one pass and one repaint.
        QTimer::singleShot(0, this, &Worksheet::processPendingDataChanges);
    }
    _pendingDataChanges->append(event);
}

void Worksheet::processPendingDataChanges()
{
    if (!_pendingDataChanges)
        return;
    // The list is moved out and the optional reset before the work starts, so a notice that
    // arrives meanwhile queues a new pass instead of growing the list being walked.
    const QList<DataChangeEvent> events = std::move(*_pendingDataChanges);
    _pendingDataChanges.reset();
    const MergedCellRegistry &merged = _data->mergedCells();
    for (const DataChangeEvent &event : events) {
        bool stop = false;
        switch (event.type) {
        case DataChangeType::cellValue:
        case DataChangeType::cellStyle:
        case DataChangeType::cellFormat:
            // A cell in a merge is shown across the whole region, so all of the region is redrawn.
            if (event.cell) {
                const MergeRegion *region = merged.findRegion(*event.cell);
                invalidateTiles(region ? region->range : CellRange::single(*event.cell));
            }
            break;
        case DataChangeType::range:
            if (event.range) {
                // The range grows to take in each merge it touches: a change in A1:B2 with a merge
                // over B2:D4 redraws A1:D4.
                CellRange range = *event.range;
                for (const MergeRegion &region : merged.regionsInRange(*event.range))
                    range = range.united(region.range);
                invalidateTiles(range);
            }
            break;
        case DataChangeType::merge:
        case DataChangeType::unmerge:
            if (event.range)
                invalidateTiles(*event.range);
            // Frozen pictures are dropped whatever the range is, as a merge may join frozen cells
            // with scrolling ones.
            if (_frozenLayer)
                _frozenLayer->invalidatePictures();
            break;
        default:
            // Other kinds of change may touch anything. With all tiles dropped the remaining
            // events have nothing to add, so the loop ends; the flag is needed because a break in
            // here leaves only the switch.
            invalidateAllTiles();
            stop = true;
            break;
        }
        if (stop)
            break;
    }
    ++_processedBatches;
    ++_layoutVersion;
    rebuild();
}

// The order matters: the extents come first because the bars copy them, and the editor is placed
// with the scroll offsets as they are by then. The last step only asks for a paint, and Qt merges
// several such requests in one turn.
void Worksheet::rebuild()
{
    layoutViewport();
    syncScrollBars();
    updateEditorOverlay();
    updateCells();
}

// Where the cell area begins in the view. The headers grow with the zoom: a row header 50 wide at
// zoom 1.5 puts the first cell at x 75.
QPointF Worksheet::headerOffset() const
{
    const double z = zoom();
    return QPointF(_options.theme.rowHeaderWidth * z, _options.theme.columnHeaderHeight * z);
}

// In zoomed pixels; divide by zoom() to get layout coordinates.
QPointF Worksheet::scrollOffset() const { return QPointF(_controller->scrollX(), _controller->scrollY()); }

void Worksheet::layoutViewport()
{
    // Extents are in zoomed pixels. A grid 1000 wide at zoom 2 in a cell area 600 wide can scroll
    // 2000 - 600 = 1400. A grid smaller than its area gives 0, not a negative extent.
    const double z = zoom();
    const QPointF header = headerOffset();
    const double width = std::max(0.0, double(this->width()) - header.x());
    const double height = std::max(0.0, double(this->height()) - header.y());
    _controller->horizontalScrollController()->applyDimensions(width, std::max(0.0, _layout->totalWidth() * z - width));
    _controller->verticalScrollController()->applyDimensions(height, std::max(0.0, _layout->totalHeight() * z - height));
}

// The frozen panes keep pictures of their own, so a range reaching into them marks these stale
// besides the tiles. Its start decides: with two frozen rows, a range from row 1 reaches them and
// one from row 2 does not, unless it starts in a frozen column.
void Worksheet::invalidateTiles(const CellRange &range)
{
    _tileManager->invalidateRange(range);
    if (_frozenLayer && (range.startRow < _frozenLayer->freezeConfig().frozenRows || range.startColumn < _frozenLayer->freezeConfig().frozenColumns))
        _frozenLayer->markPicturesStale();
}

// For changes of size as well as content: when one row grows, the cells below it move, and their
// tiles are all out of date.
void Worksheet::invalidateAllTiles()
{
    _tileManager->invalidateAll();
    if (_frozenLayer)
        _frozenLayer->invalidatePictures();
}

void Worksheet::updateCells()
{
    // The scroll bars are opaque children drawn by the style: repainting
    // them with every change of the cells is about as dear as the cells.
    QRegion region(rect());
    for (const QScrollBar *bar : {_horizontalBar, _verticalBar})
        if (bar->isVisible())
            region -= bar->geometry();
    update(region);
}

void Worksheet::syncScrollBars()
{
    _syncingBars = true;
    const ScrollAxis *h = _controller->horizontalScrollController();
    const ScrollAxis *v = _controller->verticalScrollController();
    // Bars hold whole numbers. Rounding the range up lets a bar dragged to its end still reach the
    // last fraction of a pixel.
    _horizontalBar->setRange(0, int(std::ceil(h->maxScrollExtent())));
    _horizontalBar->setPageStep(std::max(1, int(h->viewportExtent())));
    _horizontalBar->setSingleStep(24);
    _horizontalBar->setValue(int(std::round(h->offset())));
    _verticalBar->setRange(0, int(std::ceil(v->maxScrollExtent())));
    _verticalBar->setPageStep(std::max(1, int(v->viewportExtent())));
    _verticalBar->setSingleStep(24);
    _verticalBar->setValue(int(std::round(v->offset())));
    // updateCells() leaves visible bars out of its repaint, so a bar with nothing to scroll must
    // be hidden before that, or its strip would not be painted with cells.
    _horizontalBar->setVisible(h->maxScrollExtent() > 0);
    _verticalBar->setVisible(v->maxScrollExtent() > 0);
    _syncingBars = false;
}

void Worksheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _horizontalBar->setGeometry(0, height() - kScrollBarThickness, width() - kScrollBarThickness, kScrollBarThickness);
    _verticalBar->setGeometry(width() - kScrollBarThickness, 0, kScrollBarThickness, height() - kScrollBarThickness);
    // A new size changes the viewport extents and with them the bars and the editor, so a repaint
    // alone would not do.
    rebuild();
}

void Worksheet::invalidateAndRebuild()
{
    invalidateAllTiles();
    ++_layoutVersion;
    rebuild();
}

void Worksheet::setPendingCutRange(const std::optional<CellRange> &range)
{
    // Setting the same range again returns here, so a running animation does not start over.
    if (range == _pendingCutRange)
        return;
    _pendingCutRange = range;
    if (_cutLayer)
        _cutLayer->range = range;
    if (!range) {
        _cutAnimation.stop();
        if (_cutLayer)
            _cutLayer->phase = 0;
    } else {
        _cutAnimation.start();
    }
    invalidateAndRebuild();
}

void Worksheet::ensureSelectionVisible()
{
    const std::optional<CellCoordinate> focus = _controller->selection()->focus();
    if (!focus || width() <= 0 || height() <= 0)
        return;
    _controller->ensureCellVisible(*focus, QSizeF(size()));
}

void Worksheet::scrollCellToCenter(CellCoordinate cell)
{
    if (width() <= 0 || height() <= 0 || !_controller->layoutSolver())
        return;
    const double z = zoom();
    ScrollAxis *vertical = _controller->verticalScrollController();
    // The middle of what the on-screen keyboard leaves of the cell area.
    const double visible = std::max(0.0, height() - keyboardOverlap() - _options.theme.columnHeaderHeight * z);
    // The middle of the row less half the visible height, in zoomed pixels. A top of 1000, a
    // height of 24, zoom 1 and 400 visible give 1000 + 12 - 200 = 812. The clamp below leaves rows
    // near either end off centre rather than scrolling past it.
    const double target = _layout->getRowTop(cell.row) * z + _layout->getRowHeight(cell.row) * z / 2 - visible / 2;
    if (vertical->hasPosition())
        vertical->animateTo(std::clamp(target, 0.0, vertical->maxScrollExtent()));
}

// ---- painting -----------------------------------------------------------

void Worksheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A picture taken of the widget (grab, render) is drawn into a pixmap and
    // must be complete; only frames for the window's own surface may show a
    // changed tile's old picture for a turn or two.
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    // An image target counts as the screen here; a pixmap or a recorded picture does not.
    const bool forScreen = target && target->devType() != QInternal::Pixmap && target->devType() != QInternal::Picture;
    if (!_overshoot.isNull()) {
        // Bouncing: the content is drawn moved against the pull, over the
        // cells' ground.
        painter.fillRect(rect(), QColor::fromRgba(_options.theme.cellBackgroundColor));
        // The content moves against the sign of the overshoot: -30 past the top draws the grid 30
        // pixels lower.
        painter.translate(-_overshoot);
        paintGrid(painter, QSizeF(size()), FrameOptions{forScreen, false});
        return;
    }
    paintGrid(painter, QSizeF(size()), FrameOptions{forScreen, forScreen});
}

void Worksheet::runTilePrefetch()
{
    // A few tiles per turn, so input and timers keep their turns meanwhile.
    _prefetchScheduled = false;
    // A true result queues another turn. The flag stays set meanwhile, so paintGrid() does not
    // start a second chain beside this one.
    if (_tileManager->prefetch(4)) {
        _prefetchScheduled = true;
        QTimer::singleShot(0, this, &Worksheet::runTilePrefetch);
    }
}

void Worksheet::runTileRefresh()
{
    _refreshScheduled = false;
    // While tiles are left to do, this queues itself again without asking for a repaint.
    if (_tileManager->refresh(kTileRecordBudgetNs)) {
        _refreshScheduled = true;
        QTimer::singleShot(0, this, &Worksheet::runTileRefresh);
        return;
    }
    // Every shown tile is current again: the finished frame, which paints
    // the frozen bands left stale as well.
    updateCells();
}

void Worksheet::paintGrid(QPainter &p, QSizeF size) { paintGrid(p, size, FrameOptions()); }

// Paints from the bottom up: tiles, formula marks, cut mark, selection, frozen panes with their
// part of the selection, headers. The frozen panes come after the scrolling content because they
// must cover what scrolls beneath them, and the headers lie over all of it.
void Worksheet::paintGrid(QPainter &p, QSizeF size, FrameOptions options)
{
    // 0 stands for no budget; budgetSpent below can then not become true, and the frozen panes are
    // not allowed old pictures either.
    const qint64 recordBudgetNs = options.recordWithinBudget ? kTileRecordBudgetNs : 0;
    const double z = zoom();
    const QPointF scroll = scrollOffset();
    const QPointF header = headerOffset();
    const QPointF unzoomed = scroll / z;
    const QSizeF area(std::max(0.0, size.width() - header.x()), std::max(0.0, size.height() - header.y()));

    // The cells: replayed tile pictures under the scroll and the zoom.
    const QRectF visible(unzoomed.x(), unzoomed.y(), area.width() / z, area.height() / z);
    // Tiles are asked for at the zoom times this ratio, so that their pixels match those of the
    // device: zoom 1.5 at a ratio of 2 asks for a scale of 3.
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QElapsedTimer recording;
    recording.start();
    const QList<TilePtr> tiles = _tileManager->getTilesForViewport(visible, zoomBucketFor(z), z * dpr, recordBudgetNs);
    // A frame that spent its budget on tiles leaves changed frozen bands to
    // the next one too.
    const bool budgetSpent = recordBudgetNs > 0 && (_tileManager->hasPendingRefresh() || recording.nsecsElapsed() >= recordBudgetNs);
    if (_tileManager->hasPendingPrefetch() && !_prefetchScheduled) {
        _prefetchScheduled = true;
        QTimer::singleShot(0, this, &Worksheet::runTilePrefetch);
    }
    // The tiles are opaque and overlap: where they cover the whole frame
    // (no headers beside them) a white ground under them is never seen.
    const bool tilesCoverFrame = header.isNull() && std::all_of(tiles.cbegin(), tiles.cend(), [](const TilePtr &tile) { return tile->hasContent(); });
    if (!tilesCoverFrame)
        p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    p.save();
    // Each step builds on the one before: move to the cell area, clip in view pixels, scale, then
    // shift by the unzoomed scroll. After that the tiles can be placed in layout coordinates.
    p.translate(header);
    p.setClipRect(QRectF(QPointF(0, 0), area));
    p.scale(z, z);
    p.translate(-unzoomed);
    const int tileSize = _tileManager->config().tileSize;
    for (const TilePtr &tile : tiles) {
        if (!tile->hasContent())
            continue;
        const QRectF bounds = tile->coordinate.pixelBounds(tileSize, tileSize);
        if (!bounds.intersects(visible))
            continue;
        // Dividing a raster's size by its own scale brings it back to layout units: 1024 pixels
        // recorded at scale 2 cover 512. A tile without a raster is drawn from its recorded
        // picture.
        if (!tile->raster.isNull())
            p.drawImage(QRectF(bounds.topLeft(), QSizeF(tile->raster.width(), tile->raster.height()) / tile->rasterScale), tile->raster);
        else
            p.drawPicture(bounds.topLeft(), *tile->picture);
    }
    p.restore();
    _tileManager->cleanup();

    // Runs a painter with its origin at the cell area and clipped to it, so that no layer draws
    // over the headers, and then restores the painter's state.
    auto cellArea = [&](const std::function<void()> &paint) {
        p.save();
        p.translate(header);
        p.setClipRect(QRectF(QPointF(0, 0), area));
        paint();
        p.restore();
    };
    // The formula and cut layers are given the scroll offset in zoomed pixels, while the
    // selection, frozen and header layers get the unzoomed one. Passing the wrong one shows only
    // at a zoom other than 1.
    if (_formulaLayer && !_formulaLayer->tokens.isEmpty())
        cellArea([&] { _formulaLayer->paint(LayerPaintContext{&p, size, scroll, z}); });
    if (_cutLayer && _pendingCutRange)
        cellArea([&] { _cutLayer->paint(LayerPaintContext{&p, size, scroll, z}); });
    if (_controller->selection()->hasSelection())
        cellArea([&] { _selectionLayer->paint(LayerPaintContext{&p, size, unzoomed, z}); });
    if (_frozenLayer) {
        _frozenLayer->setKeepPictures(options.keepFrozenPictures);
        // With the budget spent the panes may show an old picture once more; lastStaleCount() then
        // tells below whether a refresh has to follow.
        _frozenLayer->setAllowStale(budgetSpent);
        cellArea([&] { _frozenLayer->paint(LayerPaintContext{&p, area, unzoomed, z}); });
        // The panes have just covered the selection drawn before them, so the part of it that lies
        // in them is drawn again on top.
        if (_controller->selection()->hasSelection())
            cellArea([&] {
                _frozenLayer->paintSelection(p, area, unzoomed, z, *_selectionRenderer, *_controller->selection(), !_options.touchMode);
            });
    }
    if ((_tileManager->hasPendingRefresh() || (_frozenLayer && _frozenLayer->lastStaleCount() > 0)) && !_refreshScheduled) {
        _refreshScheduled = true;
        QTimer::singleShot(0, this, &Worksheet::runTileRefresh);
    }
    if (_options.theme.rowHeaderWidth > 0 || _options.theme.columnHeaderHeight > 0)
        _headerLayer->paint(LayerPaintContext{&p, size, unzoomed, z});
}

// ---- editing ------------------------------------------------------------

bool Worksheet::startIntegratedEdit(CellCoordinate cell, EditTrigger trigger, const std::optional<QString> &initialText,
                                    const std::optional<QPointF> &tapPosition)
{
    // False means no edit was opened: there is no edit controller, the grid is read-only, or the
    // controller refused. The double tap relies on this to give the focus back to the grid.
    if (!_editController || _options.readOnly)
        return false;
    if (!_editController->startEdit(cell, _data->getCell(cell), initialText, tapPosition, trigger))
        return false;
    // The tile under the cell was recorded before the painter knew of the edit, so it has to be
    // recorded again.
    _tilePainter->setEditingRange(CellRange::single(cell));
    invalidateTiles(CellRange::single(cell));
    ++_layoutVersion;
    rebuild();
    // After a double tap by finger the keyboard is coming up, so the cell is centred after a
    // delay; onKeyboardRectangleChanged() may restart the same timer. Other edits just scroll the
    // cell into view.
    if (_lastPointerWasTouch && trigger == EditTrigger::doubleTap) {
        _recentreTimer.start(300);
    } else {
        ensureSelectionVisible();
    }
    return true;
}

// Runs whenever the edit controller reports a change. It measures the current text, lets the edit
// area grow over neighbouring cells, and passes the result to the painter, the selection renderer
// and the editor. Wrapping cells grow downwards, others sideways.
void Worksheet::onEditTextChanged()
{
    EditController *edit = _editController;
    if (!edit)
        return;
    // With the edit over, only the cached bounds and the overlay go here. The painter's editing
    // range is cleared by clearEditingCell() when the edit is committed or cancelled through the
    // grid.
    if (!edit->isEditing()) {
        _editingBounds.reset();
        _editingTopOffset.reset();
        _editingRightEdge.reset();
        updateEditorOverlay();
        return;
    }
    if (!edit->editingCell())
        return;
    const CellCoordinate cell = *edit->editingCell();
    const CellStyle style = CellStyle::defaultStyle().merge(_data->getStyle(cell));
    const std::optional<RichText> runs = _data->getRichText(cell);
    TextRunStyle measuring;
    measuring.fontSize = _options.theme.fontSize;
    measuring.fontFamily = WorksheetThemeData::resolveFontFamily(QStringLiteral("Roboto"));
    // The first run alone sets the font for measuring. updateEditorOverlay() looks at the same run
    // for the editor's font, and the two have to agree or the grown area would not fit the text.
    if (runs && !runs->isEmpty() && runs->first().style) {
        if (runs->first().style->fontSize)
            measuring.fontSize = runs->first().style->fontSize;
        if (runs->first().style->fontFamily)
            measuring.fontFamily = WorksheetThemeData::resolveFontFamily(*runs->first().style->fontFamily);
    }
    const QtTextMeasurer measurer(*measuring.fontFamily, *measuring.fontSize);
    const EditingBoundsCalculator calculator(measurer);
    const double indent = style.indent && *style.indent > 0 ? *style.indent : 0;
    const bool wrap = style.wrapText.value_or(false);
    // The offset of the first line is worked out once per edit, from the text as it was before,
    // and then kept. The lines therefore do not jump while more are typed. Text aligned to the top
    // needs no offset.
    if (wrap && !_editingTopOffset && style.verticalAlignment.value_or(CellVerticalAlignment::middle) != CellVerticalAlignment::top) {
        const QString before = edit->originalValue() ? edit->originalValue()->displayValue() : QString();
        if (!before.isEmpty()) {
            const QRectF bounds = _layout->getCellBounds(cell);
            // The width left for text is the cell's less the indent and 4 on each side: 100 with
            // an indent of 10 leaves 82.
            const double textHeight = measurer.wrappedHeight(before, measuring, std::max(0.0, bounds.width() - (indent + 4) - 4));
            // In a cell 60 high, a text 20 high starts at 60 - 4 - 20 = 36 when aligned to the
            // bottom and at 20 when centred. A text taller than the cell starts at 0.
            _editingTopOffset = style.verticalAlignment == CellVerticalAlignment::bottom ? std::max(0.0, bounds.height() - 4 - textHeight)
                                                                                        : std::max(0.0, (bounds.height() - textHeight) / 2);
        }
    }
    const ExpandedEditingBounds grown =
        wrap ? calculator.computeVertical(cell, *_layout, _options.rowCount - 1, &_data->mergedCells(), edit->currentText(), measuring, indent,
                                          _editingTopOffset)
             : calculator.computeHorizontal(cell, *_layout, _options.columnCount - 1, &_data->mergedCells(), edit->currentText(), measuring);
    // The max() calls keep the edited cell in the range even if the calculator returns an earlier
    // last row or column.
    const CellRange range(cell.row, cell.column, std::max(cell.row, grown.lastRow), std::max(cell.column, grown.lastColumn));
    // The old range is redrawn as well as the new one, because an edit area that shrinks uncovers
    // cells.
    if (_tilePainter->editingRange() != range) {
        if (_tilePainter->editingRange())
            invalidateTiles(*_tilePainter->editingRange());
        _tilePainter->setEditingRange(range);
        invalidateTiles(range);
        ++_layoutVersion;
    }
    const bool changed = _selectionRenderer->editingBounds() != grown.rect;
    _selectionRenderer->setEditingBounds(grown.rect);
    // When a wrapping edit grows past the lower edge, the grid scrolls by just the excess: a
    // bottom at 620 in a view 600 high scrolls 20. Unchanged bounds leave the scroll position
    // alone.
    if (wrap && changed) {
        const double z = zoom();
        const double bottom = grown.rect.top() * z - _controller->scrollY() + _options.theme.columnHeaderHeight * z + grown.rect.height() * z;
        const double overflow = bottom - height();
        ScrollAxis *vertical = _controller->verticalScrollController();
        if (overflow > 0 && vertical->hasPosition())
            vertical->jumpTo(std::clamp(vertical->offset() + overflow, 0.0, vertical->maxScrollExtent()));
    }
    _editingBounds = grown.rect;
    // Counted from the left of the cell area: a view 800 wide with a 50 wide row header at zoom 1
    // gives 750.
    if (width() > 0)
        _editingRightEdge = width() - _options.theme.rowHeaderWidth * zoom();
    updateFormulaReferences();
    rebuild();
}

// Brings the overlay in line with the edit controller: made when an edit opens, moved when its
// place changes, removed when the edit ends. A cell for which no screen bounds are known counts as
// having no edit.
void Worksheet::updateEditorOverlay()
{
    EditController *edit = _editController;
    const std::optional<QRectF> screen =
        edit && edit->isEditing() && edit->editingCell() ? _controller->getCellScreenBounds(*edit->editingCell()) : std::nullopt;
    if (!screen) {
        if (_editor) {
            // The focus is noted first because hiding takes it away. _editor is cleared before
            // hide(), so calls that come back from it find no editor, and deleteLater() is used
            // because this can run inside one of the editor's own event handlers.
            const bool hadFocus = _editor->hasFocus();
            CellEditorOverlay *old = _editor;
            _editor = nullptr;
            old->hide();
            old->deleteLater();
            if (hadFocus)
                setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    const CellCoordinate cell = *edit->editingCell();
    const double z = zoom();
    const QPointF header = headerOffset();
    CellEditorOverlay::Inputs inputs;
    // The bounds arrive in view coordinates, while the overlay counts from the cell area. The
    // header's size is taken off here and handed over separately.
    inputs.cellRect = screen->translated(-header);
    // Scaled first and scrolled after, since the scroll offset is already in zoomed pixels: a left
    // edge of 300 at zoom 2, scrolled by 100, lies at 500.
    if (_editingBounds)
        inputs.editingRect = QRectF(_editingBounds->left() * z - _controller->scrollX(), _editingBounds->top() * z - _controller->scrollY(),
                                    _editingBounds->width() * z, _editingBounds->height() * z);
    inputs.zoom = z;
    inputs.headerOffset = header;
    inputs.visibleRightEdge = _editingRightEdge;
    // rebuild() comes here for every change. Style and runs are looked up only when the editor is
    // new or its place differs.
    if (!_editor || !_editor->inputs().placementEquals(inputs)) {
        const CellStyle style = CellStyle::defaultStyle().merge(_data->getStyle(cell));
        const std::optional<RichText> runs = _data->getRichText(cell);
        inputs.fontSize = _options.theme.fontSize;
        inputs.fontFamily = QStringLiteral("Roboto");
        if (runs && !runs->isEmpty() && runs->first().style) {
            if (runs->first().style->fontSize)
                inputs.fontSize = *runs->first().style->fontSize;
            if (runs->first().style->fontFamily)
                inputs.fontFamily = *runs->first().style->fontFamily;
        }
        inputs.backgroundColor = style.backgroundColor;
        inputs.textAlignment = alignmentFor(style, _data->getCell(cell));
        inputs.indent = style.indent && *style.indent > 0 ? *style.indent : 0;
        inputs.richText = runs;
        inputs.verticalAlignment = style.verticalAlignment.value_or(CellVerticalAlignment::middle);
        inputs.wrapText = style.wrapText.value_or(false);
        if (!_editor)
            _editor = new CellEditorOverlay(this, edit, inputs);
        else
            _editor->setInputs(inputs);
        // A new child widget lies above its siblings, so the bars are raised again to stay over
        // the editor.
        _horizontalBar->raise();
        _verticalBar->raise();
    }
}

std::optional<QRectF> Worksheet::editorViewRect() const
{
    // The area the open editor takes in the view: the grown bounds where there are any, else the
    // plain cell. The press and tap handlers use it to tell what belongs to the editor.
    if (!_editController || !_editController->editingCell())
        return std::nullopt;
    const double z = zoom();
    if (const std::optional<QRectF> &bounds = _selectionRenderer->editingBounds())
        return QRectF(bounds->left() * z - _controller->scrollX() + _options.theme.rowHeaderWidth * z,
                      bounds->top() * z - _controller->scrollY() + _options.theme.columnHeaderHeight * z, bounds->width() * z,
                      bounds->height() * z);
    return _controller->getCellScreenBounds(*_editController->editingCell());
}

void Worksheet::commitAndNavigate(CellCoordinate cell, const std::optional<CellValue> &value, int rowDelta, int columnDelta,
                                  const std::optional<CellFormat> &detectedFormat, const std::optional<RichText> &richText)
{
    // The editing marks are cleared before the write, so that the cell is drawn as an ordinary one
    // again when the new value is shown.
    clearEditingCell();
    _actionContext->recordUndo(QStringLiteral("Edit cell"), CellRange::single(cell), [&] {
        _data->batchUpdate([&](WorksheetDataBatch &batch) {
            batch.setCell(cell, value);
            // A format recognised in the typed text is given only to a cell that has none, so a
            // format chosen earlier is kept.
            if (detectedFormat && !_data->getFormat(cell))
                batch.setFormat(cell, detectedFormat);
            // Set on every commit, also when there are no runs, so that the runs of the old text
            // are not left beside the new value.
            batch.setRichText(cell, richText);
        });
    });
    _controller->selection()->moveFocus(rowDelta, columnDelta, false, _options.rowCount, _options.columnCount);
    invalidateAndRebuild();
    ensureSelectionVisible();
    emit cellEditCommitted(cell);
}

void Worksheet::commitInPlace(CellCoordinate cell, const std::optional<CellValue> &value, const std::optional<CellFormat> &detectedFormat,
                              const std::optional<RichText> &richText)
{
    // The same write as in commitAndNavigate(), but selection and scroll position stay. It serves
    // edits ended by a press elsewhere, where the press itself decides what is selected next.
    clearEditingCell();
    _actionContext->recordUndo(QStringLiteral("Edit cell"), CellRange::single(cell), [&] {
        _data->batchUpdate([&](WorksheetDataBatch &batch) {
            batch.setCell(cell, value);
            if (detectedFormat && !_data->getFormat(cell))
                batch.setFormat(cell, detectedFormat);
            batch.setRichText(cell, richText);
        });
    });
    invalidateAndRebuild();
    emit cellEditCommitted(cell);
}

void Worksheet::cancelFromEditor()
{
    // The data needs no restoring, because the grid writes an edit to it only on commit.
    clearEditingCell();
    rebuild();
}

// Takes back all that an edit has set in the painter, the selection renderer and the formula
// layer. It leaves the edit controller alone and does not rebuild; callers do that once their own
// changes are in.
void Worksheet::clearEditingCell()
{
    if (_tilePainter && _tilePainter->editingRange()) {
        invalidateTiles(*_tilePainter->editingRange());
        _tilePainter->setEditingRange(std::nullopt);
        ++_layoutVersion;
    }
    if (_selectionRenderer)
        _selectionRenderer->setEditingBounds(std::nullopt);
    _editingBounds.reset();
    _editingTopOffset.reset();
    _editingRightEdge.reset();
    if (_formulaLayer) {
        _formulaLayer->tokens.clear();
        _formulaLayer->activeIndex = -1;
        _formulaAnimation.stop();
        _formulaLayer->markNeedsPaint();
    }
    // A pointer still held down from picking a reference must not go on inserting references after
    // the edit has ended.
    _formulaPointing = false;
    _formulaPointingStart.reset();
}

void Worksheet::updateFormulaReferences()
{
    if (!_formulaLayer || !_editController)
        return;
    const FormulaReferenceConfig &config = _options.formulaReferenceConfig;
    // The host may bring its own test for formula mode and its own tokenizer; the built-in ones
    // step in where a function is not set.
    const bool formulaMode = _editController->isEditing() && (config.isFormulaMode ? config.isFormulaMode(_editController->currentText())
                                                                                  : _editController->isFormulaMode());
    if (formulaMode) {
        _formulaLayer->tokens = config.tokenize ? config.tokenize(_editController->currentText())
                                                : FormulaTokenizer::tokenize(_editController->currentText());
        _formulaLayer->activeIndex = _editController->activeReferenceIndex();
        // A negative index means that no reference is active: the marks stay but stand still. A
        // running animation is left running, so typing does not throw it back to its start.
        if (_formulaLayer->activeIndex < 0) {
            _formulaAnimation.stop();
            _formulaLayer->phase = 0;
        } else if (_formulaAnimation.state() != QAbstractAnimation::Running) {
            _formulaAnimation.start();
        }
        _formulaLayer->markNeedsPaint();
    } else if (!_formulaLayer->tokens.isEmpty()) {
        _formulaLayer->tokens.clear();
        _formulaLayer->activeIndex = -1;
        _formulaAnimation.stop();
        _formulaLayer->markNeedsPaint();
    }
}

void Worksheet::insertFormulaRef(CellCoordinate cell)
{
    if (!_editController)
        return;
    RichTextEditingController *text = _editController->textController();
    if (!text)
        return;
    const QList<FormulaToken> tokens = _options.formulaReferenceConfig.tokenize(text->text());
    // A negative selection base, meaning no caret, counts as the start of the text.
    const FormulaEdit edit = FormulaReferenceInserter::insertCellRef(cell, std::max(0, text->selectionBase()), text->text(), tokens);
    // The text field and the edit controller each hold the text, so both are given the result. The
    // field comes first, with the caret where the inserter put it and nothing selected.
    text->setValue(edit.text, edit.caret, edit.caret);
    _editController->updateText(edit.text);
}

void Worksheet::insertFormulaRangeRef(CellCoordinate start, CellCoordinate current)
{
    if (!_editController)
        return;
    RichTextEditingController *text = _editController->textController();
    if (!text)
        return;
    const QList<FormulaToken> tokens = _options.formulaReferenceConfig.tokenize(text->text());
    // start stays the cell first pressed while current follows the pointer: dragging from B2 to B5
    // and back to B3 passes B2 with B5 and then B2 with B3.
    const FormulaEdit edit = FormulaReferenceInserter::insertRangeRef(start, current, std::max(0, text->selectionBase()), text->text(), tokens);
    text->setValue(edit.text, edit.caret, edit.caret);
    _editController->updateText(edit.text);
}

void Worksheet::onFormulaArrowKey(int key, bool)
{
    const std::optional<CellCoordinate> anchor = _controller->selection()->anchor();
    if (!anchor)
        return;
    // The step is taken from the anchor of the selection: with the anchor in row 1, column 1, the
    // Down key inserts a reference to row 2, column 1.
    const int dr = key == Qt::Key_Up ? -1 : key == Qt::Key_Down ? 1 : 0;
    const int dc = key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
    insertFormulaRef(anchor->offset(dr, dc));
}

// ---- actions and keys ---------------------------------------------------

bool Worksheet::isActionEnabled(const WorksheetIntent &intent) const { return _actions->isEnabled(intent); }

bool Worksheet::dispatchAction(const WorksheetIntent &intent)
{
    // False tells the caller that the action is disabled and nothing ran. actionInvoked is sent
    // only after an action has run.
    if (!_actions->isEnabled(intent))
        return false;
    _actions->invoke(intent);
    emit actionInvoked(intent);
    return true;
}

bool Worksheet::handleShortcutKey(QKeyEvent *event)
{
    const KeyActivator activator = KeyActivator::fromEvent(*event);
    for (const ShortcutBinding &binding : _bindings) {
        if (binding.first == activator) {
            // The first matching activator decides; a disabled action lets
            // the key go on.
            return dispatchAction(binding.second);
        }
    }
    return false;
}

bool Worksheet::handleKeyBeforeShortcuts(QKeyEvent *event)
{
    // A held key neither opens an edit nor cancels a drag. It goes on to the bindings, which can
    // repeat.
    if (event->isAutoRepeat())
        return false;
    // During a drag Escape belongs to the drag, before any binding on that key is looked at.
    if (event->key() == Qt::Key_Escape && _gesture->isDragging())
        return cancelActiveDrag();
    if (_editController && _editController->isEditing())
        return false;
    const QString text = event->text();
    // Control keys carry text too: Tab is 9, Enter 13, Escape 27 and Delete 127. Without this test
    // they would open an edit.
    if (text.isEmpty() || text.at(0).unicode() <= 31 || text.at(0).unicode() == 127)
        return false;
    // Alt Gr arrives without Ctrl and Alt on Linux, so characters typed with
    // it start an edit; shortcuts with Ctrl, Alt or Meta never do.
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier))
        return false;
    const std::optional<CellCoordinate> focus = _controller->selection()->focus();
    if (!focus)
        return false;
    if (startIntegratedEdit(*focus, EditTrigger::typing, text))
        _editController->requestEditorFocus();
    // Handled even when the edit was refused, as in a read-only grid, so the character does not go
    // on to the bindings.
    return true;
}

void Worksheet::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyBeforeShortcuts(event) || handleShortcutKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Worksheet::inputMethodEvent(QInputMethodEvent *event)
{
    const QString text = event->commitString();
    // Text composed by an input method arrives here and not as a key press. Only committed text
    // opens an edit, not the text still being composed, and with an edit already open it is left
    // out.
    if (!text.isEmpty() && !(_editController && _editController->isEditing())) {
        if (const std::optional<CellCoordinate> focus = _controller->selection()->focus()) {
            if (startIntegratedEdit(*focus, EditTrigger::typing, text))
                _editController->requestEditorFocus();
        }
    }
    event->accept();
}

// Refusing makes Qt deliver Tab as an ordinary key press instead of moving the focus, so the
// bindings get to see it.
bool Worksheet::focusNextPrevChild(bool) { return false; }

bool Worksheet::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Keys the grid binds go to the grid before the window's shortcuts.
        auto *key = static_cast<QKeyEvent *>(event);
        const KeyActivator activator = KeyActivator::fromEvent(*key);
        for (const ShortcutBinding &binding : _bindings)
            if (binding.first == activator) {
                // Accepting makes Qt send the key here as a key press instead of running a window
                // shortcut. A bound key whose action is disabled is not claimed by this test.
                if (isActionEnabled(binding.second))
                    event->accept();
                break;
            }
        // Plain characters are claimed too, because keyPressEvent() may open an edit with them; a
        // window shortcut on a bare letter would otherwise take the key.
        if (!event->isAccepted() && !key->text().isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)))
            event->accept();
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (_options.touchMode && handleTouch(static_cast<QTouchEvent *>(event)))
            return true;
        break;
    case QEvent::ScrollPrepare:
        return handleScrollPrepare(static_cast<QScrollPrepareEvent *>(event));
    case QEvent::Scroll:
        handleKineticScroll(static_cast<QScrollEvent *>(event));
        return true;
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports a relative change: a value of 0.05 becomes the factor 1.05.
            applyTrackpadZoom(gesture->position(), 1.0 + gesture->value());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

bool Worksheet::cancelActiveDrag()
{
    if (!_gesture->isDragging())
        return false;
    // A resize alters the layout as it goes, so the size noted at its first step is put back. The
    // other selected rows or columns are still unchanged, as they follow only at the end of the
    // drag. A fill has shown just a preview.
    if (_gesture->isResizing() && _resizeOriginalSize && _resizeOriginalIndex) {
        if (_resizeIsRow)
            _layout->setRowHeight(*_resizeOriginalIndex, *_resizeOriginalSize);
        else
            _layout->setColumnWidth(*_resizeOriginalIndex, *_resizeOriginalSize);
        invalidateAllTiles();
        ++_layoutVersion;
    }
    _gesture->cancelDrag();
    stopAutoScroll();
    _selectionLayer->fillPreviewRange.reset();
    _selectionLayer->movePreviewRange.reset();
    _resizeOriginalSize.reset();
    _resizeOriginalIndex.reset();
    rebuild();
    return true;
}

// ---- pointer ------------------------------------------------------------

bool Worksheet::isInScrollbarArea(QPointF position) const
{
    if (width() <= 0 || height() <= 0)
        return false;
    const double z = zoom();
    return (position.x() > _options.theme.rowHeaderWidth * z && position.x() > width() - 8)
           || (position.y() > _options.theme.columnHeaderHeight * z && position.y() > height() - 8);
}

// All to the right of and below the headers in view coordinates, with the frozen panes included.
QRectF Worksheet::contentArea() const { return QRectF(headerOffset(), QPointF(width(), height())); }

void Worksheet::handleSecondaryCellTap(QMouseEvent *event)
{
    const QPointF position = event->position();
    if (isInScrollbarArea(position))
        return;
    const std::optional<CellRange> selected = _controller->selection()->selectedRange();
    const WorksheetHitTestResult hit =
        _hitTester->hitTest(position, scrollOffset(), zoom(), selected, handleSize(), resizeTolerance(), borderTolerance());
    // Only cells answer; a right press on a header, a border or a handle does nothing.
    if (hit.type != HitTestType::cell || !hit.coordinate)
        return;
    // Inside the selection a right press keeps it, so that a menu can act on the whole range.
    // Outside, the pressed cell is selected first.
    if (!selected || !selected->contains(*hit.coordinate)) {
        _controller->selection()->selectCell(*hit.coordinate);
        emit cellTapped(*hit.coordinate);
    }
    setFocus(Qt::MouseFocusReason);
    emit cellSecondaryTapped(*hit.coordinate, event->globalPosition().toPoint());
}

bool Worksheet::offerPressToEdit(QPointF position)
{
    // True means the open edit has taken the press and the grid must not act on it. A press in the
    // editor is left to it, and in formula mode a press on a cell inserts a reference. Any other
    // press commits the edit and returns false, so that the same press can go on to select.
    if (!_editController || !_editController->isEditing())
        return false;
    const std::optional<QRectF> editor = editorViewRect();
    if (editor && editor->contains(position))
        return true;
    if (_editController->isFormulaMode()) {
        const WorksheetHitTestResult hit = _hitTester->hitTest(position, scrollOffset(), zoom());
        if (hit.type == HitTestType::cell) {
            insertFormulaRef(*hit.coordinate);
            _editController->requestEditorFocus();
            _formulaPointing = true;
            _formulaPointingStart = hit.coordinate;
            return true;
        }
    }
    commitOpenEdit();
    return false;
}

void Worksheet::commitOpenEdit()
{
    // The runs are fetched before commitEdit(), because ending the edit may take away the editor
    // that supplies them.
    const auto &extractor = _editController->richTextExtractor();
    const std::optional<RichText> rich = extractor ? extractor() : std::nullopt;
    // The callback holds a guarded pointer and does nothing if the grid has gone by the time it
    // runs.
    QPointer<Worksheet> self(this);
    _editController->commitEdit([self, rich](CellCoordinate cell, const std::optional<CellValue> &value, const std::optional<CellFormat> &format) {
        if (self)
            self->commitInPlace(cell, value, format, rich);
    });
}

void Worksheet::mousePressEvent(QMouseEvent *event)
{
    // Mouse events that Qt makes from a touch still name the touch screen as their device. The
    // flag later decides whether the on-screen keyboard is raised.
    _lastPointerWasTouch = event->pointingDevice() && event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
    const QPointF position = event->position();
    if (event->buttons() == Qt::RightButton) {
        handleSecondaryCellTap(event);
        return;
    }
    // buttons() is the set of all buttons held, so a left press while another button is down
    // starts nothing.
    if (event->buttons() != Qt::LeftButton)
        return;
    _pressInScrollbar = isInScrollbarArea(position);
    if (_pressInScrollbar)
        return;
    if (offerPressToEdit(position))
        return;
    setFocus(Qt::MouseFocusReason);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    _gesture->onTapDown(position, scrollOffset(), resizeTolerance(), borderTolerance(), handleSize(), zoom(), shift);
    // Sent for each left press that reaches the gesture handler, headers included, with the
    // focused cell after the tap or (0, 0) when there is none.
    emit cellTapped(_controller->selection()->focus().value_or(CellCoordinate(0, 0)));
    _gesture->onDragStart(position, scrollOffset(), resizeTolerance(), borderTolerance(), handleSize(), zoom(), shift);
    // A resize notes the original size only when none is held, so one left from an earlier drag
    // would be taken for this one's.
    _resizeOriginalSize.reset();
    _resizeOriginalIndex.reset();
}

void Worksheet::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF position = event->position();
    if (event->buttons() == Qt::NoButton) {
        updateCursor(position);
        return;
    }
    if (event->buttons() != Qt::LeftButton)
        return;
    if (_formulaPointing) {
        const WorksheetHitTestResult hit = _hitTester->hitTest(position, scrollOffset(), zoom());
        if (hit.type == HitTestType::cell && _formulaPointingStart)
            insertFormulaRangeRef(*_formulaPointingStart, *hit.coordinate);
        return;
    }
    if (_pressInScrollbar)
        return;
    _gesture->onDragUpdate(position, scrollOffset(), zoom());
    // The timer goes on using this position while the pointer rests outside the cells and sends no
    // moves.
    _autoScrollPosition = position;
    const QRectF area = contentArea();
    const bool outside = position.x() < area.left() || position.x() > area.right() || position.y() < area.top() || position.y() > area.bottom();
    // Only selecting and filling scroll on their own. A pointer that comes back inside needs no
    // stop here, as the timer then finds nothing to scroll.
    if ((_gesture->isSelecting() || _gesture->isFilling()) && outside)
        startAutoScroll();
}

void Worksheet::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (_formulaPointing) {
        // A press that went to a formula reference never reached the gesture handler, so there is
        // no drag to end.
        _formulaPointing = false;
        _formulaPointingStart.reset();
        return;
    }
    stopAutoScroll();
    _pressInScrollbar = false;
    _gesture->onDragEnd();
    // Comes after onDragEnd(), since the end of a resize is where the other selected rows or
    // columns take the new size, and the entry has to hold them too.
    recordResizeUndo();
    _resizeOriginalSize.reset();
    _resizeOriginalIndex.reset();
}

// Qt sends this in place of the second press of a double click.
void Worksheet::mouseDoubleClickEvent(QMouseEvent *event)
{
    const bool editing = _editController && _editController->isEditing();
    if (event->buttons() == Qt::LeftButton && !editing && !isInScrollbarArea(event->position())) {
        _lastPointerWasTouch = event->pointingDevice() && event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen;
        // False passes the event on as an ordinary press. When an edit has just opened, that press
        // lies in the new editor and offerPressToEdit() takes it.
        if (handleDoubleTapDown(event->position()))
            return;
    }
    // Inside an edit the double click reaches the editor as two presses.
    mousePressEvent(event);
}

bool Worksheet::handleDoubleTapDown(QPointF position)
{
    SelectionController *selection = _controller->selection();
    const WorksheetHitTestResult hit =
        _hitTester->hitTest(position, scrollOffset(), zoom(), selection->selectedRange(), handleSize(), resizeTolerance(), borderTolerance());
    std::optional<CellCoordinate> cell;
    bool spent = false;
    if (_options.touchMode && (hit.type == HitTestType::selectionBorder || hit.type == HitTestType::selectionHandle)) {
        // The wide touch border covers much of the cells beside the
        // selection: a double tap there edits the cell under the finger.
        cell = hit.coordinate ? hit.coordinate : selection->focus();
        if (!cell)
            return false;
        selection->selectCell(*cell);
        spent = true;
    } else {
        _gesture->onDoubleTap(position, scrollOffset(), zoom());
        // On a resize handle or the selection's border the gesture handler's answer to the double
        // tap is all there is, and no edit is opened.
        if (hit.type == HitTestType::rowResizeHandle || hit.type == HitTestType::columnResizeHandle
            || hit.type == HitTestType::selectionBorder)
            return true;
        if (_options.touchMode && hit.type == HitTestType::cell)
            selection->selectCell(*hit.coordinate);
        cell = selection->focus();
        if (!cell)
            return false;
    }
    // Sent before the edit is tried, so the host hears of the double tap even when the grid is
    // read-only.
    emit editCellRequested(*cell);
    if (_lastPointerWasTouch)
        raiseOnScreenKeyboard();
    // A refused edit leaves the keys with the grid, not with the hidden field.
    if (!startIntegratedEdit(*cell, EditTrigger::doubleTap, std::nullopt, position - headerOffset()) && _lastPointerWasTouch)
        setFocus(Qt::OtherFocusReason);
    // Spent only on the wide touch border. There the cell may have come from the focus and lie
    // away from the finger, so passing the press on could commit the edit just opened.
    return spent;
}

void Worksheet::updateCursor(QPointF position)
{
    // A finger does not hover, so touch mode leaves the cursor as it is.
    if (_options.touchMode)
        return;
    const WorksheetHitTestResult hit = _hitTester->hitTest(position, scrollOffset(), zoom(), _controller->selection()->selectedRange());
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (hit.type) {
    case HitTestType::cell:
        shape = Qt::CrossCursor;
        break;
    case HitTestType::rowHeader:
    case HitTestType::columnHeader:
        shape = Qt::PointingHandCursor;
        break;
    case HitTestType::rowResizeHandle:
        shape = Qt::SizeVerCursor;
        break;
    case HitTestType::columnResizeHandle:
        shape = Qt::SizeHorCursor;
        break;
    case HitTestType::fillHandle:
        shape = Qt::CrossCursor;
        break;
    default:
        break;
    }
    if (cursor().shape() != shape)
        setCursor(shape);
}

void Worksheet::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch of a wheel is 120 units and zooms by a tenth; two notches give 1.1 * 1.1 =
        // 1.21. With a power, equal turns in and out cancel each other.
        if (angle.y() != 0)
            applyTrackpadZoom(event->position(), std::pow(1.1, angle.y() / 120.0));
        event->accept();
        return;
    }
    // Pixel deltas, as a touchpad sends them, are used as they are; a plain wheel moves 72 pixels
    // a notch. Shift then swaps the axes, so that a plain wheel scrolls sideways, and the sign
    // turns because the offset runs against the content.
    QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(angle) / 120.0 * 72.0;
    if (event->modifiers() & Qt::ShiftModifier)
        delta = QPointF(delta.y(), delta.x());
    scrollBy(-delta);
    event->accept();
}

void Worksheet::scrollBy(QPointF delta)
{
    ScrollAxis *h = _controller->horizontalScrollController();
    ScrollAxis *v = _controller->verticalScrollController();
    // Held within the range, so wheel, zoom and auto-scroll stop at the ends without a bounce.
    if (delta.x() != 0)
        h->jumpTo(std::clamp(h->offset() + delta.x(), 0.0, h->maxScrollExtent()));
    if (delta.y() != 0)
        v->jumpTo(std::clamp(v->offset() + delta.y(), 0.0, v->maxScrollExtent()));
}

// ---- kinetic scrolling ------------------------------------------------

QScroller *Worksheet::kineticScroller()
{
    // Qt keeps one scroller for each object, so its properties and the connection are set up on
    // the first call only; a second connection would do the work twice.
    const bool fresh = !QScroller::hasScroller(this);
    QScroller *scroller = QScroller::scroller(this);
    if (fresh) {
        QScrollerProperties properties = scroller->scrollerProperties();
        // An axis that has nothing to scroll does not bounce either.
        properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, QScrollerProperties::OvershootWhenScrollable);
        properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootWhenScrollable);
        scroller->setScrollerProperties(properties);
        connect(scroller, &QScroller::stateChanged, this, [this](QScroller::State state) {
            // A scroll that ends or is stopped leaves nothing drawn past the
            // ends.
            if (state == QScroller::Inactive && !_overshoot.isNull()) {
                _overshoot = QPointF();
                updateCells();
            }
        });
    }
    return scroller;
}

void Worksheet::setScrollSuppressed(bool suppressed)
{
    if (_suppressor.suppressed == suppressed)
        return;
    // Suppressing also stops a fling under way. Lifting it starts nothing again.
    _suppressor.suppressed = suppressed;
    if (suppressed && QScroller::hasScroller(this))
        kineticScroller()->stop();
}

void Worksheet::feedKineticScroller(int input, QPointF position)
{
    // The scroller works out speeds from the differences between these times, so any common start
    // will do.
    if (!_touchClock.isValid())
        _touchClock.start();
    kineticScroller()->handleInput(QScroller::Input(input), position, _touchClock.elapsed());
}

bool Worksheet::handleScrollPrepare(QScrollPrepareEvent *event)
{
    // No drag and no fling while the pointer handlers hold the scrolling.
    if (!scrollPhysics().allowsBallistic() || !_controller) {
        // An ignored prepare event keeps the scroller from starting. The method still returns
        // true, because the event has been dealt with.
        event->ignore();
        return true;
    }
    const ScrollAxis *h = _controller->horizontalScrollController();
    const ScrollAxis *v = _controller->verticalScrollController();
    event->setViewportSize(contentArea().size());
    // In zoomed pixels like the scroll offsets, so the positions that come back in
    // handleKineticScroll() need no conversion.
    event->setContentPosRange(QRectF(0, 0, h->maxScrollExtent(), v->maxScrollExtent()));
    event->setContentPos(QPointF(h->offset(), v->offset()));
    event->accept();
    return true;
}

void Worksheet::handleKineticScroll(QScrollEvent *event)
{
    if (!_controller)
        return;
    const SuppressibleBouncingPhysics physics = scrollPhysics();
    // Scrolling may have been suppressed after the fling began; then the scroller is stopped and
    // the offsets stay where they are.
    if (physics.isSuppressed()) {
        kineticScroller()->stop();
        return;
    }
    ScrollAxis *h = _controller->horizontalScrollController();
    ScrollAxis *v = _controller->verticalScrollController();
    const QPointF position = event->contentPos();
    h->jumpTo(std::clamp(position.x(), 0.0, h->maxScrollExtent()));
    v->jumpTo(std::clamp(position.y(), 0.0, v->maxScrollExtent()));
    // The part past either end is drawn as a bounce, save what an axis with
    // frozen lines refuses at its start.
    QPointF overshoot = event->overshootDistance();
    // What the physics refuse is taken off: if all of an overshoot of -30 is refused, 0 is left
    // and that axis does not bounce.
    overshoot.rx() -= physics.applyBoundaryConditions(Qt::Horizontal, 0, h->offset() + overshoot.x());
    overshoot.ry() -= physics.applyBoundaryConditions(Qt::Vertical, 0, v->offset() + overshoot.y());
    if (event->scrollState() == QScrollEvent::ScrollFinished)
        overshoot = QPointF();
    if (overshoot != _overshoot) {
        _overshoot = overshoot;
        updateCells();
    }
}

void Worksheet::applyTrackpadZoom(QPointF position, double factor)
{
    // The change is how far the scroll offsets have to move along with the new zoom.
    const QPointF change = _scaleHandler->zoomBy(position, scrollOffset(), factor);
    if (!change.isNull()) {
        // The extents are brought up to the new zoom before scrolling, since scrollBy() clamps
        // against them; after zooming in, the old and smaller ones could cut the move short.
        layoutViewport();
        scrollBy(change);
    }
    rebuild();
}

bool Worksheet::handleTouch(QTouchEvent *event)
{
    // Keeps track of fingers by id and sorts the event: two or more pinch, a single one goes on as
    // press, move or release. False leaves the touch to Qt.
    const QEvent::Type type = event->type();
    if (type == QEvent::TouchBegin && event->points().size() == 1) {
        const QPointF position = event->points().first().position();
        // The scroll bars and an open editor take the finger as a mouse,
        // which Qt makes of a touch the grid leaves unaccepted.
        if (isInScrollbarArea(position) || _horizontalBar->geometry().contains(position.toPoint())
            || _verticalBar->geometry().contains(position.toPoint()))
            return false;
        if (_editController && _editController->isEditing()) {
            const std::optional<QRectF> editor = editorViewRect();
            if (editor && editor->contains(position))
                return false;
        }
    }
    _lastPointerWasTouch = true;
    // The system has taken the touch away, so what was pending goes without effect: no tap, no
    // long press, no fling, and no first half of a double tap.
    if (type == QEvent::TouchCancel) {
        _touchPoints.clear();
        _scaleHandler->onScaleEnd();
        if (QScroller::hasScroller(this))
            kineticScroller()->stop();
        setScrollSuppressed(false);
        _longPressTimer.stop();
        _tapStart.reset();
        _lastTap.reset();
        return true;
    }
    // A finger that pressed a handle is no longer counted for pinching.
    for (const QEventPoint &point : event->points()) {
        if (point.state() == QEventPoint::Pressed)
            _touchPoints.insert(point.id(), point.position());
        else if (point.state() == QEventPoint::Released)
            _touchPoints.remove(point.id());
        else if (_touchPoints.contains(point.id()))
            _touchPoints.insert(point.id(), point.position());
    }
    const QList<QPointF> points = _touchPoints.values();
    if (points.size() >= 2) {
        // A pinch holds the scrolling, and is neither a tap nor a long press.
        _longPressTimer.stop();
        _tapStart.reset();
        _lastTap.reset();
        setScrollSuppressed(true);
        const QPointF mid = (points[0] + points[1]) / 2;
        const double distance = QLineF(points[0], points[1]).length();
        if (!_scaleHandler->isScaling()) {
            _pinchStartDistance = distance;
            _scaleHandler->onScaleStart(mid, scrollOffset());
        } else {
            // The adjustment counts from the start of the pinch, so only what this update added is
            // scrolled: 30 before and 42 after scroll by 12.
            const QPointF before = _scaleHandler->scrollAdjustment();
            // The scale is relative to the start of the pinch: fingers 100 apart at first and 150
            // now give 1.5. A start distance of 0 counts as no change instead of being divided by.
            _scaleHandler->onScaleUpdate(mid, _pinchStartDistance > 0 ? distance / _pinchStartDistance : 1.0);
            layoutViewport();
            scrollBy(_scaleHandler->scrollAdjustment() - before);
        }
        // Without this the finger that remains after a pinch would go on scrolling from its old
        // press. It now does nothing until a finger is pressed anew.
        _touchPressPosition.reset();
        rebuild();
        return true;
    }
    if (_scaleHandler->isScaling() && points.size() < 2)
        _scaleHandler->onScaleEnd();
    if (event->points().isEmpty())
        return true;
    const QEventPoint &point = event->points().first();
    if (type == QEvent::TouchBegin)
        handleTouchPress(point.id(), point.position(), event->timestamp());
    else if (type == QEvent::TouchUpdate)
        handleTouchMove(point.position());
    else if (type == QEvent::TouchEnd)
        handleTouchRelease(point.position(), event->timestamp());
    return true;
}

void Worksheet::handleTouchPress(int id, QPointF position, quint64 time)
{
    const bool editing = _editController && _editController->isEditing();
    const QStyleHints *hints = QGuiApplication::styleHints();
    // No double tap while an edit is open: its taps go to the edit.
    const bool secondTap = !editing && _lastTap && time - _lastTap->time <= quint64(hints->mouseDoubleClickInterval())
                           && QLineF(_lastTap->position, position).length() <= hints->touchDoubleTapDistance();
    // Forgotten whether or not this was the second tap, so a third quick tap begins a new pair.
    // The time and place compared are those of the first tap's release.
    _lastTap.reset();
    _tapStart = position;
    _tapStartedWhileEditing = editing;
    _longPressTimer.start(hints->mousePressAndHoldInterval());
    _touchPressPosition = position;
    _resizeOriginalSize.reset();
    _resizeOriginalIndex.reset();
    if (secondTap) {
        // The double tap takes this press: it is no tap and no long press.
        _tapStart.reset();
        _longPressTimer.stop();
        if (handleDoubleTapDown(position)) {
            _touchPressPosition.reset();
            return;
        }
    }
    // A double tap that has just opened an edit normally ends here, since its press lies inside
    // the new editor.
    if (offerPressToEdit(position)) {
        _touchPressPosition.reset();
        return;
    }
    const WorksheetHitTestResult hit =
        _hitTester->hitTest(position, scrollOffset(), zoom(), _controller->selection()->selectedRange(), handleSize(), resizeTolerance(),
                            borderTolerance());
    const bool handle = hit.type == HitTestType::selectionHandle || hit.type == HitTestType::rowResizeHandle
                        || hit.type == HitTestType::columnResizeHandle;
    if (handle || hit.isHeader()) {
        if (handle)
            _touchPoints.remove(id);
        _gesture->onTapDown(position, scrollOffset(), resizeTolerance(), borderTolerance(), handleSize(), zoom());
        _gesture->onDragStart(position, scrollOffset(), resizeTolerance(), borderTolerance(), handleSize(), zoom());
        // With no press position noted, later moves go to the gesture handler and not to the
        // scroller.
        _touchPressPosition.reset();
    }
    // A finger on a cell selects on its release; a header or a handle drags
    // with the scrolling held.
    setScrollSuppressed(_gesture->isDragging());
    if (_touchPressPosition)
        feedKineticScroller(QScroller::InputPress, position);
}

void Worksheet::handleTouchMove(QPointF position)
{
    if (_formulaPointing) {
        const WorksheetHitTestResult hit = _hitTester->hitTest(position, scrollOffset(), zoom());
        if (hit.type == HitTestType::cell && _formulaPointingStart)
            insertFormulaRangeRef(*_formulaPointingStart, *hit.coordinate);
        return;
    }
    // Past the slop the finger is no longer tapping, and it does not become a tap again by
    // returning to where it began.
    if (_tapStart && QLineF(*_tapStart, position).length() >= kTapSlop) {
        _tapStart.reset();
        _longPressTimer.stop();
    }
    if (_gesture->isDragging()) {
        _gesture->onDragUpdate(position, scrollOffset(), zoom());
    } else if (_touchPressPosition) {
        // A finger that moves scrolls the grid, and flings it when let go.
        feedKineticScroller(QScroller::InputMove, position);
    }
}

void Worksheet::handleTouchRelease(QPointF position, quint64 time)
{
    _longPressTimer.stop();
    const bool tap = _tapStart && QLineF(*_tapStart, position).length() < kTapSlop;
    // Taps that began during an edit belong to it and do not count as the first of a double tap.
    const bool firstTap = tap && !_tapStartedWhileEditing;
    _tapStart.reset();
    if (_formulaPointing) {
        _formulaPointing = false;
        _formulaPointingStart.reset();
        return;
    }
    // Fed to the scroller while the press is still noted and before suppression is lifted, so that
    // the last movement can turn into a fling.
    if (_touchPressPosition && QScroller::hasScroller(this))
        feedKineticScroller(QScroller::InputRelease, position);
    _touchPressPosition.reset();
    setScrollSuppressed(false);
    if (_gesture->isDragging()) {
        _gesture->onDragEnd();
        recordResizeUndo();
        _resizeOriginalSize.reset();
        _resizeOriginalIndex.reset();
    } else if (tap) {
        if (_editController && _editController->isEditing()) {
            const std::optional<QRectF> editor = editorViewRect();
            // A tap in the editor belongs to the edit, as does any tap in formula mode. Another
            // tap commits the edit and goes on to select a cell.
            if ((editor && editor->contains(position)) || _editController->isFormulaMode())
                return;
            commitOpenEdit();
        }
        const WorksheetHitTestResult hit =
            _hitTester->hitTest(position, scrollOffset(), zoom(), _controller->selection()->selectedRange(), 12);
        if (hit.type == HitTestType::cell) {
            _controller->selection()->selectCell(*hit.coordinate);
            setFocus(Qt::OtherFocusReason);
            emit cellTapped(*hit.coordinate);
        }
    }
    if (firstTap)
        _lastTap = LastTap{position, time};
}

void Worksheet::onLongPress()
{
    // A finger that moved past the slop, a pinch or a double tap has cleared this, so only a
    // finger held in place gets further.
    if (!_tapStart)
        return;
    const QPointF position = *_tapStart;
    // A finger held in place is neither a tap nor the first of a double tap.
    _tapStart.reset();
    _lastTap.reset();
    _gesture->onLongPressStart(position, scrollOffset(), zoom());
}

// ---- resizing, auto-fit, auto-scroll -------------------------------------

void Worksheet::onResizeRow(int row, double delta)
{
    const double current = _layout->getRowHeight(row);
    // The first step of a drag notes the height from before it, for cancelActiveDrag() and the
    // undo entry. delta is added to the current height, so it has to be the step since the last
    // call and not since the press.
    if (!_resizeOriginalSize) {
        _resizeOriginalSize = current;
        _resizeOriginalIndex = row;
        _resizeIsRow = true;
    }
    // Held between 10 and 500: a row of 24 with a step of -20 becomes 10, not 4.
    _layout->setRowHeight(row, std::clamp(current + delta, 10.0, 500.0));
    invalidateAndRebuild();
}

void Worksheet::onResizeColumn(int column, double delta)
{
    const double current = _layout->getColumnWidth(column);
    if (!_resizeOriginalSize) {
        _resizeOriginalSize = current;
        _resizeOriginalIndex = column;
        _resizeIsRow = false;
    }
    // Columns have wider limits than rows, from 20 to 1000.
    _layout->setColumnWidth(column, std::clamp(current + delta, 20.0, 1000.0));
    invalidateAndRebuild();
}

void Worksheet::applyResizeToSelectedRows(int row)
{
    const std::optional<CellRange> selected = _controller->selection()->selectedRange();
    // A row outside the selection is resized alone. Inside it, each selected row takes the same
    // height: with rows 2 to 5 selected, row 3 dragged to 40 sets rows 2, 4 and 5 to 40 as well.
    if (!selected || row < selected->startRow || row > selected->endRow)
        return;
    const double height = _layout->getRowHeight(row);
    bool changed = false;
    for (int r = selected->startRow; r <= selected->endRow; ++r)
        if (r != row) {
            _layout->setRowHeight(r, height);
            changed = true;
        }
    // One rebuild after the loop is enough, and with only the dragged row selected there is
    // nothing left to redraw.
    if (changed) {
        invalidateAndRebuild();
    }
}

void Worksheet::applyResizeToSelectedColumns(int column)
{
    const std::optional<CellRange> selected = _controller->selection()->selectedRange();
    // The rule is the one for rows: only a column that lies in the selection passes its width on
    // to the rest of it.
    if (!selected || column < selected->startColumn || column > selected->endColumn)
        return;
    const double width = _layout->getColumnWidth(column);
    bool changed = false;
    for (int c = selected->startColumn; c <= selected->endColumn; ++c)
        if (c != column) {
            _layout->setColumnWidth(c, width);
            changed = true;
        }
    if (changed) {
        invalidateAndRebuild();
    }
}

void Worksheet::recordResizeUndo()
{
    // No size noted means the drag was no resize or never moved a line, and there is nothing to
    // record.
    if (!_resizeOriginalSize || !_resizeOriginalIndex)
        return;
    const int index = *_resizeOriginalIndex;
    QList<int> indices{index};
    const std::optional<CellRange> selected = _controller->selection()->selectedRange();
    if (selected) {
        const int first = _resizeIsRow ? selected->startRow : selected->startColumn;
        const int last = _resizeIsRow ? selected->endRow : selected->endColumn;
        // The same test as in the two methods that spread the size, so one undo entry covers each
        // row or column the drag has changed.
        if (index >= first && index <= last)
            for (int i = first; i <= last; ++i)
                if (i != index)
                    indices.append(i);
    }
    SizeMap before;
    SizeMap after;
    for (int i : indices) {
        before.insert(i, *_resizeOriginalSize);
        after.insert(i, _resizeIsRow ? _layout->getRowHeight(i) : _layout->getColumnWidth(i));
    }
    _resizeOriginalSize.reset();
    _resizeOriginalIndex.reset();
    // A drag that ends at the size it began with leaves no entry. Without an undo manager nothing
    // is recorded either.
    if (before == after || !_controller->undoManager())
        return;
    UndoEntry entry;
    entry.description = _resizeIsRow ? QStringLiteral("Resize row") : QStringLiteral("Resize column");
    entry.range = CellRange(0, 0, 0, 0);
    entry.selectionBefore = entry.selectionAfter = SelectionSnapshot{_controller->selection()->anchor(), _controller->selection()->focus()};
    if (_resizeIsRow) {
        entry.rowHeightsBefore = before;
        entry.rowHeightsAfter = after;
    } else {
        entry.columnWidthsBefore = before;
        entry.columnWidthsAfter = after;
    }
    _controller->undoManager()->push(entry);
}

namespace {

// The laid-out size of a cell's displayed text as the cell shows it.
QSizeF measureCell(const SparseWorksheetData &data, CellCoordinate cell, const CellValue &value, const QFont &base,
                   std::optional<double> wrapWidth)
{
    const std::optional<CellFormat> format = data.getFormat(cell);
    // Measured as shown and not as stored, because a format can make the text longer or shorter.
    QString text = format ? format->formatRich(value).text : value.displayValue();
    QFont font = base;
    QList<QTextLayout::FormatRange> ranges;
    const std::optional<RichText> runs = data.getRichText(cell);
    if (runs && !runs->isEmpty()) {
        // A single run without text is a style for the whole cell: its font is used and the value
        // keeps its own text. In other cases the texts of the runs, joined, take the place of the
        // value's text.
        if (runs->size() == 1 && (!runs->first().text || runs->first().text->isEmpty())) {
            if (runs->first().style)
                font = CellContentPainter::applyRunStyle(font, *runs->first().style);
        } else {
            text.clear();
            for (const TextRun &run : *runs) {
                const QString part = run.text.value_or(QString());
                // Each range starts where the text joined so far ends: runs of 2 and 3 characters
                // give start 0, length 2 and start 2, length 3. Empty runs add none.
                if (!part.isEmpty())
                    ranges.append({int(text.size()), int(part.size()), CellContentPainter::charFormat(base, 0xFF000000, run.style)});
                text += part;
            }
        }
    }
    // The default QSizeF is -1 by -1, so an empty text never makes a row or column larger in the
    // callers' comparisons.
    if (text.isEmpty())
        return QSizeF();
    // QTextLayout breaks lines at the line separator and not at a newline. Both are a single
    // character, so the format ranges still fit.
    text.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrapWidth ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setFormats(ranges);
    layout.beginLayout();
    double y = 0;
    double width = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Without wrapping a line may grow as long as it likes, and only a separator ends it. The
        // width is then taken from the natural width of the text, not from this limit.
        line.setLineWidth(wrapWidth ? *wrapWidth : 1e6);
        line.setPosition(QPointF(0, y));
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSizeF(width, y);
}

} // namespace

void Worksheet::autoFitRow(int row)
{
    const QFont base = WorksheetThemeData::gridFont(QStringLiteral("Roboto"), _options.theme.fontSize);
    double d = 0;
    const MergedCellRegistry &merged = _data->mergedCells();
    for (const auto &[cell, value] : _data->getCellsInRange(CellRange(row, 0, row, _options.columnCount - 1))) {
        // Left to the loop below, since the text of a merged cell can use the height of other
        // rows.
        if (merged.findRegion(cell))
            continue;
        const CellStyle style = CellStyle::defaultStyle().merge(_data->getStyle(cell));
        const double indent = style.indent && *style.indent > 0 ? *style.indent : 0;
        std::optional<double> wrap;
        // Wrapping text is measured at the width the column leaves after the indent and 4 on each
        // side. If nothing is left, it is measured unwrapped.
        if (style.wrapText.value_or(false)) {
            const double available = _layout->getColumnWidth(cell.column) - (indent + 4) - 4;
            if (available > 0)
                wrap = available;
        }
        d = std::max(d, measureCell(*_data, cell, value, base, wrap).height());
    }
    for (const MergeRegion &region : merged.regionsInRange(CellRange(row, 0, row, _options.columnCount - 1))) {
        const CellValue *value = _data->valueAt(region.anchor());
        if (!value)
            continue;
        const CellStyle style = CellStyle::defaultStyle().merge(_data->getStyle(region.anchor()));
        const double indent = style.indent && *style.indent > 0 ? *style.indent : 0;
        std::optional<double> wrap;
        if (style.wrapText.value_or(false)) {
            double width = 0;
            for (int c = region.range.startColumn; c <= region.range.endColumn; ++c)
                width += _layout->getColumnWidth(c);
            if (width - (indent + 4) - 4 > 0)
                wrap = width - (indent + 4) - 4;
        }
        const double h = measureCell(*_data, region.anchor(), *value, base, wrap).height();
        // The other rows of the region carry part of the text. A text 60 high needs 68 with its
        // padding; other rows of 24 and 20 leave 24 for this one. That is kept as 16, as the
        // padding of 8 is added again below.
        double others = 0;
        for (int r = region.range.startRow; r <= region.range.endRow; ++r)
            if (r != row)
                others += _layout->getRowHeight(r);
        d = std::max(d, std::max(0.0, h + 8 - others) - 8);
    }
    const double old = _layout->getRowHeight(row);
    // A row without text comes to 0 + 8 and is raised to the minimum of 10. The limits are those
    // of resizing by hand.
    const double next = std::clamp(d + 8, 10.0, 500.0);
    _layout->setRowHeight(row, next);
    invalidateAllTiles();
    ++_layoutVersion;
    // When the height was right already, no undo entry is made.
    if (next != old && _controller->undoManager()) {
        UndoEntry entry;
        entry.description = QStringLiteral("Auto-fit row");
        entry.selectionBefore = entry.selectionAfter = SelectionSnapshot{_controller->selection()->anchor(), _controller->selection()->focus()};
        entry.rowHeightsBefore = SizeMap{{row, old}};
        entry.rowHeightsAfter = SizeMap{{row, next}};
        _controller->undoManager()->push(entry);
    }
    rebuild();
}

void Worksheet::autoFitColumn(int column)
{
    const QFont base = WorksheetThemeData::gridFont(QStringLiteral("Roboto"), _options.theme.fontSize);
    const QFontMetricsF metrics(base);
    const MergedCellRegistry &merged = _data->mergedCells();
    QStringList longest;
    qsizetype longestCount = -1;
    QHash<QString, bool> richSeen;
    double e = 0;
    for (const auto &[cell, value] : _data->getCellsInRange(CellRange(0, column, _options.rowCount - 1, column))) {
        if (merged.findRegion(cell))
            continue;
        const std::optional<CellFormat> format = _data->getFormat(cell);
        const QString shown = format ? format->formatRich(value).text : value.displayValue();
        if (shown.isEmpty())
            continue;
        const std::optional<RichText> runs = _data->getRichText(cell);
        if (!runs || runs->isEmpty()) {
            // Only the texts of the greatest length are measured.
            if (shown.size() > longestCount) {
                // A longer text replaces the whole list and one of equal length joins it once, so
                // texts of 2, 4 and 4 characters leave the last two, if they differ.
                longest = QStringList{shown};
                longestCount = shown.size();
            } else if (shown.size() == longestCount && !longest.contains(shown)) {
                longest.append(shown);
            }
            continue;
        }
        if (richSeen.contains(shown))
            continue;
        richSeen.insert(shown, true);
        e = std::max(e, measureCell(*_data, cell, value, base, std::nullopt).width());
    }
    // At most 1000 texts are measured, which bounds the cost in a column where very many differ
    // but have the same length.
    for (qsizetype i = 0; i < longest.size() && i < 1000; ++i)
        e = std::max(e, metrics.horizontalAdvance(longest[i]));
    for (const MergeRegion &region : merged.regionsInRange(CellRange(0, column, _options.rowCount - 1, column))) {
        const CellValue *value = _data->valueAt(region.anchor());
        if (!value)
            continue;
        const double w = measureCell(*_data, region.anchor(), *value, base, std::nullopt).width();
        if (w <= 0)
            continue;
        // The other columns of the region carry part of the text: 150 wide plus 8, less 100 in the
        // others, leaves 58 for this one, kept as 50 until the 8 is added again.
        double others = 0;
        for (int c = region.range.startColumn; c <= region.range.endColumn; ++c)
            if (c != column)
                others += _layout->getColumnWidth(c);
        e = std::max(e, std::max(0.0, w + 8 - others) - 8);
    }
    const double old = _layout->getColumnWidth(column);
    // A column without text comes to 0 + 8 and is raised to 20.
    const double next = std::clamp(e + 8, 20.0, 1000.0);
    _layout->setColumnWidth(column, next);
    invalidateAllTiles();
    ++_layoutVersion;
    if (next != old && _controller->undoManager()) {
        UndoEntry entry;
        entry.description = QStringLiteral("Auto-fit column");
        entry.selectionBefore = entry.selectionAfter = SelectionSnapshot{_controller->selection()->anchor(), _controller->selection()->focus()};
        entry.columnWidthsBefore = SizeMap{{column, old}};
        entry.columnWidthsAfter = SizeMap{{column, next}};
        _controller->undoManager()->push(entry);
    }
    rebuild();
}

// The speed grows with the distance past the edge, from 5 right at it to 40 at 100 pixels and
// beyond: 50 past the far edge give 5 + 35 * 0.5 = 22.5. Before a the step is negative, and
// between a and b it is 0.
double Worksheet::calcAutoScrollDelta(double p, double a, double b)
{
    if (p < a)
        return -(5 + 35 * std::clamp((a - p) / 100, 0.0, 1.0));
    if (p > b)
        return 5 + 35 * std::clamp((p - b) / 100, 0.0, 1.0);
    return 0;
}

void Worksheet::startAutoScroll()
{
    // Starting a running timer would begin its interval anew, so a pointer that keeps moving could
    // hold off the next tick.
    if (!_autoScrollTimer.isActive())
        _autoScrollTimer.start();
}

void Worksheet::stopAutoScroll()
{
    _autoScrollTimer.stop();
    _autoScrollPosition.reset();
}

void Worksheet::onAutoScrollTick()
{
    // The drag may have ended without a stop, so the timer checks and ends itself.
    if (!_autoScrollPosition || !(_gesture->isSelecting() || _gesture->isFilling())) {
        stopAutoScroll();
        return;
    }
    const QRectF area = contentArea();
    const QPointF p = *_autoScrollPosition;
    const double dx = calcAutoScrollDelta(p.x(), area.left(), area.right());
    const double dy = calcAutoScrollDelta(p.y(), area.top(), area.bottom());
    // The pointer is back over the cells. The timer idles, ready for it to leave again, until the
    // drag ends.
    if (dx == 0 && dy == 0)
        return;
    scrollBy(QPointF(dx, dy));
    // The drag goes on at a point one pixel inside the cell area, so that it meets the cell just
    // scrolled in at the edge and not a header or the outside. The pointer itself need not have
    // moved.
    const QPointF clamped(std::clamp(p.x(), area.left() + 1, area.right() - 1), std::clamp(p.y(), area.top() + 1, area.bottom() - 1));
    _gesture->onDragUpdate(clamped, scrollOffset(), zoom());
}

// ---- fill and the data edge ---------------------------------------------

void Worksheet::completeFill(const CellRange &source, CellCoordinate target)
{
    // The undo range reaches from the source to the target, so it takes in the cells the fill may
    // write.
    const CellRange undoRange = source.expand(target);
    _actionContext->recordUndo(QStringLiteral("Fill"), undoRange, [&] {
        const std::optional<CellRange> filled = _data->smartFill(source, target);
        // Without a result nothing was filled, and the selection stays as it was. The formulas are
        // adjusted inside the same undo step, so one undo takes back both.
        if (filled) {
            adjustSmartFillFormulas(source, *filled);
            _controller->selection()->selectRange(*filled);
        }
    });
    _selectionLayer->fillPreviewRange.reset();
    invalidateAndRebuild();
}

void Worksheet::adjustSmartFillFormulas(const CellRange &source, const CellRange &filled)
{
    // If the filled rows are the same as the source's, the fill went sideways and columns are
    // shifted instead.
    const bool vertical = filled.startRow != source.startRow || filled.endRow != source.endRow;
    const FormulaReferenceAdjuster adjuster =
        _options.formulaReferenceAdjuster ? _options.formulaReferenceAdjuster : FormulaReferenceAdjuster(defaultFormulaReferenceAdjuster);
    _data->batchUpdate([&](WorksheetDataBatch &batch) {
        for (const auto &[cell, value] : _data->getCellsInRange(filled)) {
            if (value.type() != CellValueType::formula)
                continue;
            // The shift is the distance from the source line the fill repeated
            // into this cell, above or below (left or right of) the source.
            if (vertical) {
                // The source's own cells keep their formulas; only the repeated ones are shifted.
                if (cell.row >= source.startRow && cell.row <= source.endRow)
                    continue;
                const int n = int(source.rowCount());
                // Source rows 2 to 4 make n = 3. Filled down, row 8 repeats row 2 + (8 - 2) % 3 =
                // 2 and shifts by 6. Filled up, row 1 repeats row 4 - (2 - 1 - 1) % 3 = 4 and
                // shifts by -3, so the pattern runs backwards from the source's end.
                const int from = cell.row > source.endRow ? source.startRow + (cell.row - source.startRow) % n
                                                          : source.endRow - (source.startRow - 1 - cell.row) % n;
                batch.setCell(cell, CellValue::formula(adjuster(value.stringValue(), cell.row - from, 0)));
            } else {
                if (cell.column >= source.startColumn && cell.column <= source.endColumn)
                    continue;
                const int n = int(source.columnCount());
                // The same count along the columns: with column 1 as the only source, n is 1, and
                // a formula filled into column 4 comes from column 1 and shifts by 3.
                const int from = cell.column > source.endColumn ? source.startColumn + (cell.column - source.startColumn) % n
                                                                : source.endColumn - (source.startColumn - 1 - cell.column) % n;
                batch.setCell(cell, CellValue::formula(adjuster(value.stringValue(), 0, cell.column - from)));
            }
        }
    });
}

void Worksheet::jumpToDataEdge(CellCoordinate cell, int rowStep, int columnStep)
{
    const int rows = _options.rowCount;
    const int columns = _options.columnCount;
    auto inside = [&](CellCoordinate c) { return c.row >= 0 && c.column >= 0 && c.row < rows && c.column < columns; };
    CellCoordinate next(cell.row + rowStep, cell.column + columnStep);
    // Already at the edge of the grid, so the selection stays where it is.
    if (!inside(next))
        return;
    CellCoordinate target = next;
    // A filled neighbour means running to the last filled cell before a gap; an empty one means
    // going to the next filled cell, or to the edge of the grid if there is none. With values in
    // rows 3 to 6, a jump down from row 3 ends at 6, and one from 6 goes to the next value or the
    // last row.
    if (_data->hasValue(next)) {
        for (CellCoordinate probe(next.row + rowStep, next.column + columnStep); inside(probe) && _data->hasValue(probe);
             probe = CellCoordinate(probe.row + rowStep, probe.column + columnStep))
            target = probe;
    } else if (rowStep != 0) {
        const std::optional<int> row = rowStep > 0 ? _data->findNextPopulatedRow(next.column, next.row)
                                                   : _data->findPrevPopulatedRow(next.column, next.row);
        target = CellCoordinate(row.value_or(rowStep > 0 ? rows - 1 : 0), next.column);
    } else {
        const std::optional<int> column = columnStep > 0 ? _data->findNextPopulatedColumn(next.row, next.column)
                                                         : _data->findPrevPopulatedColumn(next.row, next.column);
        target = CellCoordinate(next.row, column.value_or(columnStep > 0 ? columns - 1 : 0));
    }
    _controller->selection()->selectCell(target);
    ensureSelectionVisible();
}

} // namespace worksheet
