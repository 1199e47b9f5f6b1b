#pragma once

#include "features/report_forms/data/form_data_migration_map.h"

class AxisMutationJournalStore;
class FormStructureHashService;

// Builds a form's migration map from the applied batches of the structural
// edit journal. Its fromHash stays empty: the journal does not know the
// hash the stored values had before the first batch.
class FormDataMigrationGenerator {
public:
    FormDataMigrationGenerator(const AxisMutationJournalStore &journal, const FormStructureHashService &hashes)
        : _journal(journal), _hashes(hashes)
    {
    }

    std::optional<FormDataMigrationMap> tryBuildForForm(qint64 formId, const QString &formName) const;

private:
    const AxisMutationJournalStore &_journal;
    const FormStructureHashService &_hashes;
};
