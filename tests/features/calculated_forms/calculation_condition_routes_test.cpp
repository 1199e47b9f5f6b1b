// The calculation-condition routes: who may read and write them, and what
// the server makes of bad addresses and bodies.
#include "../form_data_entry/form_data_entry_test_stores.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One server on the fixture year with four kinds of caller, each represented by the headers it
// sends.
class CalculationConditionRoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This call also fills the year, which nothing else here sets and which conditions()
        // dereferences, so it has to come first.
        server = FormDataEntryTestStores::serverOnFixtureYear(year);
        server->addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        server->addUser(QStringLiteral("chief"), QStringLiteral("pw"), AppUserType::supervisor);
        plain = HttpTestServer::bearer(server->login(QStringLiteral("plain"), QStringLiteral("pw")));
        supervisor = HttpTestServer::bearer(server->login(QStringLiteral("chief"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server->loginAsManager());
    }

    std::string conditions() const
    {
        return "/api/v1/form-data-entry/tables/" + std::to_string(year->ids().tableF99_1000) + "/calculation-conditions";
    }

    // Declared before the server, so it is destroyed after it and the year outlives the server
    // that works on it.
    std::optional<FixtureYear> year;
    std::unique_ptr<HttpTestServer> server;
    // The first of these is never filled, so its requests carry no token.
    httplib::Headers none, plain, supervisor, manager;
};

// The address inside is table 0, row 0, column 0 on purpose: it differs from the paths it is sent
// to, which shows which of the two is used.
const std::string kBody =
    R"({"condition": {"tableId": 0, "rowIndex": 0, "columnIndex": 0, "calcType": "sum", "formula": "Ф11Т[1000]СТР1ГР3"}})";

} // namespace

// Reading needs only a login, while writing needs a supervisor or the service manager: 401 stands
// for no token and 403 for a login without the right.
TEST_F(CalculationConditionRoutesTest, RightsTable)
{
    struct Row {
        std::string name, method, path, body;
        int none, plain, supervisor, manager;
    };
    // The two permitted deletes aim at the same address with no upsert listed between them, so 204
    // is also the answer when the row is already gone.
    const std::vector<Row> rows = {
        {"type tree", "GET", "/api/v1/form-data-entry/medical-types-tree", "", 401, 200, 200, 200},
        {"list", "GET", conditions(), "", 401, 200, 200, 200},
        {"one", "GET", conditions() + "/1/2", "", 401, 200, 200, 200},
        {"upsert", "PUT", conditions() + "/0/-1", kBody, 401, 403, 200, 200},
        {"delete", "DELETE", conditions() + "/0/-1", "", 401, 403, 204, 204},
    };
    std::vector<HttpCase> cases;
    for (const Row &r : rows) {
        // The headers are held by pointer here and copied only when the case is added.
        const std::pair<const char *, std::pair<const httplib::Headers *, int>> callers[] = {
            {"no token", {&none, r.none}},
            {"plain user", {&plain, r.plain}},
            {"supervisor", {&supervisor, r.supervisor}},
            {"service manager", {&manager, r.manager}}};
        for (const auto &[who, expected] : callers)
            cases.push_back({r.name + " / " + who, r.method, r.path, *expected.first, r.body, expected.second, {}});
    }
    runHttpCases(*server, cases);
}

TEST_F(CalculationConditionRoutesTest, AddressesAndBodies)
{
    // Spelled out in full because conditions() always names a table that exists.
    const std::string missingTable = "/api/v1/form-data-entry/tables/999999/calculation-conditions/0/0";
    runHttpCases(*server, {
        {"index below -1", "GET", conditions() + "/-2/0", manager, "", 400,
         R"({"error": "Некорректные tableId, rowIndex или columnIndex"})"},
        {"index not a number", "PUT", conditions() + "/x/0", manager, kBody, 400,
         R"({"error": "Некорректные tableId, rowIndex или columnIndex"})"},
        {"no condition object", "PUT", conditions() + "/0/0", manager, R"({"x": 1})", 400,
         R"({"error": "condition: ожидается объект"})"},
        {"unknown table", "PUT", missingTable, manager, kBody, 404, R"({"error": "Table not found"})"},
        {"nothing stored", "GET", conditions() + "/1/1", manager, "", 200, R"({"condition": null})"},
    });
    // A calc type the table does not know is refused, and nothing is stored.
    const auto bad = server->request("PUT", conditions() + "/1/1", manager,
                                     R"({"condition": {"rowIndex": 1, "columnIndex": 1, "calcType": "avg"}})");
    EXPECT_EQ(bad.status, 400);
    // Asked of the database itself, since the status alone would not show whether a row had been
    // left behind.
    EXPECT_TRUE(year->main().rawQuery("SELECT 1 FROM calculation_conditions WHERE row_index = 1 AND column_index = 1",
                                      {}).isEmpty());
    // The address of the path wins over the body's.
    ASSERT_EQ(server->request("PUT", conditions() + "/1/-1", manager, kBody).status, 200);
    // The body says row 0, column 0 and the path says row 1, column -1; exactly one row must be
    // found at the path's address.
    EXPECT_EQ(year->main()
                  .rawQuery("SELECT COUNT(*) AS n FROM calculation_conditions WHERE table_id = ? AND row_index = 1 AND "
                            "column_index = -1",
                            {year->ids().tableF99_1000})[0]
                  .toInt("n"),
              1);
}
