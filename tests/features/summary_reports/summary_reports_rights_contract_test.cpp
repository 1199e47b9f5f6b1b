/*
 * Checks that a caller's rights come out the same through the local repository and through the
 * server. For each kind of caller a new RightsYear is built with two reports, three users and a
 * store acting for that caller. The test runs a fixed list of calls in order, turns each ending
 * into a short text with outcome() and compares it with a table. A snapshot before and after each
 * refused call shows that nothing was written.
 */
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/remote_summary_reports_repository.h"
#include "features/users/data/local_users_repository.h"

#include "core/utils/app_error.h"
#include "shared/api/orvanta_api_client.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The same caller meets the same rights on both roads: the local store over
// the year's files and the server's routes, both on one year where S1 is
// assigned to a plain user and to one supervisor and S2 to nobody.

namespace {

// The manager's account comes with the test server; the other three callers map to users that
// RightsYear adds.
enum class Caller { plainWithS1, supervisorWithS1, supervisorWithNothing, serviceManager };

const char *callerName(Caller c)
{
    switch (c) {
    case Caller::plainWithS1:
        return "plain user with S1";
    case Caller::supervisorWithS1:
        return "supervisor with S1";
    case Caller::supervisorWithNothing:
        return "supervisor with nothing";
    case Caller::serviceManager:
        return "service manager";
    }
    return "";
}

// A year with S1 and S2 (one figure each), the three users, and the store
// of one kind working for one of them.
class RightsYear {
public:
    RightsYear(StoreKind kind, Caller caller)
    {
        // The manager is expected to see exactly S1 and S2, so reports already in the year have to
        // go.
        main().execute(QStringLiteral("DELETE FROM summary_reports"));
        s1 = main().rawInsert(QStringLiteral("INSERT INTO summary_reports (title, sort, date_update) VALUES ('S1', 0, 0)"));
        s2 = main().rawInsert(QStringLiteral("INSERT INTO summary_reports (title, sort, date_update) VALUES ('S2', 1, 0)"));
        // One figure per report gives the snapshot something to lose if a refused call deletes or
        // recalculates.
        for (qint64 id : {s1, s2})
            userData().execute(QStringLiteral("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, "
                                              "\"column\", \"row\", data) VALUES (?, 0, 2025, 1, 2, 2, 7)"),
                               {id});
        const qint64 form = main().rawInsert(
            QStringLiteral("INSERT INTO forms (form_name, title, sort, calculated) VALUES ('F', 'F', 0, 0)"));
        main().rawInsert(QStringLiteral("INSERT INTO form_tables (form_id, table_name, title, fixed_columns, "
                                        "fixed_rows, float_type, scan) VALUES (?, '(1000)', '', 1, 1, 0, 0)"),
                         {form});
        // Uses the form's id, as an .rps import expects, and fits the year and table. A refusal
        // can then come from the caller's rights and not from the text.
        importLine = QStringLiteral("\"5\",\"2025\",\"%1\",\"(1000)\",\"2\",\"2\"").arg(form);
        const AppUserRecord plain = _server.addUser(QStringLiteral("plain"), QStringLiteral("pw"));
        const AppUserRecord boss = _server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        const AppUserRecord loner =
            _server.addUser(QStringLiteral("loner"), QStringLiteral("pw"), AppUserType::supervisor);
        for (qint64 user : {plain.id, boss.id})
            main().rawInsert(QStringLiteral("INSERT INTO user_summary_reports (user_id, summary_report_id) VALUES (?, ?)"),
                             {user, s1});

        // The manager is the default; asUser() replaces all three values together, so that the
        // login used for the server and the session used locally name the same person.
        QString login = QStringLiteral("manager");
        QString password = QStringLiteral("manager-secret");
        AppUserSession session = AppUserSession::serviceManager();
        const auto asUser = [&](const AppUserRecord &user) {
            login = user.login;
            password = QStringLiteral("pw");
            // The user is read again from the database, because the record returned by addUser()
            // is older than the assignments inserted above.
            session = appUserSessionOf(*LocalUsersRepository(_server.context().databases().main).findById(user.id));
        };
        if (caller == Caller::plainWithS1)
            asUser(plain);
        else if (caller == Caller::supervisorWithS1)
            asUser(boss);
        else if (caller == Caller::supervisorWithNothing)
            asUser(loner);

        // The caller's identity travels differently on the two roads: the local store is given the
        // session directly, while the remote client logs in and leaves it to the server to know
        // who is asking.
        if (kind == StoreKind::local) {
            auto local = std::make_unique<LocalSummaryReportsRepository>(_server.context().databases().main,
                                                                          _server.context().databases().userFormData);
            local->setCaller(session);
            _store = std::move(local);
        } else {
            _client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()),
                                                         QString());
            _client->loginValue(login, password);
            _store = std::make_unique<RemoteSummaryReportsRepository>(*_client);
        }
    }

    SummaryReportsRepository &store() { return *_store; }
    LocalDatabase &main() { return *_server.context().databases().main; }
    LocalDatabase &userData() { return *_server.context().databases().userFormData; }

    // Headers, assignments and figures: everything a refused call could touch.
    std::string snapshot()
    {
        // Rows are read in a fixed order, so equal contents give equal text. need_recalc and
        // date_update are included to catch a header that was touched without a visible change.
        std::string out;
        for (const SqlRow &row : main().rawQuery(QStringLiteral(
                 "SELECT id, title, include_administration, need_recalc, date_update FROM summary_reports ORDER BY id")))
            for (const char *c : {"id", "title", "include_administration", "need_recalc", "date_update"})
                out += row.toString(c).toStdString() + "|";
        for (const SqlRow &row :
             main().rawQuery(QStringLiteral("SELECT user_id, summary_report_id FROM user_summary_reports ORDER BY 1, 2")))
            out += row.toString("user_id").toStdString() + ">" + row.toString("summary_report_id").toStdString() + "|";
        for (const SqlRow &row : userData().rawQuery(
                 QStringLiteral("SELECT summary_report_id, year, data FROM summary_data ORDER BY 1, 2")))
            out += row.toString("summary_report_id").toStdString() + ":" + row.toString("data").toStdString() + "|";
        return out;
    }

    qint64 s1 = 0, s2 = 0;
    QString importLine; // one line that fits the year's one table

