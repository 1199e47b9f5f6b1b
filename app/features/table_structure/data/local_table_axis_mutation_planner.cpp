/*
 * Turns requests to insert, delete or move rows and columns of a form table into a draft batch in
 * the journal, and works out how formulas that mention the table must be rewritten. Planning and
 * scanning are separate steps: planOrAppend() stores the structure operations and drops computed
 * changes, and refreshFormulaChanges() fills them in again from controls, calculation conditions
 * and indicator formulas. A formula passes through the operations in list order and is then
 * decoded before and after, to see whether it still means the same lines. The enrich methods
 * complete labels in a stored batch and save it if something changed. The SQL here just reads;
 * results are stored through the journal.
 */
#include "features/table_structure/data/local_table_axis_mutation_planner.h"

#include "core/database/local_database.h"
#include "core/utils/app_error.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/report_forms/data/local_form_structure_hash_service.h"
#include "features/table_structure/domain/axis_mutation_draft_preview.h"
#include "shared/domain/axis_mutation_control_comment_stamp.h"
#include "shared/domain/axis_mutation_journal_codec.h"
#include "shared/domain/axis_mutation_pivot_adjuster.h"
#include "shared/services/formula/axis_title_semantic_normalizer.h"
#include "shared/services/logging/app_logger.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

