/*
 * Reads and writes form table data in SQLite across two connections: the catalogue (forms, tables,
 * titles, controls, organisations, summary reports) comes from _main, and the cell values of
 * organisations and summaries live behind _userData. Opening a table for filling goes through
 * ReadBeside, which reads layout and names from the first while the caller's thread reads cells
 * from the second. Cell edits pass refuseFractions first, then reach the data file inside one
 * transaction, with a value near zero kept as a missing row. Rows are decoded by strict helpers
 * that throw on an unexpected type, so a malformed row fails the read instead of turning into a
 * zero. No SQL joins the two files: table ids are collected from one and handed to the other as a
 * JSON list.
 */
#include "features/form_data_entry/data/local_form_data_entry_repository.h"

#include "shared/data/sql_id_list.h"
#include "core/database/record_lookup.h"
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "features/form_data_entry/domain/table_formula_bundle_builder.h"
#include "shared/domain/whole_number_cells.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/data/local_organisation_tree.h"
#include "shared/data/local_stored_data_table.h"
#include "shared/services/formula/multi_table_formula_evaluator.h"
#include "shared/services/logging/app_logger.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

const QString kLogTag = QStringLiteral("FormDataEntry");

// A cell within 1e-12 of zero counts as empty: writeCellRuns turns such a change into a delete and
// changesFromMap drops it. So 0.0 and 1e-13 are not stored, while 1e-11 is.
bool isStorable(double value)
{
    return !(std::fabs(value) < 1e-12);
}

qint64 strictInt(const QVariant &v, const char *column)
{
    // The type must match exactly. QVariant's own conversion would turn a null or a non-numeric
    // text into 0, and a broken row would then pass for column 0 or table 0.
    if (v.typeId() != QMetaType::LongLong)
        throw AppError::state(QStringLiteral("Столбец %1: ожидалось целое число").arg(QLatin1String(column)));
    return v.toLongLong();
}

// Takes both numeric storage types, because SQLite may hand back a whole value as an integer: a
// stored 5 becomes 5.0. Null and text throw.
double strictNumber(const QVariant &v, const char *column)
{
    if (v.typeId() == QMetaType::LongLong)
        return double(v.toLongLong());
    if (v.typeId() != QMetaType::Double)
        throw AppError::state(QStringLiteral("Столбец %1: ожидалось число").arg(QLatin1String(column)));
    return v.toDouble();
}

QString strictText(const QVariant &v, const char *column)
{
    // Null is the one thing refused here; a number found in a text column is turned into its text.
    if (v.isNull())
        throw AppError::state(QStringLiteral("Столбец %1: нет текста").arg(QLatin1String(column)));
    return v.toString();
}

// In the row forms the column name serves twice, for the lookup and for the error message, so it
// must equal the name or alias in the SELECT.
qint64 strictInt(const SqlRow &row, const char *column) { return strictInt(row.value(column), column); }
double strictNumber(const SqlRow &row, const char *column) { return strictNumber(row.value(column), column); }
QString strictText(const SqlRow &row, const char *column) { return strictText(row.value(column), column); }

// The same rules for the values of a typed row.
qint64 strictInt(const SqlNumber &v, const char *column)
{
    // A real is refused even when it is whole, such as 3.0, just as the variant form accepts
    // nothing but LongLong.
    if (v.type != SqlNumber::Type::integer)
        throw AppError::state(QStringLiteral("Столбец %1: ожидалось целое число").arg(QLatin1String(column)));
    return v.integer;
}

double strictNumber(const SqlNumber &v, const char *column)
{
    if (!v.isNumber())
        throw AppError::state(QStringLiteral("Столбец %1: ожидалось число").arg(QLatin1String(column)));
    return v.toDouble();
}

// A value as the variant rows turn it into a text ("" for a null).
QString anyText(const SqlNumber &v)
{
    switch (v.type) {
    case SqlNumber::Type::null:
        return QString();
    case SqlNumber::Type::integer:
        return QString::number(v.integer);
    // Formatted through QVariant rather than QString::number, whose default of six significant
    // digits would shorten a value such as 1234567.5.
    case SqlNumber::Type::real:
        return QVariant(v.real).toString();
    case SqlNumber::Type::other:
        break;
    }
    // What is neither null nor a number arrives as raw bytes and is decoded as UTF-8 into a string
    // of its own.
    return QString::fromUtf8(v.bytes.data(), qsizetype(v.bytes.size()));
}

QString strictText(const SqlNumber &v, const char *column)
{
    if (v.type == SqlNumber::Type::null)
        throw AppError::state(QStringLiteral("Столбец %1: нет текста").arg(QLatin1String(column)));
    return anyText(v);
}

CellValueMap cellRows(const SqlRows &rows)
{
    // Cells are keyed by column first, then row. Values are looked up by name, so a query given to
    // this function must call its columns "column", "row" and data; loadSummedCellValues aliases
    // its SUM for this reason.
    CellValueMap out;
    for (const SqlRow &row : rows)
        out.insert(cellValueKey(strictInt(row, "column"), strictInt(row, "row")), strictNumber(row, "data"));
    return out;
}

// The cells of a "column", "row", data query read straight into the list,
// with the same type rules as cellRows.
StoredCells storedCells(LocalDatabase &db, const QString &sql, const QVariantList &args)
{
    // Columns are taken by position here: 0 is the column, 1 the row, 2 the value. Reordering the
    // SELECT would swap the coordinates without any error, since both are integers.
    StoredCells out;
    db.queryNumbers(sql, args, [&out](const SqlNumber *v, int count) {
        // The count is checked before the array is indexed, so a query with too few columns fails
        // with a message instead of reading past the end.
        if (count < 3)
            throw AppError::state(QStringLiteral("Ячейки таблицы: ожидалось три столбца"));
        if (v[0].type != SqlNumber::Type::integer)
            throw AppError::state(QStringLiteral("Столбец column: ожидалось целое число"));
        if (v[1].type != SqlNumber::Type::integer)
            throw AppError::state(QStringLiteral("Столбец row: ожидалось целое число"));
        if (!v[2].isNumber())
            throw AppError::state(QStringLiteral("Столбец data: ожидалось число"));
        out.append({v[0].integer, v[1].integer, v[2].toDouble()});
    });
    return out;
}

// A fill context is read from two files: the layout and the names from the
// main file on a thread of the shared pool, the cells from the user data file
// on the caller's meanwhile. Safe because each file has a connection of its own,
// each used by one thread at a time under its own mutex (opened without
// SQLite's own locks, which would add nothing to that), so the two reads
// share no state. The pool's thread takes the main connection only if no
// other thread holds it at that moment (runIfFree), and never waits for it;
// otherwise the caller reads that part itself once the cells are read. So a
// caller inside a transaction of its own still reads within it, and another
// user of the connection (on the desktop the year pair's serial executor
// owns both for the job; the server's other requests come through the same
// mutex) is neither disturbed nor waited for by the pool's thread.
class ReadBeside {
public:
    using Read = std::function<std::optional<FormTableFillContext>()>;

