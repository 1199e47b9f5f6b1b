/*
 * Computes indicator matrices by evaluating a methodology's formulas against cells of report
 * tables. Preparation loads the formulas, normalizes them and resolves the tables they refer to;
 * evaluation then combines that result with one value map per table. A single matrix uses summed
 * values, while the per-organisation run first works out which cells are needed, reads them
 * grouped and may spread evaluation over threads. The lists are tied together by position: texts
 * and sides follow the cells, and value maps follow the tables.
 */
#include "features/indicators/domain/indicator_matrix_calculator.h"

#include "features/indicators/domain/methodology_axes.h"
#include "shared/domain/formula_term_reading.h"
#include "shared/services/formula/form_table_name_lookup.h"
#include "shared/services/formula/formula_normalization_service.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace {

// Builds a matrix that carries an error and no values.
IndicatorComputedMatrix failed(const QString &message)
{
    IndicatorComputedMatrix m;
    m.error = message;
    return m;
}

QString cellKey(const IndicatorFormulaCell &cell)
{
    // Row comes first here, so row 2, column 5 is "2_5". Stored report cells are keyed the other
    // way round, column first, and the two kinds of key must not be mixed.
    return QString::number(cell.row) + QLatin1Char('_') + QString::number(cell.column);
}

} // namespace

IndicatorMatrixCalculator::Prepared IndicatorMatrixCalculator::prepare(qint64 methodologyId) const
{
    Prepared p;
    p.cells = _repository.loadFormulas(methodologyId);
    QList<std::optional<QString>> formulas;
    bool any = false;
    // Each pass appends to texts and sides even when the formula is empty, because evaluate finds
    // them by the cell's index.
    for (const IndicatorFormulaCell &cell : p.cells) {
        const QString text = stripFormulaNote(cell.formula);
        p.texts.append(text);
        p.sides.append(text.isEmpty() ? QString() : _normalizer.normalizeBasicCellFormulaSyntax(text));
        formulas.append(cell.formula);
        any = any || !text.isEmpty();
    }
    // A methodology without formula text is not an error: compute returns an empty matrix for it.
    // Callers must test this flag before evaluating, since no tables have been resolved.
    if (!any) {
        p.nothingToEvaluate = true;
        return p;
    }
    const QList<ReferencedFormTable> referenced = collectReferencedFormTables(formulas);
    if (referenced.isEmpty()) {
        p.error = QStringLiteral("В формулах нет ссылок Ф…Т[…] на отчётные таблицы; проверьте текст.");
        return p;
    }
    // Stops at the first table that cannot be resolved, so on success tables holds an entry for
    // each reference and is not empty. The code that takes the first table as default relies on
    // this.
    for (const ReferencedFormTable &ref : referenced) {
        const auto tableId = _cells.findTableId(ref.formName, ref.tableName);
        if (!tableId) {
            p.error = QStringLiteral("Не найдена таблица: форма %1, таблица %2").arg(ref.formName, ref.tableName);
            return p;
        }
        const auto names = _cells.loadFormAndTableNames(*tableId);
        const auto layout = names ? _cells.loadTableFormulaLayout(*tableId) : std::nullopt;
        if (!names || !layout) {
            p.error = QStringLiteral("Не удалось загрузить макет таблицы id=%1").arg(*tableId);
            return p;
        }
        p.tables.append({*tableId, *names, *layout});
    }
    return p;
}

TableFormulaBundleMap IndicatorMatrixCalculator::bundlesOf(const Prepared &prepared,
                                                           const QList<FormulaCellValues> &valuesPerTable,
                                                           QHash<QString, int> *indexByKey) const
{
    TableFormulaBundleMap bundles;
    for (qsizetype i = 0; i < prepared.tables.size(); ++i) {
        const ResolvedTable &table = prepared.tables[i];
        // value(i) yields an empty map when the list is too short, which lets collectNeededCells
        // pass an empty list and get bundles with layouts alone.
        const TableFormulaBundle bundle{table.layout, valuesPerTable.value(i)};
        const QString tableKey = MultiTableFormulaEvaluator::normalizeTableKeyForBundle(table.names.tableName);
        // One form can be referred to by several names, so the bundle is filed under each
        // candidate, as upper-case form name, "|" and table key. If two tables share a key, the
        // later one wins in both maps, which keeps them in step.
        for (const QString &candidate : formNameLookupCandidates(table.names.formName)) {
            const QString key = candidate.trimmed().toUpper() + QLatin1Char('|') + tableKey;
            bundles.insert(key, bundle);
            if (indexByKey)
                indexByKey->insert(key, int(i));
        }
    }
    return bundles;
}

