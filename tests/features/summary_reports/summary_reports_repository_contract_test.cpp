/*
 * Runs one set of tests twice: on a local repository over a database in a temporary directory, and
 * on a remote one that talks HTTP to a test server. Tests call the repository through repo(), then
 * compare its answers with rows read by plain SQL. Headers, the organisation tree and forms lie in
 * the main database, the figures in the user data database, so most helpers write straight into
 * one of the two. SetUp removes the report headers first, as the tests count reports.
 */
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/remote_summary_reports_repository.h"

#include "core/utils/app_error.h"

#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What a test needs from either kind: the repository under test and the two databases behind it.
// For the remote kind these are the server's own databases, so a check by SQL sees what the server
// stored and does not pass through the client.
class SummaryReportsStore {
public:
    virtual ~SummaryReportsStore() = default;
    virtual SummaryReportsRepository &repository() = 0;
    virtual LocalDatabase &mainDatabase() = 0;
    virtual LocalDatabase &userData() = 0;
};

class LocalStore final : public SummaryReportsStore {
public:
    LocalStore()
        : _year(FixtureYear::createEmpty(_dir.path())),
          _repository(_year.databases().main, _year.databases().userFormData)
    {
    }
    SummaryReportsRepository &repository() override { return _repository; }
    LocalDatabase &mainDatabase() override { return _year.main(); }
    LocalDatabase &userData() override { return _year.userData(); }

private:
    // The order of these members matters. The directory has to exist before the year is created in
    // it, and the repository is built from the year's databases. Destruction runs the other way,
    // so the directory is removed last.
    QTemporaryDir _dir;
    FixtureYear _year;
    LocalSummaryReportsRepository _repository;
};

// The service manager sees every summary report, with or without "forAdmin".
class RemoteStore final : public SummaryReportsStore {
public:
    RemoteStore() : _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), QString()), _repository(_client)
    {
        // The login happens once, here, so the calls a test makes later go out as the manager.
        _client.loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
    SummaryReportsRepository &repository() override { return _repository; }
    LocalDatabase &mainDatabase() override { return *_server.context().databases().main; }
    LocalDatabase &userData() override { return *_server.context().databases().userFormData; }

private:
    // The server is built first because the client's address needs its port, and the repository is
    // built on the client. In reverse, the server is the last to go.
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteSummaryReportsRepository _repository;
};

struct SummaryReportsRepositoryContractDefinition {
    using Stores = StoresByKind<SummaryReportsStore, LocalStore, RemoteStore>;
    // The two stores do not differ on purpose anywhere.
    using Behaviour = NoDeliberateDifferences;
    // Left empty, so every expectation in this file has to hold for both stores as written.
    static inline const DeliberateDifferences<Behaviour> differences{};
};

class SummaryReportsRepositoryContract : public StoreContractTest<SummaryReportsRepositoryContractDefinition> {
protected:
    void SetUp() override
    {
        // The base class has to run first, since the next line already reads stores.
        StoreContractTest::SetUp();
        store = &stores->store();
        // The tests expect exact list sizes and a first sort of 0, which a header left in the year
        // would upset.
        store->mainDatabase().execute(QStringLiteral("DELETE FROM summary_reports"));
    }

    SummaryReportsRepository &repo() { return store->repository(); }
    LocalDatabase &db() { return store->mainDatabase(); }