    // The state sits behind a shared pointer because the queued task can outlive this object. If
    // the caller takes the read first and finishes, the task still runs later, finds claimed set
    // and returns without using the database or the captures of the read.
    ReadBeside(LocalDatabase &db, Read read) : _side(std::make_shared<Side>(db, std::move(read)))
    {
        // A thread of the shared pool, which is already running: a thread
        // made for each read was often first scheduled milliseconds later,
        // when the cells were nearly read. Whoever comes first takes the read:
        // the pool's thread, or the caller once the cells are read.
        QThreadPool::globalInstance()->start([side = _side] {
            // The atomic exchange gives false to exactly one of the two threads, and that one owns
            // the read; the other leaves it alone.
            if (side->claimed.exchange(true))
                return;
            try {
                // When the connection is busy runIfFree reports false and the read has not run.
                // That is no failure: ran stays false and withCells makes the read itself.
                side->ran = side->db.runIfFree([&side] { side->result = side->read(); });
            } catch (...) {
                // A read that threw counts as run, so withCells does not repeat it. The exception
                // is carried to the caller's thread, as it must not leave a task of the pool.
                side->ran = true;
                side->failure = std::current_exception();
            }
            {
                // done changes under the mutex, otherwise the caller could test it, miss the
                // notification that follows and then sleep for good.
                const std::lock_guard lock(side->mutex);
                side->done = true;
            }
            // Notifying after the unlock is sound because the task holds its own reference to the
            // state, so the condition variable lives on even if the caller has already woken and
            // destroyed this object.
            side->finished.notify_all();
        });
    }
    // The read uses the database and whatever its closure captured, such as the repository.
    // Waiting here keeps those valid while the pool's thread is inside it, also when an exception
    // unwinds the caller before withCells has waited.
    ~ReadBeside() { waitForSide(); }
    ReadBeside(const ReadBeside &) = delete;
    ReadBeside &operator=(const ReadBeside &) = delete;

    // The cells read on the caller's thread with the context read beside:
    // nothing is taken until both are read, and a failure is the one the
    // reads made in the order layout, names, cells report (the cells' own
    // error only when the rest read; no context when there is no table).
    std::optional<FormTableFillContext> withCells(LocalDatabase &userData, const QString &sql, const QVariantList &args)
    {
        // To be called once per object, since the context is moved out at the end.
        StoredCells cells;
        std::exception_ptr cellsFailure;
        try {
            cells = storedCells(userData, sql, args);
        } catch (...) {
            // The error is kept rather than thrown at once, because a failure of the layout or
            // names read takes precedence and is not known yet.
            cellsFailure = std::current_exception();
        }
        // From here on the pool's thread has either finished or will not start the read, so the
        // plain fields of the state can be read without the lock.
        waitForSide();
        Side &side = *_side;
        if (side.failure)
            std::rethrow_exception(side.failure);
        // Reached when the caller claimed the read before the pool did, or when the pool found the
        // connection busy. The read now runs on this thread, and what it throws goes straight to
        // the caller, ahead of any error of the cells.
        if (!side.ran)
            side.result = side.read();
        // Without a table the answer is none even if reading the cells failed, as reading the
        // layout first would have given.
        if (!side.result)
            return std::nullopt;
        if (cellsFailure)
            std::rethrow_exception(cellsFailure);
        side.result->cellValues = std::move(cells);
        return std::move(side.result);
    }

private:
    // Shared by the caller and the pool's task. The thread that wins claimed writes result, ran
    // and failure without a lock; the caller reads them after seeing done under the mutex, which
    // orders those writes before its reads.
    struct Side {
        Side(LocalDatabase &d, Read r) : db(d), read(std::move(r)) {}
        LocalDatabase &db;
        const Read read;
        // Set by whichever thread comes first and not reset, so the read has one owner.
        std::atomic<bool> claimed = false;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::optional<FormTableFillContext> result;
        // Tells a read that ended with no table (ran, empty result) from one not made yet; an
        // empty result alone could mean either.
        bool ran = false;
        std::exception_ptr failure;
    };

    // Once this returns the pool's thread no longer touches the read: it
    // has finished it, or will find it taken.
    void waitForSide()
    {
        // withCells waits and the destructor waits again. Without this flag, a caller that had
        // claimed the read itself would find claimed already set on the second call and wait for a
        // done that nobody will set.
        if (_waited)
            return;
        _waited = true;
        // Getting false means the task has not started: the read now belongs to the caller and
        // there is nothing to wait for.
        if (!_side->claimed.exchange(true))
            return;
        std::unique_lock lock(_side->mutex);
        // The predicate covers both a task that finished before the wait began and a spurious
        // wake-up.
        _side->finished.wait(lock, [this] { return _side->done; });
    }

    const std::shared_ptr<Side> _side;
    bool _waited = false;
};

// Serves two readers: storedCells goes by the position of the columns and cellRows by their names,
// so neither may change alone. Arguments are organisation, year, table.
const QString kSelectDataCells = QStringLiteral(
    "SELECT \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id = ?");
// Arguments are summary report, report_id, year, table. The reads of this class pass 0 for
// report_id.
const QString kSelectSummaryCells =
    QStringLiteral("SELECT \"column\", \"row\", data FROM summary_data WHERE summary_report_id = ? AND "
                   "report_id = ? AND year = ? AND table_id = ?");

// Keys that do not parse as a cell and values near zero are left out. Dropping a zero without a
// delete is right only because the caller clears the whole table first; for a partial update the
// old value would stay.
QList<CellValueChange> changesFromMap(const CellValueMap &values)
{
    QList<CellValueChange> changes;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto key = parseCellValueKey(it.key());
        if (key && isStorable(it.value()))
            changes.append({key->first, key->second, it.value()});
    }
    return changes;
}

// The order of the placeholders is a contract with writeCellRuns: the key parts, then column and
// row, then the value. The delete statements follow the same order without the value.
const QString kInsertData = QStringLiteral(
    "INSERT OR REPLACE INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) VALUES (?, ?, ?, ?, ?, ?)");
const QString kDeleteDataCell = QStringLiteral("DELETE FROM \"data\" WHERE hospital_id = ? AND year = ? AND "
                                               "table_id = ? AND \"column\" = ? AND \"row\" = ?");
const QString kInsertSummary = QStringLiteral(
    "INSERT OR REPLACE INTO summary_data ( summary_report_id, report_id, year, table_id, \"column\", \"row\", data ) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)");
// Four key parts here against three for an organisation's data, so a delete binds six values and
// an insert seven.
const QString kDeleteSummaryCell =
    QStringLiteral("DELETE FROM summary_data WHERE summary_report_id = ? AND report_id = ? AND year = ? AND "
                   "table_id = ? AND \"column\" = ? AND \"row\" = ?");
const QString kClearSummaryTable = QStringLiteral(
    "DELETE FROM summary_data WHERE summary_report_id = ? AND report_id = ? AND year = ? AND table_id = ?");
const QString kClearDataTable =
    QStringLiteral("DELETE FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id = ?");

// The changes in their given order as runs of stored and of cleared cells,
// each run one statement bound straight from the changes (a paste or an
// import writes hundreds of thousands of cells here). Both statements take
// the key values first, then column and row; the insert the value last.
void writeCellRuns(LocalDatabase &tx, const QList<CellValueChange> &changes, const QString &insertSql,
                   const QString &deleteSql, std::initializer_list<qint64> key)
{
    // Wraps an integer as a typed parameter, so it is bound without going through a variant.
    const auto integer = [](qint64 v) { return SqlNumber{SqlNumber::Type::integer, v, 0.0}; };
    const int keys = int(key.size());
    // Values 5, 7, 0, 3 give three runs: an insert of two cells, a delete of one, an insert of
    // one. Sorting all inserts before the deletes would save statements but break a batch that
    // names a cell twice, where the later change has to win.
    for (qsizetype start = 0; start < changes.size();) {
        const bool store = isStorable(changes[start].value);
        qsizetype end = start + 1;
        while (end < changes.size() && isStorable(changes[end].value) == store)
            ++end;
        qsizetype next = start;
        // The callback fills the parameters of the next row until it returns false at the end of
        // the run. For an organisation's cells there are three key parts, so an insert takes 3 + 3
        // = 6 parameters and a delete 3 + 2 = 5.
        tx.executeNumbers(store ? insertSql : deleteSql, keys + (store ? 3 : 2), [&](SqlNumber *v) {
            if (next == end)
                return false;
            const CellValueChange &c = changes[next++];
            int k = 0;
            // The key is bound in the order the caller listed it, which must be that of the
            // placeholders; all parts are integers, so a swapped pair would raise no type error.
            for (qint64 part : key)
                v[k++] = integer(part);
            v[keys] = integer(c.column);
            v[keys + 1] = integer(c.row);
            // A delete has no slot for the value, so writing it there would go past the parameters
            // asked for.
            if (store)
                v[keys + 2] = SqlNumber{SqlNumber::Type::real, 0, c.value};
            return true;
        });
        // The next run starts where the kind changed. end is at least start + 1, so the loop moves
        // on even when kinds alternate with every cell.
        start = end;
    }
}