private:
    // Declared first and so destroyed last: the store and the client go before the server whose
    // databases and port they use.
    HttpTestServer _server;
    std::unique_ptr<OrvantaApiClient> _client;
    std::unique_ptr<SummaryReportsRepository> _store;
};

const std::string kOk = "ok";
// The texts are compared in full, so both roads have to refuse with the same words and not just
// the same code.
const std::string kSupervisorsOnly = "403 Нет доступа: действие доступно только управляющему";
const std::string kNoRight = "403 Нет доступа к сводному отчёту";

// "ok", "403 <text>" for a refusal, anything else with its kind.
std::string outcome(const std::function<void()> &call)
{
    // A refusal is told apart from other failures. A missing report or a lost connection gives
    // "failed ...", which matches no entry of the table, so it cannot pass for a refusal.
    try {
        call();
        return kOk;
    } catch (const AppError &e) {
        if (e.kind() == AppError::Kind::Forbidden)
            return "403 " + e.message().toStdString();
        return "failed " + e.fullText().toStdString();
    } catch (const std::exception &e) {
        return std::string("failed ") + e.what();
    }
}

// Keeps the order of the list, so comparing ids also checks the order in which reports come back.
std::vector<qint64> idsOf(const QList<SummaryReport> &reports)
{
    std::vector<qint64> ids;
    for (const SummaryReport &r : reports)
        ids.push_back(r.id);
    return ids;
}

class SummaryReportsRightsContract : public ::testing::TestWithParam<StoreKind> {};

} // namespace

