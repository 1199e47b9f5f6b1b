#pragma once

#include "worksheet/core/data/sparse_worksheet_data.h"
#include "worksheet/core/formula/formula_reference_adjuster.h"
#include "worksheet/core/formula/formula_reference_config.h"
#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet_view/interaction/clipboard_handler.h"
#include "worksheet_view/interaction/edit_controller.h"
#include "worksheet_view/interaction/scale_handler.h"
#include "worksheet_view/interaction/suppressible_bouncing_physics.h"
#include "worksheet_view/interaction/worksheet_action_context.h"
#include "worksheet_view/interaction/worksheet_gesture_handler.h"
#include "worksheet_view/interaction/worksheet_hit_tester.h"
#include "worksheet_view/rendering/cut_indicator_layer.h"
#include "worksheet_view/rendering/formula_reference_layer.h"
#include "worksheet_view/rendering/frozen_layer.h"
#include "worksheet_view/rendering/header_layer.h"
#include "worksheet_view/rendering/selection_layer.h"
#include "worksheet_view/rendering/tile_manager.h"
#include "worksheet_view/shortcuts/default_worksheet_shortcuts.h"
#include "worksheet_view/view/on_screen_keyboard.h"
#include "worksheet_view/view/worksheet_controller.h"
#include "worksheet_view/view/worksheet_theme.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <memory>

class QLineEdit;
class QScrollBar;
class QScroller;
class QScrollEvent;
class QScrollPrepareEvent;

namespace worksheet {

class CellEditorOverlay;
class WorksheetActions;

// What the screen that embeds the grid chooses besides the store and the
// controllers. Changing any of these later goes through the setters below.
struct WorksheetOptions {
    int rowCount = 0;
    int columnCount = 0;
    // Replace the default row height 24 and column width 100; indices
    // outside the grid are ignored.
    QHash<int, double> customRowHeights;
    QHash<int, double> customColumnWidths;
    // Clamped to the grid (negative counts freeze nothing).
    FreezeConfig freezeConfig;
    bool touchMode = false;
    // Extra key bindings over the defaults; a binding for an activator the
    // defaults use replaces that default.
    ShortcutList shortcuts;
    FormulaReferenceAdjuster formulaReferenceAdjuster = defaultFormulaReferenceAdjuster;
    FormulaReferenceConfig formulaReferenceConfig = FormulaReferenceConfig::defaults();
    WorksheetThemeData theme;
    // No edit opens and no action changes the cells (selection, copy,
    // scrolling and zoom still work).
    bool readOnly = false;
};

// The spreadsheet grid view.
//
// It shows one SparseWorksheetData as a grid that scrolls in two directions
// and zooms from 0.1 to 4.0, and lets the user select, edit in place (with
// bold, italic, underline and strikethrough runs), resize rows and columns,
// fill by dragging, copy, cut and paste as tab-separated text, and undo up
// to 100 steps. All painting reads the grid data model only.
//
// Ownership: the store, the WorksheetController (with its UndoManager) and
// the EditController belong to the embedding screen and outlive the view;
// the view attaches to them and lets go when destroyed.
//
// Hooks for a data-entry screen:
//  - Subclass EditController and override startEdit to refuse cells that
//    may not be edited (title cells); editCellRequested still fires for F2
//    and double clicks on them, so the screen can open its own editor.
//  - setReadOnly(true) refuses every edit and disables the changing actions.
//  - Listen to the store's changes() to save what the grid wrote; every
//    change made through the grid (edit, paste, clear, fill, merge, style,
//    undo) is a write to the store. cellEditCommitted names the cell of
//    each committed in-cell edit.
//  - The controller's selection() notifies on every selection change;
//    cellTapped and cellSecondaryTapped report pointer presses on cells.
//  - setZoom / zoomIn / zoomOut on the controller; setFreezeConfig here for
//    frozen header rows and side columns.
//  - registerHostAction serves a HostIntent bound through setShortcuts.
class Worksheet : public QWidget {
    Q_OBJECT
public:
    Worksheet(SparseWorksheetData *data, WorksheetController *controller, EditController *editController,
              WorksheetOptions options = WorksheetOptions(), QWidget *parent = nullptr);
    ~Worksheet() override;

