/*
 * Carries out each repository operation as one server request, with administration_wire supplying
 * the paths, the bodies and the reading of answers. Errors from the client or from reading an
 * answer reach the caller, except in getById, which turns them into an empty result.
 */
#include "features/administration/data/remote_administration_repository.h"

#include "features/administration/data/administration_wire.h"
#include "shared/api/orvanta_api_client.h"

namespace wire = administration_wire;

QList<AdministrationTreeNode> RemoteAdministrationRepository::loadTree() const
{
    return wire::treeFromAnswer(*_client.getValue(wire::treePath()));
}

std::optional<AdministrationRecord> RemoteAdministrationRepository::getById(qint64 id) const
{
    // The screen asks for a node that may be gone; every failure means "none".
    try {
        return administrationRecordFromJson(*_client.getValue(wire::nodePath(id)));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

qint64 RemoteAdministrationRepository::insert(std::optional<qint64> parentId, const QString &title, qint64 medicalType,
                                              bool country, const QString &orvanta1Id) const
{
    return wire::idFromAnswer(
        *_client.postValue(wire::collectionPath(), wire::insertBody(parentId, title, medicalType, country, orvanta1Id)),
        "id");
}

// The id to change travels in the path. The body is the full record, but its id and parent are not
// applied by the merge on the receiving side, so this cannot move a node.
void RemoteAdministrationRepository::update(const AdministrationRecord &record) const
{
    _client.patchValue(wire::nodePath(record.id), wire::recordAnswer(record));
}

void RemoteAdministrationRepository::deleteById(qint64 id) const
{
    _client.deleteJson(wire::nodePath(id));
}

QList<MedicalTypeDropdownRow> RemoteAdministrationRepository::loadMedicalTypeOptions() const
{
    return wire::optionsFromAnswer(*_client.getValue(wire::medicalTypeOptionsPath()));
}

qint64 RemoteAdministrationRepository::insertImportedTree(const QList<AdministrationImportNode> &nodes) const
{
    // Checked before sending, so a list that fails here causes no request.
    requireImportNodes(nodes);
    return wire::idFromAnswer(*_client.postValue(wire::importTreePath(), wire::importTreeBody(nodes)), "rootId");
}
