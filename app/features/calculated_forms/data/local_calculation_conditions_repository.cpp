/*
 * Keeps the calculation conditions in the main database and rewrites a report's computed values in
 * the user-data database. A recalculation checks its ids, gets the report's organisations through
 * the injected reader, lets one GetNetTableCalculator compute all tables, and only then deletes
 * and inserts the summary rows. Condition calls check first that the table exists, so an unknown
 * table raises an error and is not mistaken for one without conditions. The free functions turn a
 * report into the participant list that the calculator works on.
 */
#include "features/calculated_forms/data/local_calculation_conditions_repository.h"

#include "shared/data/sql_id_list.h"
#include "core/database/record_lookup.h"
#include "core/utils/app_error.h"
#include "features/calculated_forms/data/local_get_net_table_calculator.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "shared/data/local_organisation_tree.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// A result closer to zero than 1e-12 gets no row: 0.0 is skipped, 0.001 is kept. calculateTable
// uses the same threshold when it fills its map.
bool isStorable(double value)
{
    return !(std::fabs(value) < 1e-12);
}

// Binds report, year, table, column, row and value in that order. report_id is the literal 0 that
// the delete before it also filters on, so each run replaces what the last one wrote.
const QString kInsertSummaryOwn = QStringLiteral(
    "INSERT INTO summary_data ( summary_report_id, report_id, year, table_id, \"column\", \"row\", data ) "
    "VALUES (?, 0, ?, ?, ?, ?, ?)");

const QString kConditionColumns = QStringLiteral(
    "SELECT table_id, row_index, column_index, calc_type, formula, condition_text, koeff, country, types, average "
    "FROM calculation_conditions");

// The type rules of the other stores' reads of the same tables.
qint64 strictInt(const SqlRow &row, const char *column)
{
    // No conversion is tried: NULL, text or a real number throws, where toLongLong() alone would
    // turn NULL into 0.
    const QVariant v = row.value(column);
    if (v.typeId() != QMetaType::LongLong)
        throw AppError::state(QStringLiteral("Столбец %1: ожидалось целое число").arg(QLatin1String(column)));
    return v.toLongLong();
}

QString strictText(const SqlRow &row, const char *column)
{
    // Only NULL is refused; an empty text passes.
    const QVariant v = row.value(column);
    if (v.isNull())
        throw AppError::state(QStringLiteral("Столбец %1: нет текста").arg(QLatin1String(column)));
    return v.toString();
}

} // namespace

// The user-data database is not read here, hence the unnamed parameter; the ids keep the order in
// which the leaves are returned.
QList<qint64> summaryIncludedHospitalIds(LocalDatabase &main, LocalDatabase &, qint64 summaryReportId)
{
    QList<qint64> ids;
    for (const OrganisationTreeNode &h : loadSummaryCompositionLeaves(main, summaryReportId))
        ids.append(h.id);
    return ids;
}

QList<NetHospital> loadNetHospitals(LocalDatabase &main, const QList<qint64> &hospitalIds)
{
    QList<NetHospital> out;
    if (hospitalIds.isEmpty())
        return out;
    // The query returns rows in no set order, so they are gathered by id and then read out in the
    // caller's order. For ids 7 and 3 with no row for 3, the result is the row of 7 followed by
    // {3, 0, false}. A NULL country counts as false.
    QHash<qint64, NetHospital> rows;
    for (const SqlRow &row : main.rawQuery(
             QStringLiteral("SELECT id, medical_type, country FROM administration WHERE id IN ") + kInIds,
             {jsonIds(hospitalIds)}))
        rows.insert(row.toInt("id"), NetHospital{row.toInt("id"), row.toInt("medical_type", 0),
                                                 !row.isNull("country") && row.toInt("country") != 0});
    for (qint64 id : hospitalIds)
        out.append(rows.value(id, NetHospital{id, 0, false}));
    return out;
}

// Both databases are held by reference and must outlive the repository.
LocalCalculationConditionsRepository::LocalCalculationConditionsRepository(LocalDatabase &main, LocalDatabase &userData,
                                                                           SummaryIncludedHospitalIds includedHospitalIds)
    : _main(main), _userData(userData), _includedHospitalIds(std::move(includedHospitalIds))
{
}

void LocalCalculationConditionsRepository::requireTable(qint64 tableId)
{
    requireRowWithId(_main, QStringLiteral("form_tables"), tableId, QStringLiteral("Таблица не найдена"));
}