void applySummaryBatch(LocalDatabase &tx, const QList<CellValueChange> &changes, qint64 reportId,
                       qint64 summaryReportId, qint64 tableId, int year)
{
    // The key puts the summary report before the report id, as the statements do, although the
    // parameters of this function come the other way round.
    writeCellRuns(tx, changes, kInsertSummary, kDeleteSummaryCell, {summaryReportId, reportId, year, tableId});
}

// The forms an institution type fills: its own and, while a type inherits,
// its parent's, up the tree (a cycle of parents ends).
const QString kEffectiveFormsOfType = QStringLiteral(
    "WITH RECURSIVE chain(id, parent_id, inherit) AS ("
    " SELECT mt.id, mt.parent_id, IFNULL(mt.inherit_forms_from_parent, 0) FROM medical_types mt WHERE mt.id = ?1"
    " UNION SELECT ?1, NULL, 0 WHERE NOT EXISTS (SELECT 1 FROM medical_types WHERE id = ?1)"
    " UNION SELECT p.id, p.parent_id, IFNULL(p.inherit_forms_from_parent, 0) FROM medical_types p"
    " INNER JOIN chain c ON p.id = c.parent_id WHERE c.inherit != 0)"
    " SELECT DISTINCT form_id FROM medical_type_forms WHERE type_id IN (SELECT id FROM chain)");

QList<FormDataTableNavItem> navItems(const SqlRows &rows)
{
    // The query must supply these four names. A null in any of them fails the whole list, so no
    // item comes out half filled.
    QList<FormDataTableNavItem> out;
    for (const SqlRow &row : rows)
        out.append(FormDataTableNavItem{strictInt(row, "table_id"), strictText(row, "form_name"),
                                        strictText(row, "table_name"), strictText(row, "title")});
    return out;
}

FormDataFormSummary formSummary(const SqlRow &row)
{
    // calculated is read with a default of 0 instead of strictly, so a form without the mark is
    // listed as an ordinary one; the other fields have to be present.
    return FormDataFormSummary{strictInt(row, "id"), strictText(row, "form_name"), strictText(row, "title"),
                               strictInt(row, "sort"), row.toInt("calculated", 0) != 0};
}

// A block of title cells with both ends included: a single cell has top equal to bottom and left
// equal to right.
struct TitleRect {
    qint64 top = 0;
    qint64 left = 0;
    qint64 bottom = 0;
    qint64 right = 0;

