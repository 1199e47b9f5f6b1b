/*
 * Checks the records behind a batch of row and column changes, from their JSON form to the text
 * log of an applied batch. Operations name positions in the stored table, so the pivot tests carry
 * those numbers through earlier operations and back, and the preview tests show the resulting slot
 * order. Further tests group formula changes by the control, cell or indicator that owns them.
 * Operations are built in memory or read from literals, and no state passes between tests.
 */
#include "features/table_structure/domain/axis_mutation_draft_preview.h"
#include "shared/data/json.h"
#include "features/table_structure/domain/axis_mutation_entity_grouping.h"
#include "shared/domain/axis_mutation_applied_log.h"
#include "shared/domain/axis_mutation_journal_codec.h"
#include "shared/domain/axis_mutation_pivot_adjuster.h"
#include "shared/domain/axis_mutation_records.h"
#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

using Op = AxisMutationStructureOps;
using Kind = FormulaAxisKind;
using Mut = FormulaAxisMutationOp;

// Builds a normalised operation. Without a formula pivot the grid pivot is used for both, so
// passing an empty value cannot produce an operation that lacks one; callers that need that reset
// the field afterwards. With (row, insert, 4, 2, 0, 2) the grid pivot is 4 and the formula pivot
// 2.
Op op(Kind axis, Mut operation, qint64 pivot, qint64 count, qint64 delta = 0, std::optional<qint64> formulaPivot = {})
{
    Op o;
    o.axis = axis;
    o.operation = operation;
    o.schemaPivot = pivot;
    o.count = count;
    o.moveDelta = delta;
    o.formulaPivot = formulaPivot ? formulaPivot : std::optional<qint64>(pivot);
    o.normalizeTitles();
    return o;
}

TEST(AxisMutationRecords, StructureOperationReadingNormalisesMovesAndTitles)
{
    // For a move, count and delta are brought into line: a count of 3 alone gives delta 3, a delta
    // of -2 gives count 2, and a count of 0 is raised to 1 with delta 0. An insert keeps its count
    // of 0.
    struct Case {
        const char *json;
        Mut operation;
        qint64 count;
        qint64 delta;
    } cases[] = {
        {R"({"operation":"move","count":3})", Mut::move, 3, 3},
        {R"({"operation":"move","moveDelta":-2})", Mut::move, 2, -2},
        {R"({"operation":"move","count":0})", Mut::move, 1, 0},
        {R"({})", Mut::insert, 1, 0},
        {R"({"operation":"delete","count":2})", Mut::remove, 2, 0},
        {R"({"operation":"insert","count":0,"sideTitles":[{"1":"A"}]})", Mut::insert, 0, 0},
    };
    for (const auto &c : cases) {
        const Op o = axis_mutation_codec::structureOpsFromJson(json::parse(QByteArray(c.json)));
        EXPECT_EQ(o.operation, c.operation) << c.json;
        EXPECT_EQ(o.count, c.count) << c.json;
        EXPECT_EQ(o.moveDelta, c.delta) << c.json;
        // There is one title map per counted line, so the insert with count 0 drops the title it
        // was given.
        EXPECT_EQ(o.sideTitles.size(), std::max<qint64>(o.count, 0)) << c.json;
    }
    // One title map for two rows is padded with an empty second map. Inside a map, a key that is
    // not a number is dropped and a null title becomes empty text.
    const Op titled = axis_mutation_codec::structureOpsFromJson(json::parse(QByteArray(R"({"count":2,"sideTitles":[{"1":"A","x":"B","2":null}]})")));
    ASSERT_EQ(titled.sideTitles.size(), 2);
    EXPECT_EQ(titled.sideTitles[0], (QMap<qint64, QString>{{1, "A"}, {2, ""}}));
    EXPECT_TRUE(titled.sideTitles[1].isEmpty());
    // Unlike 0, a fractional or negative count is refused rather than rounded or raised.
    EXPECT_THROW(axis_mutation_codec::structureOpsFromJson(json::parse(QByteArray(R"({"count":1.5})"))), std::exception);
    EXPECT_THROW(axis_mutation_codec::structureOpsFromJson(json::parse(QByteArray(R"({"count":-1})"))), std::exception);
    // An ill-typed value names its key in Russian.
    for (const char *body : {R"({"axis":5})", R"({"count":"2"})"}) {
        try {
            axis_mutation_codec::structureOpsFromJson(json::parse(QByteArray(body)));
            ADD_FAILURE() << body;
        } catch (const AppError &error) {
            const QString text = error.message();
            EXPECT_TRUE(text.contains(QStringLiteral("ожидается"))) << body << text.toStdString();
            // The JSON library's own type name must not leak into the message shown to the user.
            EXPECT_FALSE(text.contains(QStringLiteral("String"))) << body;
        }
    }
}

