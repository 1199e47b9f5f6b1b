/*
 * Keeps indicator methodologies in SQLite as a tree of rows, each with axis titles and a grid of
 * formulas, and answers lookups on organisations, medical types and summary reports. The free
 * functions map rows and hold the writes shared by single edits and the file import; they take the
 * database as an argument, so they also run inside a transaction. Edits of a cell or an axis check
 * the indices first, then that the methodology exists, and only then write. Titles and formulas
 * use the same axis numbers, so inserting or deleting an axis renumbers both tables in one
 * transaction.
 */
#include "features/indicators/data/local_indicators_repository.h"

#include "core/database/record_lookup.h"
#include "core/utils/app_error.h"
#include "features/indicators/data/indicator_axis_bounds.h"
#include "features/indicators/data/indicators_flat_rows.h"
#include "features/indicators/domain/methodology_file_codec.h"
#include "shared/data/local_organisation_tree.h"

#include <QHash>
#include <algorithm>
#include <functional>

namespace {

using indicator_axis_bounds::kShiftOffset;
// Below SQLite's smallest default limit of bound parameters.
constexpr qsizetype kIdsPerQuery = 500;

// An empty optional becomes an invalid QVariant, which stands for SQL NULL among the bound values.
// insertNode relies on this for roots, which are later found by parent_id IS NULL.
QVariant optionalId(const std::optional<qint64> &id)
{
    return id ? QVariant(*id) : QVariant();
}

IndicatorAxisTitle titleFromRow(const SqlRow &row)
{
    IndicatorAxisTitle t;
    t.id = row.toInt("id");
    t.indicatorsId = row.toInt("indicators_id");
    t.type = indicatorTitleAxisTypeFromName(row.toString("type"));
    t.axisIndex = row.toInt("axis_index");
    t.title = row.toString("title");
    // A NULL size reads as 80, so callers get a usable number even for a title stored without one.
    t.size = row.isNull("size") ? 80 : row.toInt("size");
    return t;
}

IndicatorFormulaCell formulaFromRow(const SqlRow &row)
{
    IndicatorFormulaCell c;
    c.id = row.toInt("id");
    c.indicatorsId = row.toInt("indicators_id");
    c.row = row.toInt("row");
    c.column = row.toInt("column");
    // A cell row can exist with no formula. It is still listed, which keeps it distinct from a
    // cell that has no row at all.
    c.formula = row.toOptString("formula");
    return c;
}

// Appends a node after its siblings and returns the id of the new row. It does not check that the
// parent exists. The root case needs a query of its own, because in SQL "parent_id = NULL" matches
// no row.
qint64 insertNode(LocalDatabase &db, std::optional<qint64> parentId, const QString &title)
{
    const SqlRows rows =
        parentId ? db.rawQuery(QStringLiteral("SELECT COALESCE(MAX(sort), -1) AS m FROM indicators WHERE parent_id = ?"),
                               {*parentId})
                 : db.rawQuery(
                     QStringLiteral("SELECT COALESCE(MAX(sort), -1) AS m FROM indicators WHERE parent_id IS NULL"));
    // COALESCE turns the NULL maximum of an empty group into -1, so a first child gets sort 0.
    // Siblings with sorts 0, 1 and 4 give 5: gaps are left alone and the new node still comes
    // last.
    const qint64 sort = (rows.isEmpty() ? -1 : rows.first().toInt("m", -1)) + 1;
    return db.rawInsert(QStringLiteral("INSERT INTO indicators (title, parent_id, sort) VALUES (?, ?, ?)"),
                        {title.trimmed(), optionalId(parentId), sort});
}

// Inserts the title or overwrites the one at the same place, so the existing row keeps its id. The
// conflict clause needs a unique index on exactly (indicators_id, type, axis_index); SQLite
// rejects the statement without one. Indices and methodology are not checked here, that is left to
// the caller.
void upsertTitle(LocalDatabase &db, qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex,
                 const QString &title, qint64 size)
{
    db.execute(QStringLiteral("INSERT INTO indicators_titles (indicators_id, type, axis_index, title, size) "
                              "VALUES (?, ?, ?, ?, ?) ON CONFLICT (indicators_id, type, axis_index) "
                              "DO UPDATE SET title = excluded.title, size = excluded.size"),
               {indicatorsId, indicatorTitleAxisTypeName(type), axisIndex, title, size});
}

// Works like upsertTitle, with (indicators_id, row, column) as the unique key. An empty optional
// clears the formula but keeps the row; deleteFormulaCell is what removes the row itself.
void upsertFormula(LocalDatabase &db, qint64 indicatorsId, qint64 row, qint64 column,
                   const std::optional<QString> &formula)
{
    db.execute(QStringLiteral("INSERT INTO indicators_formulas (indicators_id, row, \"column\", formula) "
                              "VALUES (?, ?, ?, ?) ON CONFLICT (indicators_id, row, \"column\") "
                              "DO UPDATE SET formula = excluded.formula"),
               {indicatorsId, row, column, formula ? QVariant(*formula) : QVariant()});
}

// The order by row, then column, gives callers a fixed reading order of the grid that does not
// depend on when the cells were stored.
QList<IndicatorFormulaCell> formulasOf(LocalDatabase &db, qint64 id)
{
    QList<IndicatorFormulaCell> out;
    for (const SqlRow &row : db.rawQuery(QStringLiteral("SELECT id, indicators_id, row, \"column\", formula FROM "
                                                        "indicators_formulas WHERE indicators_id = ? "
                                                        "ORDER BY row, \"column\""),
                                         {id}))
        out.append(formulaFromRow(row));
    return out;
}

// The axis column of the formula table for the type: "row" or "column".
QString formulaAxisColumn(IndicatorTitleAxisType type)
{
    // COLUMN is an SQL keyword, hence the quotes that travel with the name. The result is pasted
    // into statements through arg(), which is acceptable only because it is one of these two fixed
    // strings and never input.
    return type == IndicatorTitleAxisType::row ? QStringLiteral("row") : QStringLiteral("\"column\"");
}

QList<IndicatorsMedicalTypeFlatRow> typeRows(LocalDatabase &db)
{
    QList<IndicatorsMedicalTypeFlatRow> out;
    for (const SqlRow &row : db.rawQuery(QStringLiteral("SELECT id, type, sort, parent_id FROM medical_types")))
        out.append({row.toInt("id"), row.toString("type"), row.toInt("sort"), row.toOptInt("parent_id")});
    return out;
}

// Whether a title of the type, or a formula cell on that axis, stands at
// `from` or beyond.
bool holdsIndexFrom(LocalDatabase &tx, qint64 indicatorsId, IndicatorTitleAxisType type, qint64 from)
{
    // Both tables are asked because both are shifted together: a formula can stand on an axis that
    // has no title. The methodology id is bound twice, as each "?" takes the next value in the
    // list.
    const SqlRows rows = tx.rawQuery(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM indicators_titles WHERE indicators_id = ? AND type = ? "
                       "AND axis_index >= ?) OR EXISTS (SELECT 1 FROM indicators_formulas "
                       "WHERE indicators_id = ? AND %1 >= ?) AS held")
            .arg(formulaAxisColumn(type)),
        {indicatorsId, indicatorTitleAxisTypeName(type), from, indicatorsId, from});
    return !rows.isEmpty() && rows.first().toInt("held") != 0;
}