    // A new store; with other counts the row and column sizes start afresh.
    void setData(SparseWorksheetData *data, int rowCount, int columnCount);
    void setController(WorksheetController *controller);
    void setEditController(EditController *editController);
    void setFreezeConfig(FreezeConfig config);
    void setTheme(const WorksheetThemeData &theme);
    void setShortcuts(const ShortcutList &extra);
    void setTouchMode(bool touchMode);
    void setReadOnly(bool readOnly);
    // Where the on-screen keyboard is asked up and watched; nullptr means
    // the application's input method. The keyboard is not owned.
    void setOnScreenKeyboard(OnScreenKeyboard *keyboard);
    void registerHostAction(const QString &name, std::function<bool(const HostIntent &)> isEnabled,
                            std::function<void(const HostIntent &)> invoke);

    SparseWorksheetData *worksheetData() const { return _data; }
    int maxRow() const { return _options.rowCount; }
    int maxColumn() const { return _options.columnCount; }
    WorksheetController *controller() const { return _controller; }
    EditController *editController() const { return _editController; }
    SelectionController *selectionController() const { return _controller->selection(); }
    UndoManager *undoManager() const { return _controller->undoManager(); }
    const WorksheetOptions &options() const { return _options; }
    bool isReadOnly() const { return _options.readOnly; }
    const FreezeConfig &clampedFreezeConfig() const { return _freeze; }

    // The grid's actions, as the key bindings run them.
    bool dispatchAction(const WorksheetIntent &intent);
    bool isActionEnabled(const WorksheetIntent &intent) const;
    const ShortcutList &shortcuts() const { return _bindings; }
    // Offers a key to the bindings; true when an enabled action took it.
    bool handleShortcutKey(QKeyEvent *event);

    void invalidateAndRebuild();
    const std::optional<CellRange> &pendingCutRange() const { return _pendingCutRange; }
    void setPendingCutRange(const std::optional<CellRange> &range);
    void ensureSelectionVisible();
    void scrollCellToCenter(CellCoordinate cell);
    bool startIntegratedEdit(CellCoordinate cell, EditTrigger trigger, const std::optional<QString> &initialText = std::nullopt,
                             const std::optional<QPointF> &tapPosition = std::nullopt);
    WorksheetActionContext &actionContext() { return *_actionContext; }
    ClipboardHandler &clipboardHandler() { return *_clipboard; }
    void jumpToDataEdge(CellCoordinate cell, int rowStep, int columnStep);
    void autoFitRow(int row);
    void autoFitColumn(int column);
    void completeFill(const CellRange &source, CellCoordinate target);

    // Rendering, for tests and benchmarks as well as the paint event. A
    // frame painted this way is always complete.
    void paintGrid(QPainter &painter, QSizeF size);
    // What a frame for the window's own surface may do: record changed
    // tiles within a budget (the rest follow in later turns, their old
    // pictures shown meanwhile), and copy the frozen bands from the pictures
    // kept of them (on an image target at whole device pixels only).
    struct FrameOptions {
        bool recordWithinBudget = false;
        bool keepFrozenPictures = false;
    };
    void paintGrid(QPainter &painter, QSizeF size, FrameOptions options);
    LayoutSolver *layoutSolver() const { return _layout.get(); }
    TileManager *tileManager() const { return _tileManager.get(); }
    TilePainter *tilePainter() const { return _tilePainter.get(); }
    SelectionLayer *selectionLayer() const { return _selectionLayer.get(); }
    SelectionRenderer *selectionRenderer() const { return _selectionRenderer.get(); }
    FormulaReferenceLayer *formulaReferenceLayer() const { return _formulaLayer.get(); }
    CutIndicatorLayer *cutIndicatorLayer() const { return _cutLayer.get(); }
    FrozenLayer *frozenLayer() const { return _frozenLayer.get(); }
    WorksheetGestureHandler *gestureHandler() const { return _gesture.get(); }
    WorksheetHitTester *hitTester() const { return _hitTester.get(); }
    CellEditorOverlay *editorOverlay() const { return _editor; }
    int layoutVersion() const { return _layoutVersion; }
    int processedChangeBatches() const { return _processedBatches; }
    std::optional<QRectF> editingBounds() const { return _editingBounds; }
    OnScreenKeyboard *onScreenKeyboard() const { return _keyboard; }
    // The hidden one-pixel field whose focus brings the on-screen keyboard
    // up before the in-cell editor exists; none before the first finger's
    // edit.
    QWidget *keyboardTrigger() const;
    // Brings the edited cell to the middle once the keyboard has come up.
    const QTimer &recentreTimer() const { return _recentreTimer; }
    // Runs while a finger rests on the grid; when it fires the press is a
    // long press, and no tap.
    const QTimer &longPressTimer() const { return _longPressTimer; }
    // Kinetic scrolling of a finger's drag in touch mode (a fling after the
    // release, a bounce past the ends), through the view's physics.
    QScroller *kineticScroller();
    const ScrollSuppressor &scrollSuppressor() const { return _suppressor; }
    SuppressibleBouncingPhysics scrollPhysics() const { return SuppressibleBouncingPhysics(&_suppressor); }
    // While suppressed a drag does not scroll and a running fling stops.
    void setScrollSuppressed(bool suppressed);
    // How far the content is drawn past its ends while it bounces.
    QPointF overshoot() const { return _overshoot; }

