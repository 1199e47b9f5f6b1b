/*
 * Sends real HTTP requests to a test server running on the fixture year and checks who may read
 * the two fill-presence routes and what each caller gets back. Before a case runs, the fixture
 * creates the users, assigns two of them to a hospital and logs everyone in, keeping a set of
 * request headers per caller. One case crosses both routes with the callers and compares status
 * codes. The other reads the filled counts and shows that rights narrow the content of the answer,
 * not its status.
 */
#include "../form_data_entry/form_data_entry_test_stores.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Callers of the rights table: no token, a user without assignments, a user
// assigned to «ЦРБ Северная», a supervisor with the same assignment, a
// supervisor without any, the service manager.
class FormDataPrintRoutesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fills the optional year as well as returning the server, so it has to come first: the
        // assignments below dereference year.
        server = FormDataEntryTestStores::serverOnFixtureYear(year);
        server->addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        const AppUserRecord assignedUser = server->addUser(QStringLiteral("assigned"), QStringLiteral("pw"));
        year->assignUserToAdministration(assignedUser.id, year->ids().orgNorthHospital);
        server->addUser(QStringLiteral("chief"), QStringLiteral("pw"), AppUserType::supervisor);
        const AppUserRecord head = server->addUser(QStringLiteral("head"), QStringLiteral("pw"), AppUserType::supervisor);
        year->assignUserToAdministration(head.id, year->ids().orgNorthHospital);
        // Logins need the users created above, and each resulting token is stored as a ready
        // header set for the cases to pass along.
        assignedSupervisor = HttpTestServer::bearer(server->login(QStringLiteral("head"), QStringLiteral("pw")));
        plain = HttpTestServer::bearer(server->login(QStringLiteral("plain"), QStringLiteral("pw")));
        assigned = HttpTestServer::bearer(server->login(QStringLiteral("assigned"), QStringLiteral("pw")));
        supervisor = HttpTestServer::bearer(server->login(QStringLiteral("chief"), QStringLiteral("pw")));
        manager = HttpTestServer::bearer(server->loginAsManager());
    }

    // JSON object keys are strings, so the hospital id is turned into text before it is looked up
    // in an answer.
    std::string org() const { return std::to_string(year->ids().orgNorthHospital); }

    // Declared before the server, so it is destroyed after it; members go in reverse order of
    // declaration.
    std::optional<FixtureYear> year;
    std::unique_ptr<HttpTestServer> server;
    // none is never filled in SetUp, which makes it the request without a token.
    httplib::Headers none, plain, assigned, assignedSupervisor, supervisor, manager;
};

} // namespace

TEST_F(FormDataPrintRoutesTest, RightsTable)
{
    const struct {
        std::string name;
        std::string path;
    } rows[] = {
        {"catalogue", "/api/v1/form-data-entry/fill-presence/catalog"},
        {"counts", "/api/v1/form-data-entry/fill-presence/filled-counts"},
    };
    std::vector<HttpCase> cases;
    for (const auto &r : rows) {
        // Pointers refer to the fixture's header sets, and the order must match names below, since
        // both are read with the same index. Only the missing token is refused; a user without
        // assignments still gets 200.
        const std::pair<const httplib::Headers *, int> byCaller[] = {
            {&none, 401},       {&plain, 200},      {&assigned, 200}, {&assignedSupervisor, 200},
            {&supervisor, 200}, {&manager, 200}};
        const char *names[] = {"no token",           "plain user", "assigned user", "supervisor with organisations",
                               "supervisor without", "service manager"};
        // The bound is the length of byCaller and names; a new caller needs an entry in both and a
        // higher bound. Two routes by six callers give twelve cases.
        for (int i = 0; i < 6; ++i)
            cases.push_back({r.name + " / " + names[i], "GET", r.path, *byCaller[i].first, "", byCaller[i].second, {}});
    }
    runHttpCases(*server, cases);
}

TEST_F(FormDataPrintRoutesTest, FilledCountsFollowTheCallersRightsAndYear)
{
    // The caller's own organisations only, always of the working year.
    JsonValue counts = server->request("GET", "/api/v1/form-data-entry/fill-presence/filled-counts?year=2024", assigned)
                      .answer()["filledByHospital"];
    // The assigned user sees one hospital although the fixture has counts for two.
    EXPECT_EQ(counts.size(), 1u);
    EXPECT_TRUE(counts.contains(org()));
    // Without assignments the answer is an empty object, not an error or a missing field.
    EXPECT_EQ(server->request("GET", "/api/v1/form-data-entry/fill-presence/filled-counts", plain)
                  .answer()["filledByHospital"],
              JsonValue::object());
    // The manager still gets both hospitals when asking for 1999, so the year parameter does not
    // choose the data.
    EXPECT_EQ(server->request("GET", "/api/v1/form-data-entry/fill-presence/filled-counts?year=1999", manager)
                  .answer()["filledByHospital"]
                  .size(),
              2u);
}
