#pragma once

#include "shared/data/form_table_layout_for_entry.h"

#include <QMap>
#include <QSet>
#include <QString>

// A layout's title cells as maps keyed "<row>_<col>", the shape the wire
// lists them in: lets a test state a whole layout's titles in one line.
namespace title_maps {

// The cells that have a part, keyed "<row>_<col>": part(cell) answers a
// pointer to the part's value, or null where the cell has none.
template <typename Value, typename Part>
QMap<QString, Value> partMap(const FormTableLayoutForEntry &layout, Part part)
{
    QMap<QString, Value> out;
    layout.forEachTitleCell([&out, &part](const FormTableTitleCell &c) {
        if (const auto *value = part(c))
            out.insert(FormTableLayoutForEntry::titleKey(c.row, c.column), Value(*value));
    });
    return out;
}

inline QMap<QString, QString> texts(const FormTableLayoutForEntry &layout)
{
    return partMap<QString>(layout, [](const FormTableTitleCell &c) { return c.text; });
}

inline QSet<QString> covers(const FormTableLayoutForEntry &layout)
{
    QSet<QString> out;
    layout.forEachTitleCell([&out](const FormTableTitleCell &c) {
        if (c.cover)
            out.insert(FormTableLayoutForEntry::titleKey(c.row, c.column));
    });
    return out;
}

inline QMap<QString, QString> anchors(const FormTableLayoutForEntry &layout)
{
    QMap<QString, QString> out;
    layout.forEachTitleCell([&out](const FormTableTitleCell &c) {
        if (c.anchor)
            out.insert(FormTableLayoutForEntry::titleKey(c.row, c.column),
                       FormTableLayoutForEntry::titleKey(c.anchor->first, c.anchor->second));
    });
    return out;
}

inline QMap<QString, QString> horizontalAligns(const FormTableLayoutForEntry &layout)
{
    return partMap<QString>(layout, [](const FormTableTitleCell &c) { return c.horizontalAlign; });
}

inline QMap<QString, QString> verticalAligns(const FormTableLayoutForEntry &layout)
{
    return partMap<QString>(layout, [](const FormTableTitleCell &c) { return c.verticalAlign; });
}

inline QMap<QString, FormTableTitleCellStyle> styles(const FormTableLayoutForEntry &layout)
{
    return partMap<FormTableTitleCellStyle>(layout, [](const FormTableTitleCell &c) { return c.style; });
}

} // namespace title_maps
