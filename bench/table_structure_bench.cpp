// Apply and roll back a row insert of a 60 × 30 table whose values fill three
// user-data files (1,500 organisations × 2 years: about 2.7 million rows),
// beside a bare sqlite3 run of the same statements on the same files, the
// two in turn rep by rep with their ratio; and
// the formula change scan over 30,000 controls, 5,000 conditions and 20,000
// indicator formulas. ORVANTA_BENCH_ORGS scales the organisations.

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "features/table_structure/data/local_table_axis_mutation_applier.h"
#include "features/table_structure/data/local_table_axis_mutation_planner.h"
#include "support/fixture_year.h"

#include "bench_report.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using bench_report::median;

constexpr int kYear = 2025;
// The insert below lands inside these 60 rows. The fixed counts also offset the stored
// coordinates: with 2 fixed columns and 1 fixed row, values begin at column 4 and row 3.
constexpr int kRows = 60, kColumns = 30, kFixedRows = 1, kFixedColumns = 2;
// 28 value columns to a row make 300 cells reach rows 3 to 13, the last one only partly filled. A
// shift from row 11 on thus moves 76 of the 300.
constexpr int kCellsPerOrg = 300;

int organisations()
{
    // Text that is not a number gives 0 from atoi and is raised to 1, so the files are never left
    // without rows.
    const char *v = std::getenv("ORVANTA_BENCH_ORGS");
    return v ? std::max(1, std::atoi(v)) : 1500;
}

// Any SQL error ends the process, since figures taken after a failed statement would mean nothing.
void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        std::abort();
    }
}

struct Year {
    // Declared before the fixture, so it is destroyed after it: the databases are let go before
    // their folder is removed.
    QTemporaryDir dir;
    QString yearDir;
    // Optional because the constructor closes the fixture, fills the files over raw connections
    // and then emplaces a new one on the same folder.
    std::optional<FixtureYear> fixture;
    qint64 table = 0;
    // Names only; every user joins them to yearDir, and the bare run also names its snapshots
    // after them.
    QStringList files;

    Year()
    {
        yearDir = QDir(dir.path()).filePath(QStringLiteral("2025"));
        fixture.emplace(FixtureYear::createEmpty(yearDir, kYear));
        const qint64 form = fixture->addForm(QStringLiteral("Ф30"), QStringLiteral("Сведения"), 1);
        table = fixture->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), kFixedColumns, kFixedRows, kColumns,
                                  kRows);
        for (int s = 0; s < 50; ++s)
            fixture->addSummaryReport(QStringLiteral("Свод %1").arg(s), {});
        fixture->close();
        files = {QStringLiteral("data0.db"), QStringLiteral("data1.db"), QStringLiteral("data2.db")};
        for (const QString &f : files) {
            // Opened and closed at once so that the file has its "data" table before the raw
            // connection prepares an insert into it.
            openUserFormDataDatabase(QDir(yearDir).filePath(f), false)->close();
            sqlite3 *db = nullptr;
            sqlite3_open(QDir(yearDir).filePath(f).toUtf8().constData(), &db);
            // One transaction for the whole file: 1,500 × 2 × 300 = 900,000 inserts, each of which
            // would otherwise be a commit of its own.
            exec(db, "BEGIN");
            sqlite3_stmt *st = nullptr;
            // No column list, so the bindings follow the table's own order: organisation, year,
            // table, column, row, value.
            sqlite3_prepare_v2(db, "INSERT INTO \"data\" VALUES (?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
            for (int org = 1; org <= organisations(); ++org)
                for (int year : {kYear - 1, kYear})
                    for (int cell = 0; cell < kCellsPerOrg; ++cell) {
                        sqlite3_bind_int(st, 1, org);
                        sqlite3_bind_int(st, 2, year);
                        sqlite3_bind_int64(st, 3, table);
                        // Cells run along a row, then down. Cell 29 gives column 4 + 29 % 28 = 5
                        // and row 3 + 29 / 28 = 4, so no coordinate repeats within an
                        // organisation's year.
                        sqlite3_bind_int(st, 4, kFixedColumns + 2 + cell % (kColumns - kFixedColumns));
                        sqlite3_bind_int(st, 5, kFixedRows + 2 + cell / (kColumns - kFixedColumns));
                        // Whole numbers, from 1 up to 299 + 1,500 = 1,799.
                        sqlite3_bind_double(st, 6, cell + org);
                        sqlite3_step(st);
                        sqlite3_reset(st);
                    }
            sqlite3_finalize(st);
            exec(db, "COMMIT");
            sqlite3_close(db);
        }
        fixture.emplace(FixtureYear::createEmpty(yearDir, kYear));
    }
};

Year &year()
{
    // Built on the first call and kept until the program ends, so the slow fill happens once. Each
    // rep must therefore leave the rows as it found them.
    static Year y;
    return y;
}

