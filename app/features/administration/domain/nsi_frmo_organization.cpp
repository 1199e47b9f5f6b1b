/*
 * Builds an organisation from a register row and chooses the name to show for it. Absent text
 * columns become empty strings, which the later filtering relies on.
 */
#include "features/administration/domain/nsi_frmo_organization.h"

NsiFrmoOrganization NsiFrmoOrganization::fromRow(const NsiDictionaryRow &row)
{
    NsiFrmoOrganization o;
    o.id = row.textOf(QStringLiteral("id"));
    o.oid = row.textOf(QStringLiteral("oid"));
    o.nameShort = row.textOf(QStringLiteral("nameShort"));
    o.nameFull = row.textOf(QStringLiteral("nameFull"));
    o.regionId = row.textOf(QStringLiteral("regionId"));
    o.territoryCode = row.textOf(QStringLiteral("territoryCode"));
    o.organizationType = row.textOf(QStringLiteral("organizationType"));
    // Read with getColumn so that a missing date stays none instead of becoming empty text.
    o.deleteDate = row.getColumn(QStringLiteral("deleteDate"));
    return o;
}

// Empty when both names are blank; keepsOrganisation drops such entries.
QString NsiFrmoOrganization::displayName() const
{
    const QString shortName = nameShort.trimmed();
    return shortName.isEmpty() ? nameFull.trimmed() : shortName;
}
