/*
 * Declares the store that answers the institution type calls directly from a local database. Its
 * one field is the database handle, so results are read afresh on each call and nothing is cached
 * between calls.
 */
#pragma once

#include "core/database/local_database.h"
#include "features/medical_types/data/medical_types_repository.h"

#include <memory>

// The institution types on a year's main database (borrowed, never closed).
class LocalMedicalTypesRepository : public MedicalTypesRepository {
public:
    // Shares ownership, so the database object lives at least as long as this store.
    explicit LocalMedicalTypesRepository(std::shared_ptr<LocalDatabase> database) : _database(std::move(database)) {}

    QList<MedicalTypeTreeNode> loadTree() const override;
    QList<MedicalTypeFormListItem> loadAllFormsForPicker() const override;
    QSet<qint64> getFormIdsLinkedToType(qint64 typeId) const override;
    QSet<qint64> getEffectiveFormIdsForType(qint64 typeId) const override;
    void setTypeFormLink(qint64 typeId, qint64 formId, bool linked) const override;
    void updateInheritFormsFromParent(qint64 typeId, bool inherit) const override;
    qint64 insert(std::optional<qint64> parentId, const QString &type) const override;
    void updateType(qint64 typeId, const QString &type) const override;
    void deleteById(qint64 typeId) const override;

private:
    void requireType(qint64 typeId) const;
    // One step of the climb up the parents; visited collects the ids met so far and must be empty
    // at the first step.
    QSet<qint64> effectiveFormIds(qint64 typeId, QSet<qint64> &visited) const;

    std::shared_ptr<LocalDatabase> _database;
};