    // Takes any two opposite corners: (5, 4) and (2, 1) give top 2, left 1, bottom 5, right 4. The
    // test in meets relies on this order.
    static TitleRect of(qint64 r1, qint64 c1, qint64 r2, qint64 c2)
    {
        return {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    }
    bool meets(const TitleRect &o) const
    {
        // Sharing one cell is enough, since the edges are inclusive. In the same column, rows 1-2
        // and 2-3 meet, while rows 1-2 and 3-4 do not.
        return top <= o.bottom && o.top <= bottom && left <= o.right && o.left <= right;
    }
};

// Fourteen values in exactly the order of kTitleColumns. Vertical alignment comes before
// horizontal; both are texts, so swapping them would be stored without complaint.
QVariantList titleArgs(qint64 tableId, qint64 row, qint64 col, qint64 mergeRow, qint64 mergeCol,
                       const TableTitleStyle &s)
{
    return {tableId,          row,
            col,              mergeRow,
            mergeCol,         s.fontName,
            s.fontSize,       s.fontBold ? 1 : 0,
            s.fontItalic ? 1 : 0, s.alignVertical,
            s.alignHorizontal, s.orientation,
            s.indent,         s.text};
}

// The tail shared by the plain insert of a merge and the replacing insert of a single title. A new
// column needs a name and a placeholder here and a value in titleArgs.
const QString kTitleColumns = QStringLiteral(
    "( table_id, row_index, col_index, merge_to_row, merge_to_col, font_name, font_size, font_bold, font_italic, "
    "align_vertical, align_horizontal, orientation, indent, text ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

} // namespace

LocalFormDataEntryRepository::LocalFormDataEntryRepository(LocalDatabase &main, LocalDatabase &userData)
    : _main(main), _userData(userData)
{
}

void LocalFormDataEntryRepository::requireTable(qint64 tableId)
{
    requireRowWithId(_main, QStringLiteral("form_tables"), tableId, QStringLiteral("Таблица не найдена"));
}

// The rule of whole-number tables, kept here for every road into the table
// (typing, paste, files, the server's writes): a fraction is refused with
// its cell named, before anything is written.
template <typename Values>
void LocalFormDataEntryRepository::refuseFractions(qint64 tableId, const Values &values)
{
    // Works on a list of changes as well as on a whole map of values. The row read here also
    // proves that the table exists, which is why the writers that call this do not call
    // requireTable.
    const SqlRows rows =
        _main.rawQuery(QStringLiteral("SELECT fixed_rows, float_type FROM form_tables WHERE id = ?"), {tableId});
    if (rows.isEmpty())
        throw AppError::notFound(QStringLiteral("Таблица не найдена"));
    // A nonzero float_type marks a table that may hold fractions, and the flag is passed on
    // together with the values. The number of fixed rows is needed just for the wording of the
    // message.
    const QList<RefusedFraction> refused = refusedFractions(rows[0].toInt("float_type", 0) != 0, values);
    if (!refused.isEmpty())
        throw AppError(refusedFractionsMessage(refused, int(rows[0].toInt("fixed_rows", 0))),
                       AppError::Kind::InvalidArgument);
}

void LocalFormDataEntryRepository::requireForm(qint64 formId)
{
    requireRowWithId(_main, QStringLiteral("forms"), formId, QStringLiteral("Форма не найдена"));
}

void LocalFormDataEntryRepository::requireSummaryReport(qint64 summaryReportId)
{
    requireRowWithId(_main, QStringLiteral("summary_reports"), summaryReportId,
                     QStringLiteral("Сводный отчёт не найден"));
}

// --- Cell values ---------------------------------------------------------------

CellValueMap LocalFormDataEntryRepository::loadCellValues(qint64 hospitalId, qint64 tableId, int year)
{
    // Checked first because the cell query alone would give an empty map for an unknown table, the
    // same as for one not filled yet.
    requireTable(tableId);
    return cellRows(_userData.rawQuery(kSelectDataCells, {hospitalId, year, tableId}));
}

CellValueMap LocalFormDataEntryRepository::loadSummaryCellValues(qint64 summaryReportId, qint64 tableId, int year)
{
    // There is no check of the ids here: an unknown report or table simply gives an empty map.
    return cellRows(_userData.rawQuery(kSelectSummaryCells, {summaryReportId, 0, year, tableId}));
}

QMap<qint64, CellValueMap> LocalFormDataEntryRepository::loadDataCellValuesForHospitals(
    const QList<qint64> &hospitalIds, qint64 tableId, int year)
{
    QMap<qint64, CellValueMap> out;
    // An empty choice needs no query. An organisation without stored cells gets no entry in the
    // result, so callers must allow for missing keys.
    if (hospitalIds.isEmpty())
        return out;
    const SqlRows rows =
        _userData.rawQuery(QStringLiteral("SELECT hospital_id, \"column\", \"row\", data FROM \"data\" WHERE "
                                          "hospital_id IN ")
                               + kInIds + QStringLiteral(" AND year = ? AND table_id = ?"),
                           {jsonIds(hospitalIds), year, tableId});
    // The first cell of an organisation creates its inner map through operator[], so the rows may
    // come in any order.
    for (const SqlRow &row : rows)
        out[strictInt(row, "hospital_id")].insert(cellValueKey(strictInt(row, "column"), strictInt(row, "row")),
                                                  strictNumber(row, "data"));
    return out;
}

void LocalFormDataEntryRepository::putCellValuesBatch(const QList<CellValueChange> &changes, qint64 hospitalId,
                                                      qint64 tableId, int year)
{
    // Runs before the test for an empty batch, so an unknown table is reported even when there is
    // nothing to write.
    refuseFractions(tableId, changes);
    if (changes.isEmpty())
        return;
    // One transaction spans all the runs. A batch that mixes stored and cleared cells takes
    // several statements, and a failure in a later one must not leave the earlier ones in place.
    _userData.transaction([&](LocalDatabase &tx) {
        writeCellRuns(tx, changes, kInsertData, kDeleteDataCell, {hospitalId, qint64(year), tableId});
    });
}

void LocalFormDataEntryRepository::putSummaryCellValuesBatch(const QList<CellValueChange> &changes, qint64 reportId,
                                                             qint64 summaryReportId, qint64 tableId, int year)
{
    // The report is looked up in the main file because the values go to another one, where no
    // foreign key can reach it.
    requireSummaryReport(summaryReportId);
    refuseFractions(tableId, changes);
    if (changes.isEmpty())
        return;
    // reportId is stored as given. The summary reads of this class ask for report_id 0, so cells
    // written under another id do not appear in them.
    _userData.transaction(
        [&](LocalDatabase &tx) { applySummaryBatch(tx, changes, reportId, summaryReportId, tableId, year); });
}

void LocalFormDataEntryRepository::replaceCellValuesForTable(const CellValueMap &values, qint64 hospitalId,
                                                             qint64 tableId, int year)
{
    // There is no early return for empty values, unlike in the batch writers: replacing a table
    // with nothing is still a change to make.
    refuseFractions(tableId, values);
    _userData.transaction([&](LocalDatabase &tx) { replaceStoredDataTableOn(tx, values, hospitalId, tableId, year); });
}

void LocalFormDataEntryRepository::replaceSummaryCellValuesForTable(const CellValueMap &values,
                                                                    qint64 summaryReportId, qint64 tableId, int year)
{
    requireSummaryReport(summaryReportId);
    refuseFractions(tableId, values);
    // Built before the transaction opens, so the transaction holds nothing but the writes.
    const QList<CellValueChange> changes = changesFromMap(values);
    _userData.transaction([&](LocalDatabase &tx) {
        // The clear makes cells that are absent from the new values disappear, and an empty map
        // leaves the table empty. It shares the transaction with the inserts, so a failure between
        // them does not lose the old values. Both use report_id 0, the one the reads ask for.
        tx.rawDelete(kClearSummaryTable, {summaryReportId, 0, year, tableId});
        applySummaryBatch(tx, changes, 0, summaryReportId, tableId, year);
    });
}

void LocalFormDataEntryRepository::clearCellValuesForTable(qint64 hospitalId, qint64 tableId, int year)
{
    requireTable(tableId);
    // One statement is atomic by itself in SQLite, so no transaction is opened around it.
    _userData.rawDelete(kClearDataTable, {hospitalId, year, tableId});
}

void LocalFormDataEntryRepository::clearSummaryCellValuesForTable(qint64 reportId, qint64 summaryReportId,
                                                                  qint64 tableId, int year)
{
    requireSummaryReport(summaryReportId);
    requireTable(tableId);
    // Clears the rows of the given reportId alone; those kept under another report id for the same
    // table and year stay.
    _userData.rawDelete(kClearSummaryTable, {summaryReportId, reportId, year, tableId});
}

// --- Layout ------------------------------------------------------------------------

std::optional<FormTableLayoutForEntry> LocalFormDataEntryRepository::loadTableLayout(qint64 tableId)
{
    // The inner join means that a table whose form is missing counts as not found, like an unknown
    // id.
    const SqlRows head = _main.rawQuery(
        QStringLiteral("SELECT ft.id, ft.fixed_columns, ft.fixed_rows, ft.float_type, ft.scan, CASE WHEN "
                       "IFNULL(f.calculated, 0) != 0 THEN 1 ELSE 0 END AS calc_form FROM form_tables ft INNER JOIN "
                       "forms f ON f.id = ft.form_id WHERE ft.id = ?"),
        {tableId});
    if (head.isEmpty())
        return std::nullopt;
    FormTableLayoutForEntry layout;
    layout.tableId = tableId;
    layout.fixedColumns = int(strictInt(head[0], "fixed_columns"));
    layout.fixedRows = int(strictInt(head[0], "fixed_rows"));
    layout.floatType = strictInt(head[0], "float_type") != 0;
    layout.scan = int(head[0].toInt("scan", 0));
    layout.isCalculatedForm = head[0].toInt("calc_form") != 0;
    // The extent is the highest index, not the number of records: columns 1, 2 and 5 give 5. An
    // aggregate without GROUP BY returns one row even for an empty table, so taking element 0 is
    // valid, and COALESCE makes that row 0 instead of null.
    layout.totalColumns = int(strictInt(
        _main.rawQuery(QStringLiteral("SELECT COALESCE(MAX(col_index), 0) AS m FROM table_columns WHERE table_id = ?"),
                       {tableId})[0],
        "m"));
    layout.totalRows = int(strictInt(
        _main.rawQuery(QStringLiteral("SELECT COALESCE(MAX(row_index), 0) AS m FROM table_rows WHERE table_id = ?"),
                       {tableId})[0],
        "m"));
    // A column without a record gets no entry in the map of widths, even when its index lies below
    // totalColumns. Row heights work the same way.
    _main.queryNumbers(QStringLiteral("SELECT col_index, width FROM table_columns WHERE table_id = ?"), {tableId},
                       [&layout](const SqlNumber *v, int) {
                           const int index = int(strictInt(v[0], "col_index"));
                           layout.columnWidthsByIndex.insert(index, strictNumber(v[1], "width"));
                       });
    _main.queryNumbers(QStringLiteral("SELECT row_index, height FROM table_rows WHERE table_id = ?"), {tableId},
                       [&layout](const SqlNumber *v, int) {
                           const int index = int(strictInt(v[0], "row_index"));
                           layout.rowHeightsByIndex.insert(index, strictNumber(v[1], "height"));
                       });
    // Thousands of titles: read as typed values, in the order of the columns
    // below, with the same type rules and messages as the variant rows, and
    // set on the layout as they come (a cell stored twice keeps its last row).
    struct Block {
        int row = 0;
        int column = 0;
        int mergeToRow = 0;
        int mergeToColumn = 0;
    };
    // Blocks wait here until the titles are read, and are then added in one pass after the texts
    // and styles are set.
    std::vector<Block> blocks;
    // Alignments and font names repeat from title to title: a text equal to
    // the one before shares its data instead of making a copy of its own.
    struct Repeated {
        // The last text and the raw bytes it came from. A run of titles aligned L, L, T makes two
        // strings: the second L returns the first one's, which QString shares by reference count.
        QString text;
        std::string bytes;
        bool known = false;
        QString of(const SqlNumber &v)
        {
            // Compares the undecoded bytes, so a repeated value costs neither decoding nor
            // trimming.
            if (v.type == SqlNumber::Type::other && known && v.bytes == bytes)
                return text;
            text = anyText(v).trimmed();
            // Only a text or blob value can be matched next time. After a null or a number known
            // is false, because the bytes kept from before no longer belong to text.
            known = v.type == SqlNumber::Type::other;
            if (known)
                bytes.assign(v.bytes);
            // Each of the three columns has an object of its own; with one for all, the values of
            // a single row would push each other out and nothing would repeat.
            return text;
        }
    } horizontal, vertical, fontName;
    // The callback reads by position, so this column list and the indexes below must change
    // together; text is fifth here but last in kTitleColumns. Blank or null alignments become L
    // and T in the SQL, and a missing font size becomes 10.
    _main.queryNumbers(
        QStringLiteral("SELECT row_index, col_index, merge_to_row, merge_to_col, text, "
                       "IFNULL(NULLIF(TRIM(align_horizontal), ''), 'L') AS align_horizontal, "
                       "IFNULL(NULLIF(TRIM(align_vertical), ''), 'T') AS align_vertical, "
                       "IFNULL(NULLIF(TRIM(font_name), ''), '') AS font_name, IFNULL(font_size, 10) AS font_size, "
                       "IFNULL(font_bold, 0) AS font_bold, IFNULL(font_italic, 0) AS font_italic, "
                       "IFNULL(orientation, 0) AS orientation, IFNULL(indent, 0) AS indent FROM table_titles "
                       "WHERE table_id = ?"),
        {tableId}, [&layout, &blocks, &horizontal, &vertical, &fontName](const SqlNumber *v, int) {
            const int row = int(strictInt(v[0], "row_index"));
            const int column = int(strictInt(v[1], "col_index"));
            const QString text = strictText(v[4], "text");
            const QString alignHorizontal = horizontal.of(v[5]);
            const QString alignVertical = vertical.of(v[6]);
            FormTableTitleCellStyle style;
            style.fontName = fontName.of(v[7]);
            // The size is accepted as any number and cut to a whole one: 10.5 gives 10. The flags
            // and indexes around it must be stored as integers.
            style.fontSize = int(strictNumber(v[8], "font_size"));
            style.fontBold = strictInt(v[9], "font_bold") != 0;
            style.fontItalic = strictInt(v[10], "font_italic") != 0;
            style.orientation = int(strictInt(v[11], "orientation"));
            style.indent = int(strictInt(v[12], "indent"));
            // A title has to carry the end of its block, so a null there throws. A title that is
            // not merged ends at its own cell, as upsertTableTitleCell stores it.
            const Block block{row, column, int(strictInt(v[2], "merge_to_row")), int(strictInt(v[3], "merge_to_col"))};
            layout.setTitleText(row, column, text);
            layout.setTitleHorizontalAlign(row, column, alignHorizontal);
            layout.setTitleVerticalAlign(row, column, alignVertical);
            layout.setTitleStyle(row, column, style);
            blocks.push_back(block);
        });
    // Blocks in the stored order: where two overlap, the later one holds.
    for (const Block &b : blocks)
        layout.addTitleBlock(b.row, b.column, b.mergeToRow, b.mergeToColumn);
    return layout;
}

// --- Fill context and single reads ------------------------------------------------

std::optional<FormTableFillContext> LocalFormDataEntryRepository::loadTableFillContext(qint64 hospitalId,
                                                                                       qint64 tableId, int year)
{
    // The ids are captured by value because the closure may run on a thread of the pool. The
    // methods it calls use _main alone, which keeps it apart from the cells being read on
    // _userData.
    ReadBeside named(_main, [this, hospitalId, tableId]() -> std::optional<FormTableFillContext> {
        auto layout = loadTableLayout(tableId);
        // An unknown table ends the read here, and the remaining names are not queried.
        if (!layout)
            return std::nullopt;
        FormTableFillContext context;
        context.layout = std::move(*layout);
        // Uses the unchecked variant: an organisation that does not exist gives an empty list
        // here, where loadDataEntryTableNavigationOrder would insist on its record.
        context.navItems = navigationOrderOf(hospitalId);
        context.formId = loadFormIdForTable(tableId);
        context.screenTitle = loadTableFillScreenTitle(tableId);
        if (const auto names = loadFormAndTableNames(tableId)) {
            context.formName = names->formName;
            context.tableName = names->tableName;
        }
        context.hospitalTitle = loadAdministrationTitle(hospitalId);
        return context;
    });
    // The cells are read on this thread while the closure may still be running; the two results
    // are joined inside withCells.
    return named.withCells(_userData, kSelectDataCells, {hospitalId, year, tableId});
}

std::optional<FormTableFillContext> LocalFormDataEntryRepository::loadSummaryTableFillContext(qint64 summaryReportId,
                                                                                              qint64 tableId, int year)
{
    // Like the context of an organisation, but formId and hospitalTitle keep their defaults, and
    // the tables to step through come from the summary's composition.
    ReadBeside named(_main, [this, summaryReportId, tableId]() -> std::optional<FormTableFillContext> {
        auto layout = loadTableLayout(tableId);
        if (!layout)
            return std::nullopt;
        FormTableFillContext context;
        context.layout = std::move(*layout);
        context.navItems = loadSummaryTableNavigationOrder(summaryReportId);
        context.screenTitle = loadTableFillScreenTitle(tableId);
        if (const auto names = loadFormAndTableNames(tableId)) {
            context.formName = names->formName;
            context.tableName = names->tableName;
        }
        return context;
    });
    // The 0 is the report_id under which the summary's cells are read, as in
    // loadSummaryCellValues.
    return named.withCells(_userData, kSelectSummaryCells, {summaryReportId, 0, year, tableId});
}

QString LocalFormDataEntryRepository::loadTableFillScreenTitle(qint64 tableId)
{
    const SqlRows rows = _main.rawQuery(
        QStringLiteral("SELECT ft.title AS table_title, ft.table_name AS table_name, f.form_name AS form_name FROM "
                       "form_tables ft INNER JOIN forms f ON f.id = ft.form_id WHERE ft.id = ?"),
        {tableId});
    if (rows.isEmpty())
        return QStringLiteral("Таблица");
    // Form 30 with table 1001 titled Staff gives "30 — 1001 Staff". The parts are used as stored,
    // without the trimming that loadFormAndTableNames applies.
    return strictText(rows[0], "form_name") + QStringLiteral(" — ") + strictText(rows[0], "table_name")
        + QLatin1Char(' ') + strictText(rows[0], "table_title");
}

std::optional<FormAndTableNames> LocalFormDataEntryRepository::loadFormAndTableNames(qint64 tableId)
{
    const SqlRows rows = _main.rawQuery(QStringLiteral("SELECT f.form_name AS form_name, ft.table_name AS table_name "
                                                       "FROM form_tables ft INNER JOIN forms f ON f.id = ft.form_id "
                                                       "WHERE ft.id = ?"),
                                        {tableId});
    if (rows.isEmpty())
        return std::nullopt;
    // Trimmed, so stray spaces in the catalogue do not reach whoever shows or compares these
    // names.
    return FormAndTableNames{strictText(rows[0], "form_name").trimmed(), strictText(rows[0], "table_name").trimmed()};
}

std::optional<qint64> LocalFormDataEntryRepository::loadFormIdForTable(qint64 tableId)
{
    const SqlRows rows = _main.rawQuery(QStringLiteral("SELECT form_id FROM form_tables WHERE id = ?"), {tableId});
    if (rows.isEmpty())
        return std::nullopt;
    return strictInt(rows[0], "form_id");
}

std::optional<QString> LocalFormDataEntryRepository::loadAdministrationTitle(qint64 administrationId)
{
    const SqlRows rows =
        _main.rawQuery(QStringLiteral("SELECT title FROM administration WHERE id = ? LIMIT 1"), {administrationId});
    // No such organisation gives none, but a record whose title is null throws: the first is an
    // answer, the second a broken row.
    if (rows.isEmpty())
        return std::nullopt;
    return strictText(rows[0], "title");
}

std::optional<QString> LocalFormDataEntryRepository::loadSummaryReportTitle(qint64 summaryReportId)
{
    const SqlRows rows =
        _main.rawQuery(QStringLiteral("SELECT title FROM summary_reports WHERE id = ?"), {summaryReportId});
    if (rows.isEmpty())
        return std::nullopt;
    // Read leniently, unlike an organisation's title: a blank title counts as none, so the caller
    // sees one case instead of two.
    const QString title = rows[0].toString("title").trimmed();
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

QList<FormDataTableNavItem> LocalFormDataEntryRepository::loadDataEntryTableNavigationOrder(qint64 administrationId)
{
    // The check turns an unknown organisation into an error. navigationOrderOf would return an
    // empty list for it, which looks like an organisation with no forms.
    requireRowWithId(_main, QStringLiteral("administration"), administrationId, QStringLiteral("Учреждение не найдено"));
    return navigationOrderOf(administrationId);
}

QList<FormDataTableNavItem> LocalFormDataEntryRepository::navigationOrderOf(qint64 administrationId)
{
    const SqlRows type =
        _main.rawQuery(QStringLiteral("SELECT medical_type FROM administration WHERE id = ?"), {administrationId});
    // An organisation without an institution type has no forms to fill, so the list is empty and
    // no error is raised.
    if (type.isEmpty() || type[0].isNull("medical_type"))
        return {};
    // The fragment for the forms uses the numbered parameter ?1 in three places, so one argument
    // serves them all. A plain ? added after it would be numbered 2 and need a second one. The
    // final sort by id fixes the order of tables whose names differ only in case, so stepping back
    // and forth stays stable.
    return navItems(_main.rawQuery(
        QStringLiteral("SELECT ft.id AS table_id, f.form_name AS form_name, ft.table_name AS table_name, ft.title AS "
                       "title FROM forms f INNER JOIN form_tables ft ON ft.form_id = f.id WHERE IFNULL(f.calculated, "
                       "0) = 0 AND f.id IN (")
            + kEffectiveFormsOfType
            + QStringLiteral(") ORDER BY f.form_name COLLATE NOCASE, ft.table_name COLLATE NOCASE, ft.id"),
        {type[0].toInt("medical_type")}));
}

QList<FormDataTableNavItem> LocalFormDataEntryRepository::loadSummaryTableNavigationOrder(qint64 summaryReportId)
{
    // The tables of a summary are those its first organisation fills.
    const QList<qint64> composition = loadSummaryComposition(_main, summaryReportId);
    // A summary that includes no organisation has no tables to step through.
    if (composition.isEmpty())
        return {};
    const qint64 first = composition.first();
    // The first organisation stands for the whole summary, so tables that only a later one fills
    // are not in the list.
    return navigationOrderOf(first);
}

QList<FormTableIntraControlRule> LocalFormDataEntryRepository::loadIntraTableControls(qint64 tableId)
{
    QList<FormTableIntraControlRule> out;
    // Controls refer to forms and tables by name, not by id. The form's name is compared without
    // outer spaces, the table's name as stored, and both ignore case for A-Z only, as SQLite does.
    // An unknown table joins nothing and gives an empty list.
    const SqlRows rows = _main.rawQuery(
        QStringLiteral("SELECT c.id, c.left_expression, c.right_expression, c.relation, c.cycl, c.comment FROM "
                       "controls c INNER JOIN form_tables ft ON ft.id = ? INNER JOIN forms f ON f.id = ft.form_id "
                       "WHERE UPPER(TRIM(IFNULL(c.form_name, ''))) = UPPER(TRIM(f.form_name)) AND c.table_name = "
                       "ft.table_name COLLATE NOCASE ORDER BY c.comment COLLATE NOCASE, c.id"),
        {tableId});
    for (const SqlRow &row : rows) {
        // All texts are required: a null in any of them fails the read, where
        // loadTableHighlightControls accepts a null relation and takes it as "=".
        FormTableIntraControlRule rule;
        rule.id = strictInt(row, "id");
        rule.leftExpression = strictText(row, "left_expression");
        rule.rightExpression = strictText(row, "right_expression");
        rule.relation = strictText(row, "relation");
        rule.cycl = strictText(row, "cycl");
        rule.comment = strictText(row, "comment");
        out.append(rule);
    }
    return out;
}

// --- Titles, heights, widths -----------------------------------------------------

void LocalFormDataEntryRepository::mergeTableTitleCells(qint64 tableId, qint64 row1, qint64 col1, qint64 row2,
                                                        qint64 col2, const TableTitleStyle &style)
{
    // Put in order first, so that a selection dragged upwards or to the left gives the same block.
    const TitleRect rect = TitleRect::of(row1, col1, row2, col2);
    // A single cell is not a merge: (3, 2) to (3, 2) is refused before anything is read or
    // deleted.
    if (rect.top == rect.bottom && rect.left == rect.right)
        throw AppError::invalidArgument(QString(), QStringLiteral("mergeTableTitleCells: нужно ≥2 ячеек"));
    // Deleting the old titles and inserting the new one belong together; a failure between them
    // would leave the area without any title.
    _main.transaction([&](LocalDatabase &tx) {
        const SqlRows titles = tx.rawQuery(
            QStringLiteral("SELECT row_index, col_index, merge_to_row, merge_to_col FROM table_titles WHERE table_id = ?"),
            {tableId});
        for (const SqlRow &t : titles) {
            const qint64 r = strictInt(t, "row_index");
            const qint64 c = strictInt(t, "col_index");
            const TitleRect block = TitleRect::of(r, c, strictInt(t, "merge_to_row"), strictInt(t, "merge_to_col"));
            // An old block goes as a whole even when it only partly overlaps. With a title on rows
            // 1-2 and a merge of rows 2-3 in the same column, the old one is deleted and row 1 is
            // left without a title. Stored blocks are put in order by TitleRect::of too, so the
            // test also holds for one recorded backwards.
            if (block.meets(rect))
                tx.rawDelete(QStringLiteral("DELETE FROM table_titles WHERE table_id = ? AND row_index = ? AND "
                                            "col_index = ?"),
                             {tableId, r, c});
        }
        // The merged title is anchored at the top left cell, and its text is the one in style; the
        // texts of the deleted titles are not joined into it.
        tx.rawInsert(QStringLiteral("INSERT INTO table_titles ") + kTitleColumns,
                     titleArgs(tableId, rect.top, rect.left, rect.bottom, rect.right, style));
    });
}

void LocalFormDataEntryRepository::upsertTableTitleCell(qint64 tableId, qint64 rowIndex, qint64 colIndex,
                                                        const TableTitleStyle &style)
{
    // The replacing insert below rewrites the whole row, so the existing span has to be read and
    // carried over; otherwise editing the text of a merged title would undo the merge.
    const SqlRows span = _main.rawQuery(QStringLiteral("SELECT merge_to_row, merge_to_col FROM table_titles WHERE "
                                                       "table_id = ? AND row_index = ? AND col_index = ?"),
                                        {tableId, rowIndex, colIndex});
    // A new title covers just its own cell: at row 4, column 2 the block ends at row 4, column 2.
    const qint64 mergeRow = span.isEmpty() ? rowIndex : strictInt(span[0], "merge_to_row");
    const qint64 mergeCol = span.isEmpty() ? colIndex : strictInt(span[0], "merge_to_col");
    _main.rawInsert(QStringLiteral("INSERT OR REPLACE INTO table_titles ") + kTitleColumns,
                    titleArgs(tableId, rowIndex, colIndex, mergeRow, mergeCol, style));
}

void LocalFormDataEntryRepository::updateTableRowHeight(qint64 tableId, qint64 rowIndex, double height)
{
    // A row without its record gets one, as a column width does: the user's
    // change is kept rather than silently lost.
    _main.transaction([&](LocalDatabase &tx) {
        // SQLite counts a matched row even if the height stays the same, so 0 means that the
        // record is missing and not that nothing changed.
        if (tx.rawUpdate(QStringLiteral("UPDATE table_rows SET height = ? WHERE table_id = ? AND row_index = ?"),
                         {height, tableId, rowIndex})
            == 0)
            tx.rawInsert(QStringLiteral("INSERT INTO table_rows (table_id, row_index, height) VALUES (?, ?, ?)"),
                         {tableId, rowIndex, height});
    });
}

void LocalFormDataEntryRepository::updateTableColumnWidth(qint64 tableId, qint64 colIndex, double width)
{
    // The update and the insert that may follow share a transaction, so the test for a missing
    // record and its creation act as one step.
    _main.transaction([&](LocalDatabase &tx) {
        if (tx.rawUpdate(QStringLiteral("UPDATE table_columns SET width = ? WHERE table_id = ? AND col_index = ?"),
                         {width, tableId, colIndex})
            == 0)
            tx.rawInsert(QStringLiteral("INSERT INTO table_columns (table_id, col_index, width) VALUES (?, ?, ?)"),
                         {tableId, colIndex, width});
    });
}

// --- Catalogue ------------------------------------------------------------------

QList<OrganisationTreeNode> LocalFormDataEntryRepository::loadAdministrationTree()
{
    return loadOrganisationTree(_main);
}

QList<FormDataFormSummary> LocalFormDataEntryRepository::loadFormsForMedicalType(qint64 medicalTypeId)
{
    QList<FormDataFormSummary> out;
    // Calculated forms stay in this list with their mark set, while the navigation order leaves
    // them out.
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT f.id, f.form_name, f.title, f.sort, f.calculated FROM forms f WHERE f.id IN (")
                 + kEffectiveFormsOfType + QStringLiteral(") ORDER BY f.sort, f.id"),
             {medicalTypeId}))
        out.append(formSummary(row));
    return out;
}

QList<FormDataFormSummary> LocalFormDataEntryRepository::loadAllFormSummaries()
{
    QList<FormDataFormSummary> out;
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT id, form_name, title, sort, calculated FROM forms ORDER BY sort, id"), {}))
        out.append(formSummary(row));
    return out;
}

QList<FormDataTableSummary> LocalFormDataEntryRepository::loadTablesForForm(qint64 formId)
{
    // Tells an unknown form from one without tables; tablesOfForm alone returns an empty list for
    // both.
    requireForm(formId);
    return tablesOfForm(formId);
}

QList<FormDataTableSummary> LocalFormDataEntryRepository::tablesOfForm(qint64 formId)
{
    QList<FormDataTableSummary> out;
    for (const SqlRow &row : _main.rawQuery(QStringLiteral("SELECT id, form_id, table_name, title\nFROM form_tables\n"
                                                           "WHERE form_id = ?\nORDER BY table_name COLLATE NOCASE, id\n"),
                                            {formId}))
        out.append(FormDataTableSummary{strictInt(row, "id"), strictText(row, "table_name"), strictText(row, "title")});
    return out;
}

QList<qint64> LocalFormDataEntryRepository::loadTableIdsForForm(qint64 formId)
{
    QList<qint64> out;
    // The same order as tablesOfForm, so the two lists match position by position. The form is not
    // checked: an unknown one gives an empty list.
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT id FROM form_tables WHERE form_id = ? ORDER BY table_name COLLATE NOCASE, id"),
             {formId}))
        out.append(strictInt(row, "id"));
    return out;
}