TEST(AxisMutationRecords, ShortLabelsAndJoinedTitles)
{
    // The label gives sign, axis and pivot, and adds × with the count only above 1, so removing
    // one column is just −гр.7. For a move the arrow follows the sign of the delta and the number
    // after × is the distance.
    EXPECT_EQ(op(Kind::row, Mut::insert, 5, 3).shortLabel(), QStringLiteral("+стр.5×3"));
    EXPECT_EQ(op(Kind::col, Mut::remove, 7, 1).shortLabel(), QStringLiteral("−гр.7"));
    EXPECT_EQ(op(Kind::row, Mut::move, 4, 2, -2).shortLabel(), QStringLiteral("↑стр.4×2"));
    EXPECT_EQ(op(Kind::row, Mut::move, 4, 1, -1).shortLabel(), QStringLiteral("↑стр.4"));
    Op o = op(Kind::row, Mut::insert, 5, 1);
    // Titles are trimmed, empty ones skipped, and one equal to the title kept before it is
    // dropped, so four entries give two parts. Only neighbours are compared: A, B, A keeps all
    // three.
    o.sideTitles = {{{1, "Всего"}, {2, " Всего "}, {3, ""}, {4, "из них"}}};
    EXPECT_EQ(o.joinedSideTitle(0, 4), QStringLiteral("Всего -> из них"));
    o.sideTitles = {{{1, "A"}, {2, "B"}, {3, "A"}}};
    EXPECT_EQ(o.joinedSideTitle(0, 3), QStringLiteral("A -> B -> A"));
    // An index past the planned rows gives empty text, not a failure.
    EXPECT_EQ(o.joinedSideTitle(1, 3), QString());
}

TEST(AxisMutationRecords, ChangeItemAndHeaderRoundTrip)
{
    AxisMutationChangeItem item;
    item.id = "chg_001";
    item.before = "Ф11Т[1000]СТР[1]";
    item.afterAuto = "Ф11Т[1000]СТР[2]";
    item.checkStatus = AxisMutationCheckStatus::ok;
    const Json j = axis_mutation_codec::changeItemJson(item);
    // With no manual text the effective result is the automatic one. It is written as an extra
    // key, and reading it back must not turn it into a manual edit, so afterManual stays empty.
    EXPECT_EQ(j["effectiveAfter"].get<QString>(), item.afterAuto);
    const auto back = axis_mutation_codec::changeItemFromJson(j);
    EXPECT_EQ(back.afterAuto, item.afterAuto);
    EXPECT_FALSE(back.afterManual.has_value());
    EXPECT_EQ(back.checkStatus, AxisMutationCheckStatus::ok);

    // An unknown status falls back to draft, so the header can still be read; a known one is kept.
    const auto meta = axis_mutation_codec::batchMetaFromJson(json::parse(QByteArray(R"({"id":"b","status":"weird"})")));
    EXPECT_EQ(meta.status, AxisMutationBatchStatus::draft);
    EXPECT_EQ(axis_mutation_codec::batchMetaFromJson(json::parse(QByteArray(R"({"id":"b","status":"ready"})"))).status,
              AxisMutationBatchStatus::ready);
    // The id has no such fallback: a header without it is an error that names the key.
    try {
        axis_mutation_codec::batchMetaFromJson(json::parse(QByteArray(R"({"status":"draft"})")));
        ADD_FAILURE() << "a header without an id was read";
    } catch (const AppError &error) {
        EXPECT_EQ(error.kind(), AppError::Kind::InvalidArgument);
        EXPECT_EQ(error.argumentName(), QStringLiteral("id"));
        EXPECT_EQ(error.message(), QStringLiteral("ожидается строка"));
    }
    AxisMutationBatch empty;
    EXPECT_EQ(empty.summary(), QStringLiteral("ops=0"));
}

