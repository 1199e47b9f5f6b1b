#pragma once

#include <QString>

// What one region import did; the server answers it under these names.
struct AdministrationFrmoImportResult {
    QString regionName;
    qint64 districtCount = 0;
    qint64 organizationCount = 0;           // placed under a district
    qint64 unassignedOrganizationCount = 0; // placed directly under the region
    qint64 rootAdministrationId = 0;

    bool operator==(const AdministrationFrmoImportResult &) const = default;
};
