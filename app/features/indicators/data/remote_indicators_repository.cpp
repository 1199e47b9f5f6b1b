/*
 * Carries out the indicator repository's work by sending requests through the API client, with
 * paths, bodies and answer parsing left to the wire helpers. Edits addressed by row, column or
 * axis index pass a bounds check before their request goes out. Organisation and medical type
 * questions are answered here by walking two trees that are fetched on first use and then reused.
 * The list of summary reports is not kept, so it is requested again on each call.
 */
#include "features/indicators/data/remote_indicators_repository.h"

#include "features/administration/data/administration_wire.h"
#include "features/indicators/data/indicator_axis_bounds.h"
#include "features/indicators/data/indicators_wire.h"
#include "shared/api/orvanta_api_client.h"

#include <QSet>
#include <functional>

namespace wire = indicators_wire;
namespace held = indicators_wire::held;

QList<IndicatorMethodologyTreeNode> RemoteIndicatorsRepository::loadMethodologyTree() const
{
    return wire::treeFromAnswer(*_client.getValue(wire::treePath()));
}

QList<IndicatorAxisTitle> RemoteIndicatorsRepository::loadTitles(qint64 methodologyId) const
{
    return wire::titlesFromAnswer(*_client.getValue(wire::titlesPath(methodologyId)));
}

QList<IndicatorFormulaCell> RemoteIndicatorsRepository::loadFormulas(qint64 methodologyId) const
{
    return wire::formulasFromAnswer(*_client.getValue(wire::formulasPath(methodologyId)));
}

qint64 RemoteIndicatorsRepository::insert(std::optional<qint64> parentId, const QString &title) const
{
    // The title is trimmed before sending, so "  Beds " travels as "Beds"; axis titles, by
    // contrast, are sent exactly as given.
    return wire::idFromAnswer(*_client.postValue(wire::collectionPath(), held::insertBody(parentId, title.trimmed())));
}

void RemoteIndicatorsRepository::updateTitle(qint64 id, const QString &title) const
{
    _client.patchValue(wire::nodePath(id), held::titleBody(title.trimmed()));
}

void RemoteIndicatorsRepository::deleteById(qint64 id) const
{
    _client.deleteJson(wire::nodePath(id));
}

void RemoteIndicatorsRepository::upsertAxisTitle(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex,
                                                 const QString &title, qint64 size) const
{
    // The check precedes the request so that an index it rejects never reaches the server.
    indicator_axis_bounds::requireTitleAxisIndex(axisIndex);
    _client.putValue(wire::titlesPath(indicatorsId), held::axisTitleBody(type, axisIndex, title, size));
}

void RemoteIndicatorsRepository::upsertFormulaCell(qint64 indicatorsId, qint64 row, qint64 column,
                                                   const std::optional<QString> &formula) const
{
    indicator_axis_bounds::requireFormulaCell(row, column);
    // An absent formula is still written with PUT and handed on as absent; removing the cell
    // itself is the job of deleteFormulaCell.
    _client.putValue(wire::formulasPath(indicatorsId), held::formulaBody(row, column, formula));
}

void RemoteIndicatorsRepository::deleteFormulaCell(qint64 indicatorsId, qint64 row, qint64 column) const
{
    indicator_axis_bounds::requireFormulaCell(row, column);
    // The cell is named in the query, not in a body: row 3, column 5 goes out as row=3 and
    // column=5.
    _client.deleteWithQuery(wire::formulasPath(indicatorsId), {{QStringLiteral("row"), QString::number(row)},
                                                               {QStringLiteral("column"), QString::number(column)}});
}

void RemoteIndicatorsRepository::insertAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex,
                                            const QString &title, qint64 size) const
{
    indicator_axis_bounds::requireInsertionIndex(axisIndex);
    // The body is the same as in upsertAxisTitle; only the path and the POST tell an insertion
    // from an overwrite, so the two must not be mixed up.
    _client.postValue(wire::titlesInsertPath(indicatorsId), held::axisTitleBody(type, axisIndex, title, size));
}

void RemoteIndicatorsRepository::deleteAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex) const
{
    indicator_axis_bounds::requireDeletionIndex(axisIndex);
    // Shares its path with the PUT of upsertAxisTitle. Both type and index are needed, since an
    // index alone does not say which axis is meant.
    _client.deleteWithQuery(wire::titlesPath(indicatorsId),
                            {{QStringLiteral("type"), indicatorTitleAxisTypeName(type)},
                             {QStringLiteral("axisIndex"), QString::number(axisIndex)}});
}

int RemoteIndicatorsRepository::bulkReplaceFormulaSubstrings(qint64 indicatorsId, const QString &search,
                                                             const QString &replace,
                                                             IndicatorFormulaReplaceScope scope,
                                                             std::optional<qint64> focusRowAxis,
                                                             std::optional<qint64> focusColAxis,
                                                             const QSet<qint64> &visibleRowAxes,
                                                             const QSet<qint64> &visibleColAxes) const
{
    // An empty search text would match at every position, so it counts as zero replacements and
    // sends nothing.
    if (search.isEmpty())
        return 0;
    // The replacing happens on the server; the scope, focus and visible axes are only passed
    // along, and the count comes back in the answer.
    return wire::replacedCountFromAnswer(*_client.postValue(
        wire::bulkReplacePath(indicatorsId),
        held::bulkReplaceBody(search, replace, scope, focusRowAxis, focusColAxis, visibleRowAxes, visibleColAxes)));
}