    // A parent of nullopt is written as SQL NULL, which makes the row a root of the tree. Returns
    // the id of the new row, as the other add helpers do.
    qint64 addNode(const QString &title, std::optional<qint64> parent, int sort = 0)
    {
        return db().rawInsert(
            QStringLiteral("INSERT INTO administration (title, parent_id, medical_type, sort) VALUES (?, ?, 0, ?)"),
            {title, parent ? QVariant(*parent) : QVariant(), sort});
    }
    qint64 addForm(const QString &name)
    {
        return db().rawInsert(QStringLiteral("INSERT INTO forms (form_name, title, sort, calculated) VALUES (?, ?, 0, 0)"),
                              {name, name});
    }
    // The table has one fixed column and one fixed row; the cells the tests fill start at column
    // 2, row 2.
    qint64 addTable(qint64 form, const QString &name)
    {
        return db().rawInsert(QStringLiteral("INSERT INTO form_tables (form_id, table_name, title, fixed_columns, "
                                             "fixed_rows, float_type, scan) VALUES (?, ?, ?, 1, 1, 0, 0)"),
                              {form, name, name});
    }
    // Writes a source figure of one organisation, the input that recalculate() sums. The sums
    // themselves go to summary_data, which setSummaryCell() fills directly.
    void setCell(qint64 hospital, qint64 table, int column, int row, double value, int year = kYear)
    {
        store->userData().execute(QStringLiteral("INSERT OR REPLACE INTO \"data\" (hospital_id, year, table_id, "
                                                 "\"column\", \"row\", data) VALUES (?, ?, ?, ?, ?, ?)"),
                                  {hospital, year, table, column, row, value});
    }
    // The report_id of 0 has to match the filter in figures(); a row with another value would not
    // show up there.
    void setSummaryCell(qint64 report, qint64 table, int column, int row, double value, int year = kYear)
    {
        store->userData().execute(
            QStringLiteral("INSERT OR REPLACE INTO summary_data (summary_report_id, report_id, year, table_id, "
                           "\"column\", \"row\", data) VALUES (?, 0, ?, ?, ?, ?, ?)"),
            {report, year, table, column, row, value});
    }
    // "table:column:row=value" of the report's figures of the year, in key order.
    std::vector<std::string> figures(qint64 report, int year = kYear)
    {
        // QString::arg writes a double with six significant digits, so 0.1 + 0.2 shows as 0.3 and
        // 1e-7 as 1e-07. Good enough to compare sums, but it hides a loss in the last digits; a
        // test that cares about those has to read the doubles itself.
        std::vector<std::string> out;
        for (const SqlRow &row : store->userData().rawQuery(
                 QStringLiteral("SELECT table_id, \"column\", \"row\", data FROM summary_data WHERE summary_report_id "
                                "= ? AND report_id = 0 AND year = ? ORDER BY table_id, \"column\", \"row\""),
                 {report, year}))
            out.push_back(QStringLiteral("%1:%2:%3=%4")
                              .arg(row.toInt("table_id"))
                              .arg(row.toInt("column"))
                              .arg(row.toInt("row"))
                              .arg(row.toDouble("data"))
                              .toStdString());
        return out;
    }
    // Goes through loadAll(), so a test sees the header as the repository reads it and not the raw
    // row. Tests dereference the result directly for reports they have just inserted.
    std::optional<SummaryReport> find(qint64 id)
    {
        for (const SummaryReport &r : repo().loadAll())
            if (r.id == id)
                return r;
        return std::nullopt;
    }

    static constexpr int kYear = 2025;
    // Not owned: it points into stores, which the base class keeps, and is set anew in SetUp.
    SummaryReportsStore *store = nullptr;
};

} // namespace