// Reads the formulas the way the evaluator does and notes each cell it
// would read, so that a grouped read can ask for those cells alone.
void IndicatorMatrixCalculator::collectNeededCells(Prepared &prepared) const
{
    constexpr qsizetype kMaxCellsPerTable = 100000;
    QHash<QString, int> indexByKey;
    const TableFormulaBundleMap probes = bundlesOf(prepared, {}, &indexByKey);
    QHash<const TableFormulaBundle *, int> indexOf;
    // pickBundle returns a pointer, so the address is what leads back to the table's index. The
    // probes map must therefore stay unchanged while these addresses are in use.
    for (auto it = probes.cbegin(); it != probes.cend(); ++it)
        indexOf.insert(&it.value(), indexByKey.value(it.key()));
    const ReportTableNames defaults = prepared.tables.first().names;
    const MultiTableEvalContext context =
        MultiTableFormulaEvaluator::buildContext(probes, defaults.formName, defaults.tableName);
    QList<QSet<QString>> keys(prepared.tables.size());
    QList<bool> all(prepared.tables.size(), false);
    auto isCut = [](QChar c) {
        return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/')
               || c == QLatin1Char('(') || c == QLatin1Char(')');
    };
    for (const QString &side : prepared.sides) {
        qsizetype start = 0;
        // Runs one step past the end so that the last piece is cut off too: "a+b" gives "a" at i =
        // 1 and "b" at i = 3.
        for (qsizetype i = 0; i <= side.size(); ++i) {
            if (i < side.size() && !isCut(side.at(i)))
                continue;
            const QString piece = side.mid(start, i - start).trimmed();
            start = i + 1;
            if (piece.isEmpty())
                continue;
            const formula_term::PieceReading reading = formula_term::readPiece(piece, QString(), true);
            const TableFormulaBundle *bundle = context.pickBundle(reading.form, reading.table.value_or(QString()));
            if (!bundle || reading.rows.empty() || reading.cols.empty())
                continue;
            const int index = indexOf.value(bundle, -1);
            // Once a table is to be read whole, noting further cells for it is pointless.
            if (index < 0 || all[index])
                continue;
            const TableFormulaLayout &layout = bundle->layout;
            // Turns formula numbering into stored numbering, where columns shift by one and rows
            // by the fixed rows plus one. With 2 fixed rows and 10 rows in total, column 3, row 4
            // becomes "4_7"; row 9 is dropped because 2 + 9 exceeds 10.
            for (const auto &m : reading.cols)
                for (const auto &n : reading.rows)
                    if (m && n && *m >= 1 && *n >= 1 && *m <= layout.totalColumns
                        && layout.fixedRows + *n <= layout.totalRows)
                        keys[index].insert(QString::number(*m + 1) + QLatin1Char('_')
                                           + QString::number(layout.fixedRows + *n + 1));
            // Beyond this limit a list of keys is given up and the whole table is requested.
            // Exactly 100000 keys are still sent as a list.
            if (keys[index].size() > kMaxCellsPerTable)
                all[index] = true;
        }
    }
    prepared.neededCells.clear();
    // An unset entry asks for the whole table, whereas an empty set means that no cell of it was
    // noted.
    for (qsizetype i = 0; i < keys.size(); ++i)
        prepared.neededCells.append(all[i] ? std::nullopt : std::optional<QSet<QString>>(keys[i]));
}

// Needs a successfully prepared input, since it takes the first table's form and table names as
// defaults for the context.
IndicatorComputedMatrix IndicatorMatrixCalculator::evaluate(const Prepared &prepared,
                                                            const QList<FormulaCellValues> &valuesPerTable) const
{
    const TableFormulaBundleMap bundles = bundlesOf(prepared, valuesPerTable);
    const ReportTableNames defaults = prepared.tables.first().names;
    const MultiTableEvalContext context =
        MultiTableFormulaEvaluator::buildContext(bundles, defaults.formName, defaults.tableName);
    IndicatorComputedMatrix matrix;
    for (qsizetype i = 0; i < prepared.cells.size(); ++i) {
        const QString &text = prepared.texts[i];
        if (text.isEmpty()) {
            // A cell without a formula still gets an entry, with no value, so it appears in the
            // matrix.
            matrix.values.insert(cellKey(prepared.cells[i]), std::nullopt);
            continue;
        }
        matrix.values.insert(cellKey(prepared.cells[i]),
                             _evaluator.evaluatePreparedSide(prepared.sides[i], QString(), context));
    }
    return matrix;
}

