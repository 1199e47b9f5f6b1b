#pragma once

#include "shared/data/cell_value_map.h"
#include "features/form_data_entry/data/form_data_table_nav_item.h"
#include "features/form_data_entry/data/form_table_fill_context.h"
#include "shared/data/form_data_catalog_records.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/data/control_record.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// What the table fill screen reads besides the values: layout, titles of
// the screen, the order of tables to step through and the table's own
// controls.
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
class FormTableFillStore : public FormTableLayoutLoader {
public:
    ~FormTableFillStore() override = default;

    // None when the table does not exist.
    std::optional<FormTableLayoutForEntry> loadTableLayout(qint64 tableId) override = 0;
    virtual std::optional<FormTableFillContext> loadTableFillContext(qint64 hospitalId, qint64 tableId,
                                                                     int year) = 0;
    virtual std::optional<FormTableFillContext> loadSummaryTableFillContext(qint64 summaryReportId,
                                                                            qint64 tableId, int year) = 0;
    // «<form> — <table> <title>», or «Таблица» for an unknown table.
    virtual QString loadTableFillScreenTitle(qint64 tableId) = 0;
    virtual std::optional<FormAndTableNames> loadFormAndTableNames(qint64 tableId) = 0;
    virtual std::optional<qint64> loadFormIdForTable(qint64 tableId) = 0;
    virtual std::optional<QString> loadAdministrationTitle(qint64 administrationId) = 0;
    virtual std::optional<QString> loadSummaryReportTitle(qint64 summaryReportId) = 0;
    // Every table of the effective forms of the organisation's institution
    // type (calculated forms excluded), by form name, then table name.
    virtual QList<FormDataTableNavItem> loadDataEntryTableNavigationOrder(qint64 administrationId) = 0;
    // The navigation of the first node the summary report includes.
    virtual QList<FormDataTableNavItem> loadSummaryTableNavigationOrder(qint64 summaryReportId) = 0;
    virtual QList<FormTableIntraControlRule> loadIntraTableControls(qint64 tableId) = 0;
};
