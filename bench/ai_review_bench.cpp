// Building every prompt of an AI review of 3,000 one-table controls over
// 150 tables with neighbour rows on, against the bare work of one prepared
// title lookup and one text join per control.

#include "bench_report.h"
#include "features/ai_review/data/control_ai_prompt_builder.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/domain/control_validator.h"
#include "support/fixture_year.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

namespace {

// Shrinks a count by the factor in ORV_BENCH_SCALE, but never below 1: 0.1 turns 150 tables into
// 15. An unset variable, text that is no number (atof gives 0) and factors outside 0 to 1 all
// leave the full count.
int scaled(int n)
{
    const char *text = std::getenv("ORV_BENCH_SCALE");
    const double s = text ? std::atof(text) : 1.0;
    return s > 0 && s <= 1 ? std::max(1, int(n * s)) : n;
}

constexpr int kDataRows = 20;
constexpr int kDataColumns = 6;

// The data shared by both benchmarks. dir is declared first and so destroyed last, after the
// databases that live under it; year is optional because it can be created only once dir has a
// path.
struct ReviewYear {
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    ControlAiBatch items;
    ControlValidationContext context;

    ReviewYear()
    {
        year.emplace(FixtureYear::createEmpty(dir.filePath(QStringLiteral("year"))));
        const qint64 form = year->addForm(QStringLiteral("Ф50"), QStringLiteral("Сведения о деятельности"), 1);
        const int tables = scaled(150);
        for (int t = 1; t <= tables; ++t) {
            const QString name = QStringLiteral("(%1)").arg(t * 100);
            const qint64 id = year->addTable(form, name, QStringLiteral("Таблица %1").arg(t), 1, 2,
                                             1 + kDataColumns, 2 + kDataRows);
            // The cells are given as top row, left column, bottom row, right column. Row 1 holds
            // one heading over columns 2 to 7, row 2 a title for each of those columns, and column
            // 1 the row titles in rows 3 to 22.
            year->addTitle(id, 1, 2, 1, 1 + kDataColumns, QStringLiteral("Число случаев"));
            for (int c = 2; c <= 1 + kDataColumns; ++c)
                year->addTitle(id, 2, c, 2, c, QStringLiteral("графа %1").arg(c));
            for (int r = 1; r <= kDataRows; ++r)
                year->addTitle(id, 2 + r, 1, 2 + r, 1, QStringLiteral("Болезни группы 7.%1 -> G%2").arg(r).arg(r * 3));
            for (int k = 0; k < 20; ++k) {
                ControlRecord c;
                // With 20 controls to a table and table numbers 100 apart, ids cannot clash: table
                // 3 has 300 to 319.
                c.id = t * 100 + k;
                c.formName = QStringLiteral("Ф50");
                c.tableName = name;
                // Even controls compare columns and repeat over the rows, odd ones compare rows
                // and repeat over the columns. For k = 4 that is ГР2 >= ГР[3..6] over rows 1 to
                // 20; for k = 3 it is СТР1 >= СТР[2..5] over columns 2 to 7.
                if (k % 2 == 0) {
                    c.leftExpression = QStringLiteral("ГР2");
                    c.rightExpression = QStringLiteral("ГР[3..%1]").arg(2 + k % 5);
                    c.cycl = QStringLiteral("СТР[1..%1]").arg(kDataRows);
                } else {
                    c.leftExpression = QStringLiteral("СТР1");
                    c.rightExpression = QStringLiteral("СТР[2..%1]").arg(3 + k % 10);
                    c.cycl = QStringLiteral("ГР[2..%1]").arg(1 + kDataColumns);
                }
                c.relation = QStringLiteral(">=");
                c.comment = QStringLiteral("Итог не меньше суммы подгрупп %1").arg(k);
                items.append({FormControlKind::intraTable, c});
            }
        }
        // Loaded last, when all tables and titles are in the database.
        context = LocalFormControlsRepository(year->main()).loadControlValidationContext();
    }
};

ReviewYear &reviewYear()
{
    static ReviewYear y;
    return y;
}

void BM_BuildAllReviewPrompts(benchmark::State &state)
{
    ReviewYear &y = reviewYear();
    qint64 queries = 0;
    qint64 chars = 0;
    qint64 batchCount = 0;
    for (auto _ : state) {
        // A new builder for each iteration means that nothing it has gathered carries over, and
        // queryCount() below covers one full pass.
        ControlAiPromptBuilder builder(y.year->main());
        ControlValidator validator;
        const auto mode = ControlAiReviewPromptMode::full;
        const QString header = builder.buildContextHeader(QStringLiteral("1.0"), 2025,
                                                          ControlAiPromptTexts::localDatabaseLine(2025));
        const QString system = ControlAiPromptBuilder::buildSystemPrompt(mode);
        const QString catalog = builder.buildTableCatalogForControls(y.items, y.context);
        const QList<ControlAiBatch> batches = ControlAiPromptBuilder::batchItems(y.items, 24000);
        // Assigning here restarts the count on each iteration; the system prompt is counted once,
        // the joined user prompts once per batch.
        chars = system.size();
        for (const ControlAiBatch &batch : batches) {
            QStringList parts{builder.buildGlobalPrefix(header, QString(), mode, catalog)};
            builder.beginAxisGlossaryBatch();
            // Sections are collected apart from parts because the glossary stands before them in
            // the prompt but is asked for only after they and the neighbour rows have gone through
            // the builder.
            QStringList sections;
            for (const ControlAiBatchItem &item : batch)
                sections << builder.buildControlSection(item.first, item.second, y.context, validator);
            builder.appendBatchAxisNeighbors(batch, 80, 3);
            const QString glossary = builder.buildAxisDedupGlossarySection();
            // An empty glossary is left out, as joining it would add a stray separator.
            if (!glossary.isEmpty())
                parts << glossary;
            parts << sections;
            chars += parts.join(QStringLiteral("\n\n")).size();
        }
        batchCount = batches.size();
        queries = builder.queryCount();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["controls"] = double(y.items.size());
    state.counters["batches"] = double(batchCount);
    state.counters["queries"] = double(queries);
    state.counters["prompt_chars"] = double(chars);
}
BENCHMARK(BM_BuildAllReviewPrompts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor to compare with: one query and one concatenation per control, with no validation,
// catalog or glossary.
void BM_BareTitleLookupAndJoin(benchmark::State &state)
{
    ReviewYear &y = reviewYear();
    qint64 chars = 0;
    for (auto _ : state) {
        chars = 0;
        for (const ControlAiBatchItem &item : y.items) {
            // formName and tableName are optionals dereferenced without a test; the fixture sets
            // both on every control.
            const SqlRows rows = y.year->main().rawQuery(
                QStringLiteral("SELECT t.title FROM form_tables t JOIN forms f ON f.id = t.form_id "
                               "WHERE f.form_name = ? AND t.table_name = ?"),
                {*item.second.formName, *item.second.tableName});
            // A lookup without a match counts as an empty title instead of indexing an empty
            // result.
            const QString title = rows.isEmpty() ? QString() : rows[0].value("title").toString();
            chars += (title + item.second.leftExpression + item.second.rightExpression + item.second.cycl
                      + item.second.comment)
                         .size();
        }
        benchmark::DoNotOptimize(chars);
    }
    // Each control costs exactly one query, so the number of controls is also the number of
    // queries per iteration.
    state.counters["queries"] = double(y.items.size());
}
BENCHMARK(BM_BareTitleLookupAndJoin)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    bench_report::addLoadContext();
    // Building the fixture here keeps its cost out of the first benchmark that asks for it.
    reviewYear();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