IndicatorComputedMatrix IndicatorMatrixCalculator::compute(qint64 methodologyId, int year,
                                                           const QList<qint64> &hospitalIds,
                                                           const QList<qint64> &summaryReportIds) const
{
    // Summary reports take precedence: when some are given, hospitalIds is ignored.
    const bool summaries = !summaryReportIds.isEmpty();
    if (!summaries && hospitalIds.isEmpty())
        return failed(QStringLiteral("Не выбраны учреждения для расчёта."));
    const Prepared prepared = prepare(methodologyId);
    if (prepared.nothingToEvaluate)
        return {};
    if (prepared.error)
        return failed(*prepared.error);
    QList<FormulaCellValues> values;
    // Values are appended in table order, as evaluate matches them by index.
    for (const ResolvedTable &table : prepared.tables)
        values.append(summaries ? _cells.loadSummaryCellValuesSummed(summaryReportIds, table.tableId, year)
                                : _cells.loadCellValuesSummedForHospitals(hospitalIds, table.tableId, year));
    return evaluate(prepared, values);
}

QList<IndicatorComputedMatrix> IndicatorMatrixCalculator::computePerHospital(qint64 methodologyId, int year,
                                                                             const QList<qint64> &hospitalIds) const
{
    if (hospitalIds.isEmpty())
        return {};
    const Prepared prepared = prepare(methodologyId);
    // Results match hospitalIds by position, so even with nothing to evaluate, or with an error,
    // there is one matrix per organisation.
    if (prepared.nothingToEvaluate)
        return QList<IndicatorComputedMatrix>(hospitalIds.size());
    if (prepared.error)
        return QList<IndicatorComputedMatrix>(hospitalIds.size(), failed(*prepared.error));
    Prepared withCells = prepared;
    collectNeededCells(withCells);
    // Makes one read per table for all organisations together, instead of one per organisation and
    // table.
    QList<QHash<qint64, FormulaCellValues>> grouped;
    for (qsizetype i = 0; i < prepared.tables.size(); ++i)
        grouped.append(_cells.loadCellValuesByHospital(hospitalIds, prepared.tables[i].tableId, year,
                                                       withCells.neededCells.value(i)));
    // Each organisation's matrix reads only shared, unchanged inputs, so
    // the organisations are shared out among a few threads.
    std::vector<IndicatorComputedMatrix> matrices(size_t(hospitalIds.size()));
    const auto evaluateRange = [&](qsizetype from, qsizetype to) {
        for (qsizetype h = from; h < to; ++h) {
            QList<FormulaCellValues> values;
            values.reserve(grouped.size());
            // An organisation without stored cells is absent from the grouped answer, and value()
            // then supplies an empty map.
            for (const auto &byHospital : std::as_const(grouped))
                values.append(byHospital.value(hospitalIds.at(h)));
            // Each index is written by one thread only, and the vector already has its full size,
            // so no lock is needed.
            matrices[size_t(h)] = evaluate(prepared, values);
        }
    };
    constexpr qsizetype kPerThreadAtLeast = 32;
    // Uses at most four threads and gives each at least 32 organisations; an unknown core count,
    // reported as 0, becomes 1. With 100 organisations on 8 cores, 100 / 32 allows 3 threads.
    const qsizetype threads = std::clamp<qsizetype>(
        std::min<qsizetype>(qsizetype(std::thread::hardware_concurrency()), 4), 1,
        std::max<qsizetype>(1, hospitalIds.size() / kPerThreadAtLeast));
    if (threads == 1) {
        evaluateRange(0, hospitalIds.size());
    } else {
        std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
        std::vector<std::thread> workers;
        // Rounds up so that no organisation is left over: 100 over 3 threads gives steps of 34,
        // hence 0–34, 34–68 and 68–100.
        const qsizetype step = (hospitalIds.size() + threads - 1) / threads;
        for (qsizetype t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                // An exception leaving a thread function would end the program, so it is kept in
                // the thread's own slot.
                try {
                    evaluateRange(t * step, std::min(hospitalIds.size(), (t + 1) * step));
                } catch (...) {
                    failures[size_t(t)] = std::current_exception();
                }
            });
        // All workers are joined before anything is rethrown, because they use local variables of
        // this method. If several failed, the lowest thread index decides which error is reported.
        for (std::thread &w : workers)
            w.join();
        for (const std::exception_ptr &f : failures)
            if (f)
                std::rethrow_exception(f);
    }
    return QList<IndicatorComputedMatrix>(std::make_move_iterator(matrices.begin()),
                                          std::make_move_iterator(matrices.end()));
}
