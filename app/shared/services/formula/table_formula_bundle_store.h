#pragma once

#include "shared/services/formula/table_formula_bundle_entry.h"

#include <QList>
#include <optional>

// The stored figures of tables as the formula evaluators and the control
// checks read them: a table's layout with its cell values, keyed for the
// form-level evaluator.
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
class TableFormulaBundleStore {
public:
    virtual ~TableFormulaBundleStore() = default;

    virtual std::optional<TableFormulaBundle> loadTableFormulaBundle(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual std::optional<TableFormulaBundle> loadSummaryTableFormulaBundle(qint64 summaryReportId, qint64 tableId,
                                                                            int year) = 0;
    virtual std::optional<TableFormulaBundleEntry> loadTableFormulaBundleEntry(qint64 hospitalId, qint64 tableId,
                                                                               int year) = 0;
    virtual std::optional<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntry(qint64 summaryReportId,
                                                                                      qint64 tableId, int year) = 0;
    // The entries of many tables in one read: each table once, in the order
    // of its first mention; a table the single read answers with none is
    // left out. The whole-form checks read this way, so that a check through
    // the server costs a few requests, not three per table.
    virtual QList<TableFormulaBundleEntry> loadTableFormulaBundleEntries(qint64 hospitalId,
                                                                         const QList<qint64> &tableIds, int year) = 0;
    virtual QList<TableFormulaBundleEntry> loadSummaryTableFormulaBundleEntries(qint64 summaryReportId,
                                                                                const QList<qint64> &tableIds,
                                                                                int year) = 0;
};
