/*
 * Drives the region import over HTTP against a test server whose classifier downloads go to a fake
 * service, then checks the answer and the rows left in the administration table. ImportServer
 * joins the two: it fills the fake, points the server's settings at it, empties the table and logs
 * in as manager. The row builders hold one special case per hand-written entry, and the expected
 * subtree and counts rest on those entries, so changing a row usually means changing expectations
 * too. The failure test swaps in bad answers between imports and expects the table to stay empty.
 */
#include "support/fake_nsi_service.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

namespace {

const std::string kSubjects = "1.2.643.5.1.13.13.99.2.206";
const std::string kOkato = "1.2.643.5.1.13.2.1.1.608";
const std::string kFrmo = "1.2.643.5.1.13.13.11.1461";

using Row = FakeNsiService::Row;

// A classifier of 2,300 rows (pages of 1000): the region, its districts
// among entries of other regions.
std::vector<Row> okatoRows()
{
    std::vector<Row> rows;
    // These 1200 rows fill the first page and 200 places of the second, so an import that stopped
    // after one page would not find the region at all.
    for (int i = 0; i < 1200; ++i)
        rows.push_back(FakeNsiService::okatoRow("f" + std::to_string(i), "98" + std::to_string(100000000 + i),
                                                "Чужой " + std::to_string(i)));
    rows.push_back(FakeNsiService::okatoRow("r", "99000000000", "Тестовая область"));
    // The districts stand out of code order (994, 992, 993), while the import is expected to list
    // 992, 9921, 994, so the stored order cannot simply follow the classifier.
    rows.push_back(FakeNsiService::okatoRow("d1", "99400000000", "Вязовский район"));
    rows.push_back(FakeNsiService::okatoRow("d2", "99200000000", "Алексеевский район"));
    // No organisation has a code starting with 993, and a district without organisations is
    // expected to get no node.
    rows.push_back(FakeNsiService::okatoRow("d3", "99300000000", "Пустой район"));
    rows.push_back(FakeNsiService::okatoRow("d4", "99500000000", "Сельсоветы Вязовского района"));
    // Repeats the code of Алексеевский район. The first row with a code names the district, so
    // this title must not turn up in the result.
    rows.push_back(FakeNsiService::okatoRow("d5", "99200000000", "Двойник Алексеевского"));
    // Its significant part 9921 lies inside 992, so the organisation code 9921500 fits both
    // districts and the longer match has to win.
    rows.push_back(FakeNsiService::okatoRow("d6", "99210000000", "Борисовский район"));
    while (rows.size() < 2300)
        rows.push_back(FakeNsiService::okatoRow("g" + std::to_string(rows.size()),
                                                "97" + std::to_string(100000000 + rows.size()), "Ещё чужой"));
    return rows;
}

// A register of 1,500 rows: the region's organisations scattered among others.
std::vector<Row> frmoRows()
{
    std::vector<Row> rows;
    for (int i = 0; i < 700; ++i)
        rows.push_back(FakeNsiService::frmoRow("x" + std::to_string(i), "", "Чужая МО", "98", "98100000000"));
    // The spaces must be ignored: "99 4 01" reads as 99401 and belongs to the district
    // 99400000000.
    rows.push_back(FakeNsiService::frmoRow("1", "1.2.1", "ЦРБ Вязовская", "99", "99 4 01"));
    rows.push_back(FakeNsiService::frmoRow("2", "1.2.2", "ЦРБ Алексеевская", "99", "99200000000"));
    // With the second value empty, the external id falls back to the row's own id, here "3".
    rows.push_back(FakeNsiService::frmoRow("3", "", "Борисовская больница", "99", "9921500"));
    // This row and the next are left out of the import: one has an end date filled in, the other
    // has "2" where row 7, which is kept, has "1".
    rows.push_back(FakeNsiService::frmoRow("4", "1.2.4", "Закрытая", "99", "99200000000", "1", "2019-05-01"));
    rows.push_back(FakeNsiService::frmoRow("5", "1.2.5", "Частная", "99", "99200000000", "2"));
    // Without a territory code no district can be found, so the node goes directly under the
    // region and is counted as unassigned.
    rows.push_back(FakeNsiService::frmoRow("6", "1.2.6", "Областная больница", "99", ""));
    // A blank name gives way to the last value as title, and a date of spaces counts as no date,
    // so this row is kept. The next row is blank in both names and is dropped.
    rows.push_back(FakeNsiService::frmoRow("7", "1.2.7", "  ", "99", "99400000000", "1", "  ", "Вязовский ФАП"));
    rows.push_back(FakeNsiService::frmoRow("8", "1.2.8", "  ", "99", "99400000000", "1", nullptr, " "));
    while (rows.size() < 1500)
        rows.push_back(
            FakeNsiService::frmoRow("y" + std::to_string(rows.size()), "", "Ещё чужая", "97", "97100000000"));
    return rows;
}

struct ImportServer {
    ImportServer()
    {
        nsi.setRows(kSubjects, {FakeNsiService::subjectRow("2", "Яблоневая область", "96", "96"),
                                FakeNsiService::subjectRow("1", "Тестовая область", "99", "99"),
                                FakeNsiService::subjectRow("3", "", "95", "95")});
        nsi.setRows(kOkato, okatoRows());
        nsi.setRows(kFrmo, frmoRows());
        HttpTestServer::Options options;
        const QString base = nsi.baseUrl(), ca = nsi.caFile();
        // The address and certificate path are captured by value, so the callback does not depend
        // on locals of this constructor.
        options.adjustSettings = [base, ca](AppRuntimeConfig &c) {
            c.nsi.userKey = QString::fromLatin1(FakeNsiService::kUserKey);
            c.nsi.baseUrl = base;
            c.nsi.caFile = ca;
        };
        server = std::make_unique<HttpTestServer>(options);
        // The tests compare absolute row counts and sort values, which hold only if the table
        // starts empty.
        main().execute(QStringLiteral("DELETE FROM administration"));
        manager = HttpTestServer::bearer(server->loginAsManager());
    }
    LocalDatabase &main() { return *server->context().databases().main; }
    qint64 count()
    {
        return main().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM administration")).first().toInt("n");
    }
    HttpTestServer::Result import()
    {
        // The request carries the region's name and codes itself, which is why the recorded
        // downloads begin with the classifier and not with the list of subjects.
        return server->request(
            "POST", "/api/v1/administration/import-from-frmo", manager,
            R"({"subjectId":1,"subjectName":"Тестовая область","codeOkato":"99","okato5":"99000","codeFns":"99"})");
    }
    // "title|type|external id" of every node under a parent, in display order.
    QStringList childrenOf(qint64 parent)
    {
        QStringList out;
        for (const SqlRow &row : main().rawQuery(QStringLiteral("SELECT title, medical_type, orvanta_1_id FROM "
                                                                "administration WHERE parent_id = ? ORDER BY sort, id"),
                                                 {parent}))
            out << QStringLiteral("%1|%2|%3")
                       .arg(row.toString("title"))
                       .arg(row.toInt("medical_type"))
                       .arg(row.toString("orvanta_1_id"));
        return out;
    }
    qint64 idOf(const QString &title)
    {
        // If a title is stored more than once, as after a repeated import, the highest id wins,
        // which is the newest row.
        return main()
            .rawQuery(QStringLiteral("SELECT id FROM administration WHERE title = ? ORDER BY id DESC"), {title})
            .first()
            .toInt("id");
    }

