/*
 * Declares the AdministrationRepository implementation that reaches the tree over the network,
 * holding no state besides the client reference.
 */
#pragma once

#include "features/administration/data/administration_repository.h"

// A forward declaration is enough, since the header only holds a reference to the client.
class OrvantaApiClient;

// The administration tree through the server's "/administration" routes.
// Borrows the client; its owner keeps it alive.
class RemoteAdministrationRepository : public AdministrationRepository {
public:
    explicit RemoteAdministrationRepository(OrvantaApiClient &client) : _client(client) {}

    QList<AdministrationTreeNode> loadTree() const override;
    std::optional<AdministrationRecord> getById(qint64 id) const override;
    // C++ picks default arguments by the static type, so these apply to calls made through this
    // class, not through the base.
    qint64 insert(std::optional<qint64> parentId, const QString &title, qint64 medicalType = 0, bool country = false,
                  const QString &orvanta1Id = {}) const override;
    void update(const AdministrationRecord &record) const override;
    void deleteById(qint64 id) const override;
    QList<MedicalTypeDropdownRow> loadMedicalTypeOptions() const override;
    qint64 insertImportedTree(const QList<AdministrationImportNode> &nodes) const override;

private:
    // Being a reference, it cannot be rebound, which also rules out assigning one repository to
    // another.
    OrvantaApiClient &_client;
};
