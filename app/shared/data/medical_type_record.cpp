/*
 * Builds picker labels: "Clinic" at depth 2 becomes "-- Clinic".
 */
#include "shared/data/medical_type_record.h"

QString MedicalTypeDropdownRow::labelFor(const QString &typeName, int depth)
{
    if (depth <= 0)
        return typeName;
    return QString(depth, QLatin1Char('-')) + QLatin1Char(' ') + typeName;
}
