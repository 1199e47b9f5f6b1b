/*
 * Keeps the institution types and their form links in SQL tables. The tree is read with one query
 * as flat rows, grouped by parent in memory, sorted group by group and then nested from the roots
 * down. The forms a type fills are found by climbing the parent chain, one query per level, until
 * a type that does not inherit. Reads and link changes check that the type exists first, while
 * updates and deletes by id learn it from the number of rows they touched.
 */
#include "features/medical_types/data/local_medical_types_repository.h"

#include "core/database/record_lookup.h"
#include "core/utils/app_error.h"
#include "core/utils/record_order.h"

#include <QHash>
#include <algorithm>

namespace {

// Shared by the check before a read and by the writes that touch no row, so an unknown type gives
// the same message either way.
const QString kTypeMissing = QStringLiteral("Тип учреждения не найден");

MedicalTypeRecord recordFromRow(const SqlRow &row)
{
    MedicalTypeRecord r;
    r.id = row.toInt("id");
    r.type = row.toString("type");
    r.sort = row.toInt("sort");
    // A NULL parent becomes an empty optional, which loadTree takes as the mark of a root.
    r.parentId = row.toOptInt("parent_id");
    r.inheritFormsFromParent = row.toInt("inherit_forms_from_parent") != 0;
    return r;
}

void sortGroup(QList<MedicalTypeRecord> &group)
{
    std::sort(group.begin(), group.end(), [](const MedicalTypeRecord &a, const MedicalTypeRecord &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });
}

// Nests the groups by recursion, keeping the order they come in, so they must be sorted
// beforehand. A record sits in one group, that of its parent; types whose parents form a loop hang
// under no root, so the recursion does not enter them and ends.
QList<MedicalTypeTreeNode> buildNodes(const QList<MedicalTypeRecord> &group,
                                      const QHash<qint64, QList<MedicalTypeRecord>> &byParent)
{
    QList<MedicalTypeTreeNode> nodes;
    nodes.reserve(group.size());
    for (const MedicalTypeRecord &record : group) {
        MedicalTypeTreeNode node;
        node.record = record;
        // A type without subtypes has no entry in the hash and keeps an empty children list.
        if (auto it = byParent.constFind(record.id); it != byParent.constEnd())
            node.children = buildNodes(*it, byParent);
        nodes.append(std::move(node));
    }
    return nodes;
}

} // namespace

QList<MedicalTypeTreeNode> LocalMedicalTypesRepository::loadTree() const
{
    const SqlRows rows = _database->rawQuery(
        QStringLiteral("SELECT id, type, sort, parent_id, inherit_forms_from_parent FROM medical_types"));
    QList<MedicalTypeRecord> roots;
    QHash<qint64, QList<MedicalTypeRecord>> byParent;
    for (const SqlRow &row : rows) {
        MedicalTypeRecord r = recordFromRow(row);
        // The parent id is read for the hash key before append moves the record away.
        if (r.parentId)
            byParent[*r.parentId].append(std::move(r));
        else
            roots.append(std::move(r));
    }
    sortGroup(roots);
    // The reference matters: a copy of each group would be sorted and thrown away. The roots are
    // not in the hash, hence their own call above.
    for (auto &group : byParent)
        sortGroup(group);
    return buildNodes(roots, byParent);
}

QList<MedicalTypeFormListItem> LocalMedicalTypesRepository::loadAllFormsForPicker() const
{
    QList<MedicalTypeFormListItem> out;
    for (const SqlRow &row :
         _database->rawQuery(QStringLiteral("SELECT id, form_name, title, sort FROM forms ORDER BY sort, id")))
        out.append({row.toInt("id"), row.toString("form_name"), row.toString("title"), row.toInt("sort")});
    return out;
}

void LocalMedicalTypesRepository::requireType(qint64 typeId) const
{
    requireRowWithId(*_database, QStringLiteral("medical_types"), typeId, kTypeMissing);
}

QSet<qint64> LocalMedicalTypesRepository::getFormIdsLinkedToType(qint64 typeId) const
{
    // Tells an unknown type, which throws, from a known type without links, which gives an empty
    // set.
    requireType(typeId);
    QSet<qint64> out;
    for (const SqlRow &row :
         _database->rawQuery(QStringLiteral("SELECT form_id FROM medical_type_forms WHERE type_id = ?"), {typeId}))
        out.insert(row.toInt("form_id"));
    return out;
}

