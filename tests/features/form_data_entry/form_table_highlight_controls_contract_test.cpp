// The contract of FormTableHighlightControlsStore: the controls a table highlights, over both stores.
#include "form_data_entry_contract.h"

#include "features/form_data_entry/data/form_table_highlight_controls_store.h"

namespace {

// Adds nothing to the shared contract fixture but the section's type and a suite name of its own,
// under which the tests are instantiated.
class FormTableHighlightControlsContractTest : public FormDataEntrySectionContractTest<FormTableHighlightControlsStore> {};

} // namespace

INSTANTIATE_STORE_CONTRACT(FormTableHighlightControlsContractTest);

TEST_P(FormTableHighlightControlsContractTest, HighlightControlsOfATable)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    FDE_REQUIRE_ROUTE(*stores, "/form-controls?kind=interForm&filter=all");
    const QList<FormTableHighlightControl> controls = section().loadTableHighlightControls(ids().tableF11_1000);
    // Twice as many as the intra-table controls counted at the end, so this load must not be
    // narrowed to those.
    ASSERT_EQ(controls.size(), 4);
    const auto layout = store().loadTableLayout(ids().tableF11_1000);
    const FormTableControlHighlightIndex index = FormTableCellHighlight::controlIndexReporting(
        controls, QStringLiteral("Ф11"), *layout, {}, QStringLiteral("(1000)"));
    // The entry is optional, and the next line dereferences it, so a missing one has to stop the
    // test here.
    ASSERT_TRUE(index[QStringLiteral("0_c0")]);
    EXPECT_GE(index[QStringLiteral("0_c0")]->intraTableCount, 1);
    EXPECT_EQ(store().loadIntraTableControls(ids().tableF11_1000).size(), 2);
}