void LocalCalculationConditionsRepository::requireForm(qint64 formId)
{
    requireRowWithId(_main, QStringLiteral("forms"), formId, QStringLiteral("Форма не найдена"));
}

void LocalCalculationConditionsRepository::requireSummaryReport(qint64 summaryReportId)
{
    requireRowWithId(_main, QStringLiteral("summary_reports"), summaryReportId,
                     QStringLiteral("Сводный отчёт не найден"));
}

// --- Conditions ---------------------------------------------------------------------

std::optional<CalculatedConditionRecord>
LocalCalculationConditionsRepository::loadCalculatedCondition(qint64 columnIndex, qint64 rowIndex, qint64 tableId)
{
    requireTable(tableId);
    // The parameters come as column, row, table, but the statement binds table, row, column; a
    // mix-up would compile and read another cell.
    const SqlRows rows = _main.rawQuery(
        kConditionColumns + QStringLiteral(" WHERE table_id = ? AND row_index = ? AND column_index = ?"),
        {tableId, rowIndex, columnIndex});
    if (rows.isEmpty())
        return std::nullopt;
    return CalculatedConditionRecord::fromRow(rows[0]);
}

QList<CalculatedConditionRecord> LocalCalculationConditionsRepository::loadCalculatedConditions(qint64 tableId)
{
    requireTable(tableId);
    QList<CalculatedConditionRecord> out;
    // There is no ORDER BY, so callers must not count on an order.
    for (const SqlRow &row : _main.rawQuery(kConditionColumns + QStringLiteral(" WHERE table_id = ?"), {tableId}))
        out.append(CalculatedConditionRecord::fromRow(row));
    return out;
}

void LocalCalculationConditionsRepository::upsertCalculatedCondition(const CalculatedConditionRecord &r)
{
    requireTable(r.tableId);
    // ON CONFLICT needs a unique key over exactly these three columns. All other columns are taken
    // from the new record, so a field left at its default overwrites the stored one.
    _main.rawInsert(
        QStringLiteral("INSERT INTO calculation_conditions ( table_id, row_index, column_index, calc_type, formula, "
                       "condition_text, koeff, country, types, average ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON "
                       "CONFLICT(table_id, row_index, column_index) DO UPDATE SET calc_type = excluded.calc_type, "
                       "formula = excluded.formula, condition_text = excluded.condition_text, koeff = "
                       "excluded.koeff, country = excluded.country, types = excluded.types, average = "
                       "excluded.average"),
        {r.tableId, r.rowIndex, r.columnIndex, calculatedAggregationTypeDbValue(r.calcType), r.formula,
         r.conditionText, r.koeff, r.country ? 1 : 0, r.types, r.average ? 1 : 0});
}

void LocalCalculationConditionsRepository::deleteCalculatedCondition(qint64 columnIndex, qint64 rowIndex,
                                                                      qint64 tableId)
{
    requireTable(tableId);
    _main.rawDelete(QStringLiteral("DELETE FROM calculation_conditions WHERE table_id = ? AND row_index = ? AND "
                                   "column_index = ?"),
                    {tableId, rowIndex, columnIndex});
}

QList<MedicalTypeNodeForEntry> LocalCalculationConditionsRepository::loadMedicalTypesTreeForFormulas()
{
    struct Flat {
        qint64 id;
        QString type;
        qint64 sort;
    };
    // Children are grouped by parent, and the tree is built down from the rows without a parent. A
    // type whose parent_id names no existing row is therefore never reached and stays out of the
    // tree.
    QHash<qint64, QList<Flat>> byParent;
    QList<Flat> roots;
    for (const SqlRow &row : _main.rawQuery(QStringLiteral("SELECT id, type, sort, parent_id FROM medical_types"), {})) {
        Flat f{strictInt(row, "id"), strictText(row, "type"), row.toInt("sort", 0)};
        if (const auto parent = row.toOptInt("parent_id"))
            byParent[*parent].append(f);
        else
            roots.append(f);
    }
    // Holds the ids between the root and the current node. An id met again on that path is
    // skipped, which keeps the recursion finite; it is removed on the way back, so the guard
    // covers one branch at a time.
    QSet<qint64> onPath;
    std::function<QList<MedicalTypeNodeForEntry>(QList<Flat>)> build = [&](QList<Flat> level) {
        // The id breaks ties, so types with equal sort keep one order: (1, 9) comes before (2, 3),
        // and (2, 3) before (2, 5). A NULL sort was read as 0.
        std::stable_sort(level.begin(), level.end(), [](const Flat &a, const Flat &b) {
            return std::make_pair(a.sort, a.id) < std::make_pair(b.sort, b.id);
        });
        QList<MedicalTypeNodeForEntry> nodes;
        for (const Flat &f : level) {
            if (onPath.contains(f.id))
                continue;
            onPath.insert(f.id);
            nodes.append(MedicalTypeNodeForEntry{f.id, f.type, build(byParent.value(f.id))});
            onPath.remove(f.id);
        }
        return nodes;
    };
    return build(roots);
}

