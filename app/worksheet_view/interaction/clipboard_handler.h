#pragma once

#include "worksheet_view/interaction/selection_controller.h"
#include "worksheet_view/interaction/tsv_clipboard_serializer.h"

#include <functional>

namespace worksheet {

// Copy, cut and paste of one grid through the system clipboard's plain text.
class ClipboardHandler {
public:
    using RecordUndo = std::function<void(const QString &description, const CellRange &range, const std::function<void()> &mutation)>;

    ClipboardHandler(SparseWorksheetData *data, SelectionController *selection) : _data(data), _selection(selection) {}

    void copy() const;
    // The selection's range once it is on the clipboard; none without one.
    std::optional<CellRange> cut() const;
    // Writes the clipboard's block at the selection's top-left cell, clipped
    // to the grid, as one "Paste" step; with a pending cut the cut cells
    // outside the pasted block are cleared in the same step. Returns the
    // pasted range, none when nothing was pasted.
    std::optional<CellRange> paste(const std::optional<CellRange> &cutRange, const RecordUndo &recordUndo) const;
    // The same with a given text instead of the clipboard's.
    std::optional<CellRange> pasteText(const QString &text, const std::optional<CellRange> &cutRange, const RecordUndo &recordUndo) const;

    const TsvClipboardSerializer &serializer() const { return _serializer; }

private:
    SparseWorksheetData *_data;
    SelectionController *_selection;
    TsvClipboardSerializer _serializer;
};

} // namespace worksheet
