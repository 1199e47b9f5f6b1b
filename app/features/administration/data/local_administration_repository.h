/*
 * Declares the AdministrationRepository implementation that works directly on a local database.
 * The methods are const because they change rows behind the pointer, not the object itself.
 */
#pragma once

#include "core/database/local_database.h"
#include "features/administration/data/administration_repository.h"

#include <memory>

// The administration tree on a year's main database (borrowed, never closed).
class LocalAdministrationRepository : public AdministrationRepository {
public:
    // The pointer must not be null, as the methods dereference it without a check.
    explicit LocalAdministrationRepository(std::shared_ptr<LocalDatabase> database) : _database(std::move(database)) {}

    QList<AdministrationTreeNode> loadTree() const override;
    std::optional<AdministrationRecord> getById(qint64 id) const override;
    qint64 insert(std::optional<qint64> parentId, const QString &title, qint64 medicalType = 0, bool country = false,
                  const QString &orvanta1Id = {}) const override;
    void update(const AdministrationRecord &record) const override;
    void deleteById(qint64 id) const override;
    QList<MedicalTypeDropdownRow> loadMedicalTypeOptions() const override;
    qint64 insertImportedTree(const QList<AdministrationImportNode> &nodes) const override;

private:
    // Shared ownership keeps the database object alive at least as long as this repository.
    std::shared_ptr<LocalDatabase> _database;
};