// The references and neighbour titles a scan writes into changes.json keep
// their keys in this order, and the readers take what other versions wrote.
TEST(AxisMutationRecords, ReferencesAsStoredAndRead)
{
    using namespace axis_mutation_codec;
    // A missing indicator id is still written, as null, and its path as empty text, so both
    // variants have the same keys.
    const struct {
        JsonHolder value;
        const char *text;
    } written[] = {
        {controlRef(7, QStringLiteral("cycl")), R"({"controlId":7,"field":"cycl"})"},
        {conditionRef(3, QStringLiteral("Ф1"), QStringLiteral("Т2"), 4, 5, QStringLiteral("formula"), 9),
         R"({"tableId":3,"formName":"Ф1","tableName":"Т2","rowIndex":4,"columnIndex":5,"field":"formula","rowid":9})"},
        {indicatorFormulaRef(11, 12, QStringLiteral("A › B"), 2, 3),
         R"({"formulaId":11,"indicatorsId":12,"indicatorsPath":"A › B","row":2,"column":3,"field":"formula"})"},
        {indicatorFormulaRef(11, std::nullopt, QString(), 2, 3),
         R"({"formulaId":11,"indicatorsId":null,"indicatorsPath":"","row":2,"column":3,"field":"formula"})"},
        {neighborTitle(6, QStringLiteral("Итого 6"), QStringLiteral("Итого")),
         R"({"index":6,"title":"Итого 6","titleStripped":"Итого"})"},
    };
    for (const auto &w : written)
        EXPECT_EQ(json::dumpCompact(*w.value), QByteArray(w.text));

    // The first write turns the null into an object. Setting formName again replaces the value in
    // place, so it still comes before field.
    Json ref = Json(nullptr);
    setRefText(ref, "formName", QStringLiteral("Ф"));
    setRefText(ref, "field", QStringLiteral("x"));
    setRefText(ref, "formName", QStringLiteral("Г"));
    EXPECT_EQ(json::dumpCompact(ref), QByteArray(R"({"formName":"Г","field":"x"})"));

    const Json read = Json::parse(R"({"i":4,"r":4.7,"n":-2.5,"s":"5","b":true,"z":null})");
    // The three readers differ on fractions and wrong types. refNumber cuts towards zero (4.7
    // gives 4, -2.5 gives -2), refInteger gives none for a fraction, and refStrictInt cuts like
    // refNumber but throws on text and booleans. Null and an absent key are none for all three.
    const struct {
        const char *key;
        std::optional<qint64> number, integer;
        bool strictThrows;
        std::optional<qint64> strict;
    } cases[] = {
        {"i", 4, 4, false, 4},
        {"r", 4, std::nullopt, false, 4},
        {"n", -2, std::nullopt, false, -2},
        {"s", std::nullopt, std::nullopt, true, std::nullopt},
        {"b", std::nullopt, std::nullopt, true, std::nullopt},
        {"z", std::nullopt, std::nullopt, false, std::nullopt},
        {"missing", std::nullopt, std::nullopt, false, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(refNumber(read, c.key), c.number);
        EXPECT_EQ(refInteger(read, c.key), c.integer);
        if (c.strictThrows)
            EXPECT_THROW(refStrictInt(read, c.key), AppError);
        else
            EXPECT_EQ(refStrictInt(read, c.key), c.strict);
    }
    EXPECT_EQ(refStrictString(read, "s"), QStringLiteral("5"));
    EXPECT_EQ(refStrictString(read, "z"), std::nullopt);
    EXPECT_THROW(refStrictString(read, "i"), AppError);
    // A value that is not an object has no keys to look up and reads as none.
    EXPECT_EQ(refNumber(Json::parse("[1]"), "i"), std::nullopt);
}

TEST(AxisMutationPivots, PositionsThroughEarlierOperations)
{
    // Two rows before 5, then one more before base row 5: it lands at 7.
    const QList<Op> inserts{op(Kind::row, Mut::insert, 5, 2), op(Kind::row, Mut::insert, 5, 1)};
    EXPECT_EQ(AxisMutationPivotAdjuster::schemaPositions(inserts), (QList<qint64>{5, 7}));
    // Rows 5 to 7 go. Row 6 lies inside the run and collapses to its start, 5; row 9 lies behind
    // it and moves up by three to 6.
    const QList<Op> deleted{op(Kind::row, Mut::remove, 5, 3)};
    EXPECT_EQ(AxisMutationPivotAdjuster::adjustSchemaPivot(Kind::row, 6, deleted), 5);
    EXPECT_EQ(AxisMutationPivotAdjuster::adjustSchemaPivot(Kind::row, 9, deleted), 6);
    // The second pivot is base row 6, which the earlier deletion has already moved up to 5.
    const QList<Op> deleteThenInsert{op(Kind::row, Mut::remove, 5, 1), op(Kind::row, Mut::insert, 6, 1)};
    EXPECT_EQ(AxisMutationPivotAdjuster::schemaPositions(deleteThenInsert)[1], 5);

    // A move carries one row, and its count holds only the distance. Moving row 4 by 2 puts it at
    // 6 while 5 and 6 step up to 4 and 5; by -2 it lands at 2 while 2 and 3 step down to 3 and 4.
    struct MoveCase {
        qint64 delta;
        qint64 base;
        qint64 after;
    } moves[] = {{2, 5, 4}, {2, 6, 5}, {2, 4, 6}, {-2, 2, 3}, {-2, 3, 4}, {-2, 4, 2}};
    for (const auto &m : moves) {
        const QList<Op> ops{op(Kind::row, Mut::move, 4, std::abs(m.delta), m.delta)};
        EXPECT_EQ(AxisMutationPivotAdjuster::adjustFormulaPivot(Kind::row, m.base, ops), m.after) << m.delta << " " << m.base;
        // The reverse mapping must undo the forward one for the moved row and for those it passed.
        EXPECT_EQ(AxisMutationPivotAdjuster::mapFinalLogicalToBase(Kind::row, m.after, ops), m.base);
    }
    // A header-row operation has no formula pivot: grid indices move, formula numbers do not.
    Op header = op(Kind::row, Mut::insert, 1, 1);
    header.formulaPivot.reset();
    EXPECT_EQ(AxisMutationPivotAdjuster::adjustFormulaPivot(Kind::row, 3, {header}), 3);
    EXPECT_EQ(AxisMutationPivotAdjuster::adjustSchemaPivot(Kind::row, 3, {header}), 4);
    // Many operations on one axis stay quick (each position computed once).
    QList<Op> many;
    for (int i = 0; i < 400; ++i)
        many.append(op(Kind::row, Mut::insert, 5, 1));
    // Every insertion stands before base row 5, so row 10 is pushed down by all 400.
    EXPECT_EQ(AxisMutationPivotAdjuster::adjustSchemaPivot(Kind::row, 10, many), 410);
}

TEST(AxisMutationPivots, InsertedRunsMapToNoneAndCarryPlannedTitles)
{
    // The two new rows stand before formula row 2, at grid row 4. In the final numbering they are
    // rows 2 and 3, so stored row 2 becomes 4.
    Op insert = op(Kind::row, Mut::insert, 4, 2, 0, 2);
    insert.sideTitles = {{{1, "Новая"}}, {{1, "Вторая"}, {2, "строка"}}};
    const QList<Op> ops{insert};
    EXPECT_FALSE(AxisMutationPivotAdjuster::mapFinalLogicalToBase(Kind::row, 3, ops).has_value());
    EXPECT_EQ(AxisMutationPivotAdjuster::mapFinalLogicalToBase(Kind::row, 4, ops), 2);
    // Final row 3 is the second new row and takes the second title map, its parts joined by an
    // arrow. Row 4 is a stored row and has no planned title.
    EXPECT_EQ(AxisMutationDraftPreview::plannedRowTitleForFinalLogical(3, 2, ops), QStringLiteral("Вторая -> строка"));
    EXPECT_FALSE(AxisMutationDraftPreview::plannedRowTitleForFinalLogical(4, 2, ops).has_value());
}

TEST(AxisMutationPreview, SlotsInFinalOrder)
{
    using K = AxisMutationPreviewSlotKind;
    // Writes the slots as one string: + for a new line, the base number for a kept one, and the
    // number after a minus for a deleted one. Only new slots may lack a base index, as the others
    // are dereferenced.
    const auto kinds = [](const QList<AxisMutationPreviewSlot> &s) {
        QString out;
        for (const auto &x : s)
            out += x.kind == K::inserted ? QStringLiteral("+")
                 : x.kind == K::deleted  ? QStringLiteral("-%1").arg(*x.baseIndex)
                                         : QString::number(*x.baseIndex);
        return out;
    };
    // Removing row 3 twice marks it once. A move past either end stops there: row 2 moved by 9
    // ends up last. A deleted row still takes part in moves, so in the last case its slot goes to
    // the front and stays marked as deleted.
    struct Case {
        QList<Op> ops;
        QString rows;
    } cases[] = {
        {{op(Kind::row, Mut::insert, 5, 2), op(Kind::row, Mut::insert, 5, 1)}, "1234+++56"},
        {{op(Kind::row, Mut::remove, 3, 1), op(Kind::row, Mut::remove, 3, 1)}, "12-3456"},
        {{op(Kind::row, Mut::move, 2, 9, 9)}, "134562"},
        {{op(Kind::row, Mut::remove, 2, 1), op(Kind::row, Mut::move, 2, 1, -5)}, "-213456"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kinds(AxisMutationDraftPreview::build(3, 6, c.ops).rowSlots), c.rows);
    // A deleted column keeps its slot, so the count stays at 3.
    EXPECT_EQ(AxisMutationDraftPreview::build(3, 6, {op(Kind::col, Mut::remove, 2, 1)}).colSlots.size(), 3);
}

TEST(AxisMutationReview, GroupsPerOwnerWithWorstStatus)
{
    const auto item = [](const char *id, AxisMutationChangeKind kind, Json ref, AxisMutationCheckStatus status) {
        AxisMutationChangeItem c;
        c.id = id;
        c.kind = kind;
        c.ref = std::move(ref);
        c.checkStatus = status;
        return c;
    };
    // Five changes with three owners: two fields of control 7, two fields of one table cell, and
    // one indicator formula.
    QList<AxisMutationChangeItem> items{
        item("chg_001", AxisMutationChangeKind::control, {{"controlId", 7}, {"field", "left_expression"}}, AxisMutationCheckStatus::ok),
        item("chg_003", AxisMutationChangeKind::control, {{"controlId", 7}, {"field", "cycl"}}, AxisMutationCheckStatus::orphan),
        item("chg_004", AxisMutationChangeKind::calculationCondition,
             {{"tableId", 3}, {"rowIndex", 1}, {"columnIndex", 2}, {"field", "formula"}}, AxisMutationCheckStatus::ok),
        item("chg_005", AxisMutationChangeKind::calculationCondition,
             {{"tableId", 3}, {"rowIndex", 1}, {"columnIndex", 2}, {"field", "condition_text"}}, AxisMutationCheckStatus::skipped),
        item("chg_006", AxisMutationChangeKind::indicatorFormula, {{"formulaId", 9}, {"indicatorsId", 4}, {"row", 1}, {"column", 2}},
             AxisMutationCheckStatus::ok),
    };
    items[1].commentManual = "Итог_2025a";
    const auto groups = AxisMutationEntityGrouping::groupItems(items);
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].title, QStringLiteral("Контроль #7"));
    // One orphan outweighs the ok beside it and makes the whole group blocking.
    EXPECT_EQ(groups[0].worstStatus(items), AxisMutationCheckStatus::orphan);
    EXPECT_TRUE(groups[0].isBlocking(items));
    // The comment was set on the second change only, yet it serves for the group.
    EXPECT_EQ(groups[0].effectiveComment(items), QStringLiteral("Итог_2025a"));
    // The key is built from table, row and column without the field, which is why the formula and
    // the condition of one cell share a group.
    EXPECT_EQ(groups[1].entityKey, QStringLiteral("cond:3_1_2"));
    // A skipped change does not make a group worse than ok.
    EXPECT_EQ(groups[1].worstStatus(items), AxisMutationCheckStatus::ok);
    EXPECT_EQ(groups[2].title, QStringLiteral("Показатель · #4 · стр.1 гр.2"));
    // Climbs from node 3 through its parent 2 to node 1, which has no parent and is left out as
    // the root.
    EXPECT_EQ(AxisMutationIndicatorTitleStamp::nodeIdsExcludingRoot({3}, {{3, 2}, {2, 1}, {1, std::nullopt}}),
              (QList<qint64>{3, 2}));
    // Parents that form a loop must not hang the climb: it stops on meeting a node again, and both
    // are listed since neither is a root.
    EXPECT_EQ(AxisMutationIndicatorTitleStamp::nodeIdsExcludingRoot({5}, {{5, 6}, {6, 5}}), (QList<qint64>{5, 6}));
}