TEST_P(SummaryReportsRepositoryContract, LoadAllReadsEveryReportBySortThenId)
{
    LocalDatabase &db = store->mainDatabase();
    EXPECT_TRUE(store->repository().loadAll().isEmpty());
    // The three rows go in so that neither insertion order nor title gives the expected result. Б
    // and А share sort 2 and Б has the lower id, while В comes last but has sort 1: the list must
    // read В, Б, А. The fraction in "[3, 1.9]" is cut, giving 3 and 1.
    const qint64 b =
        db.rawInsert(QStringLiteral("INSERT INTO summary_reports (title, include_administration, sort, need_recalc, "
                                    "date_recalc, date_update, orvanta_1_id, use_for_calculated_forms) "
                                    "VALUES ('Б', '[3, 1.9]', 2, 0, 1700000000000, 1700000001000, 'EXT', 1)"));
    // need_recalc, date_recalc and use_for_calculated_forms are left out here. Such a row has to
    // read as needing a recalculation, with no recalculation date and not used for calculated
    // forms.
    const qint64 a =
        db.rawInsert(QStringLiteral("INSERT INTO summary_reports (title, include_administration, sort, date_update) "
                                    "VALUES ('А', 'не JSON', 2, 5)"));
    const qint64 c =
        db.rawInsert(QStringLiteral("INSERT INTO summary_reports (title, include_administration, sort, date_update) "
                                    "VALUES ('В', '[1, \"x\"]', 1, 0)"));
    // Neither the local store without a caller set nor the manager may lose a report to this flag.
    for (bool forUserAdmin : {false, true}) {
        const QList<SummaryReport> reports = store->repository().loadAll(forUserAdmin);
        ASSERT_EQ(reports.size(), 3);
        EXPECT_EQ(reports[0].id, c);
        EXPECT_EQ(reports[1].id, b);
        EXPECT_EQ(reports[2].id, a);
        // One bad element empties the whole composition: '[1, "x"]' reads as nothing, not as the
        // single id 1.
        EXPECT_TRUE(reports[0].includeAdministration.isEmpty()); // an element that is not a number
        EXPECT_EQ(reports[1].includeAdministration, (QList<qint64>{3, 1}));
        EXPECT_TRUE(reports[2].includeAdministration.isEmpty());
        EXPECT_EQ(reports[1].orvanta1Id, QStringLiteral("EXT"));
        EXPECT_FALSE(reports[1].needRecalc);
        EXPECT_TRUE(reports[2].needRecalc);
        EXPECT_EQ(reports[1].dateRecalc, QDateTime::fromMSecsSinceEpoch(1700000000000));
        EXPECT_FALSE(reports[2].dateRecalc);
        EXPECT_EQ(reports[1].dateUpdate, QDateTime::fromMSecsSinceEpoch(1700000001000));
        EXPECT_TRUE(reports[1].useForCalculatedForms);
        EXPECT_FALSE(reports[2].useForCalculatedForms);
    }
}

TEST_P(SummaryReportsRepositoryContract, HeadersAreCreatedChangedAndDeleted)
{
    // Taken before the insert as a lower bound for dateUpdate, as the exact moment cannot be
    // known.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 first = repo().insertReport(QStringLiteral("  Свод  "));
    const qint64 second = repo().insertReport(QStringLiteral("Второй"));
    QList<SummaryReport> all = repo().loadAll();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id, first);
    EXPECT_EQ(all[0].title, QStringLiteral("  Свод  ")); // stored as given
    EXPECT_EQ(all[0].sort, 0);
    // A new report goes to the end of the list: the first gets sort 0, the next 1.
    EXPECT_EQ(all[1].sort, 1);
    EXPECT_TRUE(all[0].needRecalc);
    EXPECT_TRUE(all[0].includeAdministration.isEmpty());
    EXPECT_GE(all[0].dateUpdate.toMSecsSinceEpoch(), before);

    // A new report already carries the mark, so it is cleared by SQL first. Otherwise the check
    // below would pass even if updateReportHeader() left the mark alone. The same is done before
    // the composition changes.
    db().execute(QStringLiteral("UPDATE summary_reports SET need_recalc = 0"));
    repo().updateReportHeader(first, QStringLiteral("Свод по области"), QStringLiteral("R7"), true);
    SummaryReport changed = *find(first);
    EXPECT_EQ(changed.title, QStringLiteral("Свод по области"));
    EXPECT_EQ(changed.orvanta1Id, QStringLiteral("R7"));
    EXPECT_TRUE(changed.useForCalculatedForms);
    EXPECT_TRUE(changed.needRecalc);

    db().execute(QStringLiteral("UPDATE summary_reports SET need_recalc = 0"));
    // Order and repeats are kept as given. Dropping the second 5 is left to the recalculation,
    // which counts a leaf once.
    repo().updateIncludeAdministration(first, {5, 3, 5});
    changed = *find(first);
    EXPECT_EQ(changed.includeAdministration, (QList<qint64>{5, 3, 5}));
    EXPECT_TRUE(changed.needRecalc);
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT include_administration FROM summary_reports WHERE id = ?"), {first})
                  .first()
                  .toString("include_administration"),
              QStringLiteral("[5,3,5]"));
    EXPECT_EQ(changed.title, QStringLiteral("Свод по области")); // the header stays

    const qint64 form = addForm(QStringLiteral("Ф1"));
    const qint64 table = addTable(form, QStringLiteral("(1000)"));
    // Two years for the first report and one for the second: deleting the first has to take its
    // figures of both years and leave the other report's row.
    setSummaryCell(first, table, 2, 2, 5);
    setSummaryCell(first, table, 2, 2, 6, 2024);
    setSummaryCell(second, table, 2, 2, 7);
    // An empty list deletes nothing; it must not be taken as "all".
    repo().deleteReports({});
    EXPECT_EQ(repo().loadAll().size(), 2);
    // The same id twice is no error and deletes the one report.
    repo().deleteReports({first, first});
    all = repo().loadAll();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].id, second);
    EXPECT_TRUE(figures(first).empty());
    EXPECT_TRUE(figures(first, 2024).empty());
    EXPECT_EQ(figures(second).size(), 1u);
    repo().deleteReports({987654}); // names nothing: no failure
}

