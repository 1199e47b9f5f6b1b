/*
 * Runs one set of expectations twice: against a repository that works directly on a local SQLite
 * database, and against one that reaches a test HTTP server through the API client. The fixture
 * takes a store from the contract harness, empties the tables it depends on, and hands the tests
 * the repository, the report cell reader and the databases behind them. Tests write through the
 * repository, or by raw SQL where they need rows it would refuse, then read back through the same
 * interface. Both stores must therefore agree on results, ordering, refusal texts and on leaving
 * data untouched after a refusal.
 */
#include "features/indicators/data/local_indicators_repository.h"
#include "features/indicators/data/local_report_cell_data_support.h"
#include "features/indicators/data/remote_indicators_repository.h"
#include "features/indicators/data/remote_report_cell_data_support.h"

#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/data/json_holder.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

using ::testing::HasSubstr;

namespace {

// The failure's own text: the server's {"error": …} for a refused request.
std::string failureText(const std::exception &e)
{
    // An HTTP error keeps its reason in the JSON response body, so it is looked for first. Any
    // other exception answers with what(), which lets one expected text serve both stores.
    if (const auto *http = dynamic_cast<const HttpClientError *>(&e))
        return json::readString(http->responseBody(), "error").toStdString();
    return e.what();
}

// What a test may ask of either side. The two databases are the ones behind the repository, so raw
// SQL run on them bypasses the repository's checks yet shows up in its next read.
class IndicatorsStore {
public:
    virtual ~IndicatorsStore() = default;
    virtual IndicatorsRepository &repository() = 0;
    virtual ReportCellDataSupport &cells() = 0;
    virtual LocalDatabase &main() = 0;
    virtual LocalDatabase &userData() = 0;
    // The year that data rows are written under and that the cell reads are then asked for. Both
    // uses must take it from here, or the reads would find no rows.
    virtual int year() const = 0;
};

class LocalStore final : public IndicatorsStore {
public:
    // The repository works on the main database alone. The cell reader also needs the user data
    // database, because table layouts are in the first and the entered values in the second.
    LocalStore()
        : _year(FixtureYear::createEmpty(_dir.path())), _repository(_year.databases().main),
          _cells(_year.main(), _year.userData())
    {
    }
    IndicatorsRepository &repository() override { return _repository; }
    ReportCellDataSupport &cells() override { return _cells; }
    LocalDatabase &main() override { return _year.main(); }
    LocalDatabase &userData() override { return _year.userData(); }
    int year() const override { return _year.year(); }

private:
    // The order of these members matters. The directory must exist before the year is created in
    // it, and the year before the two objects built on its databases. Destruction runs backwards,
    // so the directory is removed last.
    QTemporaryDir _dir;
    FixtureYear _year;
    LocalIndicatorsRepository _repository;
    LocalReportCellDataSupport _cells;
};

class RemoteStore final : public IndicatorsStore {
public:
    // The address is built from the port the server already listens on, so the server has to be
    // constructed before the client.
    RemoteStore()
        : _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), QString()), _repository(_client),
          _cells(_client)
    {
        // Logs in once, on the client that the repository and the cell reader share, before a test
        // can make its first call through either.
        _client.loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
    IndicatorsRepository &repository() override { return _repository; }
    ReportCellDataSupport &cells() override { return _cells; }
    // The server's own database, not a copy: a row inserted here is what the server reads when it
    // answers the next request.
    LocalDatabase &main() override { return *_server.context().databases().main; }
    LocalDatabase &userData() override { return *_server.context().databases().userFormData; }
    int year() const override { return 2025; }

private:
    // Construction follows this order: the server gives the port, the client uses it, and the last
    // two members are built on the client. On destruction the server goes last, after everything
    // that talks to it.
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteIndicatorsRepository _repository;
    RemoteReportCellDataSupport _cells;
};

// Ties the suite to its two stores. The table of differences is empty, so an expectation in this
// suite has to hold for the local and the remote store alike.
struct IndicatorsRepositoryContractDefinition {
    using Stores = StoresByKind<IndicatorsStore, LocalStore, RemoteStore>;
    // The two stores do not differ on purpose anywhere.
    using Behaviour = NoDeliberateDifferences;
    static inline const DeliberateDifferences<Behaviour> differences{};
};

// Fixture shared by the tests: short access to the store under test, raw inserts for rows the
// tests need as input, and readers that flatten results into comparable lists.
class IndicatorsRepositoryContract : public StoreContractTest<IndicatorsRepositoryContractDefinition> {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the next line takes the store out of stores.
        StoreContractTest::SetUp();
        store = &stores->store();
        // The tests compare whole trees and exact sizes, so rows already present would break them.
        // The name is joined into the statement because SQL cannot bind a table name as a
        // parameter; the names come from this fixed list only.
        for (const char *table : {"indicators", "summary_reports", "administration", "medical_types"})
            db().execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
    IndicatorsRepository &repo() { return store->repository(); }
    LocalDatabase &db() { return store->main(); }

    // Adds an organisation row and returns its id. Without a parent an SQL NULL is stored, which
    // makes the row a root. The tests pass type 0 for territories and districts, which are no
    // hospitals themselves.
    qint64 addAdmin(const QString &title, std::optional<qint64> parent, qint64 type, int sort = 0)
    {
        return db().rawInsert(
            QStringLiteral("INSERT INTO administration (title, parent_id, medical_type, sort) VALUES (?, ?, ?, ?)"),
            {title, parent ? QVariant(*parent) : QVariant(), type, sort});
    }
    // Adds a medical type, with the same NULL for a root as in addAdmin. The bound values follow
    // the statement's column order, in which sort stands before the parent.
    qint64 addType(const QString &type, std::optional<qint64> parent, int sort = 0)
    {
        return db().rawInsert(QStringLiteral("INSERT INTO medical_types (type, sort, parent_id) VALUES (?, ?, ?)"),
                              {type, sort, parent ? QVariant(*parent) : QVariant()});
    }
    // The composition goes into include_administration exactly as given. That lets a test store a
    // proper id list such as [5,7] as well as text that is no list at all.
    qint64 addSummary(const QString &title, const QVariant &composition, int sort = 0)
    {
        return db().rawInsert(
            QStringLiteral("INSERT INTO summary_reports (title, sort, include_administration, need_recalc, date_update, "
                           "use_for_calculated_forms) VALUES (?, ?, ?, 0, '2025-01-01', 0)"),
            {title, sort, composition});
    }
    // Keeps the order loadTitles returns and does not sort, so comparing with an expected list
    // checks the ordering too. Sizes are left out and need a check of their own.
    QList<std::pair<qint64, QString>> titleRows(qint64 id, IndicatorTitleAxisType type)
    {
        QList<std::pair<qint64, QString>> out;
        for (const IndicatorAxisTitle &t : repo().loadTitles(id))
            if (t.type == type)
                out.append({t.axisIndex, t.title});
        return out;
    }
    QList<std::tuple<qint64, qint64, QString>> formulaRows(qint64 id)
    {
        QList<std::tuple<qint64, qint64, QString>> out;
        for (const IndicatorFormulaCell &c : repo().loadFormulas(id))
            out.append({c.row, c.column, c.formula.value_or(QStringLiteral("<none>"))});
        return out;
    }

