#include "features/report_forms/data/form_data_migration_generator.h"

#include "core/utils/app_error.h"
#include "features/report_forms/data/local_form_structure_hash_service.h"
#include "shared/domain/axis_mutation_journal_store.h"
#include "shared/services/logging/app_logger.h"

#include <algorithm>

std::optional<FormDataMigrationMap> FormDataMigrationGenerator::tryBuildForForm(qint64 formId, const QString &formName) const
{
    const QString tag = QStringLiteral("FormDataMigration");
    QList<AxisMutationIndexEntry> entries;
    for (const AxisMutationIndexEntry &e : _journal.listBatches())
        if (e.status == AxisMutationBatchStatus::applied && axisMutationFormNamesMatch(e.formName, formName))
            entries.append(e);
    if (entries.isEmpty()) {
        AppLogger::instance().info(QStringLiteral("Нет applied axis_mutations для формы %1").arg(formName), tag);
        return std::nullopt;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AxisMutationIndexEntry &a, const AxisMutationIndexEntry &b) { return a.createdAt < b.createdAt; });
    FormDataMigrationMap map;
    std::optional<QString> fromHash;
    for (const AxisMutationIndexEntry &e : entries) {
        std::optional<AxisMutationBatch> batch;
        try {
            batch = _journal.loadBatch(e.id);
        } catch (const std::exception &error) {
            AppLogger::instance().warning(QStringLiteral("Batch %1 пропущен: %2").arg(e.id, exceptionText(error)), tag);
        }
        if (!batch)
            continue;
        // The oldest applied batch knew the structure the map starts from.
        if (!fromHash)
            fromHash = batch->meta.formContentHashBefore.value_or(QString());
        auto it = std::find_if(map.tables.begin(), map.tables.end(),
                               [&](const auto &entry) { return entry.first == batch->meta.tableName; });
        if (it == map.tables.end()) {
            map.tables.append({batch->meta.tableName, {}});
            it = map.tables.end() - 1;
        }
        it->second.append(batch->ops);
    }
    if (map.tables.isEmpty())
        return std::nullopt;
    const QString hash = _hashes.computeFormHash(formId);
    _hashes.saveFormHash(formId, hash);
    AppLogger::instance().info(
        QStringLiteral("Собрана миграция %1: (any) → %2, таблиц=%3").arg(formName, hash).arg(map.tables.size()), tag);
    map.formName = formName.toUpper();
    map.fromHash = fromHash.value_or(QString()).trimmed();
    map.toHash = hash;
    return map;
}
