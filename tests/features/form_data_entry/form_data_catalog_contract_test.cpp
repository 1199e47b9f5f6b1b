// The contract of FormDataCatalogStore: the catalogue data entry reads, and clearing a form or an organisation, over both stores.
#include "form_data_entry_contract.h"

#include "shared/data/form_data_catalog_store.h"

namespace {

// Fixes the section type: section() is the catalogue part, and store() is used to look at cells
// through the whole repository.
class FormDataCatalogContractTest : public FormDataEntrySectionContractTest<FormDataCatalogStore> {};

} // namespace

INSTANTIATE_STORE_CONTRACT(FormDataCatalogContractTest);

TEST_P(FormDataCatalogContractTest, FormsOfATypeAreItsEffectiveForms)
{
    FDE_REQUIRE_ROUTE(*stores, "/medical-types/1/forms");
    const QList<FormDataFormSummary> forms = section().loadFormsForMedicalType(ids().typeChildHospitals);
    ASSERT_EQ(forms.size(), 2);
    EXPECT_EQ(forms[0].id, ids().formF11);
    // The list includes calculated forms, marked by a flag; Ф11 comes first and the calculated
    // form second.
    EXPECT_TRUE(forms[1].calculated);
    EXPECT_EQ(section().loadFormsForMedicalType(ids().typeClinics).size(), 1);
}

TEST_P(FormDataCatalogContractTest, CatalogueReadsAndClears)
{
    FDE_REQUIRE_ROUTE(*stores, "/report-forms");
    EXPECT_EQ(section().loadAllFormSummaries().size(), 2);
    const QList<FormDataTableSummary> tables = section().loadTablesForForm(ids().formF11);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].tableName, QStringLiteral("(1000)"));
    EXPECT_EQ(section().loadTableIdsForForm(ids().formF11), (QList<qint64>{ids().tableF11_1000, ids().tableF11_2000}));
    // Ф11 accounts for two of these three tables, so the list spans the forms of the year.
    EXPECT_EQ(section().loadAllFormTableIds().size(), 3);
    // An unknown table id gives the plain fallback title here, whereas reading the cells of an
    // unknown table is refused as not found.
    EXPECT_EQ(store().loadTableFillScreenTitle(999999), QStringLiteral("Таблица"));

    // Clears one form for one organisation; the check reads the second table, so clearing only the
    // first would fail.
    section().clearCellValuesForForm(ids().formF11, ids().orgNorthHospital, kYear);
    EXPECT_TRUE(store().loadCellValues(ids().orgNorthHospital, ids().tableF11_2000, kYear).isEmpty());
    // Clears by organisation with no form named. The southern hospital is used because its cells
    // are still present after the step above.
    section().clearCellValuesForHospital(ids().orgSouthHospital, kYear);
    EXPECT_TRUE(store().loadCellValues(ids().orgSouthHospital, ids().tableF11_1000, kYear).isEmpty());
}

TEST_P(FormDataCatalogContractTest, OrganisationTreeAndLocalOnlyOperations)
{
    FDE_REQUIRE_ROUTE(*stores, "/administration/tree");
    // The roots are territories and their children are the organisations: two below the first, and
    // Больница Южная below the second.
    const QList<OrganisationTreeNode> tree = section().loadAdministrationTree();
    ASSERT_EQ(tree.size(), 2);
    EXPECT_EQ(tree[0].children.size(), 2);
    EXPECT_EQ(tree[1].children[0].title, QStringLiteral("Больница Южная"));
    // The organisations a summary counts: the summary reports store's
    // contract (summary_recalculation_contract_test.cpp).
}