// --- Recalculation --------------------------------------------------------------------

QList<CellValueMap> LocalCalculationConditionsRepository::replaceCalculatedAggregatesForTables(
    const std::function<void(const QString &)> &onProgress, bool roundResults, qint64 summaryReportId,
    const QList<qint64> &tableIds, int year)
{
    QList<CellValueMap> stored;
    if (tableIds.isEmpty())
        return stored;
    // Read once for the run, so all tables of a form are computed over the same organisations.
    const QList<NetHospital> participants = loadNetHospitals(_main, _includedHospitalIds(summaryReportId));
    // The run reads and computes first and takes the write lock only to
    // replace the report's values, in one transaction: other callers of the
    // year are kept waiting for the writing, never for the computing (which
    // can take seconds), and a failure anywhere keeps nothing.
    GetNetTableCalculator calculator(_main, _userData);
    QList<CellValueMap> results;
    results.reserve(tableIds.size());
    for (qint64 id : tableIds)
        results.append(calculator.calculateTable(onProgress, roundResults, id, participants, year));
    _userData.transaction([&](LocalDatabase &tx) {
        // Clears all tables of the run, including those whose new result is empty; otherwise their
        // old values would remain.
        tx.rawDelete(QStringLiteral("DELETE FROM summary_data WHERE summary_report_id = ? AND report_id = 0 AND year = ? "
                                    "AND table_id IN ")
                         + kInIds,
                     {summaryReportId, year, jsonIds(tableIds)});
        QList<QVariantList> rows;
        for (qsizetype i = 0; i < tableIds.size(); ++i) {
            CellValueMap written;
            for (auto it = results[i].cbegin(); it != results[i].cend(); ++it) {
                // The key is column first, then row, the order of the insert's parameters. An
                // entry whose key does not parse is neither stored nor reported back.
                const auto key = parseCellValueKey(it.key());
                if (key && isStorable(it.value())) {
                    rows.append({summaryReportId, year, tableIds[i], key->first, key->second, it.value()});
                    written.insert(cellValueKey(key->first, key->second), it.value());
                }
            }
            // Appended for a table without values too, so stored[i] belongs to tableIds[i].
            stored.append(written);
        }
        if (!rows.isEmpty())
            tx.executeBatch(kInsertSummaryOwn, rows);
    });
    return stored;
}

void LocalCalculationConditionsRepository::recalculateCalculatedForm(
    qint64 formId, bool roundResults, qint64 summaryReportId, int year,
    const std::function<void(const QString &)> &onProgress)
{
    requireSummaryReport(summaryReportId);
    requireForm(formId);
    // The order of the tables is the order in which progress is reported. A form without tables
    // ends in the helper's early return and writes nothing.
    QList<qint64> tableIds;
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT id FROM form_tables WHERE form_id = ? ORDER BY table_name COLLATE NOCASE, id"),
             {formId}))
        tableIds.append(strictInt(row, "id"));
    replaceCalculatedAggregatesForTables(onProgress, roundResults, summaryReportId, tableIds, year);
}

// The table's stored values afterwards are exactly those just written: the
// transaction cleared every other value of the report's table.
CellValueMap LocalCalculationConditionsRepository::recalculateCalculatedTable(bool roundResults,
                                                                             qint64 summaryReportId, qint64 tableId,
                                                                             int year)
{
    requireSummaryReport(summaryReportId);
    requireTable(tableId);
    // The empty callback is allowed because calculateTable tests onProgress before calling it. One
    // table id gives one map, at index 0.
    return replaceCalculatedAggregatesForTables({}, roundResults, summaryReportId, {tableId}, year).value(0);
}
