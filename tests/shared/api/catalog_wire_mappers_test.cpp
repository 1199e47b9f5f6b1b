#include "shared/api/catalog_wire_mappers.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(CatalogWire, AdministrationTree)
{
    AdministrationRecord rec{5, "ЦРБ", 2, 7, true, 3, "A-17"};
    AdministrationTreeNode root{{2, "Район", std::nullopt, 0, false, 0, ""}, {{rec, {}}}};
    const Json written = administrationTreeNodeToJson(root);
    EXPECT_EQ(written.dump(),
              R"({"record":{"id":2,"title":"Район","parentId":null,"medicalType":0,"country":false,"sort":0,"orvanta1Id":""},"children":[{"record":{"id":5,"title":"ЦРБ","parentId":2,"medicalType":7,"country":true,"sort":3,"orvanta1Id":"A-17"},"children":[]}]})");
    EXPECT_EQ(administrationTreeNodeFromJson(written), root);

    const QList<AdministrationTreeNode> tree = administrationTreeFromJsonList(
        j(R"([1, {"record":{"id":1,"title":"A"},"children":["x",{"record":{"id":2,"title":"B"}}]}])"));
    ASSERT_EQ(tree.size(), 1);
    ASSERT_EQ(tree[0].children.size(), 1);
    EXPECT_EQ(tree[0].children[0].record.title, "B");

    for (const char *bad : {R"({"children":[]})", R"({"record":5})", R"({"record":{"id":"1","title":"A"}})",
                            R"({"record":{"id":1,"title":"A","country":"yes"}})"})
        EXPECT_THROW(administrationTreeNodeFromJson(j(bad)), AppError) << bad;
}

TEST(CatalogWire, MedicalTypes)
{
    MedicalTypeTreeNode node{{3, "Больницы", 1, std::nullopt, false}, {{{4, "Детские", 0, 3, true}, {}}}};
    const Json written = medicalTypeTreeNodeToJson(node);
    EXPECT_EQ(written["record"].dump(), R"({"id":3,"type":"Больницы","sort":1,"parentId":null,"inheritFormsFromParent":false})");
    EXPECT_EQ(medicalTypeTreeNodeFromJson(written), node);
    EXPECT_EQ(medicalTypeTreeFromJsonList(Json::array({written})), QList<MedicalTypeTreeNode>{node});
    EXPECT_THROW(medicalTypeTreeNodeFromJson(j(R"({"children":[]})")), AppError);

    const MedicalTypeDropdownRow row{4, "- Детские", false};
    EXPECT_EQ(medicalTypeDropdownRowToJson(row).dump(), R"({"id":4,"displayLabel":"- Детские","selectable":false})");
    EXPECT_EQ(medicalTypeDropdownRowsFromJson(j(R"([{"id":4,"displayLabel":"- Детские","selectable":false},{"id":5,"displayLabel":"X"}])")),
              (QList<MedicalTypeDropdownRow>{row, {5, "X", true}}));
}

TEST(CatalogWire, Users)
{
    const AppUserRecord user = appUserRecordFromJson(
        j(R"({"id":7,"login":"anna","userType":"Supervisor","administrationIds":[5,2,5],"summaryReportIds":[]})"));
    EXPECT_EQ(user.userType, AppUserType::user);
    EXPECT_EQ(user.administrationIds, (QList<qint64>{2, 5}));
    EXPECT_FALSE(user.hasPassword);

    AppUserRecord full{8, "boris", AppUserType::supervisor, {9, 1}, {4, 3}, true};
    const Json written = appUserRecordToJson(full);
    EXPECT_EQ(written.dump(),
              R"({"id":8,"login":"boris","userType":"supervisor","administrationIds":[1,9],"summaryReportIds":[3,4],"hasPassword":true})");
    full.administrationIds = {1, 9};
    full.summaryReportIds = {3, 4};
    EXPECT_EQ(appUserRecordFromJson(written), full);
    EXPECT_EQ(appUserRecordsFromJsonList(Json::array({written, 3})), QList<AppUserRecord>{full});

    for (const char *bad : {R"({"id":7,"login":"a","userType":"user","administrationIds":[3.0]})",
                            R"({"id":7,"login":"a"})", R"({"id":7,"login":"a","userType":"user","summaryReportIds":5})",
                            R"({"id":7,"login":"a","userType":"user","hasPassword":"no"})"})
        EXPECT_THROW(appUserRecordFromJson(j(bad)), AppError) << bad;
}