    // Not owned: it points into stores and is set anew by SetUp for each test.
    IndicatorsStore *store = nullptr;
};


} // namespace

// Follows a small tree through its life: order among siblings, trimming of titles on insert and
// rename, numbering of new siblings, and removal of a whole branch together with its titles and
// formulas.
TEST_P(IndicatorsRepositoryContract, TreeOrderTrimmingAndCascade)
{
    EXPECT_TRUE(repo().loadMethodologyTree().isEmpty());
    const qint64 a = repo().insert(std::nullopt, QStringLiteral("  Раздел А  "));
    const qint64 b = repo().insert(std::nullopt, QStringLiteral("Раздел Б"));
    const qint64 child = repo().insert(a, QStringLiteral("Методика"));
    const qint64 grandchild = repo().insert(child, QStringLiteral("Внутри"));
    // Same sort: ascending id decides.
    db().execute(QStringLiteral("UPDATE indicators SET sort = 0 WHERE id = ?"), {b});
    // The title and the formula hang on the deepest node, two levels below the branch that is
    // deleted at the end. The final counts therefore prove that deletion reaches past direct
    // children.
    repo().upsertAxisTitle(grandchild, IndicatorTitleAxisType::row, 1, QStringLiteral("Стр"), 72);
    repo().upsertFormulaCell(grandchild, 1, 1, QStringLiteral("1"));

    const auto tree = repo().loadMethodologyTree();
    ASSERT_EQ(tree.size(), 2);
    // The title went in with two spaces on either side and comes back without them. Its sort is 0,
    // and the other root was just set to 0 as well, so only the lower id puts this one first.
    EXPECT_EQ(tree[0].record, (IndicatorMethodologyRecord{a, QStringLiteral("Раздел А"), std::nullopt, 0}));
    EXPECT_EQ(tree[1].record.id, b);
    ASSERT_EQ(tree[0].children.size(), 1);
    // Numbering starts again from 0 under each parent: this is the first child of its section,
    // whatever sorts the roots have.
    EXPECT_EQ(tree[0].children[0].record.sort, 0);
    EXPECT_EQ(tree[0].children[0].children[0].record.id, grandchild);

    // A gap left by a deleted sibling is not reused.
    const qint64 second = repo().insert(a, QStringLiteral("Вторая"));
    const qint64 third = repo().insert(a, QStringLiteral("Третья"));
    repo().deleteById(second);
    const qint64 fourth = repo().insert(a, QStringLiteral("Четвёртая"));
    // The first child has sort 0, the deleted one had 1 and the third has 2. Counting the two that
    // were left would give 2 again and clash with the third; the next sort is the highest plus
    // one, so 3.
    EXPECT_EQ(repo().loadMethodologyTree()[0].children.last().record.sort, 3);
    repo().deleteById(third);
    repo().deleteById(fourth);

    repo().updateTitle(child, QStringLiteral("  Новое имя "));
    EXPECT_EQ(repo().loadMethodologyTree()[0].children[0].record.title, QStringLiteral("Новое имя"));

    // Takes the child and the grandchild along, so only the other root is left in the tree.
    repo().deleteById(a);
    EXPECT_EQ(repo().loadMethodologyTree().size(), 1);
    // Counted by raw SQL because loadTitles refuses a methodology that no longer exists and could
    // not show rows left behind.
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM indicators_titles")).first().toInt("n"), 0);
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM indicators_formulas")).first().toInt("n"), 0);
}

