/*
 * Checks the JSON exchanged for sub-report levels in both directions: parsing an answer into
 * SubReport values, and building the list, the request bodies and the paths.
 */
#include "features/report_levels/data/report_levels_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

TEST(ReportLevelsWireTest, ListEntriesAreReadLeniently)
{
    const Json answer = Json::parse(R"({"items":[
        {"id":12.9,"title":"Городской","sort":-1.5},
        {"id":"7","title":"Районный","sort":true},
        5, null, "x",
        {"title":"Без номера"}
    ]})");
    // Six entries give three levels, because the non-objects 5, null and "x" are skipped.
    // Fractions are cut toward zero, so 12.9 reads as 12 and -1.5 as -1, and a number field of
    // another type, such as "7" or true, reads as 0.
    const QList<SubReport> levels = subReportListFromJson(answer);
    ASSERT_EQ(levels.size(), 3);
    EXPECT_EQ(levels[0], (SubReport{12, QString::fromUtf8("Городской"), -1}));
    EXPECT_EQ(levels[1], (SubReport{0, QString::fromUtf8("Районный"), 0}));
    EXPECT_EQ(levels[2], (SubReport{0, QString::fromUtf8("Без номера"), 0}));

    EXPECT_TRUE(subReportListFromJson(Json::parse("{}")).isEmpty());
    EXPECT_TRUE(subReportListFromJson(Json::parse(R"({"items":{}})")).isEmpty());
    // The title is the strict field: a wrong type or a missing title throws, while a missing or
    // non-array "items" only gives an empty list.
    EXPECT_THROW(subReportListFromJson(Json::parse(R"({"items":[{"id":1,"title":5}]})")), AppError);
    EXPECT_THROW(subReportListFromJson(Json::parse(R"({"items":[{"id":1}]})")), AppError);
}

TEST(ReportLevelsWireTest, ListAndBodies)
{
    EXPECT_EQ(subReportListToJson({{2, QString::fromUtf8("А"), 5}}).dump(),
              R"({"items":[{"id":2,"title":"А","sort":5}]})");
    EXPECT_EQ(subReportTitleBody(QStringLiteral(" x ")).dump(), R"({"title":" x "})");
    EXPECT_EQ(subReportMoveBody(true).dump(), R"({"move":"up"})");
    EXPECT_EQ(subReportMoveBody(false).dump(), R"({"move":"down"})");
    EXPECT_EQ(subReportSumBody({4, 7}).dump(), R"({"sourceIds":[4,7]})");
    EXPECT_EQ(reportLevelsPaths::level(3), QStringLiteral("/sub-reports/3"));
    EXPECT_EQ(reportLevelsPaths::sum(3), QStringLiteral("/sub-reports/3/sum"));
}