QList<qint64> LocalFormDataEntryRepository::loadAllFormTableIds()
{
    QList<qint64> out;
    for (const SqlRow &row : _main.rawQuery(QStringLiteral("SELECT id FROM form_tables ORDER BY id"), {}))
        out.append(strictInt(row, "id"));
    return out;
}

void LocalFormDataEntryRepository::clearCellValuesForForm(qint64 formId, qint64 hospitalId, int year)
{
    // The ids come from the main file first because the values are in another file, reached
    // through its own connection, and a subquery there could not see form_tables.
    const QList<qint64> tableIds = loadTableIdsForForm(formId);
    if (tableIds.isEmpty())
        return;
    _userData.rawDelete(QStringLiteral("DELETE FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id IN ")
                            + kInIds,
                        {hospitalId, year, jsonIds(tableIds)});
}

void LocalFormDataEntryRepository::clearCellValuesForHospital(qint64 hospitalId, int year)
{
    // Goes by organisation and year alone without asking the catalogue, so values of tables that
    // form_tables no longer lists are deleted as well.
    _userData.rawDelete(QStringLiteral("DELETE FROM \"data\" WHERE hospital_id = ? AND year = ?"), {hospitalId, year});
}

// --- Formula bundles -----------------------------------------------------------------

namespace {

// Each table once, in the order of its first mention.
QList<qint64> distinctInOrder(const QList<qint64> &ids)
{
    // The set answers whether an id was seen, the list keeps the order: 5, 3, 5 gives 5, 3.
    QList<qint64> out;
    QSet<qint64> seen;
    for (qint64 id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    return out;
}

} // namespace

// What the single reads give a bundle (the table's head, its extent, its
// names and its values) read for all the tables in two statements.
QList<TableFormulaCellsEntry> LocalFormDataEntryRepository::loadCellsEntries(const QList<qint64> &tableIds,
                                                                             const QString &valuesSql,
                                                                             const QVariantList &valuesArgs)
{
    // valuesSql must select table_id, column, row and data, and end right before the list of ids;
    // valuesArgs holds the arguments that come ahead of that list.
    const QList<qint64> ids = distinctInOrder(tableIds);
    if (ids.isEmpty())
        return {};
    const QString idList = jsonIds(ids);
    // Filled completely from the catalogue before any value is read, so it also decides which
    // tables can receive cells.
    QHash<qint64, TableFormulaCellsEntry> byTable;
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT ft.id AS id, ft.fixed_rows AS fixed_rows, ft.float_type AS float_type, "
                            "f.form_name AS form_name, ft.table_name AS table_name, "
                            "(SELECT COALESCE(MAX(col_index), 0) FROM table_columns WHERE table_id = ft.id) AS mc, "
                            "(SELECT COALESCE(MAX(row_index), 0) FROM table_rows WHERE table_id = ft.id) AS mr "
                            "FROM form_tables ft INNER JOIN forms f ON f.id = ft.form_id WHERE ft.id IN ")
                 + kInIds,
             {idList})) {
        TableFormulaCellsEntry entry;
        // The extent is the highest column and row index, as in loadTableLayout, with 0 for a
        // table that has no records of them.
        entry.layout = TableFormulaLayout{int(strictInt(row, "fixed_rows")), int(strictInt(row, "mc")),
                                          int(strictInt(row, "mr")), strictInt(row, "float_type") != 0};
        entry.bundleKey = tableFormulaBundleKey(strictText(row, "form_name").trimmed(),
                                                strictText(row, "table_name").trimmed());
        byTable.insert(strictInt(row, "id"), std::move(entry));
    }
    // The ids go last because kInIds is appended at the very end of valuesSql.
    QVariantList args = valuesArgs;
    args.append(idList);
    // Hundreds of thousands of rows for a whole organisation: read as
    // numbers, with the type rules of cellRows.
    qint64 lastTable = 0;
    // Points into the hash. That holds because nothing is inserted into it while the values are
    // read; an insert could move the entries.
    TableFormulaCellsEntry *last = nullptr;
    _userData.queryNumbers(valuesSql + kInIds, args, [&](const SqlNumber *v, int count) {
        if (count < 4)
            throw AppError::state(QStringLiteral("Ячейки таблиц: ожидалось четыре столбца"));
        // The three coordinates are checked in a loop, and the index picks the column name for the
        // message.
        for (int i = 0; i < 3; ++i)
            if (v[i].type != SqlNumber::Type::integer)
                throw AppError::state(QStringLiteral("Столбец %1: ожидалось целое число")
                                          .arg(QLatin1String(i == 0 ? "table_id" : i == 1 ? "column" : "row")));
        if (!v[3].isNumber())
            throw AppError::state(QStringLiteral("Столбец data: ожидалось число"));
        // Rows of one table that follow each other reuse the entry found for the first, which
        // saves a lookup per cell. Nothing depends on the order: when the tables alternate, each
        // change just costs a new lookup. Testing last first also covers the very first row,
        // whatever lastTable starts with.
        if (!last || v[0].integer != lastTable) {
            const auto it = byTable.find(v[0].integer);
            last = it == byTable.end() ? nullptr : &*it;
            lastTable = v[0].integer;
            // A table unknown to the catalogue has no entry, and its values are skipped without an
            // error.
            if (!last)
                return;
        }
        last->cells.append({v[1].integer, v[2].integer, v[3].toDouble()});
    });
    QList<TableFormulaCellsEntry> out;
    out.reserve(byTable.size());
    // Follows the requested order instead of the arbitrary order of the hash, and leaves out
    // unknown ids. Each entry is moved out, which works because ids holds no duplicates: a second
    // mention would get an emptied entry.
    for (qint64 id : ids)
        if (const auto it = byTable.find(id); it != byTable.end())
            out.append(std::move(*it));
    return out;
}

