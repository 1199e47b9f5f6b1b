/*
 * Runs the repository calls for one calculation condition away from the caller: each request
 * becomes a job on the serial executor, and its outcome returns as a signal. load() bundles three
 * reads into a single result, while save() and remove() report through the same written and
 * writeFailed signals, so a listener must itself remember which of the two it asked for.
 */
#include "features/calculated_forms/presentation/calculated_condition_edit_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "features/calculated_forms/data/calculation_conditions_repository.h"
#include "features/form_data_entry/data/form_table_fill_store.h"

namespace {

const QString kNoStore = QStringLiteral("Нет хранилища данных формы");

} // namespace

CalculatedConditionEditViewModel::CalculatedConditionEditViewModel(
    std::shared_ptr<CalculationConditionsRepository> conditions, std::shared_ptr<FormTableFillStore> tables,
    std::shared_ptr<SerialExecutor> executor, QObject *parent)
    : QObject(parent), _conditions(std::move(conditions)), _tables(std::move(tables)), _executor(std::move(executor))
{
}

CalculatedConditionEditViewModel::~CalculatedConditionEditViewModel() = default;

bool CalculatedConditionEditViewModel::usable() const
{
    return _conditions && _tables && _executor;
}

void CalculatedConditionEditViewModel::load(qint64 tableId, qint64 rowIndex, qint64 columnIndex)
{
    // This failure is emitted before load() returns, so a caller must have its state ready
    // beforehand.
    if (!usable()) {
        emit loadFailed(kNoStore);
        return;
    }
    // The job captures its own shared pointers and not this, so the repositories stay alive for it
    // even if the view model is destroyed while it waits.
    auto conditions = _conditions;
    auto tables = _tables;
    orvanta::async::whenDone(
        _executor->submit([conditions, tables, tableId, rowIndex, columnIndex] {
            CalculatedConditionEditData r;
            r.types = conditions->loadMedicalTypesTreeForFormulas();
            // The repository takes column before row, the reverse of this class's order; both are
            // qint64, so the compiler would not notice a swap.
            r.stored = conditions->loadCalculatedCondition(columnIndex, rowIndex, tableId);
            r.names = tables->loadFormAndTableNames(tableId);
            return r;
        }),
        this, [this](CalculatedConditionEditData r) { emit loaded(r); },
        [this](const QString &message) { emit loadFailed(message); });
}

void CalculatedConditionEditViewModel::save(const CalculatedConditionRecord &record)
{
    if (!usable()) {
        emit writeFailed(kNoStore);
        return;
    }
    auto conditions = _conditions;
    orvanta::async::whenDone(
        _executor->submit([conditions, record] { conditions->upsertCalculatedCondition(record); }), this,
        [this] { emit written(); }, [this](const QString &message) { emit writeFailed(message); });
}

void CalculatedConditionEditViewModel::remove(qint64 tableId, qint64 rowIndex, qint64 columnIndex)
{
    if (!usable()) {
        emit writeFailed(kNoStore);
        return;
    }
    auto conditions = _conditions;
    orvanta::async::whenDone(
        _executor->submit(
            [conditions, tableId, rowIndex, columnIndex] { conditions->deleteCalculatedCondition(columnIndex, rowIndex, tableId); }),
        this, [this] { emit written(); }, [this](const QString &message) { emit writeFailed(message); });
}
