/*
 * Creates the many-to-many link between medical_types and forms.
 */
#include "core/database/migrations/steps/ts_20260101120008_medical_type_forms_v9.h"

#include "core/database/local_database.h"

void MedicalTypeFormsV9Migration::apply(LocalDatabase &database) const
{
    // The primary key allows each pair once and finds forms by type; the second index covers the
    // opposite direction, from a form to its types.
    static const char16_t *const statements[] = {
        u"CREATE TABLE medical_type_forms (type_id INTEGER NOT NULL REFERENCES medical_types (id) ON DELETE CASCADE, form_id INTEGER NOT NULL REFERENCES forms (id) ON DELETE CASCADE, PRIMARY KEY (type_id, form_id))",
        u"CREATE INDEX IF NOT EXISTS idx_medical_type_forms_form_id ON medical_type_forms (form_id)",
    };
    for (const char16_t *sql : statements)
        database.execute(QString::fromUtf16(sql));
}
