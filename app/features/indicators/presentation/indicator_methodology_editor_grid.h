#pragma once

#include "features/indicators/domain/methodology_axes.h"
#include "features/indicators/data/indicator_formula_cell.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace worksheet {
class EditController;
class SparseWorksheetData;
class UndoManager;
class Worksheet;
class WorksheetController;
struct CellCoordinate;
} // namespace worksheet

// The methodology table on the spreadsheet grid: the corner, the column
// headers in the first row, the row headers in the first column and the
// formulas in the body, with the row heights and column widths of the axis
// titles. The grid is read-only (texts are edited below it); dragging a
// header edge changes a size, which is reported when the drag ends.
class IndicatorMethodologyEditorGrid : public QWidget {
    Q_OBJECT
public:
    explicit IndicatorMethodologyEditorGrid(QWidget *parent = nullptr);
    ~IndicatorMethodologyEditorGrid() override;

    void setContent(const MethodologyAxesForDisplay &layout, const QList<IndicatorAxisTitle> &rowTitles,
                    const QList<IndicatorAxisTitle> &columnTitles, const QList<IndicatorFormulaCell> &formulas);
    void setSelected(const std::optional<MethodologyCellRef> &selected);

    // Grid position (row, column) of a reference and back.
    std::optional<MethodologyCellRef> refAt(int row, int column) const;
    std::optional<std::pair<int, int>> positionOf(const MethodologyCellRef &ref) const;
    QString textAt(int row, int column) const;
    double columnWidthAt(int position) const;
    double rowHeightAt(int position) const;
    worksheet::Worksheet *worksheetView() const;

    // Size rules of the stored sizes: below 1 gives the fallback, others clamped.
    static double columnWidthPx(std::optional<qint64> size, double fallback);
    static double rowHeightPx(std::optional<qint64> size, double fallback);
    // A finished drag: the size to store, rounded and clamped.
    static qint64 storedWidth(double dragged);
    static qint64 storedHeight(double dragged);

    // As a finished drag would report it (tests).
    void finishResize(bool isRow, int position, double size);

    // A size handle: a strip 6 px wide along the right edge of a header-row
    // cell (a column's width) or 6 px high along the bottom edge of a
    // header-column cell (a row's height), in the grid view's coordinates.
    struct Handle {
        bool isRow = false;
        int position = 0;
        bool operator==(const Handle &) const = default;
    };
    static constexpr double kHandleStrip = 6.0;
    std::optional<Handle> handleAt(const QPointF &point) const;
    bool isResizing() const { return _drag.has_value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void cellSelected(const MethodologyCellRef &ref);
    void cellContextMenu(const MethodologyCellRef &ref, const QPoint &globalPos);
    // position 0 is the header column (width) or header row (height).
    void columnWidthChanged(int position, qint64 width);
    void rowHeightChanged(int position, qint64 height);

private:
    void rebuild();
    void dropWorksheet();
    void onUndoChanged();

    MethodologyAxesForDisplay _layout;
    QList<IndicatorAxisTitle> _rowTitles;
    QList<IndicatorAxisTitle> _columnTitles;
    QList<IndicatorFormulaCell> _formulas;
    QList<double> _colWidths;
    QList<double> _rowHeights;
    size_t _sizeSignature = 0;
    std::optional<MethodologyCellRef> _selected;
    std::unique_ptr<worksheet::UndoManager> _undo;
    std::unique_ptr<worksheet::WorksheetController> _controller;
    std::unique_ptr<worksheet::EditController> _edit;
    std::unique_ptr<worksheet::SparseWorksheetData> _data;
    QPointer<worksheet::Worksheet> _grid;
    bool _applying = false;
    struct Drag {
        Handle handle;
        double pressAt = 0;
        double startSize = 0;
    };
    std::optional<Drag> _drag;
    void dragTo(double pointer);
};