// A methodology that is gone (here: deleted a moment ago) is refused as not
// found by every call that names it, and none of them writes anything.
TEST_P(IndicatorsRepositoryContract, AGoneMethodologyIsNotFoundAndNothingIsWritten)
{
    // The surviving methodology has a title and a formula at the same indices the calls below use.
    // A call that ignored the methodology id would change them, and the last two checks would show
    // it.
    const qint64 kept = repo().insert(std::nullopt, QStringLiteral("Оставшаяся"));
    repo().upsertAxisTitle(kept, IndicatorTitleAxisType::row, 1, QStringLiteral("Стр"), 72);
    repo().upsertFormulaCell(kept, 1, 1, QStringLiteral("Ф1"));
    const qint64 gone = repo().insert(std::nullopt, QStringLiteral("Удалённая"));
    repo().deleteById(gone);
    const auto row = IndicatorTitleAxisType::row;
    // One entry for each repository call that is given the id of the deleted methodology; the name
    // is printed when its case fails.
    const struct {
        const char *name;
        std::function<void()> call;
    } calls[] = {
        {"delete again", [&] { repo().deleteById(gone); }},
        {"rename", [&] { repo().updateTitle(gone, QStringLiteral("x")); }},
        {"titles", [&] { repo().loadTitles(gone); }},
        {"formulas", [&] { repo().loadFormulas(gone); }},
        {"write a title", [&] { repo().upsertAxisTitle(gone, row, 1, QStringLiteral("x"), 80); }},
        {"insert an axis", [&] { repo().insertAxis(gone, row, 1, QStringLiteral("x"), 80); }},
        {"delete an axis", [&] { repo().deleteAxis(gone, row, 1); }},
        {"write a formula", [&] { repo().upsertFormulaCell(gone, 1, 1, QStringLiteral("1")); }},
        {"delete a formula", [&] { repo().deleteFormulaCell(gone, 1, 1); }},
        {"replace in formulas",
         [&] {
             // The searched text also occurs in the surviving methodology's formula Ф1, so a
             // replacement not limited to the given methodology would turn it into Г1.
             repo().bulkReplaceFormulaSubstrings(gone, QStringLiteral("Ф"), QStringLiteral("Г"),
                                                 IndicatorFormulaReplaceScope::allFormulasInTable, std::nullopt,
                                                 std::nullopt, {}, {});
         }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        // What counts is the kind of refusal: the local and the remote store need not word it
        // alike here, but both have to report a missing object.
        EXPECT_TRUE(refusedAsNotFound(c.call));
    }
    // Still one methodology, so no writing call has brought the deleted one back.
    ASSERT_EQ(repo().loadMethodologyTree().size(), 1);
    EXPECT_EQ(titleRows(kept, row), (QList<std::pair<qint64, QString>>{{1, QStringLiteral("Стр")}}));
    EXPECT_EQ(formulaRows(kept), (QList<std::tuple<qint64, qint64, QString>>{{1, 1, QStringLiteral("Ф1")}}));
}

// Writing to a place already taken replaces what is there. A title's place is its type and index,
// a formula's its row and column.
TEST_P(IndicatorsRepositoryContract, TitlesAndFormulasUpsert)
{
    const qint64 m = repo().insert(std::nullopt, QStringLiteral("М"));
    repo().upsertAxisTitle(m, IndicatorTitleAxisType::row, 1, QStringLiteral("первая"), 72);
    // Same type and index as the line above, so it replaces both text and size: four writes leave
    // three titles. The line break inside the text has to come back unchanged.
    repo().upsertAxisTitle(m, IndicatorTitleAxisType::row, 1, QStringLiteral("Строка\nдва"), 60);
    repo().upsertAxisTitle(m, IndicatorTitleAxisType::column, 2, QStringLiteral("Гр"), 96);
    // Index 0 and an empty text are both accepted, and the title is stored as a row of its own
    // rather than dropped.
    repo().upsertAxisTitle(m, IndicatorTitleAxisType::column, 0, QString(), 80);
    const auto titles = repo().loadTitles(m);
    ASSERT_EQ(titles.size(), 3);
    // Column titles first (by the type's text), each type by axis index.
    EXPECT_EQ(titles[0].type, IndicatorTitleAxisType::column);
    EXPECT_EQ(titles[0].axisIndex, 0);
    EXPECT_EQ(titles[1].axisIndex, 2);
    EXPECT_EQ(titles[2].title, QStringLiteral("Строка\nдва"));
    EXPECT_EQ(titles[2].size, 60);

    repo().upsertFormulaCell(m, 1, 2, QStringLiteral("Ф1Т[1]СТР1ГР1"));
    repo().upsertFormulaCell(m, 1, 2, QStringLiteral("Ф1Т[1]СТР1ГР2"));
    repo().upsertFormulaCell(m, 1, 1, std::nullopt);
    EXPECT_EQ(formulaRows(m), (QList<std::tuple<qint64, qint64, QString>>{
                                  {1, 1, QStringLiteral("<none>")}, {1, 2, QStringLiteral("Ф1Т[1]СТР1ГР2")}}));
    repo().deleteFormulaCell(m, 1, 2);
    // Deleting a cell that does not exist is no error and changes nothing. Two cells were stored,
    // one was deleted on the line above, so one is left.
    repo().deleteFormulaCell(m, 7, 7);
    EXPECT_EQ(formulaRows(m).size(), 1);
}

// Checks how inserting and deleting an axis renumbers what lies behind it. Titles of the other
// axis must stay put, and formula cells must move along with their row or column.
TEST_P(IndicatorsRepositoryContract, AxisInsertionAndDeletionMoveTitlesAndFormulas)
{
    const qint64 m = repo().insert(std::nullopt, QStringLiteral("М"));
    for (int c = 0; c <= 3; ++c)
        repo().upsertAxisTitle(m, IndicatorTitleAxisType::column, c, QStringLiteral("c%1").arg(c), 96);
    for (int r = 0; r <= 2; ++r)
        repo().upsertAxisTitle(m, IndicatorTitleAxisType::row, r, QStringLiteral("r%1").arg(r), 72);
    // Each formula's text records where it was first written: 1_2 stands for row 1, column 2.
    // After a shift the text still tells which cell ended up where.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            repo().upsertFormulaCell(m, r, c, QStringLiteral("%1_%2").arg(r).arg(c));

    // Columns from 2 on move up by one, so c2 goes to 3 and c3 to 4, and their formulas go with
    // them. Column 1 stays, and the new column 2 starts without formulas.
    repo().insertAxis(m, IndicatorTitleAxisType::column, 2, QStringLiteral("new"), 50);
    EXPECT_EQ(titleRows(m, IndicatorTitleAxisType::column),
              (QList<std::pair<qint64, QString>>{{0, QStringLiteral("c0")},
                                                 {1, QStringLiteral("c1")},
                                                 {2, QStringLiteral("new")},
                                                 {3, QStringLiteral("c2")},
                                                 {4, QStringLiteral("c3")}}));
    EXPECT_EQ(titleRows(m, IndicatorTitleAxisType::row).size(), 3);
    EXPECT_EQ(formulaRows(m), (QList<std::tuple<qint64, qint64, QString>>{{1, 1, QStringLiteral("1_1")},
                                                                          {1, 3, QStringLiteral("1_2")},
                                                                          {1, 4, QStringLiteral("1_3")},
                                                                          {2, 1, QStringLiteral("2_1")},
                                                                          {2, 3, QStringLiteral("2_2")},
                                                                          {2, 4, QStringLiteral("2_3")}}));
    // Beyond the last axis: nothing shifts.
    repo().insertAxis(m, IndicatorTitleAxisType::row, 9, QStringLiteral("far"), 72);
    // The row titles end at 2, and the new one lands at 9 as asked. The gap between them is kept
    // and not closed up.
    EXPECT_EQ(titleRows(m, IndicatorTitleAxisType::row).last(), (std::pair<qint64, QString>{9, QStringLiteral("far")}));

    // Row 1 goes with its title and its three formulas, and each later index drops by one: r2 from
    // 2 to 1, the distant title from 9 to 8.
    repo().deleteAxis(m, IndicatorTitleAxisType::row, 1);
    EXPECT_EQ(titleRows(m, IndicatorTitleAxisType::row),
              (QList<std::pair<qint64, QString>>{
                  {0, QStringLiteral("r0")}, {1, QStringLiteral("r2")}, {8, QStringLiteral("far")}}));
    EXPECT_EQ(formulaRows(m).size(), 3);
    // The first cell now has row number 1 but carries the text 2_1, so it is the former second row
    // moved up and not a leftover of the deleted one.
    EXPECT_EQ(std::get<0>(formulaRows(m).first()), 1);
    EXPECT_EQ(std::get<2>(formulaRows(m).first()), QStringLiteral("2_1"));

    // An index without title still loses its formulas and closes the gap.
    repo().deleteAxis(m, IndicatorTitleAxisType::column, 2);
    // Column 2 was the inserted one and had no formula cells. Those in columns 3 and 4 move down
    // to 2 and 3, which restores the column numbers from before the insertion.
    EXPECT_EQ(formulaRows(m), (QList<std::tuple<qint64, qint64, QString>>{{1, 1, QStringLiteral("2_1")},
                                                                          {1, 2, QStringLiteral("2_2")},
                                                                          {1, 3, QStringLiteral("2_3")}}));

    // Index 0 belongs to the headers and can be neither inserted nor deleted. The catch is for
    // AppError, so the remote store must also turn the server's answer into one with the same
    // message and argument name.
    try {
        repo().insertAxis(m, IndicatorTitleAxisType::row, 0, QStringLiteral("x"), 72);
        FAIL() << "index 0 inserted";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нельзя вставить ось на индекс заголовков (0)"));
        EXPECT_EQ(e.argumentName(), QStringLiteral("axisIndex"));
    }
    try {
        repo().deleteAxis(m, IndicatorTitleAxisType::column, 0);
        FAIL() << "index 0 deleted";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нельзя удалить ось заголовков (индекс 0)"));
    }
    // Columns 0 to 3 are all still there, so the refused calls shifted nothing.
    EXPECT_EQ(titleRows(m, IndicatorTitleAxisType::column).size(), 4);
}

// Replaces text within one row, within one column or in the whole table, and checks how many cells
// each call reports as changed.
TEST_P(IndicatorsRepositoryContract, BulkReplaceByScope)
{
    const qint64 m = repo().insert(std::nullopt, QStringLiteral("М"));
    repo().upsertFormulaCell(m, 1, 1, QStringLiteral("Ф1Т[1]+Ф1Т[1]"));
    repo().upsertFormulaCell(m, 1, 2, QStringLiteral("Ф1Т[2]"));
    repo().upsertFormulaCell(m, 2, 1, QStringLiteral("Ф1"));
    repo().upsertFormulaCell(m, 2, 2, std::nullopt);
    // Both sets are the same in every case and cover the four cells, so differences in the counts
    // come from scope, focus and search text.
    const QSet<qint64> rows{1, 2}, cols{1, 2};
    struct Case {
        QString search, replace;
        IndicatorFormulaReplaceScope scope;
        std::optional<qint64> focusRow, focusCol;
        // Cells changed, not occurrences replaced: the fourth case alters two places inside a
        // single formula and counts 1.
        int count;
    };
    // The cases build on each other and must stay in this order. The first three change nothing:
    // an empty search text, a row scope without a row, and a column scope given only a row.
    const QList<Case> cases = {
        {QString(), QStringLiteral("x"), IndicatorFormulaReplaceScope::allFormulasInTable, {}, {}, 0},
        {QStringLiteral("Ф1"), QStringLiteral("x"), IndicatorFormulaReplaceScope::selectedRow, {}, {}, 0},
        {QStringLiteral("Ф1"), QStringLiteral("x"), IndicatorFormulaReplaceScope::selectedColumn, 1, {}, 0},
        {QStringLiteral("Т[1]"), QStringLiteral("Т[9]"), IndicatorFormulaReplaceScope::selectedRow, 1, {}, 1},
        {QStringLiteral("Ф1"), QStringLiteral("Ф2"), IndicatorFormulaReplaceScope::selectedColumn, {}, 2, 1},
        {QStringLiteral("Ф1"), QStringLiteral("  "), IndicatorFormulaReplaceScope::allFormulasInTable, {}, {}, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(repo().bulkReplaceFormulaSubstrings(m, c.search, c.replace, c.scope, c.focusRow, c.focusCol, rows,
                                                      cols),
                  c.count)
            << c.search.toStdString();
    // Cell (1, 1) first had Т[1] turned into Т[9], then Ф1 into two spaces, which are kept. Cell
    // (2, 1) was just Ф1, so only spaces remained, and such a formula is stored as none. Cell (1,
    // 2) already read Ф2 by the last case and was not matched.
    EXPECT_EQ(formulaRows(m), (QList<std::tuple<qint64, qint64, QString>>{
                                  {1, 1, QStringLiteral("  Т[9]+  Т[9]")},
                                  {1, 2, QStringLiteral("Ф2Т[2]")},
                                  {2, 1, QStringLiteral("<none>")},
                                  {2, 2, QStringLiteral("<none>")}}));
}

// Exports one methodology, imports the text into another and compares the two, then checks that a
// bad file or an unknown id is refused.
TEST_P(IndicatorsRepositoryContract, MethodologyFileRoundTripAndRefusal)
{
    const qint64 x = repo().insert(std::nullopt, QStringLiteral("Исходная"));
    // Titles and formulas here contain line breaks and a tab, the very characters that separate
    // lines and fields in the file. They come back intact only if export escapes them and import
    // undoes that.
    const qint64 child = repo().insert(x, QStringLiteral("Ребёнок\nв две строки"));
    repo().insert(child, QStringLiteral("Внук"));
    repo().upsertAxisTitle(x, IndicatorTitleAxisType::column, 0, QStringLiteral("Угол"), 80);
    repo().upsertAxisTitle(x, IndicatorTitleAxisType::column, 1, QStringLiteral("Графа\r\nдва"), 96);
    repo().upsertAxisTitle(x, IndicatorTitleAxisType::row, 1, QStringLiteral("Строка"), 72);
    repo().upsertFormulaCell(x, 1, 1, QStringLiteral("Ф12Т[1000]СТР3ГР4 /\nФ30Т[2000]СТР1ГР1\t* 1000"));
    repo().upsertAxisTitle(child, IndicatorTitleAxisType::row, 2, QStringLiteral("Своя"), 50);

    const QString text = repo().exportMethodologyFileText(x);
    // The first line under [Tree] is the child, not the exported methodology. Its own name is no
    // part of the tree lines, so importing elsewhere does not have to rename the target.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Tree]\r\n1,Ребёнок")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));

    // The target has content of its own beforehand, to show what an import replaces and what it
    // leaves alone.
    const qint64 y = repo().insert(std::nullopt, QStringLiteral("Цель"));
    repo().insert(y, QStringLiteral("Старое дитя"));
    repo().upsertAxisTitle(y, IndicatorTitleAxisType::row, 5, QStringLiteral("остаётся"), 72);
    repo().importMethodologyFileText(y, text);

    const auto tree = repo().loadMethodologyTree();
    // The import fills the existing target and creates no new root. The target was inserted after
    // the source, so it stands second.
    ASSERT_EQ(tree.size(), 2);
    const IndicatorMethodologyTreeNode &target = tree[1];
    // One child: the imported branch has taken the place of the old one and was not added beside
    // it.
    ASSERT_EQ(target.children.size(), 1);
    EXPECT_EQ(target.children[0].record.title, QStringLiteral("Ребёнок\nв две строки"));
    ASSERT_EQ(target.children[0].children.size(), 1);
    EXPECT_EQ(target.children[0].children[0].record.title, QStringLiteral("Внук"));
    EXPECT_EQ(titleRows(y, IndicatorTitleAxisType::column),
              (QList<std::pair<qint64, QString>>{{0, QStringLiteral("Угол")}, {1, QStringLiteral("Графа\r\nдва")}}));
    // Titles are merged, unlike children: row 5 is not in the file and keeps its title, while row
    // 1 comes from the file.
    EXPECT_EQ(titleRows(y, IndicatorTitleAxisType::row),
              (QList<std::pair<qint64, QString>>{{1, QStringLiteral("Строка")}, {5, QStringLiteral("остаётся")}}));
    EXPECT_EQ(formulaRows(y), (QList<std::tuple<qint64, qint64, QString>>{
                                  {1, 1, QStringLiteral("Ф12Т[1000]СТР3ГР4 /\nФ30Т[2000]СТР1ГР1\t* 1000")}}));
    EXPECT_EQ(titleRows(target.children[0].record.id, IndicatorTitleAxisType::row).first().second,
              QStringLiteral("Своя"));

    // Without a section nothing changes.
    try {
        // The [Tree] section is present but empty, so applying the file up to the missing section
        // would remove the target's children. The check after the catch shows that the sections
        // are verified before anything is written.
        repo().importMethodologyFileText(y, QStringLiteral("[Tree]\r\n[Columns]\r\n[Formulas]\r\n"));
        FAIL() << "file without [Rows] accepted";
    } catch (const std::exception &e) {
        // The two stores may throw different types here, hence the catch of std::exception and a
        // comparison by text alone.
        EXPECT_THAT(failureText(e), HasSubstr("В файле нет секций [Tree]/[Columns]/[Rows]/[Formulas]"));
    }
    EXPECT_EQ(repo().loadMethodologyTree()[1].children.size(), 1);

    try {
        repo().exportMethodologyFileText(777777);
        FAIL() << "missing node exported";
    } catch (const std::exception &e) {
        EXPECT_THAT(failureText(e), HasSubstr("Методика id=777777 не найдена"));
    }
}

// Checks the read-only lists that a user picks organisations from, and how a chosen territory,
// medical type or summary report turns into hospital ids.
TEST_P(IndicatorsRepositoryContract, OrganisationTypeAndSummaryReads)
{
    const qint64 hospitals = addType(QStringLiteral("Больницы"), std::nullopt, 0);
    const qint64 children = addType(QStringLiteral("Детские"), hospitals, 0);
    const qint64 clinics = addType(QStringLiteral("Поликлиники"), std::nullopt, 1);
    const qint64 territory = addAdmin(QStringLiteral("Район"), std::nullopt, 0, 0);
    // The three are added in the order 3, 1, 2 but have sorts 2, 0 and 1, so a result by id can be
    // told apart from one by display order.
    const qint64 h3 = addAdmin(QStringLiteral("Третья"), territory, children, 2);
    const qint64 h1 = addAdmin(QStringLiteral("Первая"), territory, hospitals, 0);
    const qint64 h2 = addAdmin(QStringLiteral("Вторая"), territory, children, 1);
    const qint64 lone = addAdmin(QStringLiteral("Одна"), std::nullopt, clinics, 1);

    const auto roots = repo().loadAdministrationTreeRoots();
    ASSERT_EQ(roots.size(), 2);
    EXPECT_EQ(roots[0].title, QStringLiteral("Район"));
    ASSERT_EQ(roots[0].children.size(), 3);
    // The tree follows sort: the organisation with sort 0 comes first although it was added
    // second.
    EXPECT_EQ(roots[0].children[0].id, h1);
    EXPECT_EQ(roots[0].children[2].id, h3);
    const auto types = repo().loadMedicalTypesTreeRoots();
    ASSERT_EQ(types.size(), 2);
    EXPECT_EQ(types[0].children[0].type, QStringLiteral("Детские"));

    // Leaves come by id, that is in the order they were added, and not in the order the tree shows
    // them.
    EXPECT_EQ(repo().loadLeafAdministrationIdsUnder(territory), (QList<qint64>{h3, h1, h2}));
    // An organisation with nothing below it is its own leaf. An id that does not exist gives an
    // empty list instead of a refusal, as the next check shows.
    EXPECT_EQ(repo().loadLeafAdministrationIdsUnder(h2), QList<qint64>{h2});
    EXPECT_EQ(repo().loadLeafAdministrationIdsUnder(424242), QList<qint64>());
    // Only the leaf types: an organisation of the parent type itself is left out.
    EXPECT_EQ(repo().loadHospitalIdsForMedicalTypeSubtree(hospitals), (QList<qint64>{h3, h2}));
    // A type without subtypes is a leaf type itself, so organisations that have it directly are
    // found.
    EXPECT_EQ(repo().loadHospitalIdsForMedicalTypeSubtree(clinics), QList<qint64>{lone});

    // The list names the territory and also a hospital inside it. The hospital must still appear
    // only once in the resolved ids.
    const qint64 both = addSummary(QStringLiteral("Итог"), QStringLiteral("[%1,%2]").arg(territory).arg(h1), 1);
    const qint64 empty = addSummary(QStringLiteral("Пустой"), QStringLiteral("[]"), 0);
    EXPECT_EQ(repo().loadSummaryReportsList(),
              (QList<IndicatorsSummaryReportItem>{{empty, QStringLiteral("Пустой")}, {both, QStringLiteral("Итог")}}));
    QList<qint64> expected{h3, h1, h2};
    std::sort(expected.begin(), expected.end());
    // The ids of a summary report come back in ascending order, hence the sorted expectation.
    EXPECT_EQ(repo().loadHospitalIdsForSummaryReport(both), expected);
    EXPECT_EQ(repo().loadHospitalIdsForSummaryReport(empty), QList<qint64>());
    EXPECT_EQ(repo().loadHospitalIdsForSummaryReport(31337), QList<qint64>());

    // The repeated id yields one entry and the unknown id none, so four requested ids give two
    // titles.
    const auto titles = repo().loadAdministrationTitlesByIds({h1, h1, lone, 9999});
    EXPECT_EQ(titles.size(), 2);
    EXPECT_EQ(titles.value(lone), QStringLiteral("Одна"));
    EXPECT_TRUE(repo().loadAdministrationTitlesByIds({}).isEmpty());
}

// Deeper levels, and a row the tree cannot reach (its parent is not there):
// a choice resolves over the organisation tree alone, the same on both sides.
TEST_P(IndicatorsRepositoryContract, ChoicesResolveOverTheOrganisationTree)
{
    const qint64 hospitals = addType(QStringLiteral("Больницы"), std::nullopt, 0);
    const qint64 region = addAdmin(QStringLiteral("Область"), std::nullopt, 0, 0);
    // The first district has the lower id but the higher sort, and the hospital in the second
    // district is added before the one in the first. Display order, id order of the hospitals and
    // a walk through the tree by id can thus be told apart.
    const qint64 first = addAdmin(QStringLiteral("Первый район"), region, 0, 1);
    const qint64 second = addAdmin(QStringLiteral("Второй район"), region, 0, 0);
    const qint64 inSecond = addAdmin(QStringLiteral("ЦРБ Вторая"), second, hospitals, 0);
    const qint64 inFirst = addAdmin(QStringLiteral("ЦРБ Первая"), first, hospitals, 0);
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    const qint64 orphan = addAdmin(QStringLiteral("Сирота"), 999999, hospitals, 0);
    db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));

    const auto roots = repo().loadAdministrationTreeRoots();
    // The row whose parent is missing is not promoted to a root; it simply does not appear in the
    // tree.
    ASSERT_EQ(roots.size(), 1);
    ASSERT_EQ(roots[0].children.size(), 2);
    // In the tree, sort decides, so the second district comes first. The leaf list below goes by
    // id and starts with the first district.
    EXPECT_EQ(roots[0].children[0].id, second);
    EXPECT_EQ(roots[0].children[0].children[0].medicalType, hospitals);

    const struct {
        const char *name;
        qint64 id;
        QList<qint64> leaves;
    } leafCases[] = {
        // Children by id, not by display order: the first district's leaf comes first.
        {"a region", region, {inFirst, inSecond}},
        {"a district", second, {inSecond}},
        {"a row outside the tree", orphan, {}},
    };
    for (const auto &c : leafCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repo().loadLeafAdministrationIdsUnder(c.id), c.leaves);
    }
    QList<qint64> typed{inFirst, inSecond};
    std::sort(typed.begin(), typed.end());
    // The unreachable row has this medical type too, yet it is not listed, because the choice is
    // resolved over the tree and not over the table's rows.
    EXPECT_EQ(repo().loadHospitalIdsForMedicalTypeSubtree(hospitals), typed);

    // Overlapping choices merge into one list without repeats. A composition that is no list gives
    // no hospitals, and one element that is not a number voids the whole list, even though the
    // region beside it is valid.
    const struct {
        const char *name;
        QVariant composition;
        QList<qint64> hospitals;
    } summaryCases[] = {
        {"a district and a row outside the tree", QStringLiteral("[%1,%2]").arg(orphan).arg(second), {inSecond}},
        {"a region and a district of it", QStringLiteral("[%1,%2]").arg(second).arg(region), typed},
        {"not a list", QStringLiteral("{\"a\":1}"), {}},
        {"an element that is no number", QStringLiteral("[%1,\"x\"]").arg(region), {}},
    };
    for (const auto &c : summaryCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(repo().loadHospitalIdsForSummaryReport(addSummary(QStringLiteral("Свод"), c.composition)),
                  c.hospitals);
    }
}

