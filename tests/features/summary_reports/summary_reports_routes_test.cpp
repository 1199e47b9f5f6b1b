#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

namespace {

// The ids of the answer's reports, in order.
std::vector<qint64> idsOf(const HttpTestServer::Result &r)
{
    std::vector<qint64> ids;
    for (const Json &report : r.json().value("reports", Json::array()))
        ids.push_back(report.value("id", qint64(0)));
    return ids;
}

} // namespace

TEST(SummaryReportsRoutesTest, TheListFollowsTheSummaryReportRight)
{
    HttpTestServer server;
    LocalDatabase &db = *server.context().databases().main;
    db.execute(QStringLiteral("DELETE FROM summary_reports"));
    const auto add = [&db](const QString &title, int sort, bool calculated) {
        return db.rawInsert(
            QStringLiteral("INSERT INTO summary_reports (title, sort, date_update, use_for_calculated_forms) "
                           "VALUES (?, ?, 0, ?)"),
            {title, sort, calculated ? 1 : 0});
    };
    const qint64 first = add(QStringLiteral("Первый"), 0, true);
    const qint64 second = add(QStringLiteral("Второй"), 1, false);
    const qint64 third = add(QStringLiteral("Третий"), 2, true);

    const AppUserRecord plain = server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
    const AppUserRecord boss = server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
    server.addUser(QStringLiteral("nobody"), QStringLiteral("pw"));
    for (const auto &[user, report] :
         {std::pair{plain.id, second}, std::pair{plain.id, third}, std::pair{boss.id, first}})
        db.rawInsert(QStringLiteral("INSERT INTO user_summary_reports (user_id, summary_report_id) VALUES (?, ?)"),
                     {user, report});
    const auto asPlain = HttpTestServer::bearer(server.login(QStringLiteral("plain"), QStringLiteral("pw")));
    const auto asBoss = HttpTestServer::bearer(server.login(QStringLiteral("boss"), QStringLiteral("pw")));
    const auto asNobody = HttpTestServer::bearer(server.login(QStringLiteral("nobody"), QStringLiteral("pw")));
    const auto asManager = HttpTestServer::bearer(server.loginAsManager());

    const struct {
        const char *name;
        httplib::Headers caller;
        std::string query;
        std::vector<qint64> expected;
    } cases[] = {
        {"plain user", asPlain, "", {second, third}},
        {"plain user asking for all", asPlain, "?forAdmin=1", {second, third}},
        {"user without assignments", asNobody, "?forAdmin=1", {}},
        {"supervisor without forAdmin", asBoss, "", {first}},
        {"supervisor for the users screen", asBoss, "?forAdmin=1", {first, second, third}},
        {"supervisor with another forAdmin", asBoss, "?forAdmin=true", {first}},
        {"manager", asManager, "", {first, second, third}},
        {"calculated forms", asManager, "?forCalculatedForms=1", {first, third}},
        {"calculated forms of a user", asPlain, "?forCalculatedForms=1", {third}},
        {"calculated forms with another value", asManager, "?forCalculatedForms=yes", {first, second, third}},
    };
    for (const auto &c : cases) {
        const auto r = server.request("GET", "/api/v1/summary-reports" + c.query, c.caller);
        ASSERT_EQ(r.status, 200) << c.name << " " << r.body;
        EXPECT_EQ(idsOf(r), c.expected) << c.name;
    }
    EXPECT_EQ(server.request("GET", "/api/v1/summary-reports").status, 401);
}