namespace {

// Takes the list by value so that the keys can be moved; turns each table's flat list of cells
// into a map keyed by cell.
QList<TableFormulaBundleEntry> bundleEntriesOf(QList<TableFormulaCellsEntry> entries)
{
    QList<TableFormulaBundleEntry> out;
    out.reserve(entries.size());
    for (TableFormulaCellsEntry &e : entries) {
        TableFormulaBundleEntry entry;
        entry.bundleKey = std::move(e.bundleKey);
        entry.bundle.layout = e.layout;
        // The number of cells is known, so the map gets its space at once instead of growing again
        // and again on large tables.
        entry.bundle.values.reserve(e.cells.size());
        for (const StoredCell &c : std::as_const(e.cells))
            entry.bundle.values.insert(cellValueKey(c.column, c.row), c.value);
        out.append(std::move(entry));
    }
    return out;
}

// Both statements stop after IN because loadCellsEntries appends the list of ids, and both give
// the four columns in the order its callback expects.
const QString kSelectBundleDataCells = QStringLiteral(
    "SELECT table_id, \"column\", \"row\", data FROM \"data\" WHERE hospital_id = ? AND year = ? AND table_id IN ");
const QString kSelectBundleSummaryCells =
    QStringLiteral("SELECT table_id, \"column\", \"row\", data FROM summary_data WHERE summary_report_id = ? AND "
                   "report_id = ? AND year = ? AND table_id IN ");

} // namespace