TEST_P(SummaryReportsRightsContract, EachCallerMayDoTheSameOnBothRoads)
{
    struct Expected {
        Caller caller;
        bool seesS1, seesS2;
        // insert, header S1, header S2, composition S2, recalculate S1,
        // recalculate S2, export S1, import S1, delete [S2]
        std::vector<std::string> outcomes;
    };
    // A plain user with S1 may recalculate and export it but not change it. She gets the
    // supervisors' text even for S2, so for changes her role is checked before the assignment;
    // recalculating S2 gives the text about the report instead. A supervisor with nothing may
    // still create a report.
    const Expected table[] = {
        {Caller::plainWithS1,
         true,
         false,
         {kSupervisorsOnly, kSupervisorsOnly, kSupervisorsOnly, kSupervisorsOnly, kOk, kNoRight, kOk, kSupervisorsOnly,
          kSupervisorsOnly}},
        {Caller::supervisorWithS1, true, false, {kOk, kOk, kNoRight, kNoRight, kOk, kNoRight, kOk, kOk, kNoRight}},
        {Caller::supervisorWithNothing,
         false,
         false,
         {kOk, kNoRight, kNoRight, kNoRight, kNoRight, kNoRight, kNoRight, kNoRight, kNoRight}},
        {Caller::serviceManager, true, true, {kOk, kOk, kOk, kOk, kOk, kOk, kOk, kOk, kOk}},
    };
    for (const Expected &e : table) {
        SCOPED_TRACE(callerName(e.caller));
        // A new year for each caller, since the permitted calls change it: a manager's run ends
        // with S2 deleted.
        RightsYear year(GetParam(), e.caller);
        SummaryReportsRepository &repo = year.store();
        std::vector<qint64> visible;
        if (e.seesS1)
            visible.push_back(year.s1);
        if (e.seesS2)
            visible.push_back(year.s2);
        EXPECT_EQ(idsOf(repo.loadAll()), visible);

        // Stays 0 when the insert is refused, as the exception comes before the assignment. The
        // check of the new report further down is then skipped.
        qint64 created = 0;
        // The order has to match the outcomes listed in Expected. All calls share one year, so
        // deleting S2 comes last; earlier, it would leave the other calls on S2 without a report.
        const std::vector<std::function<void()>> calls = {
            [&] { created = repo.insertReport(QStringLiteral("Свод по Северному району")); },
            [&] { repo.updateReportHeader(year.s1, QStringLiteral("Иной"), QString(), false); },
            [&] { repo.updateReportHeader(year.s2, QStringLiteral("Иной"), QString(), false); },
            [&] { repo.updateIncludeAdministration(year.s2, {1, 2}); },
            [&] { repo.recalculate(year.s1, 2025); },
            [&] { repo.recalculate(year.s2, 2025); },
            [&] { repo.exportSummaryDataLegacyFile(year.s1, true, 2025); },
            [&] { repo.importSummaryDataLegacyFile(true, year.s1, year.importLine, 2025); },
            [&] { repo.deleteReports({year.s2}); },
        };
        // The loop indexes both lists with the same number, so a call added without its outcome
        // stops here.
        ASSERT_EQ(calls.size(), e.outcomes.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i));
            // Taken anew before each call, because the permitted ones in between change the data.
            const std::string before = year.snapshot();
            EXPECT_EQ(outcome(calls[i]), e.outcomes[i]);
            if (e.outcomes[i] != kOk) {
                EXPECT_EQ(year.snapshot(), before) << "a refused call wrote something";
            }
            // What the caller created is in her list at once.
            if (i == 0 && created) {
                // This holds even for the supervisor with nothing, whose session or login was set
                // up before the report existed. The change of the composition shows that she may
                // also edit it, not just see it.
                const std::vector<qint64> listed = idsOf(repo.loadAll());
                EXPECT_NE(std::find(listed.begin(), listed.end(), created), listed.end());
                EXPECT_EQ(outcome([&] { repo.updateIncludeAdministration(created, {1}); }), kOk);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, SummaryReportsRightsContract, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return std::string(storeKindName(info.param)); });
