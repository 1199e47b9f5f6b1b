#pragma once

#include <QList>

// One title cell to edit, by its 1-based grid row and column in the stored
// table (header rows and side-title columns counted). It names the cell the
// user pointed at, which may lie anywhere inside a merged title; the editor
// goes from it to the merged title's anchor.
struct TableTitleEditTarget {
    int rowIndex = 0;
    int colIndex = 0;

    bool operator==(const TableTitleEditTarget &) const = default;
};

using TableTitleEditTargets = QList<TableTitleEditTarget>;