// The highest figure since the process began: it never falls, and takes in the fill of the year
// and the bare runs as well as ours. Linux gives ru_maxrss in kilobytes.
long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

QString planInsert(Year &y, const AxisMutationJournalStore &journal)
{
    TableAxisMutationPlanner planner(y.fixture->main(), journal, kYear);
    TableAxisMutationPlanRequest r;
    r.formName = QStringLiteral("Ф30");
    r.tableName = QStringLiteral("(1000)");
    // Goes together with the literals 11 and 1000011 in bareApplyAndRollback; changed alone, it
    // would have the two runs move different rows.
    r.schemaPivot = 10;
    r.count = 1;
    return planner.planOrAppend(r).meta.id;
}

// The same work in bare sqlite3: every stored row of the table read and
// written out as a line and flushed to disk (the snapshot must survive a
// crash), the look-up index on (table_id, year) the shift creates, the
// park-and-shift updates; then the index the apply added dropped again,
// delete and one prepared insert per recorded row. The files keep the
// journal mode and synchronous setting they have for the program.
struct Seconds {
    double apply = 0;
    double rollback = 0;
};

// The text files in out are all that the second half knows of the first: it deletes the table's
// rows and puts back what the files hold. With the index dropped too, the next rep starts from the
// same state. The files are overwritten on each rep.
Seconds bareApplyAndRollback(Year &y, const QTemporaryDir &out)
{
    // In the column order of SELECT *. Each key holds exactly one colon, which the reader in the
    // second half relies on to find the numbers.
    static const char *const kKeys[] = {"{\"hospital_id\":", ",\"year\":", ",\"table_id\":", ",\"column\":", ",\"row\":",
                                        ",\"data\":"};
    {
        // Taken before the files are opened, so opening and closing the connections count towards
        // the time.
        auto t0 = std::chrono::steady_clock::now();
        for (const QString &f : y.files) {
            sqlite3 *db = nullptr;
            sqlite3_open(QDir(y.yearDir).filePath(f).toUtf8().constData(), &db);
            // Exact numbers (shortest round trip), written in 1 MB blocks.
            std::FILE *file = std::fopen(QDir(out.path()).filePath(f + ".txt").toUtf8().constData(), "wb");
            std::string buffer;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "SELECT * FROM \"data\" WHERE table_id = ?", -1, &st, nullptr);
            sqlite3_bind_int64(st, 1, y.table);
            // Room for the longest 64-bit integer (20 characters) and the longest shortest-form
            // double (24), so to_chars cannot run out of space.
            char text[64];
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < 5; ++c) {
                    buffer += kKeys[c];
                    buffer.append(text, std::to_chars(text, text + sizeof text, sqlite3_column_int64(st, c)).ptr);
                }
                buffer += kKeys[5];
                char *e = std::to_chars(text, text + sizeof text, sqlite3_column_double(st, 5)).ptr;
                buffer.append(text, e);
                // A whole value prints without a point: 15 becomes "15" and is completed to
                // "15.0", while "1e+22" already shows that it is a real number.
                if (!std::any_of(text, e, [](char ch) { return ch == '.' || ch == 'e' || ch == 'E'; }))
                    buffer += ".0";
                buffer += "}\n";
                if (buffer.size() >= (1u << 20)) {
                    std::fwrite(buffer.data(), 1, buffer.size(), file);
                    buffer.clear();
                }
            }
            std::fwrite(buffer.data(), 1, buffer.size(), file);
            sqlite3_finalize(st);
            // The order matters: fsync covers only what the kernel has, so the bytes still in
            // stdio's buffer must be handed over first.
            std::fflush(file);
            ::fsync(fileno(file));
            std::fclose(file);
            exec(db, "CREATE INDEX IF NOT EXISTS idx_data_table_year ON \"data\" (table_id, year)");
            exec(db, "BEGIN");
            const std::string t = std::to_string(y.table);
            // Moving by 1 directly could put row 11 on 12 while the old row 12 is still stored for
            // the same organisation, year and column. Parking the rows far away first avoids that:
            // 11 goes to 1000011, then to 12.
            exec(db, ("UPDATE \"data\" SET \"row\" = \"row\" + 1000000 WHERE table_id = " + t + " AND \"row\" >= 11").c_str());
            // Matches only parked rows, since the real ones end at 13. Both updates share one
            // transaction, so no other connection sees rows in the parked range.
            exec(db, ("UPDATE \"data\" SET \"row\" = \"row\" - 1000000 + 1 WHERE table_id = " + t + " AND \"row\" >= 1000011").c_str());
            exec(db, "COMMIT");
            sqlite3_close(db);
        }
        auto t1 = std::chrono::steady_clock::now();
        for (const QString &f : y.files) {
            sqlite3 *db = nullptr;
            sqlite3_open(QDir(y.yearDir).filePath(f).toUtf8().constData(), &db);
            exec(db, "BEGIN");
            // Dropped before the delete and the inserts, so that neither has to keep it up to
            // date.
            exec(db, "DROP INDEX IF EXISTS idx_data_table_year");
            // Every row of the table goes, the unmoved ones too, because the snapshot recorded
            // them all.
            exec(db, ("DELETE FROM \"data\" WHERE table_id = " + std::to_string(y.table)).c_str());
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) VALUES (?, ?, ?, ?, ?, ?)",
                               -1, &st, nullptr);
            // Read in 1 MB blocks, each line's six numbers taken after their keys.
            std::FILE *file = std::fopen(QDir(out.path()).filePath(f + ".txt").toUtf8().constData(), "rb");
            std::string buffer;
            std::vector<char> block(1u << 20);
            // Start of the first line in the buffer not yet inserted.
            size_t pos = 0;
            for (;;) {
                const size_t got = std::fread(block.data(), 1, block.size(), file);
                // Drops the lines already inserted and keeps an unfinished one, which the next
                // block completes: a block ending in "row":1 followed by one starting with 2,
                // gives row 12.
                buffer.erase(0, pos);
                pos = 0;
                buffer.append(block.data(), got);
                for (;;) {
                    const size_t nl = buffer.find('\n', pos);
                    if (nl == std::string::npos)
                        break;
                    const char *p = buffer.data() + pos;
                    const char *const e = buffer.data() + nl;
                    for (int c = 0; c < 6; ++c) {
                        // Steps past the next colon to the first character of the number. Neither
                        // the key names nor the numbers contain a colon, so six steps visit the
                        // six values in order.
                        p = static_cast<const char *>(std::memchr(p, ':', size_t(e - p))) + 1;
                        const char *q = p;
                        // A comma ends the first five numbers, the closing brace the sixth.
                        while (q < e && *q != ',' && *q != '}')
                            ++q;
                        if (c < 5) {
                            long long v = 0;
                            std::from_chars(p, q, v);
                            sqlite3_bind_int64(st, c + 1, v);
                        } else {
                            double d = 0;
                            std::from_chars(p, q, d);
                            sqlite3_bind_double(st, 6, d);
                        }
                        p = q;
                    }
                    sqlite3_step(st);
                    sqlite3_reset(st);
                    pos = nl + 1;
                }
                // Tested after the inner loop. Each line was written with its newline, so nothing
                // is left in the buffer at the end of the file.
                if (got == 0)
                    break;
            }
            std::fclose(file);
            sqlite3_finalize(st);
            exec(db, "COMMIT");
            sqlite3_close(db);
        }
        auto t2 = std::chrono::steady_clock::now();
        return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count()};
    }
}

