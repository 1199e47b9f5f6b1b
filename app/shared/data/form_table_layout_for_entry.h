#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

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

// Everything data entry, checks and printing need of one form table. Grid
// indices are 1-based; title cells are keyed "<row>_<col>".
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
    QMap<QString, QString> titleTextByRowCol;
    QSet<QString> mergedTitleCoverKeys;
    QMap<QString, QString> titleAnchorByKey;
    QMap<QString, QString> titleHorizontalAlignByAnchor;
    QMap<QString, QString> titleVerticalAlignByAnchor;
    QMap<QString, FormTableTitleCellStyle> titleStyleByAnchor;

    static QString titleKey(int row, int column);

    // The readers of a layout put its titles only through these.
    void setTitleText(int row, int column, const QString &text);
    // The cell (row, column) belongs to the block anchored at (anchorRow, anchorColumn).
    void setTitleAnchor(int row, int column, int anchorRow, int anchorColumn);
    // The cell is covered by another cell's merge.
    void markTitleCover(int row, int column);
    void setTitleHorizontalAlign(int row, int column, const QString &code);
    void setTitleVerticalAlign(int row, int column, const QString &code);
    void setTitleStyle(int row, int column, const FormTableTitleCellStyle &style);

    // Records the block of a title cell anchored at (row, column) and ending
    // at (endRow, endColumn), bounds in either order: every cell maps to the
    // anchor, every cell but the anchor is a cover cell.
    void addTitleBlock(int row, int column, int endRow, int endColumn);

    QString titleAnchorKey(int row, int column) const;
    std::pair<int, int> titleAnchorIndices(int row, int column) const;
    QString titleAt(int row, int column) const;
    // "" for a cell covered by another cell's merge.
    QString displayTitleAt(int row, int column) const;
    QString titleHorizontalAlignCode(int row, int column) const; // "L" when none
    QString titleVerticalAlignCode(int row, int column) const;   // "T" when none
    FormTableTitleCellStyle titleStyleFor(int row, int column) const;

    // Drops every U+FEFF, turns U+00A0 into a blank, trims.
    static QString normalizeTitleText(const QString &text);
    bool operator==(const FormTableLayoutForEntry &) const = default;
};

// The layout of one table, or none when the table does not exist.
class FormTableLayoutLoader {
public:
    virtual ~FormTableLayoutLoader() = default;
    virtual std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) = 0;
};