QList<TableFormulaCellsEntry> LocalFormDataEntryRepository::loadTableFormulaCellsEntries(qint64 hospitalId,
                                                                                         const QList<qint64> &tableIds,
                                                                                         int year)
{
    return loadCellsEntries(tableIds, kSelectBundleDataCells, {hospitalId, year});
}

QList<TableFormulaCellsEntry> LocalFormDataEntryRepository::loadSummaryTableFormulaCellsEntries(
    qint64 summaryReportId, const QList<qint64> &tableIds, int year)
{
    // An unknown report is refused here; otherwise its tables would come back with empty cells, as
    // if the summary had not been filled.
    requireSummaryReport(summaryReportId);
    return loadCellsEntries(tableIds, kSelectBundleSummaryCells, {summaryReportId, 0, year});
}

QList<TableFormulaBundleEntry> LocalFormDataEntryRepository::loadTableFormulaBundleEntries(
    qint64 hospitalId, const QList<qint64> &tableIds, int year)
{
    // Built on the read of flat cells, so both forms of the result follow the same rules on types,
    // order and unknown tables.
    return bundleEntriesOf(loadTableFormulaCellsEntries(hospitalId, tableIds, year));
}

QList<TableFormulaBundleEntry> LocalFormDataEntryRepository::loadSummaryTableFormulaBundleEntries(
    qint64 summaryReportId, const QList<qint64> &tableIds, int year)
{
    return bundleEntriesOf(loadSummaryTableFormulaCellsEntries(summaryReportId, tableIds, year));
}

