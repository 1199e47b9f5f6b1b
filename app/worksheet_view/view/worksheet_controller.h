#pragma once

#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet/core/models/freeze_config.h"
#include "worksheet_view/interaction/scroll_axis.h"
#include "worksheet_view/interaction/selection_controller.h"
#include "worksheet_view/interaction/undo_manager.h"
#include "worksheet_view/interaction/zoom_controller.h"
#include "worksheet_view/shortcuts/worksheet_intents.h"

#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <functional>
#include <optional>

namespace worksheet {

// The handle through which a screen steers one grid: selection, zoom, the
// two scroll positions and undo, and once a view shows the grid, cell
// geometry on screen and the grid's actions. The screen creates it with its
// own UndoManager and keeps both; changed() fires on every change of the
// selection, the zoom or either scroll position.
class WorksheetController : public QObject {
    Q_OBJECT
public:
    using ActionDispatcher = std::function<bool(const WorksheetIntent &)>;
    using Length = std::function<double(int)>;

    explicit WorksheetController(UndoManager *undoManager, QObject *parent = nullptr);
    ~WorksheetController() override;

    SelectionController *selection() const { return _selection; }
    ZoomController *zoomController() const { return _zoom; }
    ScrollAxis *horizontalScrollController() const { return _horizontal; }
    ScrollAxis *verticalScrollController() const { return _vertical; }
    UndoManager *undoManager() const { return _undoManager; }
    LayoutSolver *layoutSolver() const { return _layoutSolver; }
    double rowHeaderWidth() const { return _rowHeaderWidth; }
    double columnHeaderHeight() const { return _columnHeaderHeight; }
    const FreezeConfig &freezeConfig() const { return _freezeConfig; }
    void setFreezeConfig(FreezeConfig config) { _freezeConfig = config; }

    double scrollX() const { return _horizontal->offset(); }
    double scrollY() const { return _vertical->offset(); }
    double zoom() const { return _zoom->value(); }
    void setZoom(double zoom) { _zoom->setValue(zoom); }
    void zoomIn() { _zoom->zoomIn(); }
    void zoomOut() { _zoom->zoomOut(); }

    void selectCell(CellCoordinate cell) { _selection->selectCell(cell); }
    void clearSelection() { _selection->clear(); }
    std::optional<CellRange> selectedRange() const { return _selection->selectedRange(); }
    std::optional<CellCoordinate> focusCell() const { return _selection->focus(); }
    bool hasSelection() const { return _selection->hasSelection(); }

    bool canUndo() const { return _undoManager && _undoManager->canUndo(); }
    bool canRedo() const { return _undoManager && _undoManager->canRedo(); }
    // Through the attached view's actions; nothing without a view.
    bool undo() { return invokeAction(UndoIntent{}); }
    bool redo() { return invokeAction(RedoIntent{}); }
    // True when an enabled action ran.
    bool invokeAction(const WorksheetIntent &intent);

    // The cell's rectangle in the view's own coordinates (headers
    // included); none without an attached view.
    std::optional<QRectF> getCellScreenBounds(CellCoordinate cell) const;
    // Scrolls as little as brings the cell into view. With a top inset its
    // row comes to rest that many logical pixels below the frozen rows, also
    // when it is already visible (a row too tall for that shows its bottom
    // at the bottom edge); the column still scrolls only as far as it must.
    void ensureCellVisible(CellCoordinate cell, QSizeF viewportSize, std::optional<double> topInset = std::nullopt);
    void scrollToCell(CellCoordinate cell, const Length &columnLeft, const Length &columnWidth, const Length &rowHeight,
                      const Length &rowTop, double headerHeight, double headerWidth, QSizeF viewportSize,
                      std::optional<double> topInset = std::nullopt);

    // Used by the view.
    void attachLayout(LayoutSolver *layout, double rowHeaderWidth, double columnHeaderHeight);
    void detachLayout() { _layoutSolver = nullptr; }
    void attachActionDispatcher(ActionDispatcher dispatcher) { _dispatcher = std::move(dispatcher); }
    void detachActionDispatcher() { _dispatcher = nullptr; }
    void markAttachedToView() { _attachedToView = true; }
    bool isAttachedToView() const { return _attachedToView; }

signals:
    void changed();

private:
    void onControllerChanged();
    void adjustScrollForZoom(double oldZoom, double newZoom);

    SelectionController *_selection;
    ZoomController *_zoom;
    ScrollAxis *_horizontal;
    ScrollAxis *_vertical;
    UndoManager *_undoManager;
    ActionDispatcher _dispatcher;
    LayoutSolver *_layoutSolver = nullptr;
    double _rowHeaderWidth = 0;
    double _columnHeaderHeight = 0;
    FreezeConfig _freezeConfig;
    double _lastZoom;
    bool _attachedToView = false;
};

} // namespace worksheet
