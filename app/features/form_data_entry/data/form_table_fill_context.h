#pragma once

#include "shared/data/cell_value_map.h"
#include "features/form_data_entry/data/form_data_table_nav_item.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QList>
#include <QString>
#include <optional>

// Everything the fill screen needs to open one table of an organisation or a
// summary report in one answer.
struct FormTableFillContext {
    FormTableLayoutForEntry layout;
    StoredCells cellValues;
    QList<FormDataTableNavItem> navItems;
    QString screenTitle = QStringLiteral("Таблица");
    std::optional<qint64> formId;
    std::optional<QString> formName;
    std::optional<QString> tableName;
    std::optional<QString> hospitalTitle;

    bool operator==(const FormTableFillContext &) const = default;
};
