#pragma once

#include "features/report_levels/data/sub_report.h"

#include <QList>
#include <QString>
#include <optional>

// The store of a year's report levels (table `sub_reports` of its main
// database). Synchronous; every failure throws AppError. The local store
// works on the year's main database, the remote one on the server's
// /sub-reports routes; callers never choose.
//
// The changing operations are offered to supervisors only: the server
// refuses them to other callers, and the desktop's view model refuses them
// before a store is reached.
class SubReportsRepository {
public:
    virtual ~SubReportsRepository() = default;

    // Active levels by sort, then title without regard to case (A–Z only,
    // as SQLite folds), then id.
    virtual QList<SubReport> listActiveOrderedBySort() = 0;
    virtual std::optional<QString> loadActiveTitleById(qint64 id) = 0;
    // Returns the new level's id; the title is stored trimmed.
    virtual qint64 insertActive(const QString &title) = 0;
    virtual void updateActiveTitle(qint64 id, const QString &title) = 0;
    // Exact comparison of the trimmed titles (case counts).
    virtual bool existsActiveWithTitle(const QString &title) = 0;
    virtual bool existsActiveWithTitleExcludingId(const QString &title, qint64 id) = 0;
    // The row and its data file stay; nothing restores the level.
    virtual void markDeleted(qint64 id) = 0;
    // Removes the row itself, to undo a creation whose data file could not
    // be made. Only on a local database.
    virtual void deleteById(qint64 id) = 0;
    // Swap with the neighbour in list order; the first up, the last down or
    // an id not listed change nothing.
    virtual void moveUp(qint64 id) = 0;
    virtual void moveDown(qint64 id) = 0;
};