QList<OrganisationTreeNode> RemoteIndicatorsRepository::organisations() const
{
    // The lock is held during the fetch as well, so callers arriving together on first use wait
    // for one request instead of each sending their own.
    std::lock_guard lock(_cacheMutex);
    if (!_organisations) {
        // The tree is built in a local list and stored only when complete. If the request or the
        // parsing throws, the cache stays unset and the next call tries again.
        QList<OrganisationTreeNode> tree;
        for (const AdministrationTreeNode &node :
             administration_wire::treeFromAnswer(*_client.getValue(administration_wire::treePath())))
            tree.append(OrganisationTreeNode::fromTreeNode(node));
        _organisations = std::move(tree);
    }
    // The copy is made while the lock is still held, so callers can walk their list after it is
    // released.
    return *_organisations;
}

QList<IndicatorsMedicalTypeFlatRow> RemoteIndicatorsRepository::medicalTypes() const
{
    std::lock_guard lock(_cacheMutex);
    // Follows the same fetch-once pattern under the same mutex, so a first fetch of one tree also
    // holds up readers of the other.
    if (!_medicalTypes)
        _medicalTypes = wire::medicalTypeRowsFromTreeAnswer(*_client.getValue(wire::medicalTypesTreePath()));
    return *_medicalTypes;
}

QList<OrganisationTreeNode> RemoteIndicatorsRepository::loadAdministrationTreeRoots() const
{
    return organisations();
}

QList<indicators::MedicalTypeTreeNode> RemoteIndicatorsRepository::loadMedicalTypesTreeRoots() const
{
    return indicators_flat::medicalTypeTree(medicalTypes());
}

QList<IndicatorsSummaryReportItem> RemoteIndicatorsRepository::loadSummaryReportsList() const
{
    QList<IndicatorsSummaryReportItem> out;
    // Only id and title are passed on; the administrations a report includes are read separately
    // by loadHospitalIdsForSummaryReport.
    for (const auto &entry : wire::summaryReportsFromAnswer(*_client.getValue(wire::summaryReportsPath())))
        out.append({entry.id, entry.title});
    return out;
}

QList<qint64> RemoteIndicatorsRepository::loadLeafAdministrationIdsUnder(qint64 administrationId) const
{
    return indicators_flat::leafAdministrationIdsUnder(organisations(), administrationId);
}

QList<qint64> RemoteIndicatorsRepository::loadHospitalIdsForMedicalTypeSubtree(qint64 medicalTypeId) const
{
    // Each getter takes and releases the lock before returning its copy, so calling both in one
    // expression does not lock the mutex twice.
    return indicators_flat::hospitalIdsForMedicalTypeSubtree(organisations(), medicalTypes(), medicalTypeId);
}

QList<qint64> RemoteIndicatorsRepository::loadHospitalIdsForSummaryReport(qint64 summaryReportId) const
{
    // The list is fetched afresh and searched by id, while the organisations come from the cache.
    // A report that includes no administrations gives an empty list without touching the tree, and
    // an unknown id gives an empty list too.
    for (const auto &entry : wire::summaryReportsFromAnswer(*_client.getValue(wire::summaryReportsPath())))
        if (entry.id == summaryReportId)
            return entry.includeAdministration.isEmpty()
                       ? QList<qint64>()
                       : indicators_flat::hospitalIdsUnderNodes(organisations(), entry.includeAdministration);
    return {};
}

QHash<qint64, QString> RemoteIndicatorsRepository::loadAdministrationTitlesByIds(const QList<qint64> &ids) const
{
    if (ids.isEmpty())
        return {};
    const QSet<qint64> wanted(ids.begin(), ids.end());
    QHash<qint64, QString> out;
    // A std::function is used because the lambda has to call itself by name.
    std::function<void(const QList<OrganisationTreeNode> &)> walk = [&](const QList<OrganisationTreeNode> &nodes) {
        for (const OrganisationTreeNode &n : nodes) {
            // Parents are visited before their children, and the first title found for an id is
            // kept. Ids that do not occur in the tree are simply absent from the result.
            if (wanted.contains(n.id) && !out.contains(n.id))
                out.insert(n.id, n.title);
            walk(n.children);
        }
    };
    walk(organisations());
    return out;
}

QString RemoteIndicatorsRepository::exportMethodologyFileText(qint64 id) const
{
    return wire::textFromAnswer(*_client.getValue(wire::exportTextPath(id)));
}

void RemoteIndicatorsRepository::importMethodologyFileText(qint64 id, const QString &text) const
{
    _client.postValue(wire::importTextPath(id), held::textBody(text));
}
