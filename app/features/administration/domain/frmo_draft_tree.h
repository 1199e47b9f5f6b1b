#pragma once

#include "features/administration/data/administration_import_node.h"
#include "features/administration/domain/nsi_frmo_organization.h"
#include "features/administration/domain/nsi_okato_node.h"
#include "features/administration/domain/nsi_rf_subject.h"

#include <QList>
#include <QString>
#include <optional>

// The pure part of the register import: which classifier entries are the
// districts of a region, which register entries are kept, where each kept
// organisation goes, and the batch of nodes that becomes the new subtree.
struct FrmoDraftTree {
    // Institution types the import gives: none for the region, then these.
    static constexpr qint64 kDistrictType = 259;
    static constexpr qint64 kOrganisationType = 15;

    QList<AdministrationImportNode> nodes;
    qint64 districtCount = 0;
    qint64 organizationCount = 0;           // under a district
    qint64 unassignedOrganizationCount = 0; // directly under the region

    // A district of the region with OKATO code regionCode: type "1", an
    // 11-character code that starts with the region's and ends in seven
    // zeros, not the region's own entry, and a usable name. An empty region
    // code has no districts.
    static bool isDistrictOf(const NsiOkatoNode &node, const QString &regionCode);
    // The districts among the entries: the first entry of each code, sorted
    // by name in character-code order.
    static QList<NsiOkatoNode> selectOkatoDistricts(const QList<NsiOkatoNode> &nodes, const QString &regionCode);
    // Sorts districts already filtered (and unique by code) by name.
    static void sortDistrictsByName(QList<NsiOkatoNode> &districts);

    // Digits only, padded with "0" or cut to 11; empty stays empty.
    static QString normalizeOkatoCode(const QString &code);
    // The code of the district whose code without trailing zeros is the
    // longest start of the organisation's normalised territory code (the
    // first in name order on a tie); none when no district matches.
    static std::optional<QString> matchDistrictCode(const QString &territoryCode,
                                                    const QList<NsiOkatoNode> &districtsByName);

    // A public legal entity of the region (regionId equal to codeFns), not
    // deleted, with a name.
    static bool keepsOrganisation(const NsiFrmoOrganization &organisation, const QString &codeFns);

    // Region first, then the districts that received organisations (name
    // order), then each district's organisations in register order, then
    // the organisations without a district under the region.
    static FrmoDraftTree build(const NsiRfSubject &subject, const QList<NsiOkatoNode> &districtsByName,
                               const QList<NsiFrmoOrganization> &keptOrganisations);
};
