// Controls at the sizes of a year: comment generation over 5,000 intra-table
// controls of 50 tables with 100 title cells each, with the run's look-up
// cache and without it, beside the bare title look-ups it needs (target:
// under 60 s in all, no control over 1,000 ms); the filtered list read over
// 30,000 controls beside the bare statement; and an exchange-file import of
// 20,000 lines in one transaction beside a bare insert loop (rows per
// second). Data is generated at start-up; ORV_BENCH_SCALE (0 < s <= 1)
// shrinks the counts for a quick run.

#include "form_controls_bench_data.h"

#include "features/form_controls/data/controls_ovt_file_importer.h"
#include "features/form_controls/data/local_control_comment_lookup.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/domain/cached_control_comment_lookup.h"
#include "features/form_controls/domain/control_comment_generator.h"
#include "features/form_controls/domain/controls_ovt_codec.h"
#include "support/fixture_year.h"

#include "bench_report.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

namespace {

// Times three jobs on stored controls, each beside a barer form of the same work: generating
// comments, reading a filtered list and importing exchange text. The generation benchmarks share
// one GenerationYear and the list benchmarks share the year from listYear, both built on first use
// and before the timed loop. The import benchmarks instead make a new year in every iteration with
// the clock paused, since each run adds rows. The registrations stand at the end, followed by
// main, which leaves the run to runAll.
constexpr int kTables = 50;
constexpr int kDataRows = 50; // two side columns: 100 title cells a table

// Form Ф30 with 50 tables "(1000)".."(1049)", each with 2 header rows, 2
// side columns (a name and a printed code «1.<row>»), 10 grid columns and
// 50 data rows; and the intra-table controls spread over them.
struct GenerationYear {
    // Declared before the year so that it is destroyed after it: the year's files are let go
    // before their directory is removed.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    QList<ControlRecord> controls;

