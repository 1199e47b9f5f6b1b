/*
 * Keeps the administration tree in the SQL table "administration" and turns its rows into records.
 * Reading one node goes through recordFromRow, while the whole tree comes from the shared loader.
 * New nodes take a sort one above the largest among their siblings, worked out by nextSort for
 * single inserts and imports alike. Changing or deleting an id without a row ends in a not-found
 * error, whereas reading such an id gives an empty result.
 */
#include "features/administration/data/local_administration_repository.h"

#include "core/utils/app_error.h"
#include "core/utils/record_order.h"
#include "shared/data/local_organisation_tree.h"

#include <QHash>
#include <algorithm>

namespace {

// Needs the seven columns that getById selects. A missing parent stays an empty optional, which
// marks a top-level node, and any nonzero country counts as true.
AdministrationRecord recordFromRow(const SqlRow &row)
{
    AdministrationRecord r;
    r.id = row.toInt("id");
    r.title = row.toString("title");
    r.parentId = row.toOptInt("parent_id");
    r.medicalType = row.toInt("medical_type");
    r.country = row.toInt("country") != 0;
    r.sort = row.toInt("sort");
    r.orvanta1Id = row.toString("orvanta_1_id");
    return r;
}

// Equal sorts are decided by id, because std::sort does not keep the incoming order of equal
// elements.
template <typename Record>
void sortGroup(QList<Record> &group)
{
    std::sort(group.begin(), group.end(),
              [](const Record &a, const Record &b) { return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0; });
}

// Siblings with sorts 0, 1 and 4 give 5; a group without rows gives MAX = NULL, COALESCE turns
// that into -1, and the result is 0.
qint64 nextSort(LocalDatabase &db, std::optional<qint64> parentId)
{
    // The top level needs its own query, since in SQL "parent_id = NULL" matches no row.
    const SqlRows rows =
        parentId ? db.rawQuery(
            QStringLiteral("SELECT COALESCE(MAX(sort), -1) AS m FROM administration WHERE parent_id = ?"), {*parentId})
                 : db.rawQuery(
                     QStringLiteral("SELECT COALESCE(MAX(sort), -1) AS m FROM administration WHERE parent_id IS NULL"));
    return (rows.isEmpty() ? -1 : rows.first().toInt("m", -1)) + 1;
}

// An empty QVariant binds as SQL NULL, so top-level nodes are stored the way the IS NULL branch of
// nextSort looks for them.
QVariant nullable(std::optional<qint64> value)
{
    return value ? QVariant(*value) : QVariant();
}

// The parent id is left out because loadMedicalTypeOptions already groups the rows by it.
struct TypeRow {
    qint64 id = 0;
    QString type;
    qint64 sort = 0;
};

// Appends depth first, each type directly before its children, so the flat list reads as an
// indented tree. Only types without children are selectable: for A with child B, A comes out at
// depth 0 and not selectable, B at depth 1 and selectable. Rows that no chain of parents links to
// a root are not listed.
void walkTypes(const QList<TypeRow> &group, int depth, const QHash<qint64, QList<TypeRow>> &byParent,
               QList<MedicalTypeDropdownRow> &out)
{
    for (const TypeRow &t : group) {
        const auto children = byParent.constFind(t.id);
        const bool hasChildren = children != byParent.constEnd() && !children->isEmpty();
        out.append({t.id, MedicalTypeDropdownRow::labelFor(t.type, depth), !hasChildren});
        if (hasChildren)
            walkTypes(*children, depth + 1, byParent, out);
    }
}

} // namespace

QList<AdministrationTreeNode> LocalAdministrationRepository::loadTree() const
{
    return loadAdministrationRecordTree(*_database);
}

std::optional<AdministrationRecord> LocalAdministrationRepository::getById(qint64 id) const
{
    const SqlRows rows = _database->rawQuery(
        QStringLiteral("SELECT id, title, parent_id, medical_type, country, sort, orvanta_1_id FROM administration "
                       "WHERE id = ?"),
        {id});
    if (rows.isEmpty())
        return std::nullopt;
    return recordFromRow(rows.first());
}

