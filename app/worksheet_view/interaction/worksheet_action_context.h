#pragma once

#include "worksheet/core/geometry/layout_solver.h"
#include "worksheet_view/interaction/selection_controller.h"
#include "worksheet_view/interaction/undo_manager.h"
#include "worksheet_view/interaction/undo_snapshot.h"

#include <functional>

namespace worksheet {

// Runs changes of the store as undoable steps and applies steps back. The
// grid view hands it its store, selection, undo history and geometry.
class WorksheetActionContext {
public:
    struct Parts {
        SparseWorksheetData *data = nullptr;
        SelectionController *selection = nullptr;
        UndoManager *undoManager = nullptr;
        LayoutSolver *layout = nullptr;
        std::function<void()> invalidateAndRebuild;
    };

    explicit WorksheetActionContext(Parts parts) : _parts(std::move(parts)) {}
    void setParts(Parts parts) { _parts = std::move(parts); }
    const Parts &parts() const { return _parts; }

    // One step over the range, pushed even when the change did nothing.
    void recordUndo(const QString &description, const CellRange &range, const std::function<void()> &mutation);
    void performUndo();
    void performRedo();

private:
    SelectionSnapshot selectionNow() const;
    void apply(const UndoEntry &entry, bool before);

    Parts _parts;
};

} // namespace worksheet
