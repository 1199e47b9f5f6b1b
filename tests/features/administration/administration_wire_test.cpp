/*
 * Checks that an administration tree survives the way to JSON and back, and how reading treats bad
 * input. Lists drop entries that are not objects, while a single node with a broken record throws.
 */
#include "features/administration/data/administration_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(AdministrationWire, AdministrationTree)
{
    AdministrationRecord rec{5, "ЦРБ", 2, 7, true, 3, "A-17"};
    AdministrationTreeNode root{{2, "Район", std::nullopt, 0, false, 0, ""}, {{rec, {}}}};
    const Json written = administrationTreeNodeToJson(root);
    EXPECT_EQ(written.dump(),
              R"({"record":{"id":2,"title":"Район","parentId":null,"medicalType":0,"country":false,"sort":0,"orvanta1Id":""},"children":[{"record":{"id":5,"title":"ЦРБ","parentId":2,"medicalType":7,"country":true,"sort":3,"orvanta1Id":"A-17"},"children":[]}]})");
    EXPECT_EQ(administrationTreeNodeFromJson(written), root);

    // The 1 and the "x" are dropped, one on each level. Node B has no children key, which reads as
    // an empty list.
    const QList<AdministrationTreeNode> tree = administrationTreeFromJsonList(
        j(R"([1, {"record":{"id":1,"title":"A"},"children":["x",{"record":{"id":2,"title":"B"}}]}])"));
    ASSERT_EQ(tree.size(), 1);
    ASSERT_EQ(tree[0].children.size(), 1);
    EXPECT_EQ(tree[0].children[0].record.title, "B");

    // In turn: no record, a record that is a number, an id given as text and a flag given as text.
    // Types are not converted.
    for (const char *bad : {R"({"children":[]})", R"({"record":5})", R"({"record":{"id":"1","title":"A"}})",
                            R"({"record":{"id":1,"title":"A","country":"yes"}})"})
        EXPECT_THROW(administrationTreeNodeFromJson(j(bad)), AppError) << bad;
}