// Planning and building the applier come before the clock starts and are in neither figure. The
// rollback takes the id just applied, which returns the year to its state before the rep.
Seconds oursApplyAndRollback(Year &y, const AxisMutationJournalStore &journal)
{
    const QString id = planInsert(y, journal);
    TableAxisMutationApplier applier(y.fixture->main(), y.yearDir, journal, kYear);
    auto t0 = std::chrono::steady_clock::now();
    applier.apply(id, true);
    auto t1 = std::chrono::steady_clock::now();
    applier.rollback(id);
    auto t2 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count()};
}


// Ours and the bare run in turn, rep by rep (the one or the other first);
// the figures are medians, the ratio that of apply and rollback together.
void BM_ApplyAndRollback(benchmark::State &state)
{
    // Fetched before the loop, so building the year is not part of any rep.
    Year &y = year();
    QTemporaryDir journalDir;
    AxisMutationJournalStore journal(journalDir.path());
    QTemporaryDir out;
    std::vector<double> oursApply, oursRollback, bareApply, bareRollback;
    bench_report::Turns oursFirst;
    for (auto _ : state) {
        const auto runOurs = [&] {
            const Seconds s = oursApplyAndRollback(y, journal);
            oursApply.push_back(s.apply);
            oursRollback.push_back(s.rollback);
        };
        const auto runBare = [&] {
            const Seconds s = bareApplyAndRollback(y, out);
            bareApply.push_back(s.apply);
            bareRollback.push_back(s.rollback);
        };
        oursFirst.run(runOurs, runBare);
        // Only our time becomes the benchmark's own; the bare run shows up in the counters alone.
        // Both have finished by now, whichever went first, so back() belongs to this rep.
        state.SetIterationTime(oursApply.back() + oursRollback.back());
    }
    state.counters["apply_s"] = median(oursApply);
    state.counters["rollback_s"] = median(oursRollback);
    state.counters["bare_apply_s"] = median(bareApply);
    state.counters["bare_rollback_s"] = median(bareRollback);
    state.counters["ratio_apply"] = median(bareApply) > 0 ? median(oursApply) / median(bareApply) : 0;
    state.counters["ratio_rollback"] = median(bareRollback) > 0 ? median(oursRollback) / median(bareRollback) : 0;
    state.counters["peak_rss_mb"] = double(peakRssMb());
    // Sums of medians, not medians of sums: applies of 1, 5, 6 with rollbacks of 9, 1, 2 give 5 +
    // 2 = 7, though the middle total is 8.
    bench_report::setRatio(state, median(oursApply) + median(oursRollback), median(bareApply) + median(bareRollback));
}

