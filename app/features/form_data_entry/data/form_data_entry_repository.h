#pragma once

#include "shared/data/form_cell_values_store.h"
#include "features/form_data_entry/data/form_table_fill_store.h"
#include "features/form_data_entry/data/table_title_store.h"
#include "shared/data/form_data_catalog_store.h"
#include "shared/services/formula/table_formula_bundle_store.h"
#include "features/form_data_entry/data/form_table_highlight_controls_store.h"

#include <optional>

// The one store of the cell values of the open report year, and of the
// structure and catalogue reads data entry needs. Every operation is
// synchronous and throws AppError (database or transport failures pass
// through unchanged); callers in the desktop program run it on the year
// pair's serial executor.
//
// Cell values are keyed "<column>_<row>" by their stored address (grid index
// plus one, column first). A value of magnitude below 1e-12 is never stored:
// writing it deletes the cell. Summary values of report id 0 are the summary
// report's own; the desktop program writes no other report id.
//
// Two implementations: the local one on the year's main.db and the active
// report level's user-data database, and the remote one over the server's
// form data entry routes, which run the local one on the caller's working
// year. The year arguments of remote calls are not sent: the server always
// works on the caller's working year. Operations marked "local only" fail at
// once with a state error in the remote store (the server offers no route
// for them).
//
// The store is the union of its sections; code that needs one section takes
// that section's interface.
class FormDataEntryRepository : public FormCellValuesStore,
                                public FormTableFillStore,
                                public TableTitleStore,
                                public FormDataCatalogStore,
                                public TableFormulaBundleStore,
                                public FormTableHighlightControlsStore {
public:
    ~FormDataEntryRepository() override = default;

    // Built once on the section's other reads, the same for both stores.
    std::optional<TableFormulaBundle> loadTableFormulaBundle(qint64 hospitalId, qint64 tableId, int year) override;
    std::optional<TableFormulaBundle> loadSummaryTableFormulaBundle(qint64 summaryReportId, qint64 tableId,
                                                                    int year) override;
    std::optional<TableFormulaBundleEntry> loadTableFormulaBundleEntry(qint64 hospitalId, qint64 tableId,
                                                                       int year) override;
    std::optional<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntry(qint64 summaryReportId, qint64 tableId,
                                                                              int year) override;
};
