#pragma once

#include "features/report_forms/domain/form_structure_hash.h"
#include "shared/services/formula/table_axis_title_resolver.h"

#include <optional>

class LocalDatabase;

// The structure hash of a form computed from the year's main database, and
// the hash kept in forms.content_hash.
class FormStructureHashService {
public:
    explicit FormStructureHashService(LocalDatabase &database) : _database(database), _resolver(database) {}

    QString computeFormHash(qint64 formId) const;
    QString computeFormHashFromFrs(const FrsFormData &form) const { return hashFormStructureFromFrs(form); }
    // The stored hash, else the computed one (then stored); none for a form
    // that does not exist.
    // `store` false: a missing hash is computed and not written.
    std::optional<QString> readOrComputeFormHash(qint64 formId, bool store = true) const;
    void saveFormHash(qint64 formId, const QString &hash) const;
    QList<FormTableAxisSnapshot> loadAxisSnapshots(qint64 formId) const;

private:
    LocalDatabase &_database;
    TableAxisTitleResolver _resolver;
};