    GenerationYear()
    {
        // The year is optional because it can only be made here, once the directory has a path.
        year.emplace(FixtureYear::createEmpty(dir.filePath(QStringLiteral("year"))));
        const qint64 form = year->addForm(QStringLiteral("Ф30"), QStringLiteral("Форма 30"), 1);
        for (int t = 0; t < kTables; ++t) {
            const qint64 table = year->addTable(form, QStringLiteral("(%1)").arg(1000 + t), QStringLiteral("Т"), 2, 2, 10,
                                                kDataRows + 2);
            // One transaction for the 100 title cells of a table, so that SQLite does not commit
            // after each insert.
            year->main().transaction([&](LocalDatabase &tx) {
                for (int r = 1; r <= kDataRows; ++r) {
                    const QString sql = QStringLiteral(
                        "INSERT INTO table_titles (table_id, row_index, col_index, merge_to_row, merge_to_col, font_name, "
                        "align_vertical, align_horizontal, text) VALUES (?, ?, ?, ?, ?, 'Arial', 'C', 'C', ?)");
                    // Data row r lies at index r + 2, below the two header rows, so row 1 is
                    // stored at 3. Each title merges only to its own position, which makes it a
                    // single cell.
                    tx.execute(sql, {table, r + 2, 1, r + 2, 1, QStringLiteral("Строка %1").arg(r)});
                    tx.execute(sql, {table, r + 2, 2, r + 2, 2, QStringLiteral("1.%1").arg(r)});
                }
            });
        }
        // At full scale the 5,000 controls go round the 50 tables in turn, 100 to each; a smaller
        // scale shrinks the controls but not the tables.
        const int count = scaled(5000);
        for (int i = 0; i < count; ++i) {
            ControlRecord c;
            c.formName = QStringLiteral("Ф30");
            c.tableName = QStringLiteral("(%1)").arg(1000 + i % kTables);
            // The right side below reaches to row r + 3, so r stops at 47: for i = 46 it is 47,
            // and the last row named is 50, still a titled one.
            const int r = 1 + i % (kDataRows - 3);
            c.leftExpression = QStringLiteral("СТР%1ГР3").arg(r);
            c.relation = QStringLiteral(">=");
            c.rightExpression = QStringLiteral("СТР%1ГР3+СТР%2ГР3+СТР%3ГР3").arg(r + 1).arg(r + 2).arg(r + 3);
            // The remainder of i by 3 picks the shape. 0 keeps the single cells set above; 1
            // compares whole rows over a cycle of columns, as for i = 1, where «СТР2» is set
            // against «СТР3+СТР4»; 2 compares columns over a cycle of rows, as for i = 2, with
            // «СТР[1..3]».
            if (i % 3 == 1) {
                c.leftExpression = QStringLiteral("СТР%1").arg(r);
                c.rightExpression = QStringLiteral("СТР%1+СТР%2").arg(r + 1).arg(r + 2);
                c.cycl = QStringLiteral("ГР[3..10]");
            } else if (i % 3 == 2) {
                c.leftExpression = QStringLiteral("ГР3");
                c.rightExpression = QStringLiteral("ГР4+ГР5");
                // The cycle's upper end runs from 1 to 50, so the cycles vary in length and never
                // go past the data rows.
                c.cycl = QStringLiteral("СТР[1..%1]").arg(1 + i % kDataRows);
            }
            c.comment = QStringLiteral("Старый комментарий, уточнить_2024a");
            controls.append(c);
        }
    }
};

GenerationYear &generationYear()
{
    // Built on the first call and kept until the program ends, so the cached, uncached and bare
    // runs all work on the same controls.
    static GenerationYear y;
    return y;
}

void runGeneration(benchmark::State &state, bool cached)
{
    GenerationYear &g = generationYear();
    for (auto _ : state) {
        // The look-up and its cache are made anew in each iteration, so the cached run starts with
        // an empty cache and pays for filling it.
        LocalControlCommentLookup source(g.year->main());
        CachedControlCommentLookup memo(source);
        // The cast gives both branches the base type, so the result is a reference to one of the
        // two objects. Without the cache, memo exists but is not asked.
        ControlCommentLookup &lookup = cached ? static_cast<ControlCommentLookup &>(memo) : source;
        const ControlCommentGenerator generator(lookup);
        qint64 slowest = 0;
        QElapsedTimer total;
        total.start();
        for (const ControlRecord &c : g.controls) {
            // A second timer inside the total one: the slowest single control has a target of its
            // own, which the total would hide. The total includes the small cost of these timers.
            QElapsedTimer one;
            one.start();
            benchmark::DoNotOptimize(generator.generate(c.formName, c.tableName, FormControlKind::intraTable,
                                                        c.leftExpression, c.relation, c.rightExpression, c.cycl,
                                                        c.comment, 2025));
            slowest = std::max(slowest, one.nsecsElapsed());
        }
        // Nanoseconds to milliseconds: 2,500,000 becomes 2.5.
        state.counters["total_ms"] = double(total.nsecsElapsed()) / 1e6;
        state.counters["slowest_control_ms"] = double(slowest) / 1e6;
        state.counters["controls"] = double(g.controls.size());
    }
}

void BM_CommentGeneration_RunCache(benchmark::State &state) { runGeneration(state, true); }
void BM_CommentGeneration_NoCache(benchmark::State &state) { runGeneration(state, false); }

// The bare library: the table and title look-ups alone, once per row code
// the run writes.
void BM_CommentGeneration_BareTitleLookups(benchmark::State &state)
{
    GenerationYear &g = generationYear();
    for (auto _ : state) {
        LocalControlCommentLookup source(g.year->main());
        for (const ControlRecord &c : g.controls) {
            // Cuts off the brackets: "(1000)" has 6 characters, so mid(1, 4) leaves "1000", the
            // form of the name that findTable is given here.
            const QString inner = c.tableName->mid(1, c.tableName->size() - 2);
            // A table that is not found is passed over. Otherwise the titles of rows 1, 2 and 3
            // are read, whatever rows the control itself names, and nothing is kept between
            // controls.
            if (const auto meta = source.findTable(QStringLiteral("Ф30"), inner))
                for (int k = 0; k < 3; ++k)
                    benchmark::DoNotOptimize(source.rowTitle(*meta, 1 + k));
        }
    }
}

void BM_ListReload_TextFilter(benchmark::State &state)
{
    LocalFormControlsRepository store(listYear().year->main());
    for (auto _ : state) {
        // The names and the text match what listYear stores, where each control with i % 4 == 0
        // carries «кроме»: 7,500 of 30,000 at full scale.
        const auto list = store.loadControls(FormControlListFilter::all, FormControlKind::intraTable,
                                             QStringLiteral("Ф11"), QStringLiteral("(1000)"),
                                             QList<FormControlOrigin>{FormControlOrigin::main, FormControlOrigin::msk,
                                                                      FormControlOrigin::ai, FormControlOrigin::user},
                                             QStringLiteral("кроме"));
        state.counters["rows"] = double(list.size());
    }
}

void BM_ListReload_BareStatement(benchmark::State &state)
{
    LocalDatabase &db = listYear().year->main();
    for (auto _ : state) {
        // Filters by form, table and text but not by kind or origin, which the store's call above
        // also passes. The doubled backslash reaches SQL as one; the bound text has no character
        // that needs escaping, the outer percent signs being the wildcards.
        const SqlRows rows = db.rawQuery(
            QStringLiteral("SELECT id, form_name, table_name, left_expression, right_expression, relation, cycl, "
                           "comment, origin, user_name FROM controls WHERE form_name = ? AND table_name = ? AND "
                           "comment LIKE ? ESCAPE '\\' ORDER BY comment COLLATE NOCASE, id"),
            {QStringLiteral("Ф11"), QStringLiteral("(1000)"), QStringLiteral("%кроме%")});
        state.counters["rows"] = double(rows.size());
    }
}

QString importText(int lines)
{
    QList<ControlRecord> controls;
    for (int i = 0; i < lines; ++i) {
        ControlRecord c;
        c.formName = QStringLiteral("Ф11");
        c.tableName = QStringLiteral("(1000)");
        c.leftExpression = QStringLiteral("СТР%1ГР3").arg(1 + i % 3);
        c.relation = QStringLiteral(">=");
        c.rightExpression = QStringLiteral("СТР%1ГР4").arg(1 + (i + 1) % 3);
        c.comment = QStringLiteral("Импорт %1").arg(i);
        controls.append(c);
    }
    return ControlsOvtCodec::encode(controls);
}

void BM_OvtImport(benchmark::State &state)
{
    const int lines = scaled(20000);
    // Encoded once before the loop, so making the text is not part of the import's time.
    const QString text = importText(lines);
    for (auto _ : state) {
        // The new directory, year and repository are made with the clock stopped. Each import thus
        // appends to a year without the lines of the one before.
        state.PauseTiming();
        QTemporaryDir dir;
        FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("year")));
        LocalFormControlsRepository store(year.main());
        state.ResumeTiming();
        const ControlsImportResult r = ControlsOvtFileImporter(store).importFromText(text, ControlsImportMode::append);
        // A run that stored fewer lines would look faster than it is, so it is reported as an
        // error instead of a figure.
        if (r.inserted != lines)
            state.SkipWithError("not every line was stored");
    }
    // The library multiplies the value by the iterations and divides by the time: 3 iterations of
    // 20,000 lines in 2 seconds give 30,000 rows per second.
    state.counters["rows_per_s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OvtImport_BareInsertLoop(benchmark::State &state)
{
    const int lines = scaled(20000);
    QList<QVariantList> args;
    // The values follow the column list of the statement below, where both expressions come before
    // the relation. They are prepared ahead so that the loop times the inserts alone.
    for (int i = 0; i < lines; ++i)
        args.append({QStringLiteral("Ф11"), QStringLiteral("(1000)"), QStringLiteral("СТР1ГР3"),
                     QStringLiteral("СТР2ГР4"), QStringLiteral(">="), QString(), QStringLiteral("Импорт %1").arg(i),
                     QStringLiteral("main"), QVariant()});
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        FixtureYear year = FixtureYear::create(dir.filePath(QStringLiteral("year")));
        state.ResumeTiming();
        year.main().transaction([&](LocalDatabase &tx) {
            tx.executeBatch(QStringLiteral("INSERT INTO controls (form_name, table_name, left_expression, "
                                           "right_expression, relation, cycl, comment, origin, user_name) VALUES "
                                           "(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            args);
        });
    }
    state.counters["rows_per_s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// One iteration already covers all the controls and sets the counters, so the library is kept from
// repeating it to steady the time.
BENCHMARK(BM_CommentGeneration_RunCache)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommentGeneration_NoCache)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommentGeneration_BareTitleLookups)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReload_TextFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListReload_BareStatement)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OvtImport)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OvtImport_BareInsertLoop)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return bench_report::runAll(argc, argv);
}
