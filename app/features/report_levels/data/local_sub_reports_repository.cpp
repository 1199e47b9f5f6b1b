/*
 * Keeps the report levels as rows of sub_reports, where the deleted flag hides a level and sort
 * gives its place. Reads, renames and moves see active rows alone, so a level marked deleted
 * behaves like an unknown one. Titles are trimmed on writing and in the existence checks, which is
 * what lets a plain SQL comparison find them. Inserting and moving read the present order before
 * they write, so both run in a transaction.
 */
#include "features/report_levels/data/local_sub_reports_repository.h"

#include "core/database/local_database.h"
#include "core/utils/app_error.h"

namespace {

// Shared by the listing and the swap, so a neighbour in a move is the neighbour the user sees. The
// id settles equal sort and title, which keeps the order stable.
const QString kListOrder = QStringLiteral(" ORDER BY sort ASC, title COLLATE NOCASE ASC, id ASC");

// Parks the first level's sort while the two values change places, so no
// step ever depends on the order in which the rows are written.
constexpr qint64 kParkedSort = -2000000000;

// A level that is not among the active ones: unknown, or marked deleted.
AppError levelNotFound()
{
    return AppError::notFound(QStringLiteral("Уровень отчёта не найден"));
}

} // namespace

QList<SubReport> LocalSubReportsRepository::listActiveOrderedBySort()
{
    QList<SubReport> out;
    for (const SqlRow &row :
         _main.rawQuery(QStringLiteral("SELECT id, title, sort FROM sub_reports WHERE deleted = 0") + kListOrder)) {
        SubReport r;
        r.id = row.toInt("id");
        r.title = row.toString("title");
        r.sort = row.toInt("sort");
        out.append(r);
    }
    return out;
}

std::optional<QString> LocalSubReportsRepository::loadActiveTitleById(qint64 id)
{
    const SqlRows rows =
        _main.rawQuery(QStringLiteral("SELECT title FROM sub_reports WHERE id = ? AND deleted = 0"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().toString("title");
}

qint64 LocalSubReportsRepository::insertActive(const QString &title)
{
    return _main.transaction([&](LocalDatabase &tx) {
        const SqlRows last =
            tx.rawQuery(QStringLiteral("SELECT MAX(sort) AS s FROM sub_reports WHERE deleted = 0"));
        // A new level goes last. MAX over no rows gives one row holding NULL, which counts as -1,
        // so the first level gets 0. With active sorts 0, 1 and 4 the next is 5; deleted levels
        // are not counted.
        const qint64 sort = (last.isEmpty() || last.first().isNull("s") ? -1 : last.first().toInt("s")) + 1;
        tx.execute(QStringLiteral("INSERT INTO sub_reports (title, deleted, sort) VALUES (?, 0, ?)"),
                   {title.trimmed(), sort});
        const SqlRows id = tx.rawQuery(QStringLiteral("SELECT last_insert_rowid() AS id"));
        const QVariant v = id.isEmpty() ? QVariant() : id.first().value("id");
        // The type is checked because QVariant would turn a null or unreadable value into 0
        // without complaint, and 0 would pass for an id.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            return v.toLongLong();
        if (v.typeId() == QMetaType::Double)
            return qint64(v.toDouble());
        throw AppError::state(QStringLiteral("last_insert_rowid"));
    });
}

void LocalSubReportsRepository::updateActiveTitle(qint64 id, const QString &title)
{
    // SQLite counts a matched row even if its title stays the same, so 0 means that no active
    // level has this id.
    if (_main.rawUpdate(QStringLiteral("UPDATE sub_reports SET title = ? WHERE id = ? AND deleted = 0"),
                        {title.trimmed(), id})
        == 0)
        throw levelNotFound();
}

bool LocalSubReportsRepository::existsActiveWithTitle(const QString &title)
{
    return !_main
                .rawQuery(QStringLiteral("SELECT 1 FROM sub_reports WHERE deleted = 0 AND title = ? LIMIT 1"),
                          {title.trimmed()})
                .isEmpty();
}

bool LocalSubReportsRepository::existsActiveWithTitleExcludingId(const QString &title, qint64 id)
{
    return !_main
                .rawQuery(QStringLiteral(
                              "SELECT 1 FROM sub_reports WHERE deleted = 0 AND title = ? AND id <> ? LIMIT 1"),
                          {title.trimmed(), id})
                .isEmpty();
}

void LocalSubReportsRepository::markDeleted(qint64 id)
{
    // A second call for the same id fails, because the row no longer matches deleted = 0.
    if (_main.rawUpdate(QStringLiteral("UPDATE sub_reports SET deleted = 1 WHERE id = ? AND deleted = 0"), {id}) == 0)
        throw levelNotFound();
}

// Removes the row itself, whatever its deleted flag, and does not report an id that matched
// nothing.
void LocalSubReportsRepository::deleteById(qint64 id)
{
    _main.rawDelete(QStringLiteral("DELETE FROM sub_reports WHERE id = ?"), {id});
}

void LocalSubReportsRepository::moveUp(qint64 id)
{
    swapWithNeighbour(id, -1);
}

void LocalSubReportsRepository::moveDown(qint64 id)
{
    swapWithNeighbour(id, +1);
}

void LocalSubReportsRepository::swapWithNeighbour(qint64 id, int step)
{
    _main.transaction([&](LocalDatabase &tx) {
        struct SortRow {
            qint64 id;
            qint64 sort;
        };
        QList<SortRow> rows;
        for (const SqlRow &row :
             tx.rawQuery(QStringLiteral("SELECT id, sort FROM sub_reports WHERE deleted = 0") + kListOrder))
            rows.append({row.toInt("id"), row.toInt("sort")});
        qsizetype at = -1;
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].id == id) {
                at = i;
                break;
            }
        if (at < 0)
            throw levelNotFound();
        // The first level moved up or the last moved down has no neighbour; the order stays as it
        // is and no error is raised.
        const qsizetype other = at + step;
        if (other < 0 || other >= rows.size())
            return;
        // a is the upper of the two in either direction, so both moves share the same writes. With
        // sorts 3 and 7, a is parked, b takes 3 and a takes 7.
        const SortRow a = rows[std::min(at, other)];
        const SortRow b = rows[std::max(at, other)];
        const QString set = QStringLiteral("UPDATE sub_reports SET sort = ? WHERE id = ?");
        tx.rawUpdate(set, {kParkedSort, a.id});
        tx.rawUpdate(set, {a.sort, b.id});
        tx.rawUpdate(set, {b.sort, a.id});
    });
}