TEST_P(SummaryReportsRepositoryContract, TheTreeLeavesOutRowsWithoutARoot)
{
    // South goes in first but has the higher sort, so the roots come out in the right order only
    // if sort is used.
    const qint64 south = addNode(QStringLiteral("Южный"), std::nullopt, 2);
    const qint64 north = addNode(QStringLiteral("Северный"), std::nullopt, 1);
    // Б before А with equal sort: ordering by title would turn these two round.
    const qint64 b = addNode(QStringLiteral("Б"), north, 1);
    const qint64 a = addNode(QStringLiteral("А"), north, 1);
    // The parent 999999 does not exist, and with foreign keys enforced SQLite would refuse the
    // row. The check goes back on right after it.
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    addNode(QStringLiteral("Сирота"), 999999);
    db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    const QList<OrganisationTreeNode> tree = repo().loadAdministrationTree();
    // Two roots and not three: a row whose parent is missing is dropped, not raised to the top
    // level.
    ASSERT_EQ(tree.size(), 2);
    EXPECT_EQ(tree[0].id, north);
    EXPECT_EQ(tree[1].id, south);
    ASSERT_EQ(tree[0].children.size(), 2);
    EXPECT_EQ(tree[0].children[0].id, b); // equal sort: by id
    EXPECT_EQ(tree[0].children[1].id, a);
    EXPECT_TRUE(tree[1].children.isEmpty());
}

