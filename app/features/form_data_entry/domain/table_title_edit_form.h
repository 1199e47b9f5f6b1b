#pragma once

#include "shared/domain/table_title_cell.h"
#include "features/form_data_entry/domain/table_title_edit_target.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

// What the title editor starts from for one chosen cell: the block's anchor
// cell as stored (its indices, text and look), the width of the chosen
// cell's column and its row's height in lines.
struct TitleCellSnapshot {
    int rowIndex = 0;
    int colIndex = 0;
    TableTitleCell title;
    double columnWidth = 72;
    int lineCount = 4;
};

// What one OK of the title editor writes, in this order.
struct TableTitleEditWrites {
    struct Title {
        int rowIndex = 0;
        int colIndex = 0;
        TableTitleStyle style;
        bool operator==(const Title &) const = default;
    };
    QList<Title> titles;
    QList<std::pair<int, double>> columnWidths;
    QList<std::pair<int, double>> rowHeights;

    bool isEmpty() const { return titles.isEmpty() && columnWidths.isEmpty() && rowHeights.isEmpty(); }
};

// The state of the title editor over one or several title cells. A value the
// cells share starts as theirs and is written; a value they do not share
// starts empty (or unchosen) and is written only once the user sets it, so
// each cell otherwise keeps its own.
class TableTitleEditForm {
public:
    static constexpr double kDefaultColumnWidth = 72;
    static constexpr double kDefaultRowHeight = 52;

    TableTitleEditForm(FormTableLayoutForEntry layout, TableTitleEditTargets targets);

    static TitleCellSnapshot snapshotFor(const FormTableLayoutForEntry &layout, const TableTitleEditTarget &target);
    // The height of one line of text of a font size.
    static double lineHeightForFont(int fontSize);
    // The font list: the theme's default (empty name) and the usual fonts.
    static const QStringList &standardFonts();
    // Next value of a check box: mixed and off turn on, on turns off.
    static bool nextCheck(const std::optional<bool> &current) { return !current.value_or(false); }

    const TableTitleEditTargets &targets() const { return _targets; }
    const QList<TitleCellSnapshot> &snapshots() const { return _snapshots; }
    QString dialogTitle() const;

    // The user's changes.
    void setText(const QString &text);
    void setFontName(const QString &name);
    void setFontSizeText(const QString &text);
    void setIndentText(const QString &text);
    void setLineCountText(const QString &text);
    void setColumnWidthText(const QString &text);
    void toggleBold() { _bold = nextCheck(_bold); }
    void toggleItalic() { _italic = nextCheck(_italic); }
    void toggleVertical() { _vertical = nextCheck(_vertical); }
    void chooseHorizontal(const QString &code) { _alignHorizontal = code; }
    void chooseVertical(const QString &code) { _alignVertical = code; }

    const QString &text() const { return _text; }
    const QString &fontName() const { return _fontName; }
    const QString &fontSizeText() const { return _fontSize; }
    const QString &indentText() const { return _indent; }
    const QString &lineCountText() const { return _lineCount; }
    const QString &columnWidthText() const { return _columnWidth; }
    bool textApplies() const { return _textApplies; }
    bool fontApplies() const { return _fontApplies; }
    bool fontSizeApplies() const { return _fontSizeApplies; }
    bool indentApplies() const { return _indentApplies; }
    bool lineCountApplies() const { return _lineCountApplies; }
    bool columnWidthApplies() const { return _columnWidthApplies; }
    const std::optional<bool> &bold() const { return _bold; }
    const std::optional<bool> &italic() const { return _italic; }
    const std::optional<bool> &vertical() const { return _vertical; }
    const std::optional<QString> &alignHorizontal() const { return _alignHorizontal; }
    const std::optional<QString> &alignVertical() const { return _alignVertical; }

    // The font list's entries (names; "" is the default), with a stored font
    // outside the usual ones added at the end, and the one selected (none
    // while the cells differ).
    QStringList fontMenuItems() const;
    std::optional<QString> fontDropdownValue() const;

    // The preview: its style, the text it shows and its height in pixels.
    FormTableTitleCellStyle previewStyle() const;
    QString previewText() const;
    QString previewHorizontalCode() const { return _alignHorizontal.value_or(QStringLiteral("L")); }
    double previewHeight() const;

    // OK: the first failed rule's message, or the writes (empty when there
    // is nothing to write).
    std::variant<QString, TableTitleEditWrites> apply() const;

private:
    FormTableLayoutForEntry _layout;
    TableTitleEditTargets _targets;
    QList<TitleCellSnapshot> _snapshots;

    QString _text, _fontName, _fontSize, _indent, _lineCount, _columnWidth;
    bool _textApplies = false, _fontApplies = false, _fontSizeApplies = false, _indentApplies = false,
         _lineCountApplies = false, _columnWidthApplies = false;
    std::optional<QString> _alignHorizontal, _alignVertical;
    std::optional<bool> _bold, _italic, _vertical;
};