// Sets up one form with one table, writes values for hospitals and summary reports, and checks
// lookup by name, layout and the ways of summing. The data rows go straight into the user data
// database.
TEST_P(IndicatorsRepositoryContract, ReportCellReads)
{
    // The form lookups below must see only the form added here; another form with a similar name
    // could answer in its place.
    db().execute(QStringLiteral("DELETE FROM forms"));
    const qint64 form = db().rawInsert(
        QStringLiteral("INSERT INTO forms (form_name, title, sort) VALUES ('Ф11', 'Форма 11', 0)"));
    const qint64 table = db().rawInsert(
        QStringLiteral("INSERT INTO form_tables (form_id, table_name, title, fixed_columns, fixed_rows, float_type) "
                       "VALUES (?, '(1000)', 'Т', 1, 2, 1)"),
        {form});
    for (int c = 1; c <= 4; ++c)
        db().execute(QStringLiteral("INSERT INTO table_columns (table_id, col_index) VALUES (?, ?)"), {table, c});
    for (int r = 1; r <= 5; ++r)
        db().execute(QStringLiteral("INSERT INTO table_rows (table_id, row_index) VALUES (?, ?)"), {table, r});
    // Arguments are hospital, column, row, value, with column before row. The column name is
    // quoted in the statement because COLUMN is an SQL keyword.
    auto put = [&](qint64 hospital, int column, int row, double value) {
        store->userData().execute(
            QStringLiteral("INSERT INTO data (hospital_id, year, table_id, \"column\", row, data) VALUES (?, ?, ?, ?, ?, ?)"),
            {hospital, store->year(), table, column, row, value});
    };
    auto putSummary = [&](qint64 summary, qint64 report, int column, int row, double value) {
        store->userData().execute(QStringLiteral("INSERT INTO summary_data (summary_report_id, report_id, year, "
                                                 "table_id, \"column\", row, data) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                  {summary, report, store->year(), table, column, row, value});
    };
    put(1, 2, 3, 6);
    put(2, 2, 3, 4);
    put(2, 3, 3, 1.5);
    // Hospital 3 is not requested in any read below. Its large value would stand out in a sum that
    // failed to filter by hospital.
    put(3, 2, 3, 100);
    putSummary(10, 0, 2, 3, 5);
    putSummary(11, 0, 2, 3, 7);
    putSummary(11, 4, 2, 3, 1000); // another report id: never read

    ReportCellDataSupport &cells = store->cells();
    // A form may be given as a bare number, in lower case or as stored; a table as a bare number,
    // in parentheses or in the bracket style of formulas. All three pairs have to find the same
    // table.
    for (const auto &[f, t] : std::vector<std::pair<QString, QString>>{{QStringLiteral("11"), QStringLiteral("1000")},
                                                                       {QStringLiteral("ф11"), QStringLiteral("(1000)")},
                                                                       {QStringLiteral("Ф11"), QStringLiteral("Т[1000]")}})
        EXPECT_EQ(cells.findTableId(f, t), std::optional<qint64>(table)) << f.toStdString();
    EXPECT_EQ(cells.findTableId(QStringLiteral("Ф12"), QStringLiteral("1000")), std::nullopt);
    EXPECT_EQ(cells.findTableId(QString(), QStringLiteral("1000")), std::nullopt);
    EXPECT_EQ(cells.loadFormAndTableNames(table), (ReportTableNames{QStringLiteral("Ф11"), QStringLiteral("(1000)")}));
    // An unknown table gives an empty result here, whereas reading cell values for one is refused
    // as not found.
    EXPECT_EQ(cells.loadFormAndTableNames(table + 100), std::nullopt);
    // In order: fixed rows, columns, rows, and whether values are fractional. The table was given
    // one fixed column and two fixed rows, so the leading 2 is the row count and a mix-up would
    // show.
    EXPECT_EQ(cells.loadTableFormulaLayout(table), (TableFormulaLayout{2, 4, 5, true}));

    const int year = store->year();
    // Keys read column_row. For 2_3 the two hospitals add up to 6 + 4 = 10, while 3_3 has a value
    // from the second hospital only.
    EXPECT_EQ(cells.loadCellValuesSummedForHospitals({1, 2}, table, year),
              (FormulaCellValues{{QStringLiteral("2_3"), 10.0}, {QStringLiteral("3_3"), 1.5}}));
    EXPECT_EQ(cells.loadCellValuesSummedForHospitals({1}, table, year), (FormulaCellValues{{QStringLiteral("2_3"), 6.0}}));
    EXPECT_TRUE(cells.loadCellValuesSummedForHospitals({}, table, year).isEmpty());
    EXPECT_TRUE(refusedAsNotFound([&] { cells.loadCellValuesByHospital({1}, table + 100, year); }));
    // Sums the two summaries, 5 + 7 = 12, from the rows with report id 0. The 1000 under report id
    // 4 would be unmistakable in the total.
    EXPECT_EQ(cells.loadSummaryCellValuesSummed({10, 11}, table, year),
              (FormulaCellValues{{QStringLiteral("2_3"), 12.0}}));
    const auto byHospital = cells.loadCellValuesByHospital({1, 2, 4}, table, year);
    // Hospital 4 has no values and gets no entry, not an empty one, so callers have to allow for a
    // missing key.
    EXPECT_EQ(byHospital.size(), 2);
    EXPECT_EQ(byHospital.value(2), (FormulaCellValues{{QStringLiteral("2_3"), 4.0}, {QStringLiteral("3_3"), 1.5}}));
    // Only the cells asked for.
    const auto only = cells.loadCellValuesByHospital({1, 2}, table, year, QSet<QString>{QStringLiteral("3_3")});
    // Hospital 1 has a value only in 2_3, which was not asked for, so it drops out of the result
    // altogether.
    EXPECT_EQ(only.size(), 1);
    EXPECT_EQ(only.value(2), (FormulaCellValues{{QStringLiteral("3_3"), 1.5}}));
}

namespace {

// The extremes of the index type. Adding one to the first or subtracting one from the second would
// overflow, so a range check has to compare before it calculates.
constexpr qint64 kLargest = std::numeric_limits<qint64>::max();
constexpr qint64 kSmallest = std::numeric_limits<qint64>::min();

// A methodology's whole table as stored, for "nothing was written".
struct StoredTable {
    QList<IndicatorAxisTitle> titles;
    QList<IndicatorFormulaCell> formulas;
    // Compares both lists element by element and in order. That works for a before and after
    // comparison because both sides are read through the same two calls.
    bool operator==(const StoredTable &) const = default;
};

// Whether every index of the table lies where the shifts of an insertion or
// a deletion can move it: titles and formula rows from 0, formula columns
// anywhere (cells left of the table are kept), all below 1,000,000.
::testing::AssertionResult insideTheShiftRange(const StoredTable &table)
{
    // Stops at the first index out of range and puts it into the failure message.
    for (const IndicatorAxisTitle &t : table.titles)
        if (t.axisIndex < 0 || t.axisIndex >= 1'000'000)
            return ::testing::AssertionFailure() << "title at " << t.axisIndex;
    for (const IndicatorFormulaCell &c : table.formulas)
        if (c.row < 0 || c.row >= 1'000'000 || c.column >= 1'000'000)
            return ::testing::AssertionFailure() << "formula at " << c.row << ", " << c.column;
    return ::testing::AssertionSuccess();
}

// The refusal of an argument: kind, name, message and value, as the caller
// reads them.
std::string refusalOf(const std::function<void()> &call)
{
    // Only AppError is caught; any other exception leaves the helper and fails the test. An
    // AppError of another kind comes back as a text that matches no expected refusal.
    try {
        call();
    } catch (const AppError &e) {
        if (e.kind() != AppError::Kind::InvalidArgument)
            return "refused otherwise: " + failureText(e);
        // Joined as name, message and value, for instance axisIndex, then the message, then
        // 1000000. One comparison thus covers all three parts.
        return (e.argumentName() + QStringLiteral(": ") + e.message() + QStringLiteral(": ") + e.argumentValue())
            .toStdString();
    }
    // Returned when the call went through, so that accepted and refused calls can be compared in
    // the same way.
    return "done";
}

} // namespace

// Every operation that takes an axis index, or a formula cell's row or
// column, refuses one at or past the shift offset (and below its own lowest
// value) before it writes anything; what it accepts leaves every index of the
// table where a later shift can still move it.
TEST_P(IndicatorsRepositoryContract, AxisIndicesOutsideTheShiftRangeAreRefused)
{
    const auto column = IndicatorTitleAxisType::column;
    const auto row = IndicatorTitleAxisType::row;
    const QString atHeader = QStringLiteral("Нельзя вставить ось на индекс заголовков (0)");
    const QString headerDelete = QStringLiteral("Нельзя удалить ось заголовков (индекс 0)");
    const QString negativeAxis = QStringLiteral("Индекс оси не может быть отрицательным");
    const QString negativeRow = QStringLiteral("Номер строки не может быть отрицательным");
    // One operation together with the argument under test. The call gets the methodology and the
    // index to try, and the other arguments are fixed and valid, so a refusal can only concern
    // that index.
    const struct Operation {
        const char *name;
        const char *field;
        std::function<void(qint64 m, qint64 v)> call;
        std::optional<qint64> lowest; // none: no lower bound
        QString belowLowest;
        QString pastTheOffset;
    } operations[] = {
        {"insert a column", "axisIndex",
         [&](qint64 m, qint64 v) { repo().insertAxis(m, column, v, QStringLiteral("Новый"), 96); }, 1, atHeader,
         QStringLiteral("Индекс оси должен быть меньше 1000000")},
        {"delete a row", "axisIndex", [&](qint64 m, qint64 v) { repo().deleteAxis(m, row, v); }, 1, headerDelete,
         QStringLiteral("Индекс оси должен быть меньше 1000000")},
        {"write a column title", "axisIndex",
         [&](qint64 m, qint64 v) { repo().upsertAxisTitle(m, column, v, QStringLiteral("Т"), 96); }, 0, negativeAxis,
         QStringLiteral("Индекс оси должен быть меньше 1000000")},
        {"write a formula's row", "row",
         [&](qint64 m, qint64 v) { repo().upsertFormulaCell(m, v, 1, QStringLiteral("Ф")); }, 0, negativeRow,
         QStringLiteral("Номер строки должен быть меньше 1000000")},
        {"write a formula's column", "column",
         [&](qint64 m, qint64 v) { repo().upsertFormulaCell(m, 1, v, QStringLiteral("Ф")); }, std::nullopt, {},
         QStringLiteral("Номер столбца должен быть меньше 1000000")},
        {"delete a formula's row", "row", [&](qint64 m, qint64 v) { repo().deleteFormulaCell(m, v, 1); }, 0,
         negativeRow, QStringLiteral("Номер строки должен быть меньше 1000000")},
        {"delete a formula's column", "column", [&](qint64 m, qint64 v) { repo().deleteFormulaCell(m, 1, v); },
         std::nullopt, {}, QStringLiteral("Номер столбца должен быть меньше 1000000")},
    };
    // Each operation meets each value on a new methodology, so no case sees the effects of an
    // earlier one. The values sit on both sides of the limits: -1, 0 and 1 around the lowest,
    // 999999 and 1000000 around the highest.
    for (const Operation &op : operations)
        for (const qint64 v : {kSmallest, qint64(-1), qint64(0), qint64(1), qint64(999'999), qint64(1'000'000),
                               kLargest}) {
            SCOPED_TRACE(std::string(op.name) + " at " + std::to_string(v));
            // Written straight into the year's database: the case is about the one call.
            const qint64 m = db().rawInsert(QStringLiteral("INSERT INTO indicators (title, sort) VALUES ('М', 0)"));
            // The farthest title stands at 999998 on purpose. Inserting a column at 1 pushes it to
            // 999999, still in range; one index further and the insertion would be refused for the
            // table's sake, not for its argument.
            for (const auto &[type, index] : {std::pair<const char *, int>{"column", 0}, {"column", 1}, {"column", 2},
                                              {"column", 999'998}, {"row", 0}, {"row", 1}, {"row", 2}})
                db().execute(QStringLiteral("INSERT INTO indicators_titles (indicators_id, type, axis_index, title) "
                                            "VALUES (?, ?, ?, 'т')"),
                             {m, QString::fromLatin1(type), index});
            // Pairs are row, then column. The last one puts a formula at column 999998, so it
            // moves together with the farthest column title.
            for (const auto &[r, c] : {std::pair<int, int>{1, 1}, {1, 2}, {2, 1}, {1, 999'998}})
                db().execute(QStringLiteral("INSERT INTO indicators_formulas (indicators_id, row, \"column\", formula) "
                                            "VALUES (?, ?, ?, 'ф')"),
                             {m, r, c});
            const StoredTable before{repo().loadTitles(m), repo().loadFormulas(m)};

            const std::string refusal = refusalOf([&] { op.call(m, v); });
            const StoredTable after{repo().loadTitles(m), repo().loadFormulas(m)};
            const QString value = QString::number(v);
            // The upper limit holds for every operation, the lower one only where there is one. A
            // formula's column has none, so -1 and even the smallest number are accepted there.
            if (v >= 1'000'000 || (op.lowest && v < *op.lowest)) {
                const QString &message = v >= 1'000'000 ? op.pastTheOffset : op.belowLowest;
                // The refusal must name the value that was passed. Inserting at -1 therefore
                // reports -1, although its message is the one about index 0.
                EXPECT_EQ(refusal, (QLatin1String(op.field) + QStringLiteral(": ") + message + QStringLiteral(": ")
                                    + value)
                                       .toStdString());
                EXPECT_EQ(after, before);
            } else {
                EXPECT_EQ(refusal, "done");
                // Accepted calls are checked only for where the indices end up; what they wrote is
                // the business of the other tests.
                EXPECT_TRUE(insideTheShiftRange(after));
            }
        }
}

// A shift that would move an axis title or a formula cell of the table to
// the offset or past it (the last index already taken, or a row stored out
// of range before such indices were refused) is refused as a whole.
TEST_P(IndicatorsRepositoryContract, AShiftThatWouldMoveAnIndexPastTheOffsetIsRefused)
{
    const auto column = IndicatorTitleAxisType::column;
    const auto row = IndicatorTitleAxisType::row;
    const QString noInsert =
        QStringLiteral("Нельзя вставить ось: индексы осей и формул таблицы должны оставаться меньше 1000000");
    const QString noDelete =
        QStringLiteral("Нельзя сдвинуть оси: в таблице есть индексы осей или формул от 1000000 и больше");
    const struct {
        const char *name;
        // Adds the distant index to an otherwise ordinary table; call then attempts the shift.
        std::function<void(qint64 m)> fill;
        std::function<void(qint64 m)> call;
        QString refusal; // empty: done
    } cases[] = {
        {"a column before the last column title",
         [&](qint64 m) { repo().upsertAxisTitle(m, column, 999'999, QStringLiteral("Последняя"), 96); },
         [&](qint64 m) { repo().insertAxis(m, column, 1, QStringLiteral("Новый"), 96); }, noInsert},
        {"a column at the last column title",
         [&](qint64 m) { repo().upsertAxisTitle(m, column, 999'999, QStringLiteral("Последняя"), 96); },
         [&](qint64 m) { repo().insertAxis(m, column, 999'999, QStringLiteral("Новый"), 96); }, noInsert},
        {"a row beside the last column title",
         [&](qint64 m) { repo().upsertAxisTitle(m, column, 999'999, QStringLiteral("Последняя"), 96); },
         [&](qint64 m) { repo().insertAxis(m, row, 1, QStringLiteral("Новая"), 72); }, {}},
        {"a row before a formula in the last row",
         [&](qint64 m) { repo().upsertFormulaCell(m, 999'999, 1, QStringLiteral("1")); },
         [&](qint64 m) { repo().insertAxis(m, row, 5, QStringLiteral("Новая"), 72); }, noInsert},
        {"a row after a formula in the last row",
         [&](qint64 m) { repo().upsertFormulaCell(m, 999'999, 1, QStringLiteral("1")); },
         [&](qint64 m) { repo().deleteAxis(m, row, 5); }, {}},
        {"a row before a title stored past the offset",
         [&](qint64 m) {
             // Inserted by raw SQL because upsertAxisTitle refuses such an index.
             db().execute(QStringLiteral("INSERT INTO indicators_titles (indicators_id, type, axis_index) "
                                         "VALUES (?, 'row', 9223372036854775000)"),
                          {m});
         },
         [&](qint64 m) { repo().insertAxis(m, row, 1, QStringLiteral("Новая"), 72); }, noInsert},
        {"the row before a title stored past the offset",
         [&](qint64 m) {
             // Deleting would lower this index by one and still leave it far beyond the limit, so
             // the deletion is refused, with a different message from the insertion's.
             db().execute(QStringLiteral("INSERT INTO indicators_titles (indicators_id, type, axis_index) "
                                         "VALUES (?, 'row', 9223372036854775000)"),
                          {m});
         },
         [&](qint64 m) { repo().deleteAxis(m, row, 1); }, noDelete},
        {"the column before a formula stored at the offset",
         [&](qint64 m) {
             // Moving down by one would bring 1000000 to 999999, within range again. The deletion
             // is refused all the same: an index at the limit or above blocks the shift.
             db().execute(QStringLiteral("INSERT INTO indicators_formulas (indicators_id, row, \"column\", formula) "
                                         "VALUES (?, 1, 1000000, 'x')"),
                          {m});
         },
         [&](qint64 m) { repo().deleteAxis(m, column, 2); }, noDelete},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 m = repo().insert(std::nullopt, QStringLiteral("М"));
        // An ordinary title on each axis and a formula at index 1, so that a shift broken off
        // halfway would show in the comparison with the earlier state.
        repo().upsertAxisTitle(m, column, 1, QStringLiteral("Гр"), 96);
        repo().upsertAxisTitle(m, row, 1, QStringLiteral("Стр"), 72);
        repo().upsertFormulaCell(m, 1, 1, QStringLiteral("Ф"));
        c.fill(m);
        const StoredTable before{repo().loadTitles(m), repo().loadFormulas(m)};
        try {
            c.call(m);
            // Reached only when the call did not throw, which is right just for the cases with an
            // empty refusal. In those cases a thrown error fails below, as its text is not empty.
            EXPECT_TRUE(c.refusal.isEmpty()) << "shifted";
            EXPECT_TRUE(insideTheShiftRange({repo().loadTitles(m), repo().loadFormulas(m)}));
        } catch (const AppError &e) {
            // A conflict and not an invalid argument: the same index would be accepted on a table
            // without the distant entry.
            EXPECT_EQ(e.kind(), AppError::Kind::Conflict) << failureText(e);
            EXPECT_EQ(failureText(e), c.refusal.toStdString());
            EXPECT_EQ((StoredTable{repo().loadTitles(m), repo().loadFormulas(m)}), before);
        }
    }
}

// A line of a methodology file whose index no write would accept is skipped
// like any other malformed line; a formula cell left of the table is kept.
TEST_P(IndicatorsRepositoryContract, AMethodologyFileLineOutsideTheShiftRangeIsSkipped)
{
    const qint64 m = repo().insert(std::nullopt, QStringLiteral("Цель"));
    // Title lines hold the node's number, the index, the title and the size. Formula lines put the
    // column before the row, so 0,-1 followed by 1 means column -1, row 1. The number 0 is the
    // target itself.
    repo().importMethodologyFileText(m, QStringLiteral("[Tree]\r\n[Columns]\r\n"
                                                       "0,1\tГр\t96\r\n"
                                                       "0,1000000\tДалеко\t96\r\n"
                                                       "0,9223372036854775807\tКрай\t96\r\n"
                                                       "[Rows]\r\n"
                                                       "0,-1\tМинус\t72\r\n"
                                                       "0,999999\tПоследняя\t72\r\n"
                                                       "[Formulas]\r\n"
                                                       "0,1\t1\tостаётся\r\n"
                                                       "0,-1\t1\tслева\r\n"
                                                       "0,1000000\t1\tстолбец далеко\r\n"
                                                       "0,1\t1000000\tстрока далеко\r\n"
                                                       "0,1\t-1\tстрока минус\r\n"));
    // Only the title at 1 survives. The index at the limit and the largest possible number are
    // skipped without failing the import.
    EXPECT_EQ(titleRows(m, IndicatorTitleAxisType::column),
              (QList<std::pair<qint64, QString>>{{1, QStringLiteral("Гр")}}));
    // The highest permitted index is kept, the negative one skipped.
    EXPECT_EQ(titleRows(m, IndicatorTitleAxisType::row),
              (QList<std::pair<qint64, QString>>{{999'999, QStringLiteral("Последняя")}}));
    // Two of five lines remain. A negative column is valid for a formula and sorts ahead of column
    // 1 in the same row; a negative row is not valid, nor is a row or column at the limit.
    EXPECT_EQ(formulaRows(m), (QList<std::tuple<qint64, qint64, QString>>{{1, -1, QStringLiteral("слева")},
                                                                          {1, 1, QStringLiteral("остаётся")}}));
}

// TEST_P only defines the test bodies; they run for the store kinds this line supplies.
INSTANTIATE_STORE_CONTRACT(IndicatorsRepositoryContract);
