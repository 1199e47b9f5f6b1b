#pragma once

#include "features/calculated_forms/data/calculated_condition_record.h"
#include "features/calculated_forms/data/medical_type_node_for_entry.h"
#include "shared/data/form_data_catalog_records.h"

#include <QObject>
#include <memory>
#include <optional>

class CalculationConditionsRepository;
class FormTableFillStore;
class SerialExecutor;

// What the condition dialog shows when it opens.
struct CalculatedConditionEditData {
    QList<MedicalTypeNodeForEntry> types;
    std::optional<CalculatedConditionRecord> stored;
    std::optional<FormAndTableNames> names;
};

// The store work of the calculation-condition dialog: the institution-type
// tree, the stored condition and the table's names, its upsert and its
// delete, each on the year pair's serial executor. Outcomes come back as
// signals on the UI thread, so a dialog closed meanwhile hears nothing.
class CalculatedConditionEditViewModel : public QObject {
    Q_OBJECT
public:
    // A view model without a store or an executor fails every call with
    // "Нет хранилища данных формы".
    CalculatedConditionEditViewModel(std::shared_ptr<CalculationConditionsRepository> conditions,
                                     std::shared_ptr<FormTableFillStore> tables,
                                     std::shared_ptr<SerialExecutor> executor, QObject *parent = nullptr);
    ~CalculatedConditionEditViewModel() override;

    void load(qint64 tableId, qint64 rowIndex, qint64 columnIndex);
    void save(const CalculatedConditionRecord &record);
    void remove(qint64 tableId, qint64 rowIndex, qint64 columnIndex);

signals:
    void loaded(const CalculatedConditionEditData &data);
    void loadFailed(const QString &message);
    void written();
    void writeFailed(const QString &message);

private:
    bool usable() const;

    std::shared_ptr<CalculationConditionsRepository> _conditions;
    std::shared_ptr<FormTableFillStore> _tables;
    std::shared_ptr<SerialExecutor> _executor;
};
