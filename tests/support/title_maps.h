#pragma once

#include "shared/data/form_table_layout_for_entry.h"

#include <QMap>
#include <QSet>
#include <QString>

// A layout's title cells as maps keyed "<row>_<col>", the shape the wire
// lists them in: lets a test state a whole layout's titles in one line.
namespace title_maps {

inline QMap<QString, QString> texts(const FormTableLayoutForEntry &layout)
{
    QMap<QString, QString> out;
    layout.forEachTitleCell([&out](const FormTableTitleCell &c) {
        if (c.text)
            out.insert(FormTableLayoutForEntry::titleKey(c.row, c.column), *c.text);
    });
    return out;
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
    QMap<QString, QString> out;
    layout.forEachTitleCell([&out](const FormTableTitleCell &c) {
        if (c.horizontalAlign)
            out.insert(FormTableLayoutForEntry::titleKey(c.row, c.column), *c.horizontalAlign);
    });
    return out;
}

inline QMap<QString, QString> verticalAligns(const FormTableLayoutForEntry &layout)
{
    QMap<QString, QString> out;
    layout.forEachTitleCell([&out](const FormTableTitleCell &c) {
        if (c.verticalAlign)
            out.insert(FormTableLayoutForEntry::titleKey(c.row, c.column), *c.verticalAlign);
    });
    return out;
}

inline QMap<QString, FormTableTitleCellStyle> styles(const FormTableLayoutForEntry &layout)
{
    QMap<QString, FormTableTitleCellStyle> out;
    layout.forEachTitleCell([&out](const FormTableTitleCell &c) {
        if (c.style)
            out.insert(FormTableLayoutForEntry::titleKey(c.row, c.column), *c.style);
    });
    return out;
}

} // namespace title_maps
