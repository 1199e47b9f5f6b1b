#pragma once

#include "features/administration/domain/nsi_dictionary_row.h"

#include <QString>
#include <optional>

// A medical organisation of the federal register.
struct NsiFrmoOrganization {
    QString id;
    QString oid;
    QString nameShort;
    QString nameFull;
    QString regionId;
    QString territoryCode;
    QString organizationType;
    std::optional<QString> deleteDate;

    static NsiFrmoOrganization fromRow(const NsiDictionaryRow &row);
    // The short name, or the full one when the short one is blank; trimmed.
    QString displayName() const;
    bool isPublicLegalEntity() const { return organizationType == QLatin1String("1"); }
    bool operator==(const NsiFrmoOrganization &) const = default;
};
