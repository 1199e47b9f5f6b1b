#pragma once

#include "shared/data/organisation_tree.h"
#include "shared/data/form_data_catalog_records.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The catalogue data entry shows (organisations, forms, tables, institution
// types) and the clearing of an organisation's or a form's values.
// One section of the form data store (see FormDataEntryRepository): callers
// that need only this section take this interface.
class FormDataCatalogStore {
public:
    virtual ~FormDataCatalogStore() = default;

    virtual QList<OrganisationTreeNode> loadAdministrationTree() = 0;
    // The type's effective forms (inherited ones included), by sort, then id.
    virtual QList<FormDataFormSummary> loadFormsForMedicalType(qint64 medicalTypeId) = 0;
    virtual QList<FormDataFormSummary> loadAllFormSummaries() = 0;
    virtual QList<FormDataTableSummary> loadTablesForForm(qint64 formId) = 0;
    virtual QList<qint64> loadTableIdsForForm(qint64 formId) = 0;
    virtual QList<qint64> loadAllFormTableIds() = 0;
    virtual void clearCellValuesForForm(qint64 formId, qint64 hospitalId, int year) = 0;
    virtual void clearCellValuesForHospital(qint64 hospitalId, int year) = 0;
};
