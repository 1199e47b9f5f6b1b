#pragma once

#include "worksheet_view/interaction/undo_entry.h"

#include <QObject>
#include <optional>

namespace worksheet {

// The undo and redo lists of one grid, at most 100 steps to undo. Owned by
// whoever shows the grid, so it can watch and clear it.
class UndoManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 100;

    explicit UndoManager(QObject *parent = nullptr) : QObject(parent) {}

    const QList<UndoEntry> &undoStack() const { return _undo; }
    const QList<UndoEntry> &redoStack() const { return _redo; }
    bool canUndo() const { return !_undo.isEmpty(); }
    bool canRedo() const { return !_redo.isEmpty(); }

    void push(UndoEntry entry);
    std::optional<UndoEntry> undo();
    std::optional<UndoEntry> redo();
    void clear();

signals:
    void changed();

private:
    QList<UndoEntry> _undo;
    QList<UndoEntry> _redo;
};

} // namespace worksheet