QSet<qint64> LocalMedicalTypesRepository::getEffectiveFormIdsForType(qint64 typeId) const
{
    requireType(typeId);
    // Each call starts with an empty set, since ids left from another walk would look like a loop.
    QSet<qint64> visited;
    return effectiveFormIds(typeId, visited);
}

QSet<qint64> LocalMedicalTypesRepository::effectiveFormIds(qint64 typeId, QSet<qint64> &visited) const
{
    // Meeting a type again ends a loop of inheriting types on its own links.
    if (visited.contains(typeId))
        return getFormIdsLinkedToType(typeId);
    visited.insert(typeId);
    // Inherited forms replace the type's own links and are not merged with them. If type 7
    // inherits from 3 and 3 does not inherit, the answer for 7 is the links of 3.
    const SqlRows rows = _database->rawQuery(
        QStringLiteral("SELECT parent_id, inherit_forms_from_parent FROM medical_types WHERE id = ?"), {typeId});
    // The starting type was checked by the caller, so this is met when the chain leads to a parent
    // id that has no row; the result is then empty.
    if (rows.isEmpty())
        return {};
    const std::optional<qint64> parent = rows.first().toOptInt("parent_id");
    // Both conditions are needed: a root with the flag set has nothing to inherit from and falls
    // through to its own links.
    if (rows.first().toInt("inherit_forms_from_parent") != 0 && parent)
        return effectiveFormIds(*parent, visited);
    return getFormIdsLinkedToType(typeId);
}

void LocalMedicalTypesRepository::setTypeFormLink(qint64 typeId, qint64 formId, bool linked) const
{
    requireType(typeId);
    // Checking both ids first lets the error say which side is missing, and does so for unlinking
    // too.
    requireRowWithId(*_database, QStringLiteral("forms"), formId, QStringLiteral("Форма не найдена"));
    if (linked)
        _database->execute(QStringLiteral("INSERT OR IGNORE INTO medical_type_forms (type_id, form_id) VALUES (?, ?)"),
                           {typeId, formId});
    else
        _database->rawDelete(QStringLiteral("DELETE FROM medical_type_forms WHERE type_id = ? AND form_id = ?"),
                             {typeId, formId});
}

void LocalMedicalTypesRepository::updateInheritFormsFromParent(qint64 typeId, bool inherit) const
{
    // SQLite counts the rows matched, even when the value stays the same, so 0 means that the id
    // does not exist and not that the flag was already set.
    if (_database->rawUpdate(QStringLiteral("UPDATE medical_types SET inherit_forms_from_parent = ? WHERE id = ?"),
                             {inherit ? 1 : 0, typeId})
        == 0)
        throw AppError::notFound(kTypeMissing);
}

qint64 LocalMedicalTypesRepository::insert(std::optional<qint64> parentId, const QString &type) const
{
    // Two queries are needed because in SQL "parent_id = NULL" matches no row; roots have to be
    // found with IS NULL.
    const SqlRows rows =
        parentId ? _database->rawQuery(
            QStringLiteral("SELECT COALESCE(MAX(sort), -1) AS m FROM medical_types WHERE parent_id = ?"), {*parentId})
                 : _database->rawQuery(
                     QStringLiteral("SELECT COALESCE(MAX(sort), -1) AS m FROM medical_types WHERE parent_id IS NULL"));
    // One past the largest sort among the siblings: 0, 1 and 4 give 5, so gaps are not refilled.
    // With no siblings COALESCE gives -1 and the first one gets 0.
    const qint64 sort = (rows.isEmpty() ? -1 : rows.first().toInt("m", -1)) + 1;
    // An empty QVariant is bound as NULL, which makes the new type a root.
    return _database->rawInsert(
        QStringLiteral(
            "INSERT INTO medical_types (type, sort, parent_id, inherit_forms_from_parent) VALUES (?, ?, ?, 0)"),
        {type, sort, parentId ? QVariant(*parentId) : QVariant()});
}

void LocalMedicalTypesRepository::updateType(qint64 typeId, const QString &type) const
{
    if (_database->rawUpdate(QStringLiteral("UPDATE medical_types SET type = ? WHERE id = ?"), {type, typeId}) == 0)
        throw AppError::notFound(kTypeMissing);
}

void LocalMedicalTypesRepository::deleteById(qint64 typeId) const
{
    // The statement names just the type's own row; what becomes of its subtypes and links is up to
    // the table definitions.
    if (_database->rawDelete(QStringLiteral("DELETE FROM medical_types WHERE id = ?"), {typeId}) == 0)
        throw AppError::notFound(kTypeMissing);
}