namespace {

const QString kTag = QStringLiteral("AxisMutation");

// Log text for the pivots in operation order, such as "[3, null]"; a missing pivot stays visible
// as null, so the text before and after a repair can be compared position by position.
QString pivotsText(const QList<AxisMutationStructureOps> &ops)
{
    QStringList parts;
    for (const auto &op : ops)
        parts.append(op.formulaPivot ? QString::number(*op.formulaPivot) : QStringLiteral("null"));
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

using axis_mutation_codec::refNumber;
using axis_mutation_codec::refString;

// Ascending, without repeats.
QList<qint64> sortedUnique(QList<qint64> numbers)
{
    // The sort has to come first, because std::unique drops equal neighbours only: {5, 3, 5}
    // becomes {3, 5, 5} and then {3, 5}.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

// Peels matching outer brackets layer by layer, trimming after each one: " [(2)] " gives "(2)" and
// then "2". An unmatched pair such as "[2)" is left as it is, and a name of nothing but brackets
// ends up empty.
QString innerMarker(QString name)
{
    name = name.trimmed();
    while (name.size() >= 2 && ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
                                || (name.startsWith(QLatin1Char('(')) && name.endsWith(QLatin1Char(')')))))
        name = name.mid(1, name.size() - 2).trimmed();
    return name;
}

QString nowIsoUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

} // namespace

// LIKE patterns that preselect formulas which may mention the table. Both cases of the letter are
// listed because LIKE in SQLite folds case for ASCII letters only by default. The unbracketed
// forms are deliberately loose: for table "2" the pattern "%т2%" also finds "т25", so a hit is
// just a candidate and the remapper decides whether the text changes.
QStringList axisMutationTableMarkerLikePatterns(const QString &tableName)
{
    const QString m = innerMarker(tableName);
    return {QStringLiteral("%т[") + m + QStringLiteral("]%"), QStringLiteral("%Т[") + m + QStringLiteral("]%"),
            QStringLiteral("%т(") + m + QStringLiteral(")%"), QStringLiteral("%Т(") + m + QStringLiteral(")%"),
            QStringLiteral("%т ") + m + QStringLiteral("%"),  QStringLiteral("%Т ") + m + QStringLiteral("%"),
            QStringLiteral("%т") + m + QStringLiteral("%"),   QStringLiteral("%Т") + m + QStringLiteral("%")};
}

TableAxisMutationPlanner::TableAxisMutationPlanner(LocalDatabase &database, const AxisMutationJournalStore &journal,
                                                   std::optional<int> year)
    : _database(database), _journal(journal), _year(year), _decoder(database), _lookup(database), _titles(database)
{
}

// Reads the current header size of the table and throws NotFound if the id has no row. The result
// is filled by position, columns first and rows second, which is the reverse of the SELECT list.
TableAxisMutationPlanner::TableInfo TableAxisMutationPlanner::loadTableInfo(qint64 tableId) const
{
    const auto rows = _database.rawQuery(
        QStringLiteral("SELECT fixed_rows, fixed_columns FROM form_tables WHERE id = ? LIMIT 1"), {tableId});
    if (rows.isEmpty())
        throw AppError(QStringLiteral("Таблица id=%1 не найдена").arg(tableId), AppError::Kind::NotFound);
    return {rows.first().toInt("fixed_columns"), rows.first().toInt("fixed_rows")};
}

// Returns a new list and leaves the input alone, so a caller can compare the two, as
// repairMissingFormulaPivots() does to learn whether something was filled in.
QList<AxisMutationStructureOps> TableAxisMutationPlanner::ensureFormulaPivots(const QList<AxisMutationStructureOps> &ops,
                                                                              qint64 fixedColumns, qint64 fixedRows)
{
    QList<AxisMutationStructureOps> out;
    out.reserve(ops.size());
    for (const auto &op : ops)
        out.append(op.withEnsuredFormulaPivot(fixedColumns, fixedRows));
    return out;
}

// Adds one operation to the open draft of the table, or starts a draft if there is none. The
// request is checked in full before the journal is touched, so a rejected request neither
// allocates a batch id nor changes an existing draft. Formulas are not computed here; that waits
// for refreshFormulaChanges().
AxisMutationBatch TableAxisMutationPlanner::planOrAppend(const TableAxisMutationPlanRequest &request) const
{
    const AxisMutationResolvedTable t = _lookup.resolve(request.formName, request.tableName);
    // A move does not use count, so its size is checked below through moveDelta instead.
    if (request.operation != FormulaAxisMutationOp::move
        && (request.count < 1 || request.count > kMaxInsertCount))
        throw AppError::state(QStringLiteral("Число строк или граф должно быть от 1 до %1 (задано %2)")
                                  .arg(kMaxInsertCount)
                                  .arg(request.count));
    // Formulas number data rows from the first row under the header, while columns keep their
    // schema number. With 4 fixed rows, schema row 7 becomes formula row 3, and schema column 7
    // stays 7. A row in the fixed zone has no formula number, so its pivot stays empty unless the
    // request gave one.
    std::optional<qint64> formulaPivot = request.formulaPivot;
    if (!formulaPivot) {
        if (request.axis == FormulaAxisKind::col)
            formulaPivot = request.schemaPivot;
        else if (request.zone == AxisMutationZone::data)
            formulaPivot = request.schemaPivot - t.fixedRows;
    }
    // Catches a data row that really lies in the header: schema row 4 with 4 fixed rows gives 0.
    // In the fixed zone an empty pivot is allowed, so it is not tested there.
    if (request.zone == AxisMutationZone::data && (!formulaPivot || *formulaPivot < 1))
        throw AppError::state(QStringLiteral("Некорректный formulaPivot для data-зоны: %1")
                                  .arg(formulaPivot ? QString::number(*formulaPivot) : QStringLiteral("null")));
    if (request.operation == FormulaAxisMutationOp::move && request.moveDelta == 0)
        throw AppError::state(QStringLiteral("Для move нужен ненулевой moveDelta"));
    if (request.operation == FormulaAxisMutationOp::move && std::abs(request.moveDelta) > kMaxInsertCount)
        throw AppError::state(QStringLiteral("Сдвиг должен быть не больше %1 строк (задано %2)")
                                  .arg(kMaxInsertCount)
                                  .arg(std::abs(request.moveDelta)));

    AxisMutationStructureOps op;
    op.axis = request.axis;
    op.operation = request.operation;
    op.zone = request.zone;
    op.schemaPivot = request.schemaPivot;
    // For a move, count holds the distance and moveDelta keeps the direction as well: a delta of
    // -3 is stored as count 3 and moveDelta -3. Other operations store a moveDelta of 0.
    op.count = request.operation == FormulaAxisMutationOp::move ? std::abs(request.moveDelta) : request.count;
    op.formulaPivot = formulaPivot;
    op.moveDelta = request.operation == FormulaAxisMutationOp::move ? request.moveDelta : 0;
    if (request.zone == AxisMutationZone::fixed && request.operation != FormulaAxisMutationOp::move) {
        // Inserting into or deleting from the header changes its size, so the signed count goes to
        // the adjustment of the matching axis: deleting 2 fixed rows gives adjustFixedRowsBy = -2.
        // A move leaves the header size as it was and is skipped.
        const qint64 signedCount = request.operation == FormulaAxisMutationOp::insert ? op.count : -op.count;
        (request.axis == FormulaAxisKind::row ? op.adjustFixedRowsBy : op.adjustFixedColumnsBy) = signedCount;
    }
    op.normalizeTitles();

    AxisMutationBatch batch;
    const auto open = _journal.findOpenDraftForFormTable(request.formName, request.tableName);
    if (!open) {
        batch.meta.id = _journal.allocateBatchId(t.formName, t.tableName);
        // The hash is optional information. If it cannot be computed, the failure is logged and
        // the draft is still created without it.
        try {
            FormStructureHashService hashes(_database);
            batch.meta.formContentHashBefore = hashes.readOrComputeFormHash(t.formId);
        } catch (const std::exception &e) {
            AppLogger::instance().warning(QStringLiteral("Не удалось вычислить formContentHashBefore: %1").arg(exceptionText(e)),
                                          kTag);
        }
        batch.meta.status = AxisMutationBatchStatus::draft;
        batch.meta.createdAt = nowIsoUtc();
        batch.meta.formId = t.formId;
        batch.meta.formName = t.formName;
        batch.meta.tableId = t.tableId;
        batch.meta.tableName = t.tableName;
        // The header size is recorded when the draft is created and is not updated when operations
        // are appended later, so it describes the table as it was at the first one.
        batch.meta.fixedRowsBefore = t.fixedRows;
        batch.meta.fixedColumnsBefore = t.fixedColumns;
        batch.ops = {op};
    } else {
        // The search and the load are two steps, so a draft that was found may still fail to load;
        // that ends in an error rather than in a second draft for the same table.
        auto loaded = _journal.loadBatch(open->id);
        if (!loaded)
            throw AppError::state(QStringLiteral("Черновик %1 не найден на диске").arg(open->id));
        batch = std::move(*loaded);
        // The names stored inside the loaded batch are compared again with the request, so an
        // operation cannot land in a draft that belongs to another table.
        if (!AxisMutationFormTableLookup::formNamesMatch(batch.meta.formName, request.formName)
            || !AxisMutationFormTableLookup::tableNamesMatch(batch.meta.tableName, request.tableName))
            throw AppError::state(QStringLiteral("Черновик относится к другой таблице"));
        // The names identify the table, and the ids follow from them: the ids stored in the draft
        // are replaced by those just resolved from the database.
        batch.meta.formId = t.formId;
        batch.meta.tableId = t.tableId;
        batch.ops = ensureFormulaPivots(batch.ops, t.fixedColumns, t.fixedRows);
        // The new operation must go last. The list is replayed in order, and each formula is
        // rewritten by one operation starting from the text the previous one left.
        batch.ops.append(op);
    }
    batch.meta.describe(op);
    // Changes computed for the shorter operation list no longer fit. They are cleared together
    // with their counters and the scan statistics, so the draft does not look as if its formulas
    // had already been recalculated.
    batch.changes.clear();
    batch.meta.changesCount = 0;
    batch.meta.blockingCount = 0;
    batch.meta.formulaScan.reset();
    _journal.saveBatch(batch);
    AppLogger::instance().info(QStringLiteral("Batch %1: ops=%2 (формулы не пересчитаны — ждут «Пересчитать формулы» в журнале)")
                                   .arg(batch.meta.id)
                                   .arg(batch.ops.size()),
                               kTag);
    return batch;
}

// Looks up the form and table ids again by name. This changes the batch in memory only; saving is
// left to the caller.
AxisMutationBatch &TableAxisMutationPlanner::bindLiveFormTableIds(AxisMutationBatch &batch) const
{
    const auto t = _lookup.resolve(batch.meta.formName, batch.meta.tableName);
    batch.meta.formId = t.formId;
    batch.meta.tableId = t.tableId;
    return batch;
}

// Fills in formula pivots that a stored batch lacks, using the current header size. If the list
// comes out the same, nothing is written, although the ids in the passed batch have been refreshed
// by then.
AxisMutationBatch &TableAxisMutationPlanner::repairMissingFormulaPivots(AxisMutationBatch &batch) const
{
    bindLiveFormTableIds(batch);
    const TableInfo info = loadTableInfo(batch.meta.tableId);
    const auto repaired = ensureFormulaPivots(batch.ops, info.fixedColumns, info.fixedRows);
    if (repaired == batch.ops)
        return batch;
    AppLogger::instance().warning(QStringLiteral("Восстановлены formulaPivot в batch %1: %2 → %3")
                                      .arg(batch.meta.id, pivotsText(batch.ops), pivotsText(repaired)),
                                  kTag);
    batch.ops = repaired;
    // The old changes were computed with the old pivots, so they are dropped and a new scan is
    // needed.
    batch.changes.clear();
    batch.meta.changesCount = 0;
    batch.meta.blockingCount = 0;
    _journal.saveBatch(batch);
    return batch;
}

// Stores the batch exactly as the caller edited it: pivots, ids and computed changes are neither
// recalculated nor cleared here.
AxisMutationBatch &TableAxisMutationPlanner::saveStructureOps(AxisMutationBatch &batch) const
{
    _journal.saveBatch(batch);
    return batch;
}

// Brings commentBefore of the control changes up to date with the controls table. One query serves
// the whole batch, and the batch is saved only if a comment differs. A change whose control no
// longer exists keeps the comment it had.
AxisMutationBatch &TableAxisMutationPlanner::enrichControlComments(AxisMutationBatch &batch) const
{
    QList<qint64> ids;
    for (const auto &c : batch.changes)
        if (c.kind == AxisMutationChangeKind::control)
            if (auto id = refNumber(c.ref, "controlId"); id && !ids.contains(*id))
                ids.append(*id);
    // Without this exit the query below would be built with an empty IN list.
    if (ids.isEmpty())
        return batch;
    QStringList marks;
    QVariantList args;
    for (qint64 id : ids) {
        marks.append(QStringLiteral("?"));
        args.append(id);
    }
    // Comments are trimmed here just as in loadRelevantControls(), so a difference in outer spaces
    // alone does not cause a save.
    QHash<qint64, QString> comments;
    for (const auto &r : _database.rawQuery(
             QStringLiteral("SELECT id, comment FROM controls WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))), args))
        comments.insert(r.toInt("id"), r.toString("comment").trimmed());
    bool changed = false;
    for (auto &c : batch.changes) {
        if (c.kind != AxisMutationChangeKind::control)
            continue;
        const auto id = refNumber(c.ref, "controlId");
        if (!id || !comments.contains(*id) || c.commentBefore == comments.value(*id))
            continue;
        c.commentBefore = comments.value(*id);
        changed = true;
    }
    if (changed)
        _journal.saveBatch(batch);
    return batch;
}

// Fills in the form and table names of condition changes that lack either of them, looking them up
// by table id in one query.
AxisMutationBatch &TableAxisMutationPlanner::enrichCalculationConditionLocations(AxisMutationBatch &batch) const
{
    QList<qint64> ids;
    for (const auto &c : batch.changes) {
        if (c.kind != AxisMutationChangeKind::calculationCondition)
            continue;
        if (!refString(c.ref, "formName").trimmed().isEmpty() && !refString(c.ref, "tableName").trimmed().isEmpty())
            continue;
        if (auto id = refNumber(c.ref, "tableId"); id && !ids.contains(*id))
            ids.append(*id);
    }
    if (ids.isEmpty())
        return batch;
    QStringList marks;
    QVariantList args;
    for (qint64 id : ids) {
        marks.append(QStringLiteral("?"));
        args.append(id);
    }
    QHash<qint64, std::pair<QString, QString>> names;
    for (const auto &r : _database.rawQuery(QStringLiteral("SELECT ft.id, f.form_name, ft.table_name\nFROM form_tables ft\n"
                                                           "INNER JOIN forms f ON f.id = ft.form_id\nWHERE ft.id IN (%1)\n")
                                                .arg(marks.join(QLatin1Char(','))),
                                            args))
        names.insert(r.toInt("id"), {r.toString("form_name").trimmed(), r.toString("table_name").trimmed()});
    bool changed = false;
    // The second pass goes by table id, not by missing names. If one change of table 12 lacked a
    // name, other changes of table 12 that carry outdated names are corrected as well; tables for
    // which no name was missing are not looked up.
    for (auto &c : batch.changes) {
        if (c.kind != AxisMutationChangeKind::calculationCondition)
            continue;
        const auto id = refNumber(c.ref, "tableId");
        if (!id || !names.contains(*id))
            continue;
        const auto [form, table] = names.value(*id);
        if (refString(c.ref, "formName").trimmed() == form && refString(c.ref, "tableName").trimmed() == table)
            continue;
        // An empty name from the database does not overwrite text that the change already has.
        if (!form.isEmpty())
            axis_mutation_codec::setRefText(*c.ref, "formName", form);
        if (!table.isEmpty())
            axis_mutation_codec::setRefText(*c.ref, "tableName", table);
        changed = true;
    }
    if (changed)
        _journal.saveBatch(batch);
    return batch;
}

// Builds a readable path from the root down to each wanted node. The whole tree is read once and
// then walked in memory, which avoids a query per ancestor. If node 7 "B" has parent 3 "A", the
// path of 7 is "A › B".
QHash<qint64, QString> TableAxisMutationPlanner::loadIndicatorsPaths(const QList<qint64> &ids) const
{
    QHash<qint64, QString> out;
    if (ids.isEmpty())
        return out;
    struct Node {
        std::optional<qint64> parent;
        QString title;
    };
    QHash<qint64, Node> nodes;
    for (const auto &r : _database.rawQuery(QStringLiteral("SELECT id, title, parent_id FROM indicators"))) {
        const QVariant id = r.value("id");
        // A row whose id is not an integer cannot be reached through parent_id and is left out of
        // the map.
        if (id.metaType().id() != QMetaType::LongLong)
            continue;
        nodes.insert(id.toLongLong(), {r.toOptInt("parent_id"), r.toString("title").trimmed()});
    }
    for (qint64 wanted : ids) {
        QStringList parts;
        QSet<qint64> visited;
        std::optional<qint64> current = wanted;
        // The visited set ends the walk if parents form a loop: with 5 under 8 and 8 under 5, the
        // path of 5 holds 8 and then 5, and stops there.
        while (current && !visited.contains(*current)) {
            visited.insert(*current);
            auto it = nodes.constFind(*current);
            if (it == nodes.constEnd()) {
                // A wanted node that does not exist is shown by its number, such as "#42". If an
                // ancestor is missing, the path simply begins at the highest node that was found.
                if (parts.isEmpty())
                    parts.append(QStringLiteral("#%1").arg(*current));
                break;
            }
            parts.prepend(it->title.isEmpty() ? QStringLiteral("#%1").arg(*current) : it->title);
            current = it->parent;
        }
        out.insert(wanted, parts.join(QStringLiteral(" › ")));
    }
    return out;
}

// Fills in blank paths only. A path that is already stored is kept, even if the indicator tree has
// changed since the scan.
AxisMutationBatch &TableAxisMutationPlanner::enrichIndicatorPaths(AxisMutationBatch &batch) const
{
    QList<qint64> ids;
    for (const auto &c : batch.changes)
        if (c.kind == AxisMutationChangeKind::indicatorFormula && refString(c.ref, "indicatorsPath").trimmed().isEmpty())
            if (auto id = refNumber(c.ref, "indicatorsId"); id && !ids.contains(*id))
                ids.append(*id);
    if (ids.isEmpty())
        return batch;
    const auto paths = loadIndicatorsPaths(ids);
    bool changed = false;
    for (auto &c : batch.changes) {
        if (c.kind != AxisMutationChangeKind::indicatorFormula || !refString(c.ref, "indicatorsPath").trimmed().isEmpty())
            continue;
        const auto id = refNumber(c.ref, "indicatorsId");
        if (!id || paths.value(*id).isEmpty())
            continue;
        axis_mutation_codec::setRefText(*c.ref, "indicatorsPath", paths.value(*id));
        changed = true;
    }
    if (changed)
        _journal.saveBatch(batch);
    return batch;
}

// Collects the controls of the table from three lists, one per kind. A control met twice is kept
// once, so its fields do not produce duplicate changes, and one without an id is skipped because a
// change could not point back to it.
QList<TableAxisMutationPlanner::ControlRow> TableAxisMutationPlanner::loadRelevantControls(const QString &formName,
                                                                                           const QString &tableName) const
{
    LocalFormControlsRepository controls(_database);
    QList<ControlRow> out;
    QSet<qint64> seen;
    for (auto kind : {FormControlKind::intraTable, FormControlKind::interTable, FormControlKind::interForm}) {
        for (const ControlRecord &r :
             controls.loadControls(FormControlListFilter::byTable, kind, formName.trimmed(), tableName.trimmed())) {
            if (!r.id || seen.contains(*r.id))
                continue;
            seen.insert(*r.id);
            // Missing form and table names become empty strings here; refreshFormulaChanges()
            // turns them back into absent values before remapping.
            out.append({*r.id, r.formName.value_or(QString()), r.tableName.value_or(QString()), r.leftExpression,
                        r.rightExpression, r.cycl, r.comment.trimmed()});
        }
    }
    return out;
}

// Decodes the old and the new text into titles and compares them. While a batch is open the
// database still holds the old structure, so numbers in the new text are first mapped back through
// the operations. If an insert pushes row 5 to 6, the rewritten reference says 6, is mapped back
// to 5 and yields the same title as before.
FormulaDecodeInvariantResult TableAxisMutationPlanner::decodePair(const ScanContext &ctx, const QString &ownerForm,
                                                                 const QString &ownerTable, const QString &before,
                                                                 const QString &after) const
{
    QList<AxisMutationStructureOps> rowOps, colOps;
    // Row numbers are mapped through row operations and column numbers through column operations.
    // The split keeps the relative order, which the mapping needs.
    for (const auto &op : ctx.ops)
        (op.axis == FormulaAxisKind::row ? rowOps : colOps).append(op);
    const QString decodeBefore =
        _decoder.decodeExpression(ctx.fixedColumns, ctx.fixedRows, ownerForm, ctx.tableId, ownerTable, before);
    const QString decodeAfter = _decoder.decodeExpression(
        ctx.fixedColumns, ctx.fixedRows, ownerForm, ctx.tableId, ownerTable, after,
        [&](qint64 n) { return AxisMutationPivotAdjuster::mapFinalLogicalToBase(FormulaAxisKind::row, n, rowOps).value_or(n); },
        [&](qint64 n) { return AxisMutationPivotAdjuster::mapFinalLogicalToBase(FormulaAxisKind::col, n, colOps).value_or(n); },
        [&](qint64 n) { return AxisMutationDraftPreview::plannedRowTitleForFinalLogical(n, ctx.fixedColumns, ctx.ops); },
        [&](qint64 n) { return AxisMutationDraftPreview::plannedColTitleForFinalLogical(n, ctx.fixedRows, ctx.ops); });
    return _checker.compare(decodeAfter, decodeBefore);
}

// Gathers titles around the pivot and the touched numbers, to show a change in its surroundings.
// Each centre brings two lines on either side, and overlaps are merged: pivot 3 with touched 4
// gives 1 to 6. Numbers below 1 are dropped, so pivot 1 alone gives 1 to 3.
QMap<QString, QList<JsonHolder>> TableAxisMutationPlanner::buildNeighbors(const ScanContext &ctx, FormulaAxisKind axis,
                                                                    qint64 pivot, const QList<qint64> &touched) const
{
    QList<qint64> numbers;
    QList<qint64> centres = touched;
    centres.prepend(pivot);
    for (qint64 c : centres)
        for (qint64 n = c - 2; n <= c + 2; ++n)
            if (n > 0)
                numbers.append(n);
    numbers = sortedUnique(numbers);
    QList<JsonHolder> list;
    const auto &normalizer = AxisTitleSemanticNormalizer::instance();
    for (qint64 n : numbers) {
        const QString title = axis == FormulaAxisKind::row
            ? _titles.resolveRowTitle(int(ctx.fixedColumns), int(ctx.fixedRows), int(n), ctx.tableId)
            : _titles.resolveColTitle(int(ctx.fixedRows), int(n), ctx.tableId);
        list.append(axis_mutation_codec::neighborTitle(n, title, normalizer.stripTrailingNumericLabel(title)));
    }
    QMap<QString, QList<JsonHolder>> out;
    // Both keys are present in the result; the axis that was not asked for gets an empty list.
    out.insert(QStringLiteral("rows"), axis == FormulaAxisKind::row ? list : QList<JsonHolder>());
    out.insert(QStringLiteral("cols"), axis == FormulaAxisKind::col ? list : QList<JsonHolder>());
    return out;
}

// Rewrites one text for the whole batch and returns a change item, or nothing if the operations do
// not affect it. Each operation works on the result of the previous one, so the item holds the
// combined effect, not one entry per operation.
std::optional<AxisMutationChangeItem> TableAxisMutationPlanner::buildFormulaChangeForOps(
    const ScanContext &ctx, const QString &text, const std::optional<QString> &ownerForm,
    const std::optional<QString> &ownerTable, const QString &id, AxisMutationChangeKind kind, const Json &ref,
    bool isCycleField, const std::optional<QString> &commentBefore, const QStringList &controlExpressions) const
{
    const auto &ops = ctx.ops;
    // Positions run parallel to the operations, index by index, and it is these that the remapper
    // gets, not the raw formulaPivot.
    const auto positions = AxisMutationPivotAdjuster::formulaPositions(ops);
    bool anyPivot = false;
    for (const auto &op : ops)
        anyPivot |= op.formulaPivot.has_value();
    // With no formula pivot in the list there is nothing that could shift a reference.
    if (!anyPivot)
        return std::nullopt;
    QString current = text;
    bool orphan = false;
    QList<qint64> touched;
    const AxisMutationStructureOps *last = nullptr;
    for (qsizetype i = 0; i < ops.size(); ++i) {
        const auto &op = ops[i];
        if (!op.formulaPivot)
            continue;
        // Recorded before the position is checked, so an operation that is skipped below can still
        // be the centre for the neighbour titles.
        last = &op;
        const auto p = positions[i];
        if (!p || *p <= 0)
            continue;
        FormulaAxisRemapRequest r;
        r.text = current;
        r.axis = op.axis;
        r.op = op.operation;
        r.pivot = *p;
        r.count = int(op.count);
        r.moveDelta = int(op.moveDelta);
        r.formName = ctx.formName;
        r.tableName = ctx.tableName;
        r.defaultFormName = ownerForm;
        r.defaultTableName = ownerTable;
        r.isCycleField = isCycleField;
        r.controlExpressions = controlExpressions;
        const FormulaAxisRemapResult result = _remapper.remap(r);
        current = result.text;
        // The flag accumulates: once an operation has hit a reference to a deleted line, later
        // operations cannot clear it.
        orphan |= result.touchedDeleted;
        for (int n : result.touchedNumbers)
            touched.append(n);
    }
    // A text that did not change is still reported if it refers to a deleted line, since it needs
    // attention even though there is nothing to rewrite.
    if (current == text && !orphan)
        return std::nullopt;
    touched = sortedUnique(touched);
    // Decoding needs definite names, so a text without an owner is read as belonging to the table
    // of the batch.
    const QString form = ownerForm.value_or(ctx.formName);
    const QString table = ownerTable.value_or(ctx.tableName);
    const FormulaDecodeInvariantResult cmp = decodePair(ctx, form, table, text, current);
    const QString &decodeBefore = cmp.beforeText;
    const QString &decodeAfter = cmp.afterText;
    AxisMutationChangeItem item;
    item.id = id;
    item.kind = kind;
    item.ref = ref;
    item.before = text;
    item.afterAuto = current;
    item.decodeBefore = decodeBefore;
    item.decodeAfter = decodeAfter;
    // A lost reference outranks the comparison: the item is marked as orphan even if both decoded
    // texts happen to be equal.
    if (orphan) {
        item.checkStatus = AxisMutationCheckStatus::orphan;
        item.flags = {QStringLiteral("orphanReference")};
    } else if (cmp.equal) {
        item.checkStatus = AxisMutationCheckStatus::ok;
    } else {
        item.checkStatus = AxisMutationCheckStatus::mismatch;
        item.flags = {QStringLiteral("decodeMismatch")};
    }
    item.touchedAxisNumbers.insert(QStringLiteral("rows"), touched);
    item.touchedAxisNumbers.insert(QStringLiteral("cols"), touched);
    if (last)
        item.neighborTitles = buildNeighbors(ctx, last->axis, *last->formulaPivot, touched);
    // Only controls carry a comment. The stamped version is prepared when the year is known;
    // otherwise commentManual is left unset.
    if (kind == AxisMutationChangeKind::control) {
        item.commentBefore = commentBefore.value_or(QString());
        if (_year)
            item.commentManual = AxisMutationControlCommentStamp::apply(commentBefore.value_or(QString()), *_year);
    }
    return item;
}

// Decodes a given text against the item's original one without storing anything, so a text can be
// tried before it is saved.
FormulaDecodeInvariantResult TableAxisMutationPlanner::decodeItem(const AxisMutationBatch &batch,
                                                                 const AxisMutationChangeItem &item,
                                                                 const QString &afterText) const
{
    const TableInfo info = loadTableInfo(batch.meta.tableId);
    // Numbers of an applied or dropped batch already name the stored table.
    const auto ops = axis_mutation_names::isOpen(batch.meta.status) ? batch.ops : QList<AxisMutationStructureOps>();
    ScanContext ctx{info.fixedColumns, info.fixedRows, batch.meta.formName, batch.meta.tableName, batch.meta.tableId,
                    ensureFormulaPivots(ops, info.fixedColumns, info.fixedRows)};
    QString form = ctx.formName, table = ctx.tableName;
    // References in a control are read relative to the control's own form and table, which are
    // fetched from the database. If the control is gone or a column is NULL, the names of the
    // batch stand in.
    if (item.kind == AxisMutationChangeKind::control) {
        if (const auto id = refNumber(item.ref, "controlId")) {
            const auto rows = _database.rawQuery(
                QStringLiteral("SELECT form_name, table_name FROM controls WHERE id = ?"), {*id});
            if (!rows.isEmpty()) {
                if (!rows.first().isNull("form_name"))
                    form = rows.first().toString("form_name");
                if (!rows.first().isNull("table_name"))
                    table = rows.first().toString("table_name");
            }
        }
    }
    return decodePair(ctx, form, table, item.before, afterText);
}

// Scans controls, conditions and indicator formulas from scratch and replaces the list of changes.
// Items from an earlier scan are not merged, so whatever was entered in them is gone. Ids and
// pivots are refreshed first, because the scan context is built from them.
AxisMutationBatch &TableAxisMutationPlanner::refreshFormulaChanges(AxisMutationBatch &batch) const
{
    bindLiveFormTableIds(batch);
    const TableInfo info = loadTableInfo(batch.meta.tableId);
    batch.ops = ensureFormulaPivots(batch.ops, info.fixedColumns, info.fixedRows);
    ScanContext ctx{info.fixedColumns, info.fixedRows, batch.meta.formName, batch.meta.tableName, batch.meta.tableId,
                    batch.ops};
    AxisMutationFormulaScanStats stats;
    QList<AxisMutationChangeItem> items;
    int running = 0;
    // One counter runs through the three scans, which keeps ids unique within the batch. A number
    // is used up for each text examined, changed or not, so ids may have gaps: chg_001 may be
    // followed by chg_004. Three digits is the minimum width, and number 1000 gives chg_1000.
    const auto nextId = [&] { return QStringLiteral("chg_%1").arg(++running, 3, 10, QLatin1Char('0')); };

    for (const ControlRow &c : loadRelevantControls(ctx.formName, ctx.tableName)) {
        ++stats.controlsChecked;
        bool updated = false;
        // Both expressions go along when the cycl text is remapped; for the expressions themselves
        // the list stays empty.
        const QStringList sides{c.left, c.right};
        for (const auto &[field, text] : {std::pair{QStringLiteral("left_expression"), c.left},
                                          std::pair{QStringLiteral("right_expression"), c.right},
                                          std::pair{QStringLiteral("cycl"), c.cycl}}) {
            if (text.trimmed().isEmpty())
                continue;
            const QString id = nextId();
            const JsonHolder ref = axis_mutation_codec::controlRef(c.id, field);
            const bool cycle = field == QLatin1String("cycl");
            auto item = buildFormulaChangeForOps(
                ctx, text, c.formName.isEmpty() ? std::nullopt : std::optional<QString>(c.formName),
                c.tableName.isEmpty() ? std::nullopt : std::optional<QString>(c.tableName), id,
                AxisMutationChangeKind::control, ref, cycle, c.comment, cycle ? sides : QStringList());
            if (item) {
                items.append(*item);
                updated = true;
            }
        }
        // Counts controls, not fields: a control with three rewritten texts adds 1 here and three
        // items to the list.
        stats.controlsUpdated += updated ? 1 : 0;
    }

    const QStringList patterns = axisMutationTableMarkerLikePatterns(ctx.tableName);
    QStringList formulaClauses, conditionClauses;
    QVariantList args;
    for (int i = 0; i < patterns.size(); ++i) {
        formulaClauses.append(QStringLiteral("cc.formula LIKE ?"));
        conditionClauses.append(QStringLiteral("cc.condition_text LIKE ?"));
    }
    // The patterns are bound twice, first for the formula clauses and then for the condition
    // clauses, in the order of the placeholders in the query: 8 patterns make 16 arguments.
    for (int k = 0; k < 2; ++k)
        for (const QString &p : patterns)
            args.append(p);
    // The row is found if either text matches, and rowid goes into the reference so that the
    // change can point back to it.
    const auto conditions = _database.rawQuery(
        QStringLiteral("SELECT cc.rowid AS rid, cc.table_id, cc.row_index, cc.column_index, cc.formula, cc.condition_text,\n"
                       "       f.form_name AS cond_form_name, ft.table_name AS cond_table_name\n"
                       "FROM calculation_conditions cc\nINNER JOIN form_tables ft ON ft.id = cc.table_id\n"
                       "INNER JOIN forms f ON f.id = ft.form_id\nWHERE (%1) OR (%2)\n")
            .arg(formulaClauses.join(QStringLiteral(" OR ")), conditionClauses.join(QStringLiteral(" OR "))),
        args);
    for (const SqlRow &r : conditions) {
        ++stats.conditionsChecked;
        bool updated = false;
        // Reading through a double accepts an id stored as a real number too: 12.0 gives 12.
        const qint64 tableId = r.isNull("table_id") ? ctx.tableId : qint64(r.value("table_id").toDouble());
        const QString formName = r.toString("cond_form_name").trimmed();
        const QString tableName = r.toString("cond_table_name").trimmed();
        for (const char *field : {"formula", "condition_text"}) {
            const QString text = r.toString(field);
            if (text.trimmed().isEmpty())
                continue;
            const QString id = nextId();
            const JsonHolder ref =
                axis_mutation_codec::conditionRef(tableId, formName, tableName, r.toInt("row_index"),
                                                  r.toInt("column_index"), QString::fromLatin1(field), r.toInt("rid"));
            // Unlike a control, a condition passes no owner: the remapper gets no default form or
            // table, and decoding falls back to the names of the batch.
            auto item = buildFormulaChangeForOps(ctx, text, std::nullopt, std::nullopt, id,
                                                 AxisMutationChangeKind::calculationCondition, ref, false, std::nullopt, {});
            if (item) {
                items.append(*item);
                updated = true;
            }
        }
        stats.conditionsUpdated += updated ? 1 : 0;
    }

    QStringList indicatorClauses;
    QVariantList indicatorArgs;
    for (const QString &p : patterns) {
        indicatorClauses.append(QStringLiteral("formula LIKE ?"));
        indicatorArgs.append(p);
    }
    // Blank formulas are filtered out by the query, so the loop below needs no check of its own.
    const auto formulas = _database.rawQuery(QStringLiteral("SELECT id, indicators_id, row, \"column\", formula\n"
                                                            "FROM indicators_formulas\n"
                                                            "WHERE formula IS NOT NULL AND TRIM(formula) != ''\n  AND (%1)\n")
                                                 .arg(indicatorClauses.join(QStringLiteral(" OR "))),
                                             indicatorArgs);
    // Node ids are collected first so that the indicator tree is read once for the whole scan
    // rather than once per formula.
    QList<qint64> nodeIds;
    for (const SqlRow &r : formulas)
        if (auto id = r.toOptInt("indicators_id"); id && !nodeIds.contains(*id))
            nodeIds.append(*id);
    const auto paths = loadIndicatorsPaths(nodeIds);
    for (const SqlRow &r : formulas) {
        ++stats.indicatorsChecked;
        const QString id = nextId();
        const auto node = r.toOptInt("indicators_id");
        // A formula without a node is still scanned; its reference just has an empty path.
        const JsonHolder ref = axis_mutation_codec::indicatorFormulaRef(
            r.toInt("id"), node, node ? paths.value(*node) : QString(), r.toInt("row"), r.toInt("column"));
        auto item = buildFormulaChangeForOps(ctx, r.toString("formula"), std::nullopt, std::nullopt, id,
                                             AxisMutationChangeKind::indicatorFormula, ref, false, std::nullopt, {});
        if (item) {
            items.append(*item);
            ++stats.indicatorsUpdated;
        }
    }

    // The new list is assigned before the blocking items are counted on the batch, and the save
    // comes last so that changes, statistics and counters reach the journal together.
    batch.changes = items;
    batch.meta.formulaScan = stats;
    batch.meta.changesCount = items.size();
    batch.meta.blockingCount = batch.countBlocking();
    _journal.saveBatch(batch);
    AppLogger::instance().info(QStringLiteral("Пересчёт формул %1: %2").arg(batch.meta.id, stats.summaryLine()), kTag);
    return batch;
}
