#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// Font and layout of one title block.
struct FormTableTitleCellStyle {
    QString fontName;
    int fontSize = 10;
    bool fontBold = false;
    bool fontItalic = false;
    int orientation = 0;
    int indent = 0;

    bool operator==(const FormTableTitleCellStyle &) const = default;
};

// What the layout holds of one title cell, as seen by a walk over the
// titles. A null pointer is a part the cell does not have; the aligns and the
// style are those set on this cell, and count for the cells anchored here.
struct FormTableTitleCell {
    int row = 0;
    int column = 0;
    const QString *text = nullptr; // as stored, not normalised
    std::optional<std::pair<int, int>> anchor;
    bool cover = false;
    const QString *horizontalAlign = nullptr;
    const QString *verticalAlign = nullptr;
    const FormTableTitleCellStyle *style = nullptr;
};

// The title cells of one table keyed by their (row, column). Thousands of
// titles are read for every table opened: one record per cell, found by a
// packed integer, with the alignment codes and styles (which repeat from
// cell to cell) kept once.
class FormTableTitleCells {
public:
    struct Record {
        int row = 0;
        int column = 0;
        int anchorRow = 0;
        int anchorColumn = 0;
        QString text;
        int horizontal = -1; // index into the codes, -1 when none
        int vertical = -1;
        int style = -1; // index into the styles, -1 when none
        bool hasText = false;
        bool hasAnchor = false;
        bool cover = false;
    };

    void reserve(qsizetype cells);
    qsizetype size() const { return qsizetype(_records.size()); }
    bool isEmpty() const { return _records.empty(); }

    const Record *find(int row, int column) const;
    Record &at(int row, int column); // made when missing

    void setHorizontal(Record &record, const QString &code) { record.horizontal = internCode(code); }
    void setVertical(Record &record, const QString &code) { record.vertical = internCode(code); }
    void setStyle(Record &record, const FormTableTitleCellStyle &style);

    const QString *code(int index) const { return index < 0 ? nullptr : &_codes[index]; }
    const FormTableTitleCellStyle *style(int index) const { return index < 0 ? nullptr : &_styles[size_t(index)]; }
    const std::vector<Record> &records() const { return _records; }

    FormTableTitleCell view(const Record &record) const;

    // Equal when they hold the same cells with the same parts, whatever the
    // order the cells were set in.
    bool operator==(const FormTableTitleCells &other) const;

private:
    static quint64 packed(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
    int internCode(const QString &code);

    std::vector<Record> _records;
    QHash<quint64, qsizetype> _index;
    size_t _hint = 0; // the record last set
    QStringList _codes;
    std::vector<FormTableTitleCellStyle> _styles;
};

// Everything data entry, checks and printing need of one form table. Grid
// indices are 1-based. Where a title cell is named by text (on the wire, in
// `titleAnchorKey`) it is "<row>_<col>".
struct FormTableLayoutForEntry {
    qint64 tableId = 0;
    int fixedColumns = 0;
    int fixedRows = 0;
    bool floatType = false;
    int scan = 0;
    bool isCalculatedForm = false;
    int totalColumns = 0;
    int totalRows = 0;
    QMap<int, double> columnWidthsByIndex;
    QMap<int, double> rowHeightsByIndex;

    static QString titleKey(int row, int column);
    // The (row, column) of a key written by titleKey, none for any other text
    // (leading zeros, blanks, a plus sign, out of range).
    static std::optional<std::pair<int, int>> titleKeyIndices(QStringView key);
    static std::optional<std::pair<int, int>> titleKeyIndices(std::string_view key);
    // The order of the two cells' keys as texts: the order the wire lists them in.
    static bool titleKeyLess(int row, int column, int otherRow, int otherColumn);

    // Records the block of a title cell anchored at (row, column) and ending
    // at (endRow, endColumn), bounds in either order: every cell maps to the
    // anchor, every cell but the anchor is a cover cell.
    void addTitleBlock(int row, int column, int endRow, int endColumn);

    void setTitleText(int row, int column, const QString &text);
    void setTitleAnchor(int row, int column, int anchorRow, int anchorColumn);
    void markTitleCover(int row, int column);
    void setTitleHorizontalAlign(int row, int column, const QString &code);
    void setTitleVerticalAlign(int row, int column, const QString &code);
    void setTitleStyle(int row, int column, const FormTableTitleCellStyle &style);
    void reserveTitleCells(qsizetype cells) { _titles.reserve(cells); }

    QString titleAnchorKey(int row, int column) const;
    std::pair<int, int> titleAnchorIndices(int row, int column) const;
    QString titleAt(int row, int column) const;
    // The text as stored, "" when the cell has none.
    QString storedTitleText(int row, int column) const;
    bool hasTitleText(int row, int column) const;
    // "" for a cell covered by another cell's merge.
    QString displayTitleAt(int row, int column) const;
    bool isTitleCover(int row, int column) const;
    QString titleHorizontalAlignCode(int row, int column) const; // "L" when none
    QString titleVerticalAlignCode(int row, int column) const;   // "T" when none
    FormTableTitleCellStyle titleStyleFor(int row, int column) const;

    qsizetype titleCellCount() const { return _titles.size(); }
    // Every title cell once, in no particular order.
    template <class F>
    void forEachTitleCell(F &&f) const
    {
        for (const FormTableTitleCells::Record &record : _titles.records())
            f(_titles.view(record));
    }
    // Every title cell once, in the order of their keys as texts.
    template <class F>
    void forEachTitleCellInKeyOrder(F &&f) const
    {
        for (const FormTableTitleCells::Record *record : recordsInKeyOrder())
            f(_titles.view(*record));
    }
    const FormTableTitleCells &titleCells() const { return _titles; }

    // Drops every U+FEFF, turns U+00A0 into a blank, trims.
    static QString normalizeTitleText(const QString &text);
    bool operator==(const FormTableLayoutForEntry &) const = default;

private:
    std::vector<const FormTableTitleCells::Record *> recordsInKeyOrder() const;
    const FormTableTitleCells::Record *anchorRecord(int row, int column) const;

    FormTableTitleCells _titles;
};

// The layout of one table, or none when the table does not exist.
class FormTableLayoutLoader {
public:
    virtual ~FormTableLayoutLoader() = default;
    virtual std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) = 0;
};
