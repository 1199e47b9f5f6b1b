/*
 * Turns a set of chosen title cells into editable fields and, on confirmation, into a list of
 * changes to write. The constructor takes one snapshot per target and fills each field with the
 * value the snapshots share; the setters then replace fields and mark them as applying. Numeric
 * fields stay text until apply() parses and checks them, so half-typed input can be held, while
 * the preview reads the same text with fallbacks. The layout itself is never changed here: apply()
 * returns either a message or the writes.
 */
#include "features/form_data_entry/domain/table_title_edit_form.h"

#include "features/form_data_entry/domain/form_table_title_targets.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The value every snapshot shares, or none.
template <typename T>
std::optional<T> commonOf(const QList<TitleCellSnapshot> &snapshots, const std::function<T(const TitleCellSnapshot &)> &of)
{
    // An empty list has no value to share, and first() must not be called on it.
    if (snapshots.isEmpty())
        return std::nullopt;
    const T first = of(snapshots.first());
    // The comparison is exact, also for doubles: widths 72 and 72.5 give no common value. A single
    // cell always yields its own value.
    for (const TitleCellSnapshot &s : snapshots)
        if (!(of(s) == first))
            return std::nullopt;
    return first;
}

// Empty text, "12.5" and numbers that do not fit an int give no value; " 12 " gives 12.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Both bounds are allowed: with 4 and 96, "4" and "96" pass, while "97" gives the same empty
// result as text that is not a number.
std::optional<int> wholeIn(const QString &text, int low, int high)
{
    const auto v = wholeNumber(text);
    return v && *v >= low && *v <= high ? v : std::nullopt;
}

QString widthText(double width)
{
    // 72.0 is shown as "72" and 72.5 as "72.5". The size limit keeps the cast to qint64 in range;
    // infinity equals its own floor and would otherwise reach it.
    if (width == std::floor(width) && std::abs(width) < 1e15)
        return QString::number(qint64(width));
    return QString::number(width, 'g', 12);
}

} // namespace

TableTitleEditForm::TableTitleEditForm(FormTableLayoutForEntry layout, TableTitleEditTargets targets)
    : _layout(std::move(layout)), _targets(std::move(targets))
{
    // The constructor's parameters have been moved from by now, so the members are read instead.
    for (const TableTitleEditTarget &t : _targets)
        _snapshots.append(snapshotFor(_layout, t));

    // A missing common value and a shared empty text both leave the field empty; only the flag
    // tells them apart. Titles "A" and "B" clear the flag, so apply() keeps each cell's own text;
    // two empty titles set it.
    const auto text = commonOf<QString>(_snapshots, [](const auto &s) { return s.title.text; });
    _text = text.value_or(QString());
    _textApplies = text.has_value();
    const auto font = commonOf<QString>(_snapshots, [](const auto &s) { return s.title.fontName; });
    _fontName = font.value_or(QString());
    _fontApplies = font.has_value();
    const auto size = commonOf<int>(_snapshots, [](const auto &s) { return s.title.fontSize; });
    _fontSize = size ? QString::number(*size) : QString();
    _fontSizeApplies = size.has_value();
    const auto indent = commonOf<int>(_snapshots, [](const auto &s) { return s.title.indent; });
    _indent = indent ? QString::number(*indent) : QString();
    _indentApplies = indent.has_value();
    const auto lines = commonOf<int>(_snapshots, [](const auto &s) { return s.lineCount; });
    _lineCount = lines ? QString::number(*lines) : QString();
    _lineCountApplies = lines.has_value();
    const auto width = commonOf<double>(_snapshots, [](const auto &s) { return s.columnWidth; });
    _columnWidth = width ? widthText(*width) : QString();
    _columnWidthApplies = width.has_value();
    // These need no separate flag, because an empty optional already means that the cells differ.
    _bold = commonOf<bool>(_snapshots, [](const auto &s) { return s.title.fontBold; });
    _italic = commonOf<bool>(_snapshots, [](const auto &s) { return s.title.fontItalic; });
    _vertical = commonOf<bool>(_snapshots, [](const auto &s) { return s.title.orientation == 1; });
    _alignHorizontal = commonOf<QString>(_snapshots, [](const auto &s) { return s.title.alignHorizontal; });
    _alignVertical = commonOf<QString>(_snapshots, [](const auto &s) { return s.title.alignVertical; });
}

// Size 12 gives 16.2. Size 10 would give 13.5 and is raised to 14; from size 30 (40.5) upwards the
// result stays at 40.
double TableTitleEditForm::lineHeightForFont(int fontSize)
{
    return std::clamp(fontSize * 1.35, 14.0, 40.0);
}