    // Members are destroyed in reverse order, so the fake outlives the server that is configured
    // to call it.
    FakeNsiService nsi;
    std::unique_ptr<HttpTestServer> server;
    httplib::Headers manager;
};

} // namespace

TEST(AdministrationFrmoImportTest, ListsTheRegionsByName)
{
    ImportServer s;
    const auto r = s.server->request("GET", "/api/v1/administration/frmo-import/subjects", s.manager);
    ASSERT_EQ(r.status, 200) << r.body;
    // The fake holds the regions as 2, 1, 3. The answer is sorted by name, leaves out region 3
    // because its name is empty, and pads the two-digit code to five digits, "99" to "99000".
    EXPECT_EQ(
        r.answer(),
        JsonValue::parse(R"({"subjects":[)"
                    R"({"id":"1","name":"Тестовая область","codeOkato":"99","okato5":"99000","codeFns":"99"},)"
                    R"({"id":"2","name":"Яблоневая область","codeOkato":"96","okato5":"96000","codeFns":"96"}]})"));
    EXPECT_EQ(s.nsi.requests().front().size, 200);
}

TEST(AdministrationFrmoImportTest, ARegionLandsAsOneNewSubtree)
{
    ImportServer s;
    const auto r = s.import();
    ASSERT_EQ(r.status, 200) << r.body;
    const qint64 root = r.answer()["rootAdministrationId"].get<qint64>();
    EXPECT_EQ(r.answer(),
              JsonValue::parse(
                  QStringLiteral(R"({"regionName":"Тестовая область","districtCount":3,)"
                                 R"("organizationCount":4,"unassignedOrganizationCount":1,"rootAdministrationId":%1})")
                      .arg(root)
                      .toStdString()));
    // Three pages of the classifier and two of the register, in pages of 1000.
    const auto requests = s.nsi.requests();
    // A fatal check, because the lines below index into the list: 2300 rows take three pages and
    // 1500 take two.
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].identifier, kOkato);
    EXPECT_EQ(requests[2].page, 3);
    EXPECT_EQ(requests[3].identifier, kFrmo);
    for (const auto &request : requests)
        EXPECT_EQ(request.size, 1000);

    EXPECT_TRUE(s.main()
                    .rawQuery(QStringLiteral("SELECT parent_id FROM administration WHERE id = ?"), {root})
                    .first()
                    .isNull("parent_id"));
    // Districts come first and the organisation without a district follows them. A district's
    // external id is its full territory code.
    EXPECT_EQ(s.childrenOf(root), (QStringList{QStringLiteral("Алексеевский район|259|99200000000"),
                                               QStringLiteral("Борисовский район|259|99210000000"),
                                               QStringLiteral("Вязовский район|259|99400000000"),
                                               QStringLiteral("Областная больница|15|1.2.6")}));
    // Organisations keep the register's order, row 1 before row 7; sorted by title they would
    // stand the other way round.
    EXPECT_EQ(s.childrenOf(s.idOf(QStringLiteral("Вязовский район"))),
              (QStringList{QStringLiteral("ЦРБ Вязовская|15|1.2.1"), QStringLiteral("Вязовский ФАП|15|1.2.7")}));
    EXPECT_EQ(s.childrenOf(s.idOf(QStringLiteral("Борисовский район"))),
              QStringList{QStringLiteral("Борисовская больница|15|3")});
    EXPECT_EQ(s.childrenOf(s.idOf(QStringLiteral("Алексеевский район"))),
              QStringList{QStringLiteral("ЦРБ Алексеевская|15|1.2.2")});
    // One region, three districts and five organisations, the unassigned one included.
    EXPECT_EQ(s.count(), 1 + 3 + 5);

    // A second import adds a second subtree after the first.
    const auto again = s.import();
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(s.count(), 2 * 9);
    EXPECT_EQ(s.main()
                  .rawQuery(QStringLiteral("SELECT sort FROM administration WHERE id = ?"),
                            {again.answer()["rootAdministrationId"].get<qint64>()})
                  .first()
                  .toInt("sort"),
              1);
}