AppError methodologyNotFound(qint64 id)
{
    return AppError::notFound(QStringLiteral("Методика id=%1 не найдена").arg(id));
}

// Searches depth first and returns a pointer into the given list, or nullptr if the id is not
// there. The pointer is valid only while the caller keeps that list alive and unchanged.
const IndicatorMethodologyTreeNode *findNode(const QList<IndicatorMethodologyTreeNode> &nodes, qint64 id)
{
    for (const IndicatorMethodologyTreeNode &node : nodes) {
        if (node.record.id == id)
            return &node;
        if (const auto *found = findNode(node.children, id))
            return found;
    }
    return nullptr;
}

} // namespace

void LocalIndicatorsRepository::requireMethodology(qint64 id) const
{
    if (!hasRowWithId(*_database, QStringLiteral("indicators"), id))
        throw methodologyNotFound(id);
}

// Reads the whole table with one query, groups the records by parent and then builds the nodes
// downwards from the roots. A record appears only if its chain of parents ends at a row without a
// parent.
QList<IndicatorMethodologyTreeNode> LocalIndicatorsRepository::loadMethodologyTree() const
{
    QList<IndicatorMethodologyRecord> roots;
    QHash<qint64, QList<IndicatorMethodologyRecord>> byParent;
    for (const SqlRow &row : _database->rawQuery(QStringLiteral("SELECT id, title, parent_id, sort FROM indicators"))) {
        IndicatorMethodologyRecord r{row.toInt("id"), row.toString("title"), row.toOptInt("parent_id"),
                                     row.toInt("sort")};
        if (r.parentId)
            byParent[*r.parentId].append(r);
        else
            roots.append(r);
    }
    // Equal sort values fall back to the id, so siblings come out in the same order on each load
    // although the query itself has no ORDER BY.
    auto order = [](QList<IndicatorMethodologyRecord> &group) {
        std::stable_sort(group.begin(), group.end(), [](const auto &a, const auto &b) {
            return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
        });
    };
    order(roots);
    for (auto &group : byParent)
        order(group);
    // The lambda calls itself, which is why it is held in a std::function with a written-out type.
    // It only reads byParent; changing the hash during the recursion would invalidate the iterator
    // whose list is being walked.
    std::function<QList<IndicatorMethodologyTreeNode>(const QList<IndicatorMethodologyRecord> &)> build =
        [&](const QList<IndicatorMethodologyRecord> &group) {
            QList<IndicatorMethodologyTreeNode> nodes;
            for (const IndicatorMethodologyRecord &r : group) {
                IndicatorMethodologyTreeNode node{r, {}};
                if (auto it = byParent.constFind(r.id); it != byParent.constEnd())
                    node.children = build(*it);
                nodes.append(std::move(node));
            }
            return nodes;
        };
    return build(roots);
}