// The text comes from the anchor cell, while style, alignment, width and height are looked up by
// the target's own indices. The title's indices are the anchor's, and apply() later uses them to
// tell merged titles apart.
TitleCellSnapshot TableTitleEditForm::snapshotFor(const FormTableLayoutForEntry &layout, const TableTitleEditTarget &target)
{
    TitleCellSnapshot s;
    s.rowIndex = target.rowIndex;
    s.colIndex = target.colIndex;
    const auto [anchorRow, anchorCol] = layout.titleAnchorIndices(target.rowIndex, target.colIndex);
    s.title.rowIndex = anchorRow;
    s.title.colIndex = anchorCol;
    s.title.text = layout.storedTitleText(anchorRow, anchorCol);
    const FormTableTitleCellStyle style = layout.titleStyleFor(target.rowIndex, target.colIndex);
    s.title.fontName = style.fontName;
    s.title.fontSize = style.fontSize;
    s.title.fontBold = style.fontBold;
    s.title.fontItalic = style.fontItalic;
    // Any stored orientation but 1 counts as 0. The indent is brought into the 0 to 9 range that
    // apply() demands, so a shared indent left untouched passes its check.
    s.title.orientation = style.orientation == 1 ? 1 : 0;
    s.title.indent = std::clamp(style.indent, 0, 9);
    s.title.alignHorizontal = FormTableTitleTargets::horizontalCodeFromStored(
        layout.titleHorizontalAlignCode(target.rowIndex, target.colIndex));
    s.title.alignVertical = FormTableTitleTargets::verticalCodeFromStored(
        layout.titleVerticalAlignCode(target.rowIndex, target.colIndex));
    s.columnWidth = layout.columnWidthsByIndex.value(target.colIndex, kDefaultColumnWidth);
    // The line count is derived from the row height and the font. The default height 52 at size 10
    // is 52 / 14 = 3.71, which rounds to 4 lines. The clamp matches the range apply() accepts.
    const double height = layout.rowHeightsByIndex.value(target.rowIndex, kDefaultRowHeight);
    s.lineCount = std::clamp(int(std::lround(height / lineHeightForFont(s.title.fontSize))), 1, 99);
    return s;
}

const QStringList &TableTitleEditForm::standardFonts()
{
    static const QStringList fonts = {QString(),
                                      QStringLiteral("Arial Cyr"),
                                      QStringLiteral("Arial"),
                                      QStringLiteral("Times New Roman"),
                                      QStringLiteral("Courier New"),
                                      QStringLiteral("Verdana"),
                                      QStringLiteral("Georgia"),
                                      QStringLiteral("Tahoma"),
                                      QStringLiteral("Trebuchet MS")};
    return fonts;
}

QString TableTitleEditForm::dialogTitle() const
{
    const QString base = QStringLiteral("Корректировка заголовков таблицы");
    return _targets.size() >= 2 ? base + QStringLiteral(" (%1)").arg(_targets.size()) : base;
}

// Setting a field makes it apply even when the new value is empty, so clearing the text writes an
// empty title to every chosen cell. An emptied number field applies too and then fails its check
// in apply().
void TableTitleEditForm::setText(const QString &text)
{
    _text = text;
    _textApplies = true;
}

void TableTitleEditForm::setFontName(const QString &name)
{
    _fontName = name;
    _fontApplies = true;
}

void TableTitleEditForm::setFontSizeText(const QString &text)
{
    _fontSize = text;
    _fontSizeApplies = true;
}

void TableTitleEditForm::setIndentText(const QString &text)
{
    _indent = text;
    _indentApplies = true;
}

void TableTitleEditForm::setLineCountText(const QString &text)
{
    _lineCount = text;
    _lineCountApplies = true;
}

void TableTitleEditForm::setColumnWidthText(const QString &text)
{
    _columnWidth = text;
    _columnWidthApplies = true;
}

QStringList TableTitleEditForm::fontMenuItems() const
{
    // This is a copy, so the append below leaves the shared static list as it was.
    QStringList items = standardFonts();
    const QString own = _fontName.trimmed();
    if (_fontApplies && !own.isEmpty() && !items.contains(own))
        items.append(own);
    return items;
}

std::optional<QString> TableTitleEditForm::fontDropdownValue() const
{
    // No value means the cells differ; an empty string is a real choice, the default font.
    if (!_fontApplies)
        return std::nullopt;
    return _fontName.trimmed();
}