// The figures equal a SUM ... GROUP BY over the composition's leaves,
// computed here apart from the store.
TEST_P(SummaryReportsRepositoryContract, RecalculationSumsEachLeafOnce)
{
    const qint64 north = addNode(QStringLiteral("Северный"), std::nullopt, 1);
    const qint64 orgA = addNode(QStringLiteral("ЦРБ"), north, 1);
    const qint64 orgB = addNode(QStringLiteral("Поликлиника"), north, 2);
    const qint64 south = addNode(QStringLiteral("Южный"), std::nullopt, 2);
    const qint64 orgC = addNode(QStringLiteral("Больница"), south, 1);
    const qint64 orgD = addNode(QStringLiteral("Амбулатория"), south, 2);
    const qint64 empty = addNode(QStringLiteral("Пустой"), std::nullopt, 3);
    const qint64 form = addForm(QStringLiteral("Ф1"));
    const qint64 t1 = addTable(form, QStringLiteral("(1000)"));
    const qint64 t2 = addTable(form, QStringLiteral("(2000)"));
    // Worked through for the composition set below, which covers orgA, orgB and orgC. Table t1,
    // cell 2:2 gives 1.5 + 2.25 + 10 = 13.75; the 100 of orgD stays out. Cell 3:2 gives 0.1 - 0.1
    // = 0 and leaves no row. Table t2, cell 4:4 gives 7 + 5 = 12, without the -5 of orgD. Its cell
    // 2:3 holds 1e-13, below the bound of 1e-12, and leaves no row either.
    const struct {
        qint64 hospital, table;
        int column, row;
        double value;
    } cells[] = {
        {orgA, t1, 2, 2, 1.5}, {orgB, t1, 2, 2, 2.25}, {orgC, t1, 2, 2, 10}, {orgD, t1, 2, 2, 100},
        {orgA, t1, 3, 2, 0.1}, {orgC, t1, 3, 2, -0.1}, // cancels
        {orgA, t2, 2, 3, 1e-13}, // too small to keep
        {orgB, t2, 4, 4, 7},     {orgC, t2, 4, 4, 5},   {orgD, t2, 4, 4, -5},
    };
    for (const auto &c : cells)
        setCell(c.hospital, c.table, c.column, c.row, c.value);
    // If the year were ignored, cell 2:2 would come to 1013.75.
    setCell(orgA, t1, 2, 2, 1000, 2024); // another year

    const qint64 report = repo().insertReport(QStringLiteral("Свод"));
    // A territory, a leaf of it again, a leaf of another territory, a
    // territory without organisations and an id outside the tree.
    repo().updateIncludeAdministration(report, {north, orgA, orgC, empty, 424242});
    // No organisation has a value in cell 9:9, so this row goes away only if the recalculation
    // removes the old figures and does not merely overwrite the cells it has sums for. Its twin of
    // 2024 has to stay.
    setSummaryCell(report, t1, 9, 9, 42); // stale
    setSummaryCell(report, t1, 9, 9, 43, 2024);
    repo().recalculate(report, kYear);

    std::vector<std::string> expected;
    // The leaves are named by hand: north stands for orgA and orgB, and orgC is listed itself. IN
    // takes orgA once although the composition reaches it twice. HAVING repeats the store's bound
    // for values too small to keep.
    for (const SqlRow &row : store->userData().rawQuery(
             QStringLiteral("SELECT table_id, \"column\", \"row\", SUM(data) AS s FROM \"data\" WHERE year = ? AND "
                            "hospital_id IN (?, ?, ?) GROUP BY table_id, \"column\", \"row\" HAVING ABS(SUM(data)) "
                            ">= 1e-12 ORDER BY table_id, \"column\", \"row\""),
             {kYear, orgA, orgB, orgC}))
        expected.push_back(QStringLiteral("%1:%2:%3=%4")
                               .arg(row.toInt("table_id"))
                               .arg(row.toInt("column"))
                               .arg(row.toInt("row"))
                               .arg(row.toDouble("s"))
                               .toStdString());
    EXPECT_EQ(figures(report), expected);
    // The same figures as literals, so a mistake shared by the query above and the store would
    // still show.
    EXPECT_EQ(figures(report),
              (std::vector<std::string>{QStringLiteral("%1:2:2=13.75").arg(t1).toStdString(),
                                        QStringLiteral("%1:4:4=12").arg(t2).toStdString()}));
    EXPECT_EQ(figures(report, 2024).size(), 1u); // other years stay
    const SummaryReport done = *find(report);
    EXPECT_FALSE(done.needRecalc);
    ASSERT_TRUE(done.dateRecalc);
    // One moment is written to both dates, so a fresh recalculation does not look like a later
    // change of the header.
    EXPECT_EQ(*done.dateRecalc, done.dateUpdate);

    // An unreadable composition recalculates to nothing and clears the mark.
    db().execute(QStringLiteral("UPDATE summary_reports SET include_administration = '{\"a\":1}', need_recalc = 1"));
    // '{"a":1}' is valid JSON but not a list, and it reads as an empty composition. The report has
    // figures from the run above, so the empty result shows that they were removed.
    repo().recalculate(report, kYear);
    EXPECT_TRUE(figures(report).empty());
    EXPECT_FALSE(find(report)->needRecalc);
}