QList<IndicatorAxisTitle> LocalIndicatorsRepository::loadTitles(qint64 methodologyId) const
{
    // Without this check an unknown id would give an empty list and look like a methodology that
    // has no titles yet.
    requireMethodology(methodologyId);
    QList<IndicatorAxisTitle> out;
    for (const SqlRow &row : _database->rawQuery(
             QStringLiteral("SELECT id, indicators_id, type, axis_index, title, size FROM indicators_titles "
                            "WHERE indicators_id = ? ORDER BY type, axis_index"),
             {methodologyId}))
        out.append(titleFromRow(row));
    return out;
}

QList<IndicatorFormulaCell> LocalIndicatorsRepository::loadFormulas(qint64 methodologyId) const
{
    requireMethodology(methodologyId);
    return formulasOf(*_database, methodologyId);
}

qint64 LocalIndicatorsRepository::insert(std::optional<qint64> parentId, const QString &title) const
{
    return insertNode(*_database, parentId, title);
}

void LocalIndicatorsRepository::updateTitle(qint64 id, const QString &title) const
{
    // The number of updated rows doubles as the existence check. SQLite counts a matched row even
    // if the title stays the same, so zero means that the id is missing and saves a query
    // beforehand.
    if (_database->rawUpdate(QStringLiteral("UPDATE indicators SET title = ? WHERE id = ?"), {title.trimmed(), id}) == 0)
        throw methodologyNotFound(id);
}

void LocalIndicatorsRepository::deleteById(qint64 id) const
{
    if (_database->rawDelete(QStringLiteral("DELETE FROM indicators WHERE id = ?"), {id}) == 0)
        throw methodologyNotFound(id);
}

