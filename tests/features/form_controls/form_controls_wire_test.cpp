/*
 * Checks how a control record is read from JSON and written back. Absent or null fields take
 * defaults, wrongly typed ones throw AppError, and a written record reads back as an equal one.
 * The written text is compared whole, so the order of the keys counts as well.
 */
#include "features/form_controls/data/form_controls_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(FormControlsWire, Controls)
{
    // The origin is trimmed and compared without regard to case, so " MSK " is msk; null and
    // unknown names both become main.
    const struct {
        const char *origin;
        FormControlOrigin expected;
    } origins[] = {{R"(" MSK ")", FormControlOrigin::msk}, {"null", FormControlOrigin::main},
                   {R"("robot")", FormControlOrigin::main}, {R"("ai")", FormControlOrigin::ai}};
    for (const auto &o : origins) {
        const Json obj = j((std::string(R"({"origin":)") + o.origin + "}").c_str());
        EXPECT_EQ(controlRecordFromJson(obj).origin, o.expected) << o.origin;
    }
    const ControlRecord bare = controlRecordFromJson(j("{}"));
    EXPECT_EQ(bare.relation, "=");
    EXPECT_FALSE(bare.id);
    EXPECT_FALSE(bare.formName);

    ControlRecord c;
    c.formName = "Ф30";
    c.leftExpression = "СТР[1]";
    c.rightExpression = "СТР[2]";
    c.relation = ">=";
    c.origin = FormControlOrigin::user;
    c.userName = "anna";
    // An absent id is left out of the output, while an absent table name is written as null.
    const Json written = controlRecordToJson(c);
    EXPECT_EQ(written.dump(),
              R"({"formName":"Ф30","tableName":null,"leftExpression":"СТР[1]","rightExpression":"СТР[2]","relation":">=","cycl":"","comment":"","origin":"user","userName":"anna"})");
    EXPECT_EQ(controlRecordFromJson(written), c);

    Json withId = written;
    // A fractional id loses its fraction, 3.8 giving 3, and an id passed as the second argument
    // wins over the one in the object.
    withId["id"] = 3.8;
    EXPECT_EQ(controlRecordFromJson(withId).id, 3);
    EXPECT_EQ(controlRecordFromJson(withId, 44).id, 44);
    EXPECT_THROW(controlRecordFromJson(j(R"({"relation":1})")), AppError);
}

TEST(FormControlsWire, MissingTextsDefaultAndIllTypedOnesFail)
{
    const ControlRecord r = controlRecordFromJson(
        j(R"({"formName": "Ф11", "tableName": null, "leftExpression": "a", "origin": " USER ", "userName": "ivanov"})"));
    EXPECT_FALSE(r.id.has_value());
    EXPECT_EQ(r.relation, "=");
    EXPECT_EQ(r.rightExpression, "");
    EXPECT_FALSE(r.tableName.has_value());
    EXPECT_EQ(r.origin, FormControlOrigin::user);
    EXPECT_EQ(json::dumpCompact(controlRecordToJson(r)),
              R"({"formName":"Ф11","tableName":null,"leftExpression":"a","rightExpression":"","relation":"=","cycl":"","comment":"","origin":"user","userName":"ivanov"})");
    // A value of the wrong type is not converted or replaced by a default, not even for the
    // origin, where an unknown name would pass.
    for (const char *bad : {R"({"formName": 5})", R"({"relation": true})", R"({"origin": 1})"})
        EXPECT_THROW(controlRecordFromJson(j(bad)), AppError) << bad;
}