TEST_P(SummaryReportsRepositoryContract, AnUnknownReportIsNotFoundAndChangesNothing)
{
    const qint64 report = repo().insertReport(QStringLiteral("Свод"));
    const qint64 form = addForm(QStringLiteral("Ф1"));
    const qint64 table = addTable(form, QStringLiteral("(1000)"));
    // A figure under an id that has no header. Without it a recalculation or import that cleared
    // the figures before looking for the report would go unnoticed.
    setSummaryCell(report + 1, table, 2, 2, 8);
    // The line fits the form, table and year, so a refused import can be blamed on the report and
    // not on the text.
    const QString line = QStringLiteral("\"5\",\"2025\",\"%1\",\"(1000)\",\"2\",\"2\"\r\n").arg(form);
    const struct {
        const char *name;
        std::function<void()> call;
    } calls[] = {
        {"recalculate", [&] { repo().recalculate(report + 1, kYear); }},
        {"export", [&] { repo().exportSummaryDataLegacyFile(report + 1, true, kYear); }},
        {"import", [&] { repo().importSummaryDataLegacyFile(true, report + 1, line, kYear); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refusedAsNotFound(c.call));
    }
    EXPECT_EQ(figures(report + 1).size(), 1u);
    // The mark of the report that does exist is checked too: a call with the wrong id must not
    // clear it.
    EXPECT_TRUE(find(report)->needRecalc);
}

TEST_P(SummaryReportsRepositoryContract, ExchangeFilesWriteAndReadTheFigures)
{
    const qint64 form = addForm(QStringLiteral("Form1"));
    const qint64 t1 = addTable(form, QStringLiteral("(1000)"));
    const qint64 t2 = addTable(form, QStringLiteral("(2000)"));
    const qint64 gone = addTable(form, QStringLiteral("(3000)"));
    const qint64 report = repo().insertReport(QStringLiteral("Свод"));
    // A report without figures exports as empty bytes, not as a failure.
    EXPECT_TRUE(repo().exportSummaryDataLegacyFile(report, true, kYear).isEmpty());

    setSummaryCell(report, t1, 3, 2, 12.0);
    // The sum is 0.30000000000000004 as a double. The file has to carry all the digits, unlike a
    // rounded 0.3, for the value to come back unchanged.
    setSummaryCell(report, t1, 2, 2, 0.1 + 0.2);
    setSummaryCell(report, t1, 2, 5, 1e-13);
    setSummaryCell(report, t2, 2, 2, -3.0);
    setSummaryCell(report, t2, 2, 3, 1e-7);
    setSummaryCell(report, gone, 2, 2, 9);
    setSummaryCell(report, t1, 2, 2, 77, 2024);
    // The table goes after its figure was written, so the export meets a figure with no table name
    // to write. That line is left out; "(3000)" is absent from the expected text.
    db().execute(QStringLiteral("DELETE FROM form_tables WHERE id = ?"), {gone});

    const QByteArray rps = repo().exportSummaryDataLegacyFile(report, true, kYear);
    const QString f = QString::number(form);
    // The fields are value, year, form, table, column, row. Within a table the lines go by row and
    // then column: 2:2, 3:2, then 2:5. 1e-13 is written as 0, while 1e-7 is kept and its exponent
    // has no leading zero. The form field is "F" here and is replaced by the form's id for .rps
    // and by its name for .rpd.
    const QString expectedRps = QStringLiteral(
        "\"0.30000000000000004\",\"2025\",\"F\",\"(1000)\",\"2\",\"2\"\r\n"
        "\"12\",\"2025\",\"F\",\"(1000)\",\"3\",\"2\"\r\n"
        "\"0\",\"2025\",\"F\",\"(1000)\",\"2\",\"5\"\r\n"
        "\"-3\",\"2025\",\"F\",\"(2000)\",\"2\",\"2\"\r\n"
        "\"1e-7\",\"2025\",\"F\",\"(2000)\",\"2\",\"3\"\r\n");
    EXPECT_EQ(QString::fromLatin1(rps), QString(expectedRps).replace(QStringLiteral("\"F\""), QLatin1Char('"') + f + QLatin1Char('"')));
    const QByteArray rpd = repo().exportSummaryDataLegacyFile(report, false, kYear);
    EXPECT_EQ(QString::fromLatin1(rpd), QString(expectedRps).replace(QStringLiteral("\"F\""), QStringLiteral("\"Form1\"")));

    // Each file read back with its own kind restores the figures (the tiny
    // value comes back as a stored 0, the deleted table's figure is gone).
    for (const bool isRps : {true, false}) {
        SCOPED_TRACE(isRps ? "rps" : "rpd");
        // Set again on each round, so that the check below shows this import clearing the mark and
        // not the one before it.
        db().execute(QStringLiteral("UPDATE summary_reports SET need_recalc = 1"));
        repo().importSummaryDataLegacyFile(isRps, report, QString::fromLatin1(isRps ? rps : rpd), kYear);
        // The order differs from the file's, because figures() sorts by column before row: 2:5
        // comes ahead of 3:2.
        EXPECT_EQ(figures(report),
                  (std::vector<std::string>{QStringLiteral("%1:2:2=0.3").arg(t1).toStdString(),
                                            QStringLiteral("%1:2:5=0").arg(t1).toStdString(),
                                            QStringLiteral("%1:3:2=12").arg(t1).toStdString(),
                                            QStringLiteral("%1:2:2=-3").arg(t2).toStdString(),
                                            QStringLiteral("%1:2:3=1e-07").arg(t2).toStdString()}));
        EXPECT_FALSE(find(report)->needRecalc);
        EXPECT_EQ(figures(report, 2024).size(), 1u);
    }
}

// Values from 1e21 up leave plain notation, as the legacy program writes
// and reads them, and come back as the same double.
TEST_P(SummaryReportsRepositoryContract, HugeValuesAreWrittenInExponentForm)
{
    const qint64 form = addForm(QStringLiteral("Form1"));
    const qint64 table = addTable(form, QStringLiteral("(1000)"));
    const qint64 report = repo().insertReport(QStringLiteral("Свод"));
    // Three values around the limit: 1e20 is still written with all its zeros, while -1e21 and
    // 1.5e21 get an exponent with an explicit plus sign.
    setSummaryCell(report, table, 2, 2, 1.5e21);
    setSummaryCell(report, table, 2, 3, -1e21);
    setSummaryCell(report, table, 2, 4, 1e20);
    const QByteArray rpd = repo().exportSummaryDataLegacyFile(report, false, kYear);
    EXPECT_EQ(QString::fromLatin1(rpd), QStringLiteral("\"1.5e+21\",\"2025\",\"Form1\",\"(1000)\",\"2\",\"2\"\r\n"
                                                       "\"-1e+21\",\"2025\",\"Form1\",\"(1000)\",\"2\",\"3\"\r\n"
                                                       "\"100000000000000000000\",\"2025\",\"Form1\",\"(1000)\",\"2\","
                                                       "\"4\"\r\n"));
    repo().importSummaryDataLegacyFile(false, report, QString::fromLatin1(rpd), kYear);
    // The doubles are read directly, because the six digits of figures() could hide a rounding.
    // All three cells share column 2, so ordering by row is enough.
    const SqlRows back = store->userData().rawQuery(
        QStringLiteral("SELECT data FROM summary_data WHERE summary_report_id = ? ORDER BY \"row\""), {report});
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].toDouble("data"), 1.5e21);
    EXPECT_EQ(back[1].toDouble("data"), -1e21);
    EXPECT_EQ(back[2].toDouble("data"), 1e20);
}