    // The scroll bars' strip at the right and bottom edges, where presses
    // are not gestures.
    bool isInScrollbarArea(QPointF position) const;
    QRectF contentArea() const;
    static double calcAutoScrollDelta(double position, double minimum, double maximum);

    // Used by the in-cell editor.
    void commitAndNavigate(CellCoordinate cell, const std::optional<CellValue> &value, int rowDelta, int columnDelta,
                           const std::optional<CellFormat> &detectedFormat, const std::optional<RichText> &richText);
    void commitInPlace(CellCoordinate cell, const std::optional<CellValue> &value, const std::optional<CellFormat> &detectedFormat,
                       const std::optional<RichText> &richText);
    void cancelFromEditor();
    void onFormulaArrowKey(int key, bool shift);
    void insertFormulaRef(CellCoordinate cell);
    void insertFormulaRangeRef(CellCoordinate start, CellCoordinate current);
    const FormulaReferenceConfig &formulaConfig() const { return _options.formulaReferenceConfig; }
    QWidget *gridFocusTarget() { return this; }

signals:
    // Before an in-cell edit opens by F2 or a double click (also when the
    // edit controller then refuses the cell).
    void editCellRequested(worksheet::CellCoordinate cell);
    // A primary press (the focus cell after it) or a touch tap on a cell.
    void cellTapped(worksheet::CellCoordinate cell);
    void cellSecondaryTapped(worksheet::CellCoordinate cell, QPoint globalPosition);
    // An in-cell edit was written to the store as one "Edit cell" step.
    void cellEditCommitted(worksheet::CellCoordinate cell);
    // An enabled action ran for the intent (a key, the controller or a host).
    void actionInvoked(const worksheet::WorksheetIntent &intent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void initController();
    void initLayout();
    void initRendering();
    void initLayers();
    // Tells the tile painter which cells the frozen panes draw over.
    void syncCoveredPanes();
    FreezeConfig clampFreeze(FreezeConfig config) const;
    void createGestureHandler();
    void rebuild();
    void layoutViewport();
    void syncScrollBars();
    // update() of everything but the scroll bars.
    void updateCells();
    void onControllerChanged();
    void onDataChanged(const DataChangeEvent &event);
    void processPendingDataChanges();
    void runTilePrefetch();
    void runTileRefresh();
    // Tiles, and the frozen bands' pictures where the cells are theirs.
    void invalidateTiles(const CellRange &range);
    void invalidateAllTiles();
    void onEditTextChanged();
    void updateEditorOverlay();
    void clearEditingCell();
    void updateFormulaReferences();
    bool handleKeyBeforeShortcuts(QKeyEvent *event);
    bool cancelActiveDrag();
    void handleSecondaryCellTap(QMouseEvent *event);
    // The press of a double click or a finger's double tap, before the
    // press itself is handled; true when the press is spent on it.
    bool handleDoubleTapDown(QPointF position);
    // What an open edit makes of a primary press; true when the press ends
    // there (inside the editor, or a reference pointed at in a formula).
    bool offerPressToEdit(QPointF position);
    void commitOpenEdit();
    void raiseOnScreenKeyboard();
    void onKeyboardRectangleChanged();
    // How far the on-screen keyboard reaches up into the view.
    double keyboardOverlap() const;
    void onLongPress();
    QPointF scrollOffset() const;
    double zoom() const { return _controller->zoom(); }
    QPointF headerOffset() const;
    void applyTrackpadZoom(QPointF position, double factor);
    void scrollBy(QPointF delta);
    void onResizeRow(int row, double delta);
    void onResizeColumn(int column, double delta);
    void applyResizeToSelectedRows(int row);
    void applyResizeToSelectedColumns(int column);
    void recordResizeUndo();
    void startAutoScroll();
    void onAutoScrollTick();
    void stopAutoScroll();
    void adjustSmartFillFormulas(const CellRange &source, const CellRange &filled);
    std::optional<QRectF> editorViewRect() const;
    void updateCursor(QPointF position);
    bool handleTouch(QTouchEvent *event);
    void handleTouchPress(int id, QPointF position, quint64 time);
    void handleTouchMove(QPointF position);
    void handleTouchRelease(QPointF position, quint64 time);
    bool handleScrollPrepare(QScrollPrepareEvent *event);
    void handleKineticScroll(QScrollEvent *event);
    void feedKineticScroller(int input, QPointF position);
    double resizeTolerance() const { return _options.touchMode ? 12 : 4; }
    double borderTolerance() const { return _options.touchMode ? 12 : 4; }
    double handleSize() const { return _options.touchMode ? 12 : 0; }

    SparseWorksheetData *_data;
    QPointer<WorksheetController> _controller;
    QPointer<EditController> _editController;
    WorksheetOptions _options;
    FreezeConfig _freeze;
    ShortcutList _bindings;
    std::unique_ptr<WorksheetActions> _actions;

    std::unique_ptr<LayoutSolver> _layout;
    std::unique_ptr<WorksheetHitTester> _hitTester;
    std::unique_ptr<TilePainter> _tilePainter;
    std::unique_ptr<TileManager> _tileManager;
    // The ring of tiles around the viewport is recorded between frames.
    bool _prefetchScheduled = false;
    // A frame for the screen records changed tiles for at most this long;
    // the rest follow in turns of the same length before the finished
    // frame is painted, so a paste over the whole view never holds the
    // event loop for the time of every tile.
    static constexpr qint64 kTileRecordBudgetNs = 2'000'000;
    bool _refreshScheduled = false;
    std::unique_ptr<WorksheetGestureHandler> _gesture;
    std::unique_ptr<ScaleHandler> _scaleHandler;
    std::unique_ptr<ClipboardHandler> _clipboard;
    std::unique_ptr<WorksheetActionContext> _actionContext;
    std::unique_ptr<SelectionRenderer> _selectionRenderer;
    std::unique_ptr<HeaderRenderer> _headerRenderer;
    std::unique_ptr<SelectionLayer> _selectionLayer;
    std::unique_ptr<HeaderLayer> _headerLayer;
    std::unique_ptr<FrozenLayer> _frozenLayer;
    std::unique_ptr<FormulaReferenceLayer> _formulaLayer;
    std::unique_ptr<CutIndicatorLayer> _cutLayer;
    QVariantAnimation _cutAnimation;
    QVariantAnimation _formulaAnimation;
    std::optional<CellRange> _pendingCutRange;
    int _layoutVersion = 0;
    int _processedBatches = 0;
    DataChangeStream::Subscription _dataSubscription;
    std::optional<QList<DataChangeEvent>> _pendingDataChanges;
    QMetaObject::Connection _controllerConnection;
    QMetaObject::Connection _editConnection;

    QScrollBar *_horizontalBar = nullptr;
    QScrollBar *_verticalBar = nullptr;
    bool _syncingBars = false;

    CellEditorOverlay *_editor = nullptr;
    std::optional<QRectF> _editingBounds;
    std::optional<double> _editingTopOffset;
    std::optional<double> _editingRightEdge;
    bool _formulaPointing = false;
    std::optional<CellCoordinate> _formulaPointingStart;

    bool _pressInScrollbar = false;
    bool _lastPointerWasTouch = false;
    std::optional<double> _resizeOriginalSize;
    std::optional<int> _resizeOriginalIndex;
    bool _resizeIsRow = false;
    QTimer _autoScrollTimer;
    std::optional<QPointF> _autoScrollPosition;
    QTimer _recentreTimer;
    QLineEdit *_editorTrigger = nullptr;
    InputMethodKeyboard *_systemKeyboard = nullptr;
    QPointer<OnScreenKeyboard> _keyboard;
    QMetaObject::Connection _keyboardConnection;
    // The keyboard's height at the last look, to tell when it came up.
    double _lastViewInset = 0;
    ScrollSuppressor _suppressor;
    QPointF _overshoot;
    QElapsedTimer _touchClock;
    QHash<int, QPointF> _touchPoints;
    double _pinchStartDistance = 0;
    std::optional<QPointF> _touchPressPosition;
    // A finger's press that may still end as a tap: set at the press,
    // dropped once it moves away, a second finger comes or it is held.
    std::optional<QPointF> _tapStart;
    bool _tapStartedWhileEditing = false;
    QTimer _longPressTimer;
    // The last finger tap, which a second one soon after and near it makes
    // a double tap (event time in milliseconds).
    struct LastTap {
        QPointF position;
        quint64 time = 0;
    };
    std::optional<LastTap> _lastTap;
    QHash<QString, std::pair<std::function<bool(const HostIntent &)>, std::function<void(const HostIntent &)>>> _hostActions;

    friend class WorksheetActions;
};

} // namespace worksheet
