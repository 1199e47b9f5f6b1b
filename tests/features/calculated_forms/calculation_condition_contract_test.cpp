// The calculation conditions and the institution-type tree through both
// stores: the local one on the fixture year, the remote one through a real
// server on the same year. None of the store's deliberate differences
// touches them.
#include "calculation_conditions_contract.h"

namespace {

class CalculationConditionContractTest : public CalculationConditionsContractTest {
protected:
    qint64 table() { return ids().tableF99_1000; }

    CalculatedConditionRecord record(qint64 row, qint64 column) const
    {
        CalculatedConditionRecord r;
        r.tableId = stores->year().ids().tableF99_1000;
        r.rowIndex = row;
        r.columnIndex = column;
        r.calcType = CalculatedAggregationType::sum;
        r.formula = QStringLiteral("Ф11Т[1000]СТР1ГР3 ");
        r.conditionText = QStringLiteral("ТИП=1\nИ ТЕР=2");
        r.koeff = 12;
        r.country = true;
        r.types = QStringLiteral("[2,5]");
        r.average = true;
        return r;
    }
};

} // namespace

INSTANTIATE_STORE_CONTRACT(CalculationConditionContractTest);

TEST_P(CalculationConditionContractTest, ReadsTheStoredConditionsOfATable)
{
    const QList<CalculatedConditionRecord> all = section().loadCalculatedConditions(table());
    ASSERT_EQ(all.size(), 2);
    const auto count = section().loadCalculatedCondition(0, 1, table());
    ASSERT_TRUE(count);
    EXPECT_EQ(count->calcType, CalculatedAggregationType::cnt);
    EXPECT_EQ(count->types, QString::number(ids().typeHospitals));
    EXPECT_FALSE(section().loadCalculatedCondition(1, 1, table()));
    EXPECT_TRUE(section().loadCalculatedConditions(ids().tableF11_1000).isEmpty());
}

// A table the year does not hold is not found by any call on its
// conditions; the stored ones stay.
TEST_P(CalculationConditionContractTest, AnUnknownTableIsNotFound)
{
    const qint64 unknown = 987654;
    CalculatedConditionRecord written = record(1, 1);
    written.tableId = unknown;
    EXPECT_TRUE(refusedAsNotFound([&] { section().loadCalculatedConditions(unknown); }));
    EXPECT_TRUE(refusedAsNotFound([&] { section().loadCalculatedCondition(1, 0, unknown); }));
    EXPECT_TRUE(refusedAsNotFound([&] { section().upsertCalculatedCondition(written); }));
    EXPECT_TRUE(refusedAsNotFound([&] { section().deleteCalculatedCondition(1, 0, unknown); }));
    EXPECT_EQ(section().loadCalculatedConditions(table()).size(), 2);
}

// Row, column and cell targets are three different rows of the table, and
// an upsert replaces every column of the one at its address.
TEST_P(CalculationConditionContractTest, UpsertAndDeleteByAddress)
{
    struct Case {
        const char *name;
        qint64 row;
        qint64 column;
    };
    const Case cases[] = {{"whole row", 1, -1}, {"whole column", -1, 1}, {"cell", 0, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CalculatedConditionRecord first = record(c.row, c.column);
        section().upsertCalculatedCondition(first);
        EXPECT_EQ(section().loadCalculatedCondition(c.column, c.row, table()), first);
        CalculatedConditionRecord second = first;
        second.calcType = CalculatedAggregationType::cnt;
        second.formula.clear();
        second.conditionText = QStringLiteral("  ");
        second.koeff = 1;
        second.country = false;
        second.types = QStringLiteral("*");
        second.average = false;
        section().upsertCalculatedCondition(second);
        EXPECT_EQ(section().loadCalculatedCondition(c.column, c.row, table()), second);
    }
    EXPECT_EQ(section().loadCalculatedConditions(table()).size(), 5);
    section().deleteCalculatedCondition(-1, 1, table());
    EXPECT_FALSE(section().loadCalculatedCondition(-1, 1, table()));
    EXPECT_TRUE(section().loadCalculatedCondition(1, -1, table()));
    // Deleting what is not there is no error.
    section().deleteCalculatedCondition(-1, 1, table());
    EXPECT_EQ(section().loadCalculatedConditions(table()).size(), 4);
}

TEST_P(CalculationConditionContractTest, InstitutionTypeTreeBySortThenId)
{
    stores->year().addMedicalType(QStringLiteral("Роддома"), 0, ids().typeHospitals);
    const QList<MedicalTypeNodeForEntry> tree = section().loadMedicalTypesTreeForFormulas();
    ASSERT_EQ(tree.size(), 2);
    EXPECT_EQ(tree[0].type, QStringLiteral("Больницы"));
    ASSERT_EQ(tree[0].children.size(), 2);
    EXPECT_EQ(tree[0].children[0].type, QStringLiteral("Роддома"));
    EXPECT_EQ(tree[0].children[1].id, ids().typeChildHospitals);
    EXPECT_TRUE(tree[1].children.isEmpty());
}
