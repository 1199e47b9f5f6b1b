/*
 * Checks the JSON reading and writing of the indicator records by comparing written text exactly,
 * reading it back, and feeding in partial or badly typed input. Absent keys give default values,
 * and an unknown word for an enumeration gives its fallback member. A record or formula of the
 * wrong JSON type raises AppError instead.
 */
#include "features/indicators/data/indicators_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(IndicatorsWire, Indicators)
{
    IndicatorMethodologyTreeNode tree{{1, "Методика", std::nullopt, 0}, {{{2, "Раздел", 1, 3}, {}}}};
    const Json written = indicatorMethodologyTreeNodeToJson(tree);
    EXPECT_EQ(written["children"][0]["record"].dump(), R"({"id":2,"title":"Раздел","parentId":1,"sort":3})");
    EXPECT_EQ(indicatorMethodologyTreeNodeFromJson(written), tree);
    // A missing record and an empty child both become default values: the child is kept as a node,
    // not dropped.
    EXPECT_EQ(indicatorMethodologyTreeNodeFromJson(j(R"({"children":[{}]})")),
              (IndicatorMethodologyTreeNode{{}, {{{}, {}}}}));
    EXPECT_THROW(indicatorMethodologyTreeNodeFromJson(j(R"({"record":[]})")), AppError);
    EXPECT_EQ(indicatorMethodologyTreeFromJsonList(Json::array({written})).size(), 1);

    // The accepted word is "column", so "columns" falls back to row. The fraction is cut, 2.5 to
    // 2, and the missing size becomes 80.
    const IndicatorAxisTitle columns = indicatorAxisTitleFromJson(j(R"({"type":"columns","axisIndex":2.5})"));
    EXPECT_EQ(columns.type, IndicatorTitleAxisType::row);
    EXPECT_EQ(columns.size, 80);
    EXPECT_EQ(columns.axisIndex, 2);
    const IndicatorAxisTitle title{5, 1, IndicatorTitleAxisType::column, 0, "Показатель", 120};
    EXPECT_EQ(indicatorAxisTitleToJson(title).dump(),
              R"({"id":5,"indicatorsId":1,"type":"column","axisIndex":0,"title":"Показатель","size":120})");
    EXPECT_EQ(indicatorAxisTitleFromJson(indicatorAxisTitleToJson(title)), title);

    const IndicatorFormulaCell cell{6, 1, 2, 3, std::nullopt};
    // The text is compared as a whole, so key order counts too, and an empty formula must be
    // written as null, not left out.
    EXPECT_EQ(indicatorFormulaCellToJson(cell).dump(), R"({"id":6,"indicatorsId":1,"row":2,"column":3,"formula":null})");
    EXPECT_EQ(indicatorFormulaCellFromJson(indicatorFormulaCellToJson(cell)), cell);
    EXPECT_EQ(indicatorFormulaCellFromJson(j(R"({"formula":"Ф30Т[1000]"})")).formula, "Ф30Т[1000]");
    EXPECT_THROW(indicatorFormulaCellFromJson(j(R"({"formula":3})")), AppError);

    // Matching is case-sensitive: "selectedcolumn" falls back to allFormulasInTable, as the empty
    // text does.
    const struct {
        const char *text;
        IndicatorFormulaReplaceScope scope;
    } scopes[] = {{"selectedColumn", IndicatorFormulaReplaceScope::selectedColumn},
                  {"selectedRow", IndicatorFormulaReplaceScope::selectedRow},
                  {"selectedcolumn", IndicatorFormulaReplaceScope::allFormulasInTable},
                  {"", IndicatorFormulaReplaceScope::allFormulasInTable}};
    for (const auto &s : scopes)
        EXPECT_EQ(indicatorFormulaReplaceScopeFromJson(QString::fromUtf8(s.text)), s.scope) << s.text;
    // Here even a value that is not a string takes the fallback instead of throwing.
    EXPECT_EQ(indicatorFormulaReplaceScopeFromJson(Json(3)), IndicatorFormulaReplaceScope::allFormulasInTable);
}