qint64 LocalAdministrationRepository::insert(std::optional<qint64> parentId, const QString &title, qint64 medicalType,
                                             bool country, const QString &orvanta1Id) const
{
    const qint64 sort = nextSort(*_database, parentId);
    return _database->rawInsert(
        QStringLiteral("INSERT INTO administration (title, parent_id, medical_type, country, sort, orvanta_1_id) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {title, nullable(parentId), medicalType, country ? 1 : 0, sort, orvanta1Id});
}

// Leaves parent_id untouched, so a changed parentId in the record does not move the node.
void LocalAdministrationRepository::update(const AdministrationRecord &record) const
{
    const qint64 changed = _database->rawUpdate(
        QStringLiteral("UPDATE administration SET title = ?, medical_type = ?, country = ?, "
                       "sort = ?, orvanta_1_id = ? WHERE id = ?"),
        {record.title, record.medicalType, record.country ? 1 : 0, record.sort, record.orvanta1Id, record.id});
    if (changed == 0)
        throw AppError::notFound(QStringLiteral("Учреждение не найдено"));
}

void LocalAdministrationRepository::deleteById(qint64 id) const
{
    if (_database->rawDelete(QStringLiteral("DELETE FROM administration WHERE id = ?"), {id}) == 0)
        throw AppError::notFound(QStringLiteral("Учреждение не найдено"));
}

// The query has no ORDER BY because each sibling group is sorted here before the walk.
QList<MedicalTypeDropdownRow> LocalAdministrationRepository::loadMedicalTypeOptions() const
{
    const SqlRows rows = _database->rawQuery(QStringLiteral("SELECT id, type, sort, parent_id FROM medical_types"));
    QList<TypeRow> roots;
    QHash<qint64, QList<TypeRow>> byParent;
    for (const SqlRow &row : rows) {
        TypeRow t{row.toInt("id"), row.toString("type"), row.toInt("sort")};
        if (const auto parent = row.toOptInt("parent_id"))
            byParent[*parent].append(t);
        else
            roots.append(t);
    }
    sortGroup(roots);
    for (auto &group : byParent)
        sortGroup(group);
    QList<MedicalTypeDropdownRow> out;
    walkTypes(roots, 0, byParent, out);
    return out;
}

// The nodes refer to their parents by position in the list, and inserted translates those
// positions into database ids. With a region, a district (parent 0) and an organisation (parent 1)
// stored as 40, 41 and 42, the district gets parent 40 and the organisation parent 41. The result
// is the id of the first node, so that one should be the root of the batch.
qint64 LocalAdministrationRepository::insertImportedTree(const QList<AdministrationImportNode> &nodes) const
{
    requireImportNodes(nodes);
    return _database->transaction([&nodes](LocalDatabase &tx) {
        QList<qint64> inserted;
        inserted.reserve(nodes.size());
        // Next free sort per parent; the key -1 stands for the top level.
        QHash<qint64, qint64> nextSortOf;
        for (const AdministrationImportNode &node : nodes) {
            std::optional<qint64> parentId;
            if (node.parentIndex) {
                const qint64 index = *node.parentIndex;
                // inserted holds just the nodes before this one, so a node naming itself or a
                // later node as parent is refused. A list must therefore put parents before
                // children.
                if (index < 0 || index >= inserted.size())
                    throw AppError::invalidArgument(QStringLiteral("parentIndex"),
                                                    QStringLiteral("родитель узла не найден среди предыдущих узлов"),
                                                    QString::number(index));
                parentId = inserted.at(index);
            }
            const qint64 key = parentId.value_or(-1);
            // The database is asked once per parent and the sorts are then counted in memory: a
            // parent stored in this batch starts at 0, and its children get 0, 1, 2 in list order.
            auto it = nextSortOf.find(key);
            if (it == nextSortOf.end())
                it = nextSortOf.insert(key, nextSort(tx, parentId));
            const qint64 sort = it.value();
            it.value() = sort + 1;
            inserted.append(tx.rawInsert(
                QStringLiteral("INSERT INTO administration (title, parent_id, medical_type, country, sort, "
                               "orvanta_1_id) VALUES (?, ?, ?, 0, ?, ?)"),
                {node.title, nullable(parentId), node.medicalType, sort, node.orvanta1Id}));
        }
        return inserted.first();
    });
}
