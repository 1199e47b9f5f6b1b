/*
 * Declares the report level store that works directly on a local database, which has to outlive
 * it.
 */
#pragma once

#include "features/report_levels/data/sub_reports_repository.h"

class LocalDatabase;

// The report levels on the year's main database (borrowed): all of their SQL.
class LocalSubReportsRepository : public SubReportsRepository {
public:
    explicit LocalSubReportsRepository(LocalDatabase &main) : _main(main) {}

    QList<SubReport> listActiveOrderedBySort() override;
    std::optional<QString> loadActiveTitleById(qint64 id) override;
    qint64 insertActive(const QString &title) override;
    void updateActiveTitle(qint64 id, const QString &title) override;
    bool existsActiveWithTitle(const QString &title) override;
    bool existsActiveWithTitleExcludingId(const QString &title, qint64 id) override;
    void markDeleted(qint64 id) override;
    // Unlike markDeleted, this leaves no row behind.
    void deleteById(qint64 id) override;
    void moveUp(qint64 id) override;
    void moveDown(qint64 id) override;

private:
    // step is -1 for the level above and +1 for the one below; both public moves are this call.
    void swapWithNeighbour(qint64 id, int step);

    LocalDatabase &_main;
};
