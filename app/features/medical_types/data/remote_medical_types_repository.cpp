/*
 * Turns each repository call into one request through the client, with `wire` supplying the paths
 * and bodies and reading the answers. Nothing is cached here, so a caller that wants fresh data
 * after a change has to load again.
 */
#include "features/medical_types/data/remote_medical_types_repository.h"

#include "features/medical_types/data/medical_types_wire.h"
#include "shared/api/orvanta_api_client.h"

namespace wire = medical_types_wire;

QList<MedicalTypeTreeNode> RemoteMedicalTypesRepository::loadTree() const
{
    return wire::treeFromAnswer(*_client.getValue(wire::treePath()));
}

QList<MedicalTypeFormListItem> RemoteMedicalTypesRepository::loadAllFormsForPicker() const
{
    return wire::formsFromAnswer(*_client.getValue(wire::formsPickerPath()));
}

// Same route as getEffectiveFormIdsForType; only the key read from the answer differs, so the two
// key strings must not be swapped.
QSet<qint64> RemoteMedicalTypesRepository::getFormIdsLinkedToType(qint64 typeId) const
{
    return wire::formIdsFromAnswer(*_client.getValue(wire::typeFormsPath(typeId)), "linkedFormIds");
}

QSet<qint64> RemoteMedicalTypesRepository::getEffectiveFormIdsForType(qint64 typeId) const
{
    return wire::formIdsFromAnswer(*_client.getValue(wire::typeFormsPath(typeId)), "effectiveFormIds");
}

void RemoteMedicalTypesRepository::setTypeFormLink(qint64 typeId, qint64 formId, bool linked) const
{
    _client.putValue(wire::typeFormLinkPath(typeId, formId), wire::linkBody(linked));
}

void RemoteMedicalTypesRepository::updateInheritFormsFromParent(qint64 typeId, bool inherit) const
{
    _client.patchValue(wire::typePath(typeId), wire::inheritBody(inherit));
}

// Gives back the id read from the answer; an empty parentId stands for a top-level type.
qint64 RemoteMedicalTypesRepository::insert(std::optional<qint64> parentId, const QString &type) const
{
    return wire::idFromAnswer(*_client.postValue(wire::collectionPath(), wire::insertBody(parentId, type)));
}

// Patches the same path as updateInheritFormsFromParent; the body alone decides which field is
// meant.
void RemoteMedicalTypesRepository::updateType(qint64 typeId, const QString &type) const
{
    _client.patchValue(wire::typePath(typeId), wire::renameBody(type));
}

void RemoteMedicalTypesRepository::deleteById(qint64 typeId) const
{
    _client.deleteJson(wire::typePath(typeId));
}