TEST(AxisMutationAppliedLog, TextOfAnEmptyBatchAndHeaders)
{
    AxisMutationBatch batch;
    batch.meta.id = "b1";
    batch.meta.formName = "Ф11";
    const QString text = AxisMutationAppliedLog::buildText(batch, true, QDateTime(QDate(2025, 3, 14), QTime(15, 30, 5)));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Операции:\n  (нет)\n\nИзменения формул (0):\n(нет)\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("С предупреждениями: да\n")));
    // Each run of characters unfit for a file name becomes one underscore, so the slash and colon
    // together give one. A blank second name is replaced by unknown, and the given time closes the
    // stem.
    EXPECT_EQ(AxisMutationAppliedLog::fileNameStem(QDateTime(QDate(2025, 3, 14), QTime(15, 30, 5)), "Ф 11/:x", " "),
              QStringLiteral("Ф_11_x_unknown_20250314_153005"));
    // A fixed-zone operation without a formula pivot is logged with its zone alone, while the data
    // operation also shows formula pivot 2 beside grid row 5.
    Op fixed = op(Kind::row, Mut::insert, 1, 1);
    fixed.zone = AxisMutationZone::fixed;
    fixed.formulaPivot.reset();
    batch.ops = {fixed, op(Kind::row, Mut::insert, 5, 3, 0, 2)};
    AxisMutationChangeItem c;
    c.id = "chg_001";
    c.kind = AxisMutationChangeKind::control;
    c.ref = Json{{"controlId", 4}, {"field", "cycl"}};
    c.deleteControl = true;
    c.checkStatus = AxisMutationCheckStatus::ok;
    batch.changes = {c};
    // The current time is harmless here, as the checks below look only at parts of the text that
    // hold no time.
    const QString withOps = AxisMutationAppliedLog::buildText(batch, false, QDateTime::currentDateTime());
    EXPECT_TRUE(withOps.contains(QStringLiteral("  +стр.1 (fixed)\n  +стр.5×3 (data, formulaPivot=2)\n")));
    EXPECT_TRUE(withOps.contains(QStringLiteral("--- control #4 · cycl · ok · DELETE ---")));
}

} // namespace
