#include "shared/data/form_table_layout_for_entry.h"

#include <algorithm>

QString FormTableLayoutForEntry::titleKey(int row, int column)
{
    return QString::number(row) + QLatin1Char('_') + QString::number(column);
}

void FormTableLayoutForEntry::setTitleText(int row, int column, const QString &text)
{
    titleTextByRowCol.insert(titleKey(row, column), text);
}

void FormTableLayoutForEntry::setTitleAnchor(int row, int column, int anchorRow, int anchorColumn)
{
    titleAnchorByKey.insert(titleKey(row, column), titleKey(anchorRow, anchorColumn));
}

void FormTableLayoutForEntry::markTitleCover(int row, int column)
{
    mergedTitleCoverKeys.insert(titleKey(row, column));
}

void FormTableLayoutForEntry::setTitleHorizontalAlign(int row, int column, const QString &code)
{
    titleHorizontalAlignByAnchor.insert(titleKey(row, column), code);
}

void FormTableLayoutForEntry::setTitleVerticalAlign(int row, int column, const QString &code)
{
    titleVerticalAlignByAnchor.insert(titleKey(row, column), code);
}

void FormTableLayoutForEntry::setTitleStyle(int row, int column, const FormTableTitleCellStyle &style)
{
    titleStyleByAnchor.insert(titleKey(row, column), style);
}

void FormTableLayoutForEntry::addTitleBlock(int row, int column, int endRow, int endColumn)
{
    const QString anchor = titleKey(row, column);
    // A stored merge end comes from a file or a request and may lie anywhere:
    // the block is cut at the table's last row and column (when they are
    // known) and at a size no title has, so that a far end costs nothing.
    constexpr qint64 kMaxSpan = 1000;
    const auto within = [](int from, int to, int last) {
        qint64 low = std::min<qint64>(from, to);
        qint64 high = std::max<qint64>(from, to);
        low = std::max<qint64>(low, std::min<qint64>(from, 0));
        if (last > 0)
            high = std::min<qint64>(high, std::max<qint64>(last, from));
        low = std::max<qint64>(low, qint64(from) - kMaxSpan);
        high = std::min<qint64>(high, qint64(from) + kMaxSpan);
        return std::pair<int, int>(int(low), int(high));
    };
    const auto [r0, r1] = within(row, endRow, std::max(totalRows, fixedRows));
    const auto [c0, c1] = within(column, endColumn, std::max(totalColumns, fixedColumns));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const QString key = r == row && c == column ? anchor : titleKey(r, c);
            titleAnchorByKey.insert(key, anchor);
            if (key != anchor)
                mergedTitleCoverKeys.insert(key);
        }
    }
}

QString FormTableLayoutForEntry::titleAnchorKey(int row, int column) const
{
    const QString key = titleKey(row, column);
    return titleAnchorByKey.value(key, key);
}

std::pair<int, int> FormTableLayoutForEntry::titleAnchorIndices(int row, int column) const
{
    const QString anchor = titleAnchorKey(row, column);
    const qsizetype cut = anchor.lastIndexOf(QLatin1Char('_'));
    if (cut < 0)
        return {row, column};
    bool okRow = false;
    bool okCol = false;
    const int r = anchor.left(cut).toInt(&okRow);
    const int c = anchor.mid(cut + 1).toInt(&okCol);
    return okRow && okCol ? std::pair{r, c} : std::pair{row, column};
}

QString FormTableLayoutForEntry::titleAt(int row, int column) const
{
    auto it = titleTextByRowCol.constFind(titleKey(row, column));
    return it == titleTextByRowCol.constEnd() ? QString() : normalizeTitleText(*it);
}

QString FormTableLayoutForEntry::displayTitleAt(int row, int column) const
{
    if (mergedTitleCoverKeys.contains(titleKey(row, column)))
        return QString();
    return titleAt(row, column);
}

QString FormTableLayoutForEntry::titleHorizontalAlignCode(int row, int column) const
{
    return titleHorizontalAlignByAnchor.value(titleAnchorKey(row, column), QStringLiteral("L"));
}

QString FormTableLayoutForEntry::titleVerticalAlignCode(int row, int column) const
{
    return titleVerticalAlignByAnchor.value(titleAnchorKey(row, column), QStringLiteral("T"));
}

FormTableTitleCellStyle FormTableLayoutForEntry::titleStyleFor(int row, int column) const
{
    return titleStyleByAnchor.value(titleAnchorKey(row, column), FormTableTitleCellStyle{});
}

QString FormTableLayoutForEntry::normalizeTitleText(const QString &text)
{
    QString s = text;
    s.remove(QChar(0xFEFF));
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    return s.trimmed();
}