TEST(CatalogWire, UserDrafts)
{
    AppUserDraft draft;
    draft.login = "  anna ";
    draft.administrationIds = {5, 1};
    draft.summaryReportIds = {9, 2};
    draft.newPassword = QString();
    EXPECT_EQ(appUserDraftToJson(draft).dump(),
              R"({"login":"anna","userType":"user","administrationIds":[1,5],"summaryReportIds":[2,9]})");

    draft.userType = AppUserType::supervisor;
    draft.newPassword = "s3cret";
    draft.clearPassword = true;
    const Json written = appUserDraftToJson(draft);
    EXPECT_EQ(written.dump(),
              R"({"login":"anna","userType":"supervisor","administrationIds":[1,5],"summaryReportIds":[2,9],"newPassword":"s3cret","clearPassword":true})");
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

TEST(CatalogWire, Controls)
{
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
    const Json written = controlRecordToJson(c);
    EXPECT_EQ(written.dump(),
              R"({"formName":"Ф30","tableName":null,"leftExpression":"СТР[1]","rightExpression":"СТР[2]","relation":">=","cycl":"","comment":"","origin":"user","userName":"anna"})");
    EXPECT_EQ(controlRecordFromJson(written), c);

    Json withId = written;
    withId["id"] = 3.8;
    EXPECT_EQ(controlRecordFromJson(withId).id, 3);
    EXPECT_EQ(controlRecordFromJson(withId, 44).id, 44);
    EXPECT_THROW(controlRecordFromJson(j(R"({"relation":1})")), AppError);
}

TEST(CatalogWire, SummaryReportsAndLevels)
{
    const SummaryReport bare = summaryReportFromJson(j(R"({"id":"x","includeAdministration":[3.0, 4]})"));
    EXPECT_EQ(bare.id, 0);
    EXPECT_EQ(bare.includeAdministration, (QList<qint64>{3, 4}));
    EXPECT_TRUE(bare.needRecalc);
    EXPECT_EQ(bare.dateUpdate.toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(bare.dateRecalc);
    EXPECT_FALSE(summaryReportToJson(bare).contains("dateRecalc"));
    EXPECT_THROW(summaryReportFromJson(j(R"({"includeAdministration":["3"]})")), AppError);

    SummaryReport full;
    full.id = 4;
    full.title = "Свод";
    full.orvanta1Id = "S1";
    full.includeAdministration = {9, 2};
    full.sort = 1;
    full.needRecalc = false;
    full.dateRecalc = QDateTime::fromMSecsSinceEpoch(1700000000123);
    full.dateUpdate = QDateTime::fromMSecsSinceEpoch(1700000000456);
    full.useForCalculatedForms = true;
    const Json written = summaryReportToJson(full);
    EXPECT_EQ(written.dump(),
              R"({"id":4,"title":"Свод","orvanta1Id":"S1","includeAdministration":[9,2],"sort":1,"needRecalc":false,"dateRecalc":1700000000123,"dateUpdate":1700000000456,"useForCalculatedForms":true})");
    EXPECT_EQ(summaryReportFromJson(written), full);

    const SubReport level{2, "Городской", 5};
    EXPECT_EQ(subReportToJson(level).dump(), R"({"id":2,"title":"Городской","sort":5})");
    EXPECT_EQ(subReportFromJson(subReportToJson(level)), level);
    EXPECT_THROW(subReportFromJson(j(R"({"id":2,"title":"x"})")), AppError);
}

TEST(CatalogWire, Indicators)
{
    IndicatorMethodologyTreeNode tree{{1, "Методика", std::nullopt, 0}, {{{2, "Раздел", 1, 3}, {}}}};
    const Json written = indicatorMethodologyTreeNodeToJson(tree);
    EXPECT_EQ(written["children"][0]["record"].dump(), R"({"id":2,"title":"Раздел","parentId":1,"sort":3})");
    EXPECT_EQ(indicatorMethodologyTreeNodeFromJson(written), tree);
    EXPECT_EQ(indicatorMethodologyTreeNodeFromJson(j(R"({"children":[{}]})")),
              (IndicatorMethodologyTreeNode{{}, {{{}, {}}}}));
    EXPECT_THROW(indicatorMethodologyTreeNodeFromJson(j(R"({"record":[]})")), AppError);
    EXPECT_EQ(indicatorMethodologyTreeFromJsonList(Json::array({written})).size(), 1);

    const IndicatorAxisTitle columns = indicatorAxisTitleFromJson(j(R"({"type":"columns","axisIndex":2.5})"));
    EXPECT_EQ(columns.type, IndicatorTitleAxisType::row);
    EXPECT_EQ(columns.size, 80);
    EXPECT_EQ(columns.axisIndex, 2);
    const IndicatorAxisTitle title{5, 1, IndicatorTitleAxisType::column, 0, "Показатель", 120};
    EXPECT_EQ(indicatorAxisTitleToJson(title).dump(),
              R"({"id":5,"indicatorsId":1,"type":"column","axisIndex":0,"title":"Показатель","size":120})");
    EXPECT_EQ(indicatorAxisTitleFromJson(indicatorAxisTitleToJson(title)), title);

    const IndicatorFormulaCell cell{6, 1, 2, 3, std::nullopt};
    EXPECT_EQ(indicatorFormulaCellToJson(cell).dump(), R"({"id":6,"indicatorsId":1,"row":2,"column":3,"formula":null})");
    EXPECT_EQ(indicatorFormulaCellFromJson(indicatorFormulaCellToJson(cell)), cell);
    EXPECT_EQ(indicatorFormulaCellFromJson(j(R"({"formula":"Ф30Т[1000]"})")).formula, "Ф30Т[1000]");
    EXPECT_THROW(indicatorFormulaCellFromJson(j(R"({"formula":3})")), AppError);

    const struct {
        const char *text;
        IndicatorFormulaReplaceScope scope;
    } scopes[] = {{"selectedColumn", IndicatorFormulaReplaceScope::selectedColumn},
                  {"selectedRow", IndicatorFormulaReplaceScope::selectedRow},
                  {"selectedcolumn", IndicatorFormulaReplaceScope::allFormulasInTable},
                  {"", IndicatorFormulaReplaceScope::allFormulasInTable}};
    for (const auto &s : scopes)
        EXPECT_EQ(indicatorFormulaReplaceScopeFromJson(QString::fromUtf8(s.text)), s.scope) << s.text;
    EXPECT_EQ(indicatorFormulaReplaceScopeFromJson(Json(3)), IndicatorFormulaReplaceScope::allFormulasInTable);
}
