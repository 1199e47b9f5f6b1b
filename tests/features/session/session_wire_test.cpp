/*
 * Checks the JSON form in which a working session goes from server to client, without a server or
 * files. One function writes the session, and the other lays such an answer over the client's own
 * settings. The year, storage, report level and storage list come from the answer, while the
 * server address and some other settings stay the client's. Personal values such as recent logins
 * are cleared.
 */
#include "features/session/data/session_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

// Sets the fields the tests look at to values other than their defaults, so that a kept, a
// replaced and a cleared value can be told apart.
AppRuntimeConfig baseSettings()
{
    AppRuntimeConfig b;
    b.year = 2024;
    b.databases = {{"Своя", "/home/base"}};
    b.activeDatabasePath = "/home/base";
    b.activeSubReportId = 3;
    b.serverClient.url = "http://srv:17890";
    b.updateKey = "key";
    b.nsi.userKey = "nsi";
    b.recentAppUserLogins = {"anna"};
    b.userUi.worksheetZoom = 2.0;
    b.managerPassword = "hash";
    b.controlAi.model = "m";
    return b;
}

} // namespace

TEST(SessionWire, ServerWritesWorkingSession)
{
    AppRuntimeConfig c;
    c.year = 2025;
    c.databases = {{"Основная", "/srv/db"}, {"Архив", "/srv/old"}};
    c.activeDatabasePath = "/srv/db";
    // Comparing the text fixes the order of the keys as well as the values. Without a report level
    // null is written, and without a server address the serverClient object stays empty but
    // present.
    EXPECT_EQ(sessionToJson(c).dump(),
              R"({"year":2025,"activeDatabasePath":"/srv/db","activeSubReportId":null,"databases":[{"title":"Основная","path":"/srv/db"},{"title":"Архив","path":"/srv/old"}],"serverClient":{}})");
    c.activeSubReportId = 4;
    c.serverClient.url = "http://x";
    const Json written = sessionToJson(c);
    EXPECT_EQ(written["activeSubReportId"], 4);
    EXPECT_EQ(written["serverClient"].dump(), R"({"url":"http://x"})");
}

TEST(SessionWire, ClientTakesSessionOverItsOwnSettings)
{
    const AppRuntimeConfig base = baseSettings();
    // Of the three storages only the first survives, with the blanks around its title removed; the
    // one without a title and the bare number are skipped without an error.
    const AppRuntimeConfig c = sessionFromJson(
        Json::parse(R"({"year":2025,"activeDatabasePath":"/srv/db","activeSubReportId":7,
                        "databases":[{"title":" Основная ","path":"/srv/db"},{"title":"","path":"/x"},5],
                        "serverClient":{"url":"http://other"}})"),
        base);
    EXPECT_EQ(c.year, 2025);
    EXPECT_EQ(c.activeDatabasePath, "/srv/db");
    EXPECT_EQ(c.activeSubReportId, 7);
    EXPECT_EQ(c.databases, (QList<DatabaseStorageEntry>{{"Основная", "/srv/db"}}));
    // The address in the answer is ignored: the client keeps the one it already uses.
    EXPECT_EQ(c.serverClient.url, "http://srv:17890");
    EXPECT_EQ(c.updateKey, "key");
    EXPECT_EQ(c.controlAi.model, "m");
    EXPECT_TRUE(c.nsi.userKey.isEmpty());
    EXPECT_TRUE(c.recentAppUserLogins.isEmpty());
    EXPECT_EQ(c.userUi, UserUiConfig());
    EXPECT_TRUE(c.managerPassword.isEmpty());
}

TEST(SessionWire, MissingOrNullValuesKeepTheClientsOwn)
{
    const AppRuntimeConfig base = baseSettings();
    // Three answers without a usable value: an empty list with nulls, a list whose entries lack a
    // title or a path, and an empty object. All leave the client's values in place, so a null
    // level keeps 3 instead of clearing it.
    for (const char *answer : {R"({"databases":[],"activeSubReportId":null,"activeDatabasePath":null})",
                               R"({"databases":[{"title":"  ","path":"/x"},{"title":"A","path":""}]})", "{}"}) {
        const AppRuntimeConfig c = sessionFromJson(Json::parse(answer), base);
        EXPECT_EQ(c.databases, base.databases) << answer;
        EXPECT_EQ(c.activeSubReportId, 3) << answer;
        EXPECT_EQ(c.activeDatabasePath, "/home/base") << answer;
        EXPECT_EQ(c.year, 2024) << answer;
    }
    // A value of the wrong type is an error, unlike a missing one: the text "2025" is not turned
    // into a number.
    for (const char *bad : {R"({"year":"2025"})", R"({"databases":{}})", R"({"activeSubReportId":"1"})"})
        EXPECT_THROW(sessionFromJson(Json::parse(bad), base), AppError) << bad;
}