TEST(AdministrationFrmoImportTest, AFailedDownloadWritesNothing)
{
    ImportServer s;
    s.nsi.setOverride([](const FakeNsiService::Request &r) -> std::optional<FakeNsiService::Answer> {
        // The refusal comes with HTTP status 200, so it can be recognised only from the body. By
        // then the classifier and the first register page have been read, and still nothing may be
        // stored.
        if (r.identifier == kFrmo && r.page == 2)
            return FakeNsiService::Answer{
                200, R"({"result":"ERROR","resultText":"Превышен лимит запросов","resultCode":"429"})"};
        return std::nullopt;
    });
    const auto refused = s.import();
    EXPECT_EQ(refused.status, 500);
    // The x delimiters are needed because the text contains a closing bracket followed by a quote,
    // which would end a plain raw string.
    EXPECT_EQ(refused.answer(), JsonValue::parse(R"x({"error":"Превышен лимит запросов (429)"})x"));
    EXPECT_EQ(s.count(), 0);

    s.nsi.setOverride([](const FakeNsiService::Request &r) -> std::optional<FakeNsiService::Answer> {
        if (r.identifier == kOkato && r.page == 2)
            return FakeNsiService::Answer{502, "<html>Bad Gateway</html>", "text/html"};
        return std::nullopt;
    });
    const auto gateway = s.import();
    EXPECT_EQ(gateway.status, 500);
    EXPECT_EQ(gateway.answer(), JsonValue::parse(R"({"error":"HTTP 502: <html>Bad Gateway</html>"})"));
    // The error text quotes the remote answer, but the configured user key must not reach the
    // caller with it.
    EXPECT_EQ(gateway.body.find(FakeNsiService::kUserKey), std::string::npos);
    EXPECT_EQ(s.count(), 0);

    // An answer that is not JSON is a format failure of the request.
    s.nsi.setOverride([](const FakeNsiService::Request &) -> std::optional<FakeNsiService::Answer> {
        return FakeNsiService::Answer{200, "<html>", "text/html"};
    });
    // The 502 above also had an HTML body but was reported by its HTTP status with 500; here the
    // status is 200, so the failure is the unreadable body and the import answers 400.
    EXPECT_EQ(s.import().status, 400);
    EXPECT_EQ(s.count(), 0);
}
