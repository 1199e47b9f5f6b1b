/*
 * Turns dictionaries of the reference-data service into a sorted list of regions or into one
 * stored region subtree. Rows come from the client, become domain objects through their fromRow
 * functions, pass the FrmoDraftTree filters and reach the repository as a single node list. The
 * import touches the database only after both downloads have returned, so an exception from either
 * leaves nothing half written. The service holds just references, so the repository and the client
 * must outlive it.
 */
#include "features/administration/server/administration_frmo_import_service.h"

#include "features/administration/data/administration_repository.h"
#include "features/administration/domain/frmo_draft_tree.h"
#include "features/administration/server/nsi_rest_client.h"
#include "shared/services/logging/app_logger.h"

#include <QSet>
#include <algorithm>

const QString AdministrationFrmoImportService::kSubjectsDictionary = QStringLiteral("1.2.643.5.1.13.13.99.2.206");
const QString AdministrationFrmoImportService::kOkatoDictionary = QStringLiteral("1.2.643.5.1.13.2.1.1.608");
const QString AdministrationFrmoImportService::kFrmoDictionary = QStringLiteral("1.2.643.5.1.13.13.11.1461");

QList<NsiRfSubject> AdministrationFrmoImportService::loadRfSubjects() const
{
    QList<NsiRfSubject> subjects;
    // The whole list is collected in memory here, in pages of 200, unlike the two filtered
    // downloads of the import.
    for (const NsiDictionaryRow &row : _client.fetchDictionary(kSubjectsDictionary, {}, 200)) {
        NsiRfSubject subject = NsiRfSubject::fromRow(row);
        // A subject without a name could not be picked from a list, so it is dropped.
        if (!subject.subjectName.isEmpty())
            subjects.append(std::move(subject));
    }
    // A stable sort keeps subjects of equal name in the order the service sent them.
    std::stable_sort(subjects.begin(), subjects.end(),
                     [](const NsiRfSubject &a, const NsiRfSubject &b) { return a.subjectName < b.subjectName; });
    return subjects;
}

AdministrationFrmoImportResult AdministrationFrmoImportService::importForRegion(const NsiRfSubject &subject) const
{
    // The classifier and the register hold a few hundred thousand rows
    // between them; each page is filtered as it arrives and only the
    // region's districts and organisations are kept.
    QList<NsiOkatoNode> districts;
    // Shared by all pages of the download: a code met again on a later page is skipped and the
    // first node wins.
    QSet<QString> districtCodes;
    _client.forEachPage(kOkatoDictionary, 1000, [&](QList<NsiDictionaryRow> &&rows) {
        for (const NsiDictionaryRow &row : rows) {
            NsiOkatoNode node = NsiOkatoNode::fromRow(row);
            if (!FrmoDraftTree::isDistrictOf(node, subject.codeOkato) || districtCodes.contains(node.sCode))
                continue;
            // The code goes into the set before the node is moved into the list; afterwards the
            // node must not be read.
            districtCodes.insert(node.sCode);
            districts.append(std::move(node));
        }
    });
    FrmoDraftTree::sortDistrictsByName(districts);

    QList<NsiFrmoOrganization> organisations;
    _client.forEachPage(kFrmoDictionary, 1000, [&](QList<NsiDictionaryRow> &&rows) {
        for (const NsiDictionaryRow &row : rows) {
            NsiFrmoOrganization organisation = NsiFrmoOrganization::fromRow(row);
            if (FrmoDraftTree::keepsOrganisation(organisation, subject.codeFns))
                organisations.append(std::move(organisation));
        }
    });

    // The counts logged and returned below are those of the draft; only the root id comes from the
    // database.
    const FrmoDraftTree draft = FrmoDraftTree::build(subject, districts, organisations);
    const qint64 rootId = _repository.insertImportedTree(draft.nodes);
    AppLogger::instance().info(QStringLiteral("Импорт администрации из ФРМО: %1, районов=%2, МО=%3, без района=%4")
                                   .arg(subject.subjectName)
                                   .arg(draft.districtCount)
                                   .arg(draft.organizationCount)
                                   .arg(draft.unassignedOrganizationCount),
                               QStringLiteral("AdministrationImport"));
    return {subject.subjectName, draft.districtCount, draft.organizationCount, draft.unassignedOrganizationCount,
            rootId};
}