FormTableTitleCellStyle TableTitleEditForm::previewStyle() const
{
    FormTableTitleCellStyle style;
    style.fontName = _fontApplies ? _fontName.trimmed() : QString();
    // Unreadable or empty text falls back to 10 here and to 0 for the indent. No range is checked,
    // so the preview also follows values that apply() would refuse.
    style.fontSize = wholeNumber(_fontSize).value_or(10);
    style.fontBold = _bold.value_or(false);
    style.fontItalic = _italic.value_or(false);
    style.orientation = _vertical.value_or(false) ? 1 : 0;
    style.indent = wholeNumber(_indent).value_or(0);
    return style;
}

QString TableTitleEditForm::previewText() const
{
    if (!_textApplies)
        return QStringLiteral("(разные значения)");
    return _text.isEmpty() ? QStringLiteral(" ") : _text;
}

double TableTitleEditForm::previewHeight() const
{
    // Four lines at size 10 give 56. One line gives 14 and is raised to 36, and tall titles stop
    // at 120.
    const int lines = wholeNumber(_lineCount).value_or(1);
    const double line = lineHeightForFont(wholeNumber(_fontSize).value_or(10));
    return std::clamp(lines * line, 36.0, 120.0);
}

// The checks run in a fixed order and the first failure ends the call, before any write is
// collected. Values the cells shared are checked like typed ones.
std::variant<QString, TableTitleEditWrites> TableTitleEditForm::apply() const
{
    std::optional<int> size, indent, lines;
    std::optional<double> width;
    // The assignment inside the condition is intended: the number is kept for the writes below.
    // When the field does not apply it stays empty, and each cell falls back to its own size.
    if (_fontSizeApplies && !(size = wholeIn(_fontSize, 4, 96)))
        return QStringLiteral("Размер шрифта: целое число 4…96");
    if (_indentApplies && !(indent = wholeIn(_indent, 0, 9)))
        return QStringLiteral("Отступ слева: целое 0…9");
    if (_lineCountApplies && !(lines = wholeIn(_lineCount, 1, 99)))
        return QStringLiteral("Число строк: 1…99");
    if (_columnWidthApplies) {
        bool ok = false;
        QString t = _columnWidth;
        // A decimal comma is accepted: "72,5" is read as 72.5.
        t.replace(u',', u'.');
        const double w = t.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(w) || w < 15 || w > 800)
            return QStringLiteral("Ширина столбца: число 15…800");
        width = w;
    }

    TableTitleEditWrites writes;
    const bool titles = _textApplies || _fontApplies || _fontSizeApplies || _indentApplies || _bold || _italic
                        || _vertical || _alignHorizontal || _alignVertical;
    if (titles) {
        QSet<std::pair<int, int>> seen;
        for (const TitleCellSnapshot &s : _snapshots) {
            // Targets inside one merged title share its anchor, so that title is written once,
            // from the first snapshot that reaches it.
            if (seen.contains({int(s.title.rowIndex), int(s.title.colIndex)}))
                continue;
            seen.insert({int(s.title.rowIndex), int(s.title.colIndex)});
            TableTitleStyle style;
            // Each write carries the whole style, not just the changes. With sizes 10 and 12 and
            // only bold set, both titles become bold and keep 10 and 12.
            style.text = _textApplies ? _text : s.title.text;
            style.alignHorizontal = _alignHorizontal.value_or(s.title.alignHorizontal);
            style.alignVertical = _alignVertical.value_or(s.title.alignVertical);
            style.fontName = _fontApplies ? _fontName.trimmed() : s.title.fontName;
            style.fontSize = size.value_or(s.title.fontSize);
            style.fontBold = _bold.value_or(s.title.fontBold);
            style.fontItalic = _italic.value_or(s.title.fontItalic);
            style.orientation = _vertical.value_or(s.title.orientation == 1) ? 1 : 0;
            style.indent = indent.value_or(s.title.indent);
            writes.titles.append({int(s.title.rowIndex), int(s.title.colIndex), style});
        }
    }
    if (width) {
        QList<int> columns;
        // Widths go to the columns of the chosen cells, not of their anchors, and once per column.
        for (const TitleCellSnapshot &s : _snapshots)
            if (!columns.contains(s.colIndex)) {
                columns.append(s.colIndex);
                writes.columnWidths.append({s.colIndex, *width});
            }
    }
    if (lines) {
        QList<int> rows;
        for (const TitleCellSnapshot &s : _snapshots)
            if (!rows.contains(s.rowIndex)) {
                rows.append(s.rowIndex);
                // The first chosen cell of a row decides the font size used when no common size
                // applies. Three lines at size 20 give 27 * 3 = 81; one line at size 10 gives 14
                // and is raised to 18.
                const int rowSize = size.value_or(s.title.fontSize);
                writes.rowHeights.append({s.rowIndex, std::clamp(lineHeightForFont(rowSize) * *lines, 18.0, 400.0)});
            }
    }
    return writes;
}
