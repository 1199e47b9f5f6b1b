#pragma once

#include "shared/data/cell_value_map.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The cell values of the year's tables, of organisations and of summary reports.
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
class FormCellValuesStore {
public:
    virtual ~FormCellValuesStore() = default;

    virtual CellValueMap loadCellValues(qint64 hospitalId, qint64 tableId, int year) = 0;
    // The summary report's own values (report id 0).
    virtual CellValueMap loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year) = 0;
    // Local only. Organisations without stored cells are absent.
    virtual QMap<qint64, CellValueMap> loadDataCellValuesForHospitals(const QList<qint64> &hospitalIds,
                                                                      qint64 tableId, int year) = 0;
    // One transaction: applied whole or not at all; a later change of the
    // same cell wins. An empty list does nothing.
    virtual void putCellValuesBatch(const QList<CellValueChange> &changes, qint64 hospitalId, qint64 tableId,
                                    int year) = 0;
    virtual void putSummaryCellValuesBatch(const QList<CellValueChange> &changes, qint64 reportId,
                                           qint64 summaryReportId, qint64 tableId, int year) = 0;
    // Replaces the table's values with the map (keys that are not
    // "<int>_<int>" and zero values skipped), whole or not at all.
    virtual void replaceCellValuesForTable(const CellValueMap &values, qint64 hospitalId, qint64 tableId,
                                           int year) = 0;
    virtual void replaceSummaryCellValuesForTable(const CellValueMap &values, qint64 summaryReportId,
                                                  qint64 tableId, int year) = 0;
    virtual void clearCellValuesForTable(qint64 hospitalId, qint64 tableId, int year) = 0;
    virtual void clearSummaryCellValuesForTable(qint64 reportId, qint64 summaryReportId, qint64 tableId,
                                                int year) = 0;
};