TEST_P(SummaryReportsRepositoryContract, ImportTakesTheLinesThatFit)
{
    // Both forms have a table named "(1000)", so a line reaches the right table only through its
    // form.
    const qint64 form = addForm(QStringLiteral("Form1"));
    const qint64 t1 = addTable(form, QStringLiteral("(1000)"));
    const qint64 cyr = addForm(QStringLiteral("Ф47"));
    const qint64 t2 = addTable(cyr, QStringLiteral("(1000)"));
    const qint64 report = repo().insertReport(QStringLiteral("Свод"));
    // Gone after the import below, which replaces the report's figures of the year and does not
    // merge into them.
    setSummaryCell(report, t1, 9, 9, 1);

    // Two cells come out of these lines. Form1 2:2 is first 1 and then 6, so 6 stays. Ф47 3:4
    // takes "1 234,5" as 1234.5: the blank between digits is dropped, the comma is the decimal
    // sign, and blanks around the column are allowed. The year and the table name get no such
    // leniency. Lines that do not fit are passed over without a failure as long as another one
    // fits.
    const QString rpd = QStringLiteral(
        "\"1\",\"2025\",\" form1 \",\"(1000)\",\"2\",\"2\"\r\n" // ASCII case and blanks around the name
        "\"2\",\"2025\",\"ф47\",\"(1000)\",\"2\",\"2\"\n"        // Cyrillic case differs: skipped
        "\"3\",\" 2025\",\"Form1\",\"(1000)\",\"3\",\"2\"\n"     // year with a blank: skipped
        "\"4\",\"2025\",\"Form1\",\"(1000) \",\"3\",\"2\"\n"     // table name compared exactly
        "\"1 234,5\",\"2025\",\"Ф47\",\"(1000)\",\" 3 \",\"4\"\n"
        "\"x\",\"2025\",\"Ф47\",\"(1000)\",\"3\",\"5\"\n"        // not a number
        "\"5\",\"2025\",\"Ф47\",\"(1000)\",\"a\",\"5\"\n"        // not a column
        "\"6\",\"2025\",\"Form1\",\"(1000)\",\"2\",\"2\"\n"      // the same cell again: the last wins
        "garbage\n\n");
    repo().importSummaryDataLegacyFile(false, report, rpd, kYear);
    EXPECT_EQ(figures(report), (std::vector<std::string>{QStringLiteral("%1:2:2=6").arg(t1).toStdString(),
                                                         QStringLiteral("%1:3:4=1234.5").arg(t2).toStdString()}));

    // In an .rps file the form is given by id, and blanks around it are accepted. "Form1" is no
    // id, so the second line is skipped. The figures of the previous import are replaced, leaving
    // just the 8.
    const QString rps = QStringLiteral("\"8\",\"2025\",\" %1 \",\"(1000)\",\"2\",\"2\"\n"
                                       "\"9\",\"2025\",\"Form1\",\"(1000)\",\"2\",\"3\"\n")
                            .arg(cyr);
    repo().importSummaryDataLegacyFile(true, report, rps, kYear);
    EXPECT_EQ(figures(report), (std::vector<std::string>{QStringLiteral("%1:2:2=8").arg(t2).toStdString()}));

    // Nothing that fits: a failure that names the year, and nothing changes.
    db().execute(QStringLiteral("UPDATE summary_reports SET need_recalc = 1"));
    // The first text would fit but for its year, 2024 against the 2025 asked for; the second has
    // nothing but blank lines. Both must end in the same failure.
    for (const QString &text : {QStringLiteral("\"8\",\"2024\",\"%1\",\"(1000)\",\"2\",\"2\"\n").arg(cyr),
                                QStringLiteral("\r\n  \n")}) {
        try {
            repo().importSummaryDataLegacyFile(true, report, text, kYear);
            ADD_FAILURE() << "no failure for " << text.toStdString();
        } catch (const AppError &e) {
            // The full text is compared, so the server's message has to reach the remote caller
            // word for word.
            EXPECT_EQ(e.message(), QStringLiteral("Не импортировано ни одной строки: проверьте год 2025, соответствие "
                                                  ".rps/.rpd и имена формы/таблицы."));
        }
        // The 8 of the last good import is still there, so the old figures may not be lost before
        // at least one line is known to fit.
        EXPECT_EQ(figures(report), (std::vector<std::string>{QStringLiteral("%1:2:2=8").arg(t2).toStdString()}));
        EXPECT_TRUE(find(report)->needRecalc);
    }
}

INSTANTIATE_STORE_CONTRACT(SummaryReportsRepositoryContract);