// 30,000 controls (600 on the table), 5,000 conditions, 20,000 indicator formulas.
void BM_FormulaScan(benchmark::State &state)
{
    // A year of its own without stored values, so the scan does not depend on the year the other
    // benchmark changes.
    QTemporaryDir dir;
    auto fixture = FixtureYear::createEmpty(QDir(dir.path()).filePath(QStringLiteral("2025")), kYear);
    const qint64 form = fixture.addForm(QStringLiteral("Ф30"), QStringLiteral("С"), 1);
    const qint64 table = fixture.addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), kFixedColumns, kFixedRows,
                                          kColumns, kRows);
    const qint64 other = fixture.addTable(form, QStringLiteral("(2000)"), QStringLiteral("Т"), kFixedColumns, kFixedRows,
                                          kColumns, kRows);
    auto &db = fixture.main();
    db.transaction([&](LocalDatabase &tx) {
        for (int i = 0; i < 30000; ++i) {
            // The first 600 controls name the table being changed; the other 29,400 name the
            // second table and are there for the scan to sift through.
            const bool onTable = i < 600;
            tx.rawInsert(QStringLiteral("INSERT INTO controls (form_name, table_name, left_expression, right_expression, "
                                        "relation, cycl, comment) VALUES ('Ф30', ?, ?, ?, '=', '', 'к')"),
                         {onTable ? QStringLiteral("(1000)") : QStringLiteral("(2000)"),
                          QStringLiteral("СТР[%1]ГР[%2]").arg(i % 50 + 1).arg(i % 20 + 3),
                          QStringLiteral("СТР[%1..%2]ГР[%3]").arg(i % 40 + 1).arg(i % 40 + 5).arg(i % 20 + 3)});
        }
        // The first 500 conditions belong to the changed table and refer to it in their formulas.
        // Condition 499 sits at row 24, column 21 and refers to row 50.
        for (int i = 0; i < 5000; ++i)
            tx.rawInsert(QStringLiteral("INSERT INTO calculation_conditions (table_id, row_index, column_index, calc_type, formula, "
                                        "condition_text, koeff, country, types, average) VALUES (?, ?, ?, 'sum', ?, '', 1, '', '*', 0)"),
                         // One condition per cell: (row, column) never repeats.
                         {i < 500 ? table : other, i / 20, i % 20 + 2,
                          QStringLiteral("Ф30Т[%1]СТР[%2]ГР[5]").arg(i < 500 ? 1000 : 2000).arg(i % 50 + 1)});
        tx.rawInsert(QStringLiteral("INSERT INTO indicators (id, title, parent_id, sort) VALUES (1, 'М', NULL, 1)"));
        // Here the first 2,000 formulas refer to the changed table. Formula 1,234 is stored at row
        // 12, column 34, and no pair repeats.
        for (int i = 0; i < 20000; ++i)
            tx.rawInsert(QStringLiteral("INSERT INTO indicators_formulas (indicators_id, row, \"column\", formula) VALUES (1, ?, ?, ?)"),
                         {i / 100, i % 100, QStringLiteral("Ф30Т[%1]СТР[%2]ГР[7]").arg(i < 2000 ? 1000 : 2000).arg(i % 50 + 1)});
    });
    QTemporaryDir journalDir;
    AxisMutationJournalStore journal(journalDir.path());
    TableAxisMutationPlanner planner(db, journal, kYear);
    TableAxisMutationPlanRequest r;
    r.formName = QStringLiteral("Ф30");
    r.tableName = QStringLiteral("(1000)");
    r.schemaPivot = 10;
    // Planned once outside the timed loop, which then measures only the refresh of this batch.
    auto batch = planner.planOrAppend(r);
    for (auto _ : state) {
        planner.refreshFormulaChanges(batch);
        // Uses the result, so the compiler cannot treat it as unneeded.
        benchmark::DoNotOptimize(batch.changes.size());
    }
    state.counters["changes"] = double(batch.changes.size());
    Q_UNUSED(table);
}

// Manual time is needed because the loop body also holds the bare run and our planning, which the
// library's own clock would count.
BENCHMARK(BM_ApplyAndRollback)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
BENCHMARK(BM_FormulaScan)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench_report::runAll(argc, argv);
}
