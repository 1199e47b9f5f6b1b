/*
 * Pins the JSON form of user records and drafts in both directions by comparing the exact written
 * text and reading it back. Id lists are written sorted, while reading forgives an unknown user
 * type but throws AppError on values of the wrong kind.
 */
#include "features/users/data/users_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(UsersWire, Users)
{
    // "Supervisor" with a capital is not the known word, so the type falls back to the plain user.
    // The ids 5, 2, 5 come out sorted and without the repeat, and a missing hasPassword reads as
    // false.
    const AppUserRecord user = appUserRecordFromJson(
        j(R"({"id":7,"login":"anna","userType":"Supervisor","administrationIds":[5,2,5],"summaryReportIds":[]})"));
    EXPECT_EQ(user.userType, AppUserType::user);
    EXPECT_EQ(user.administrationIds, (QList<qint64>{2, 5}));
    EXPECT_FALSE(user.hasPassword);

    AppUserRecord full{8, "boris", AppUserType::supervisor, {9, 1}, {4, 3}, true};
    const Json written = appUserRecordToJson(full);
    EXPECT_EQ(written.dump(),
              R"({"id":8,"login":"boris","userType":"supervisor","administrationIds":[1,9],"summaryReportIds":[3,4],"hasPassword":true})");
    // Writing sorted the lists, so the original has to be sorted too before it can equal what is
    // read back.
    full.administrationIds = {1, 9};
    full.summaryReportIds = {3, 4};
    EXPECT_EQ(appUserRecordFromJson(written), full);
    // The element 3 is no object; the list reader drops it and keeps the rest.
    EXPECT_EQ(appUserRecordsFromJsonList(Json::array({written, 3})), QList<AppUserRecord>{full});

    // A single bad record does throw: a real in an id list, no userType, a number in place of a
    // list, a text in place of a flag.
    for (const char *bad : {R"({"id":7,"login":"a","userType":"user","administrationIds":[3.0]})",
                            R"({"id":7,"login":"a"})", R"({"id":7,"login":"a","userType":"user","summaryReportIds":5})",
                            R"({"id":7,"login":"a","userType":"user","hasPassword":"no"})"})
        EXPECT_THROW(appUserRecordFromJson(j(bad)), AppError) << bad;
}

TEST(UsersWire, UserDrafts)
{
    AppUserDraft draft;
    draft.login = "  anna ";
    draft.administrationIds = {5, 1};
    draft.summaryReportIds = {9, 2};
    // A password that is set but null counts as none: the key is left out, as is clearPassword
    // while it is false.
    draft.newPassword = QString();
    EXPECT_EQ(appUserDraftToJson(draft).dump(),
              R"({"login":"anna","userType":"user","administrationIds":[1,5],"summaryReportIds":[2,9]})");

    draft.userType = AppUserType::supervisor;
    draft.newPassword = "s3cret";
    draft.clearPassword = true;
    const Json written = appUserDraftToJson(draft);
    EXPECT_EQ(written.dump(),
              R"({"login":"anna","userType":"supervisor","administrationIds":[1,5],"summaryReportIds":[2,9],"newPassword":"s3cret","clearPassword":true})");
    // The id comes from the argument, as the written draft carries none.
    const AppUserDraft read = appUserDraftFromJson(written, 12);
    EXPECT_EQ(read.id, 12);
    EXPECT_EQ(read.login, "anna");
    EXPECT_EQ(read.userType, AppUserType::supervisor);
    EXPECT_EQ(read.newPassword, "s3cret");
    EXPECT_TRUE(read.clearPassword);

    const AppUserDraft empty = appUserDraftFromJson(j("{}"));
    EXPECT_EQ(empty, AppUserDraft());
    EXPECT_THROW(appUserDraftFromJson(j(R"({"administrationIds":["1"]})")), AppError);
}
