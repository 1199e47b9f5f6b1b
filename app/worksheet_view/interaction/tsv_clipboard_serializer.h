#pragma once

#include "worksheet/core/data/sparse_worksheet_data.h"

#include <QList>
#include <optional>

namespace worksheet {

// The grid's clipboard text: rows separated by a line feed (none after the
// last), cells by a tab, each cell as its formatted text. A field holding a
// tab, a quote or a line break is quoted with its quotes doubled, as other
// spreadsheet programs write and read it, so such texts survive the trip.
class TsvClipboardSerializer {
public:
    static constexpr qint64 kDenseLimit = 10'000'000;

    using Row = QList<std::optional<CellValue>>;

    QString serialize(const CellRange &range, const SparseWorksheetData &data) const;
    // One trailing line break ends the last row and adds no empty one.
    QList<Row> deserialize(const QString &text) const;

    static QString quoteField(const QString &field);
    // Splits the text into rows of raw fields, honouring quoted fields.
    static QList<QStringList> splitFields(const QString &text);

private:
    static QString cellText(const SparseWorksheetData &data, CellCoordinate cell, const CellValue &value);
    QString serializeDense(const CellRange &range, const SparseWorksheetData &data) const;
};

} // namespace worksheet
