#pragma once

#include "features/administration/domain/administration_frmo_import_result.h"
#include "features/administration/domain/nsi_rf_subject.h"

#include <QList>

class AdministrationRepository;
class NsiRestClient;

// Fills the administration tree with one region of the federal register of
// medical organisations: the region, its districts from the OKATO
// classifier and its organisations, written as one new subtree in one
// transaction once both downloads have succeeded. Built for one request.
class AdministrationFrmoImportService {
public:
    static const QString kSubjectsDictionary;
    static const QString kOkatoDictionary;
    static const QString kFrmoDictionary;

    AdministrationFrmoImportService(const AdministrationRepository &repository, NsiRestClient &client)
        : _repository(repository), _client(client)
    {
    }

    // The regions with a name, sorted by name in character-code order.
    QList<NsiRfSubject> loadRfSubjects() const;
    // Uses the subject's name, OKATO code and FNS code. Each call adds a new
    // region subtree at the top level.
    AdministrationFrmoImportResult importForRegion(const NsiRfSubject &subject) const;

private:
    const AdministrationRepository &_repository;
    NsiRestClient &_client;
};
