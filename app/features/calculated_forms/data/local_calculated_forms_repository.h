/*
 * Answers the list queries of calculated forms from one database connection; the shared pointer
 * keeps that connection object alive for as long as the repository exists.
 */
#pragma once

#include "core/database/local_database.h"
#include "features/calculated_forms/data/calculated_forms_repository.h"

#include <memory>

// The lists on the year's main database (borrowed).
class LocalCalculatedFormsRepository : public CalculatedFormsRepository {
public:
    explicit LocalCalculatedFormsRepository(std::shared_ptr<LocalDatabase> main) : _main(std::move(main)) {}

    QList<CalculatedFormsFormRow> loadCalculatedForms() override;
    QList<CalculatedFormsSummaryRow> loadSummaryReportsForCalculatedForms() override;
    QList<CalculatedFormsTableRow> loadTablesForForm(qint64 formId) override;

private:
    std::shared_ptr<LocalDatabase> _main;
};
