/*
 * Extracts the display text of a violation's digits and builds group title rows, for which that
 * text is empty.
 */
#include "shared/data/form_table_control_violation.h"

QString FormTableControlViolation::digitsRaw() const
{
    if (isSectionHeader)
        return QString();
    const qsizetype tab = digits.indexOf(QLatin1Char('\t'));
    return tab < 0 ? digits : digits.left(tab);
}

QString FormTableControlViolation::digitsForDisplay() const
{
    if (isSectionHeader)
        return QString();
    return notComputed ? QStringLiteral("не вычисл.: ") + digitsRaw() : digitsRaw();
}

FormTableControlViolation FormTableControlViolation::sectionHeader(const QString &title)
{
    // The other fields keep their defaults, so a title row has control id 0.
    FormTableControlViolation v;
    v.comment = title;
    v.isSectionHeader = true;
    return v;
}
