#pragma once

#include "features/form_data_entry/data/calculated_condition_record.h"
#include "features/form_data_entry/data/form_table_highlight_control.h"
#include "shared/data/control_record.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The controls a table's cells are highlighted by, and the calculation
// conditions of its cells.
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
class FormCalculationConditionsStore {
public:
    virtual ~FormCalculationConditionsStore() = default;

    // The table's own controls, its form's inter-table controls and every
    // inter-form control.
    virtual QList<FormTableHighlightControl> loadTableHighlightControls(qint64 tableId) = 0;
    // One condition per (table, row index, column index); an upsert replaces
    // every column of the one stored there. On the server, writes are for
    // supervisors.
    virtual std::optional<CalculatedConditionRecord> loadCalculatedCondition(qint64 columnIndex, qint64 rowIndex,
                                                                             qint64 tableId) = 0;
    virtual QList<CalculatedConditionRecord> loadCalculatedConditions(qint64 tableId) = 0;
    virtual void upsertCalculatedCondition(const CalculatedConditionRecord &record) = 0;
    virtual void deleteCalculatedCondition(qint64 columnIndex, qint64 rowIndex, qint64 tableId) = 0;
};