void LocalIndicatorsRepository::upsertAxisTitle(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex,
                                                const QString &title, qint64 size) const
{
    indicator_axis_bounds::requireTitleAxisIndex(axisIndex);
    requireMethodology(indicatorsId);
    upsertTitle(*_database, indicatorsId, type, axisIndex, title, size);
}

void LocalIndicatorsRepository::upsertFormulaCell(qint64 indicatorsId, qint64 row, qint64 column,
                                                  const std::optional<QString> &formula) const
{
    indicator_axis_bounds::requireFormulaCell(row, column);
    requireMethodology(indicatorsId);
    upsertFormula(*_database, indicatorsId, row, column, formula);
}

// The number of deleted rows is ignored, so removing a cell that is not stored is no error; an
// unknown methodology still is.
void LocalIndicatorsRepository::deleteFormulaCell(qint64 indicatorsId, qint64 row, qint64 column) const
{
    indicator_axis_bounds::requireFormulaCell(row, column);
    requireMethodology(indicatorsId);
    _database->rawDelete(
        QStringLiteral("DELETE FROM indicators_formulas WHERE indicators_id = ? AND row = ? AND \"column\" = ?"),
        {indicatorsId, row, column});
}

// Opens a gap at axisIndex and puts the new title into it. Titles and formulas from that index on
// move up by one, so formulas stay on the axis they belonged to. With titles at 0, 1 and 2, an
// insertion at 1 leaves them at 0, 2 and 3 with the new one at 1.
void LocalIndicatorsRepository::insertAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex,
                                           const QString &title, qint64 size) const
{
    indicator_axis_bounds::requireInsertionIndex(axisIndex);
    requireMethodology(indicatorsId);
    const QString typeName = indicatorTitleAxisTypeName(type);
    const QString axis = formulaAxisColumn(type);
    _database->transaction([&](LocalDatabase &tx) {
        // Every row from the index on moves up by one: none may reach the offset.
        if (holdsIndexFrom(tx, indicatorsId, type, kShiftOffset - 1))
            throw AppError::conflict(QStringLiteral(
                "Нельзя вставить ось: индексы осей и формул таблицы должны оставаться меньше 1000000"));
        // Through the offset, so that no update lands on an index another row still holds.
        tx.execute(QStringLiteral("UPDATE indicators_titles SET axis_index = axis_index + ? "
                                  "WHERE indicators_id = ? AND type = ? AND axis_index >= ?"),
                   {kShiftOffset, indicatorsId, typeName, axisIndex});
        // SQLite checks uniqueness row by row during an UPDATE, so a plain +1 could hit the next
        // row before that has moved. With the offset of 1000000, index 2 goes to 1000002 and comes
        // back as 3; the lower bound axisIndex + offset picks exactly the rows moved by the first
        // step.
        tx.execute(QStringLiteral("UPDATE indicators_titles SET axis_index = axis_index - ? + 1 "
                                  "WHERE indicators_id = ? AND type = ? AND axis_index >= ?"),
                   {kShiftOffset, indicatorsId, typeName, axisIndex + kShiftOffset});
        // The formulas take the same two steps. arg() replaces each occurrence of %1, so one call
        // fills in the column name everywhere.
        tx.execute(QStringLiteral("UPDATE indicators_formulas SET %1 = %1 + ? WHERE indicators_id = ? AND %1 >= ?")
                       .arg(axis),
                   {kShiftOffset, indicatorsId, axisIndex});
        tx.execute(QStringLiteral("UPDATE indicators_formulas SET %1 = %1 - ? + 1 WHERE indicators_id = ? AND %1 >= ?")
                       .arg(axis),
                   {kShiftOffset, indicatorsId, axisIndex + kShiftOffset});
        // A plain INSERT is enough, since the shift has just freed this index for the type.
        tx.execute(QStringLiteral("INSERT INTO indicators_titles (indicators_id, type, axis_index, title, size) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {indicatorsId, typeName, axisIndex, title, size});
    });
}

// Removes the title and all formulas on one axis, then closes the gap by moving everything behind
// it down by one. Deleting 1 out of 0, 1, 2 and 3 leaves 0, 1 and 2. An index that holds nothing
// is no error, and the rows behind it move down all the same.
void LocalIndicatorsRepository::deleteAxis(qint64 indicatorsId, IndicatorTitleAxisType type, qint64 axisIndex) const
{
    indicator_axis_bounds::requireDeletionIndex(axisIndex);
    requireMethodology(indicatorsId);
    const QString typeName = indicatorTitleAxisTypeName(type);
    const QString axis = formulaAxisColumn(type);
    _database->transaction([&](LocalDatabase &tx) {
        // A row stored at the offset or past it, before such indices were
        // refused, would be taken for one in the middle of the shift.
        if (holdsIndexFrom(tx, indicatorsId, type, kShiftOffset))
            throw AppError::conflict(
                QStringLiteral("Нельзя сдвинуть оси: в таблице есть индексы осей или формул от 1000000 и больше"));
        // The deletions must come before the shift, because the row at axisIndex + 1 ends up on
        // the index that is freed here.
        tx.execute(QStringLiteral("DELETE FROM indicators_titles WHERE indicators_id = ? AND type = ? AND axis_index = ?"),
                   {indicatorsId, typeName, axisIndex});
        tx.execute(QStringLiteral("DELETE FROM indicators_formulas WHERE indicators_id = ? AND %1 = ?").arg(axis),
                   {indicatorsId, axisIndex});
        tx.execute(QStringLiteral("UPDATE indicators_titles SET axis_index = axis_index + ? "
                                  "WHERE indicators_id = ? AND type = ? AND axis_index > ?"),
                   {kShiftOffset, indicatorsId, typeName, axisIndex});
        // For an axisIndex of 0 or more, the smallest parked index is offset + 1, so "greater than
        // the offset" finds exactly the parked rows. After deleting 2, index 3 goes to 1000003 and
        // returns as 2.
        tx.execute(QStringLiteral("UPDATE indicators_titles SET axis_index = axis_index - ? - 1 "
                                  "WHERE indicators_id = ? AND type = ? AND axis_index > ?"),
                   {kShiftOffset, indicatorsId, typeName, kShiftOffset});
        tx.execute(QStringLiteral("UPDATE indicators_formulas SET %1 = %1 + ? WHERE indicators_id = ? AND %1 > ?")
                       .arg(axis),
                   {kShiftOffset, indicatorsId, axisIndex});
        tx.execute(QStringLiteral("UPDATE indicators_formulas SET %1 = %1 - ? - 1 WHERE indicators_id = ? AND %1 > ?")
                       .arg(axis),
                   {kShiftOffset, indicatorsId, kShiftOffset});
    });
}

// Replaces text in the formulas chosen by the scope and returns the number of cells changed, not
// of occurrences: "A+A" with A replaced by B counts as one. The cells are picked first, and the
// transaction is opened only if some remain.
int LocalIndicatorsRepository::bulkReplaceFormulaSubstrings(qint64 indicatorsId, const QString &search,
                                                            const QString &replace, IndicatorFormulaReplaceScope scope,
                                                            std::optional<qint64> focusRowAxis,
                                                            std::optional<qint64> focusColAxis,
                                                            const QSet<qint64> &visibleRowAxes,
                                                            const QSet<qint64> &visibleColAxes) const
{
    // The existence check stands before the test for an empty search, so an unknown methodology is
    // reported even when there is nothing to look for.
    requireMethodology(indicatorsId);
    if (search.isEmpty())
        return 0;
    QList<IndicatorFormulaCell> kept;
    for (const IndicatorFormulaCell &cell : loadFormulas(indicatorsId)) {
        switch (scope) {
        case IndicatorFormulaReplaceScope::allFormulasInTable:
            // Cells with a negative column are left out here, so replacing in the whole table does
            // not touch them.
            if (cell.column >= 0)
                kept.append(cell);
            break;
        case IndicatorFormulaReplaceScope::selectedColumn:
            // A column or row scope needs its focus index; without it no cell is kept. The visible
            // set restricts the other axis, so cells hidden from view stay as they are, and an
            // empty set selects nothing.
            if (focusColAxis && cell.column == *focusColAxis && visibleRowAxes.contains(cell.row))
                kept.append(cell);
            break;
        case IndicatorFormulaReplaceScope::selectedRow:
            if (focusRowAxis && cell.row == *focusRowAxis && visibleColAxes.contains(cell.column))
                kept.append(cell);
            break;
        }
    }
    if (kept.isEmpty())
        return 0;
    return _database->transaction([&](LocalDatabase &tx) {
        int count = 0;
        for (const IndicatorFormulaCell &cell : kept) {
            const QString before = cell.formula.value_or(QString());
            QString after = before;
            after.replace(search, replace, Qt::CaseSensitive);
            // A cell without a formula counts as empty text, and since search is not empty it
            // comes out unchanged and is skipped here. Unchanged cells are neither written nor
            // counted.
            if (after == before)
                continue;
            // If only white space is left, the formula is stored as NULL and not as blank text.
            // Other results are kept untrimmed, exactly as the replacement made them.
            upsertFormula(tx, indicatorsId, cell.row, cell.column,
                          after.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(after));
            ++count;
        }
        return count;
    });
}

QList<OrganisationTreeNode> LocalIndicatorsRepository::loadAdministrationTreeRoots() const
{
    return loadOrganisationTree(*_database);
}

QList<indicators::MedicalTypeTreeNode> LocalIndicatorsRepository::loadMedicalTypesTreeRoots() const
{
    return indicators_flat::medicalTypeTree(typeRows(*_database));
}

QList<IndicatorsSummaryReportItem> LocalIndicatorsRepository::loadSummaryReportsList() const
{
    QList<IndicatorsSummaryReportItem> out;
    for (const SqlRow &row :
         _database->rawQuery(QStringLiteral("SELECT id, title FROM summary_reports ORDER BY sort ASC, id ASC")))
        out.append({row.toInt("id"), row.toString("title")});
    return out;
}

QList<qint64> LocalIndicatorsRepository::loadLeafAdministrationIdsUnder(qint64 administrationId) const
{
    return indicators_flat::leafAdministrationIdsUnder(loadOrganisationTree(*_database), administrationId);
}

QList<qint64> LocalIndicatorsRepository::loadHospitalIdsForMedicalTypeSubtree(qint64 medicalTypeId) const
{
    return indicators_flat::hospitalIdsForMedicalTypeSubtree(loadOrganisationTree(*_database), typeRows(*_database),
                                                             medicalTypeId);
}

// An empty composition returns early, which saves loading the organisation tree for a report
// without nodes.
QList<qint64> LocalIndicatorsRepository::loadHospitalIdsForSummaryReport(qint64 summaryReportId) const
{
    const QList<qint64> nodes = loadSummaryComposition(*_database, summaryReportId);
    if (nodes.isEmpty())
        return {};
    return indicators_flat::hospitalIdsUnderNodes(loadOrganisationTree(*_database), nodes);
}

// Repeated ids are dropped first so that they take up no bound parameters. An id without a row is
// absent from the result, so callers must be ready for a missing key.
QHash<qint64, QString> LocalIndicatorsRepository::loadAdministrationTitlesByIds(const QList<qint64> &ids) const
{
    QList<qint64> distinct;
    QSet<qint64> seen;
    for (qint64 id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            distinct.append(id);
        }
    QHash<qint64, QString> out;
    // 1200 distinct ids run as queries of 500, 500 and 200; mid() cuts the last chunk short by
    // itself.
    for (qsizetype from = 0; from < distinct.size(); from += kIdsPerQuery) {
        const QList<qint64> chunk = distinct.mid(from, kIdsPerQuery);
        QVariantList args;
        QStringList marks;
        for (qint64 id : chunk) {
            args.append(id);
            marks.append(QStringLiteral("?"));
        }
        for (const SqlRow &row : _database->rawQuery(
                 QStringLiteral("SELECT id, title FROM administration WHERE id IN (") + marks.join(QLatin1Char(','))
                     + QLatin1Char(')'),
                 args))
            out.insert(row.toInt("id"), row.toString("title"));
    }
    return out;
}

// Writes the methodology and everything below it in preorder, parents before children, with depth
// 0 for the exported node. The import depends on that order to find each parent.
QString LocalIndicatorsRepository::exportMethodologyFileText(qint64 id) const
{
    // The tree must stay in a local variable: root points into it and is used until the walk ends.
    const QList<IndicatorMethodologyTreeNode> tree = loadMethodologyTree();
    const IndicatorMethodologyTreeNode *root = findNode(tree, id);
    if (!root)
        throw methodologyNotFound(id);
    QList<MethodologyFileCodec::NodeToWrite> nodes;
    std::function<void(const IndicatorMethodologyTreeNode &, int)> walk = [&](const IndicatorMethodologyTreeNode &node,
                                                                               int depth) {
        nodes.append({depth, node.record.title, loadTitles(node.record.id), loadFormulas(node.record.id)});
        for (const IndicatorMethodologyTreeNode &child : node.children)
            walk(child, depth + 1);
    };
    walk(*root, 0);
    return MethodologyFileCodec::write(nodes);
}

// Replaces the descendants of the methodology by the nodes in the text and writes the titles and
// formulas the text holds. The row of id itself stays, with its id, title and place in the tree.
void LocalIndicatorsRepository::importMethodologyFileText(qint64 id, const QString &text) const
{
    // Parsing comes before the transaction, so an error thrown by read() leaves the stored
    // descendants untouched.
    const MethodologyFileCodec::Content content = MethodologyFileCodec::read(text);
    _database->transaction([&](LocalDatabase &tx) {
        // Collects the descendants at every level, without id itself. UNION instead of UNION ALL
        // drops ids already found, so the recursion ends even if parent links form a loop.
        tx.execute(QStringLiteral("WITH RECURSIVE sub(id) AS (SELECT id FROM indicators WHERE parent_id = ? "
                                  "UNION SELECT i.id FROM indicators i JOIN sub ON i.parent_id = sub.id) "
                                  "DELETE FROM indicators WHERE id IN (SELECT id FROM sub)"),
                   {id});
        // Position 0 is the target methodology and position n the n-th tree line. Axis and formula
        // lines name their node by this position, so ids must be appended in file order.
        QList<qint64> nodeIds{id};
        QList<std::pair<int, qint64>> stack{{0, id}};
        for (const MethodologyFileCodec::TreeLine &line : content.tree) {
            // Drops entries that are not above the new line, so the last one left is its parent.
            // Depths 1, 2, 1 hang the second node under the first and the third under id again.
            // The size test keeps the entry for id, which has to remain as the last resort.
            while (stack.size() > 1 && stack.last().first >= line.depth)
                stack.removeLast();
            const qint64 created = insertNode(tx, stack.last().second, line.title);
            nodeIds.append(created);
            stack.append({line.depth, created});
        }
        // The pairs hold pointers so that the two lists are not copied; columns and rows differ
        // only in the axis type passed on.
        for (const auto &[lines, type] : {std::make_pair(&content.columns, IndicatorTitleAxisType::column),
                                          std::make_pair(&content.rows, IndicatorTitleAxisType::row)})
            for (const MethodologyFileCodec::AxisLine &line : *lines)
                upsertTitle(tx, nodeIds[line.node], type, line.axisIndex, line.title, line.size);
        for (const MethodologyFileCodec::FormulaLine &line : content.formulas)
            upsertFormula(tx, nodeIds[line.node], line.row, line.column, line.formula);
    });
}
