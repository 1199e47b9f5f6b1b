/*
 * Implements the MedicalTypesRepository interface over a borrowed API client, so code written
 * against the interface, such as the view model's jobs, can run on it unchanged.
 */
#pragma once

#include "features/medical_types/data/medical_types_repository.h"

class OrvantaApiClient;

// The institution types through the server's "/medical-types" routes.
// Borrows the client; its owner keeps it alive.
class RemoteMedicalTypesRepository : public MedicalTypesRepository {
public:
    explicit RemoteMedicalTypesRepository(OrvantaApiClient &client) : _client(client) {}

    QList<MedicalTypeTreeNode> loadTree() const override;
    QList<MedicalTypeFormListItem> loadAllFormsForPicker() const override;
    QSet<qint64> getFormIdsLinkedToType(qint64 typeId) const override;
    QSet<qint64> getEffectiveFormIdsForType(qint64 typeId) const override;
    // Const although it writes: the change goes through the client, and no member of this object
    // is altered.
    void setTypeFormLink(qint64 typeId, qint64 formId, bool linked) const override;
    void updateInheritFormsFromParent(qint64 typeId, bool inherit) const override;
    qint64 insert(std::optional<qint64> parentId, const QString &type) const override;
    void updateType(qint64 typeId, const QString &type) const override;
    void deleteById(qint64 typeId) const override;

private:
    // Being a reference, it cannot be null or re-bound after construction.
    OrvantaApiClient &_client;
};
