#pragma once

#include <QFont>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <optional>

class OrvantaReadOnlyTable;

// What a breakdown hands to the floating table: a title, the header texts and
// rows of cell texts (a row may be shorter or longer than the header).
struct OrvantaReadOnlyTableData {
    QString title;
    QStringList headers;
    QList<QStringList> rows;
    bool operator==(const OrvantaReadOnlyTableData &) const = default;
};

// A grid cell: row 0 is the header row, row r the data row r - 1.
struct CellRef {
    int row = 0;
    int column = 0;
    bool operator==(const CellRef &) const = default;
};

struct SelRange {
    CellRef anchor;
    CellRef current;
    int row0() const { return std::min(anchor.row, current.row); }
    int row1() const { return std::max(anchor.row, current.row); }
    int col0() const { return std::min(anchor.column, current.column); }
    int col1() const { return std::max(anchor.column, current.column); }
    bool contains(int row, int column) const
    {
        return row >= row0() && row <= row1() && column >= col0() && column <= col1();
    }
};

// A handle to the table state that uses it; it forgets a table that goes or
// that is given another controller.
class OrvantaReadOnlyTableController {
public:
    OrvantaReadOnlyTableController() = default;
    OrvantaReadOnlyTableController(const OrvantaReadOnlyTableController &) = delete;
    OrvantaReadOnlyTableController &operator=(const OrvantaReadOnlyTableController &) = delete;
    // A table that outlives its controller must not point back at it.
    ~OrvantaReadOnlyTableController();
    OrvantaReadOnlyTable *table() const { return _table; }
    void attach(OrvantaReadOnlyTable *table) { _table = table; }
    void detach(OrvantaReadOnlyTable *table)
    {
        if (_table == table)
            _table = nullptr;
    }

private:
    QPointer<OrvantaReadOnlyTable> _table;
};

// A small read-only table of texts with measured column widths, rectangle
// selection by mouse, select-all and copying as tab-separated text.
class OrvantaReadOnlyTable : public QTableView {
    Q_OBJECT
public:
    explicit OrvantaReadOnlyTable(QWidget *parent = nullptr);
    ~OrvantaReadOnlyTable() override;

    void setData(const QStringList &headers, const QList<QStringList> &rows);
    void setController(OrvantaReadOnlyTableController *controller);

    const QStringList &headers() const { return _headers; }
    const QList<QStringList> &tableRows() const { return _rows; }
    int gridRowCount() const { return int(_rows.size()) + 1; }
    int gridColumnCount() const { return int(_headers.size()); }

    void selectAll() override;
    void selectCell(int row, int column, bool extend);
    std::optional<SelRange> selection() const { return _selection; }
    QString cellText(int row, int column) const;
    // The text copySelection puts on the clipboard (empty without headers).
    QString selectionText() const;
    void copySelection();

    // Column index → width. Headers in the header style plus 16, raised by
    // every data cell in the body style plus 16; then 24 below 24, else +2.
    static QMap<int, int> measureColumnWidths(const QFont &body, const QFont &header, const QStringList &headers,
                                              const QList<QStringList> &rows);
    void ensureColumnWidths();
    const QMap<int, int> &columnWidths() const { return _widths; }
    // Whether new lists show the same grid (the same list objects, same lengths).
    bool sameGrid(const QStringList &headers, const QList<QStringList> &rows) const;

    static QString escapeTsv(const QString &text);
    static QFont headerFont();
    static QFont bodyFont();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Model;
    class Delegate;
    friend class Delegate;
    friend class OrvantaReadOnlyTableController;

    QStringList _headers;
    QList<QStringList> _rows;
    std::optional<SelRange> _selection;
    bool _mouseHeld = false;
    QMap<int, int> _widths;
    bool _measured = false;
    QStringList _measuredHeaders;
    QList<QStringList> _measuredRows;
    QFont _measuredBody;
    QFont _measuredHeader;
    OrvantaReadOnlyTableController *_controller = nullptr;
    Model *_model;
};
