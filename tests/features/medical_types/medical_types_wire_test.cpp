/*
 * Checks that medical type trees and dropdown rows turn into the expected JSON and can be read
 * back from it.
 */
#include "features/medical_types/data/medical_types_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(MedicalTypesWire, MedicalTypes)
{
    // A parent with one child covers both a null and a set parentId, and the round trip also goes
    // through the nested list.
    MedicalTypeTreeNode node{{3, "Больницы", 1, std::nullopt, false}, {{{4, "Детские", 0, 3, true}, {}}}};
    const Json written = medicalTypeTreeNodeToJson(node);
    EXPECT_EQ(written["record"].dump(), R"({"id":3,"type":"Больницы","sort":1,"parentId":null,"inheritFormsFromParent":false})");
    EXPECT_EQ(medicalTypeTreeNodeFromJson(written), node);
    EXPECT_EQ(medicalTypeTreeFromJsonList(Json::array({written})), QList<MedicalTypeTreeNode>{node});
    // A node without its record is refused rather than filled with defaults.
    EXPECT_THROW(medicalTypeTreeNodeFromJson(j(R"({"children":[]})")), AppError);

    const MedicalTypeDropdownRow row{4, "- Детские", false};
    EXPECT_EQ(medicalTypeDropdownRowToJson(row).dump(), R"({"id":4,"displayLabel":"- Детские","selectable":false})");
    // The second row leaves out "selectable", which then reads as true.
    EXPECT_EQ(medicalTypeDropdownRowsFromJson(j(R"([{"id":4,"displayLabel":"- Детские","selectable":false},{"id":5,"displayLabel":"X"}])")),
              (QList<MedicalTypeDropdownRow>{row, {5, "X", true}}));
}
