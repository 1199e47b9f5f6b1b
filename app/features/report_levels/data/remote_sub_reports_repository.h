#pragma once

#include "features/report_levels/data/sub_reports_repository.h"

class OrvantaApiClient;

// The report levels through the server's /sub-reports routes: all of their
// HTTP. Titles travel untrimmed; the server trims and checks them.
class RemoteSubReportsRepository : public SubReportsRepository {
public:
    explicit RemoteSubReportsRepository(OrvantaApiClient &client) : _client(client) {}

    QList<SubReport> listActiveOrderedBySort() override;
    std::optional<QString> loadActiveTitleById(qint64 id) override;
    qint64 insertActive(const QString &title) override;
    void updateActiveTitle(qint64 id, const QString &title) override;
    bool existsActiveWithTitle(const QString &title) override;
    bool existsActiveWithTitleExcludingId(const QString &title, qint64 id) override;
    void markDeleted(qint64 id) override;
    // There is no route for it: the server undoes a failed creation itself.
    void deleteById(qint64 id) override;
    void moveUp(qint64 id) override;
    void moveDown(qint64 id) override;

private:
    OrvantaApiClient &_client;
};