// --- Highlight controls ---------------------------------

QList<FormTableHighlightControl> LocalFormDataEntryRepository::loadTableHighlightControls(qint64 tableId)
{
    QList<FormTableHighlightControl> out;
    // Three groups joined by OR: same form and table, same form with a blank table, and a blank
    // form. The last one does not look at the table's name. Since the joins fix one table, a
    // control appears once, and an unknown table gives nothing, not even the controls without a
    // form.
    for (const SqlRow &row : _main.rawQuery(
             QStringLiteral("SELECT c.id, c.form_name, c.table_name, c.left_expression, c.right_expression,\n"
                            "       c.relation, c.cycl, c.comment\nFROM controls c\n"
                            "INNER JOIN form_tables ft ON ft.id = ?\nINNER JOIN forms f ON f.id = ft.form_id\n"
                            "WHERE (\n    UPPER(TRIM(IFNULL(c.form_name, ''))) = UPPER(TRIM(f.form_name))\n"
                            "    AND c.table_name = ft.table_name COLLATE NOCASE\n  )\n  OR (\n"
                            "    UPPER(TRIM(IFNULL(c.form_name, ''))) = UPPER(TRIM(f.form_name))\n"
                            "    AND (c.table_name IS NULL OR TRIM(c.table_name) = '')\n  )\n"
                            "  OR (c.form_name IS NULL OR TRIM(c.form_name) = '')\n"
                            "ORDER BY c.comment COLLATE NOCASE, c.id\n"),
             {tableId})) {
        FormTableHighlightControl c;
        c.id = strictInt(row, "id");
        const QString form = row.toString("form_name").trimmed();
        const QString table = row.toString("table_name").trimmed();
        // The blank form is tested first, in line with the query: a control with no form but with
        // a table name is interForm, not intraTable.
        c.kind = form.isEmpty() ? FormTableHighlightControlKind::interForm
            : table.isEmpty()   ? FormTableHighlightControlKind::interTable
                                : FormTableHighlightControlKind::intraTable;
        c.leftExpression = row.toString("left_expression");
        c.rightExpression = row.toString("right_expression");
        // Only a null becomes "="; an empty relation stays empty.
        c.relation = row.isNull("relation") ? QStringLiteral("=") : row.toString("relation");
        c.cycl = row.toString("cycl");
        c.comment = row.toString("comment");
        out.append(c);
    }
    return out;
}

// --- Server reads -------------------------------------------------------------------------

std::optional<qint64> LocalFormDataEntryRepository::findTableIdByNameCandidates(const QStringList &formCandidates,
                                                                                const QStringList &tableCandidates)
{
    // With either list empty no pair can match, so the scan of the tables is skipped.
    if (formCandidates.isEmpty() || tableCandidates.isEmpty())
        return std::nullopt;
    // Names are compared upper-cased here rather than in SQL, whose UPPER
    // folds only A-Z: a table named «б» is found as «Б» like a form name.
    const QSet<QString> forms(formCandidates.begin(), formCandidates.end());
    // Only the stored names are trimmed and upper-cased below. The candidates are compared as
    // given, so the caller has to pass them already trimmed and in upper case.
    const QSet<QString> tables(tableCandidates.begin(), tableCandidates.end());
    for (const SqlRow &row : _main.rawQuery(QStringLiteral(
             "SELECT ft.id, f.form_name, ft.table_name FROM form_tables ft INNER JOIN forms f ON f.id = ft.form_id "
             "ORDER BY ft.id"))) {
        // Form and table are tested separately, so any form candidate goes with any table
        // candidate, and their order in the lists gives no preference. When several tables match,
        // the lowest id wins through the sort.
        if (forms.contains(row.toString("form_name").trimmed().toUpper())
            && tables.contains(row.toString("table_name").trimmed().toUpper()))
            return strictInt(row, "id");
    }
    return std::nullopt;
}

CellValueMap LocalFormDataEntryRepository::loadSummedCellValues(const QList<qint64> &hospitalIds, qint64 tableId,
                                                                int year)
{
    // Comes before the test for an empty list, so an unknown table is an error even when no
    // organisation is chosen.
    requireTable(tableId);
    if (hospitalIds.isEmpty())
        return {};
    // Sums per cell inside SQLite, so one row per cell comes back however many organisations there
    // are. An id given twice counts once, as IN only tests membership. A cell whose values cancel
    // out, such as 5 and -5, is returned as 0 and not left out.
    return cellRows(_userData.rawQuery(
        QStringLiteral("SELECT \"column\", \"row\", SUM(data) AS data FROM \"data\" WHERE year = ? AND table_id = ? "
                       "AND hospital_id IN (SELECT DISTINCT value FROM json_each(?)) GROUP BY \"column\", \"row\""),
        {year, tableId, jsonIds(hospitalIds)}));
}
