#include "shared/data/administration_record.h"
#include "shared/data/json.h"
#include "shared/data/control_record.h"
#include "shared/data/form_table_control_violation.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/data/legacy_quoted_cell_line.h"
#include "shared/data/medical_type_record.h"
#include "shared/data/service_login.h"

#include "core/utils/app_error.h"
#include "core/utils/crypto_utils.h"

#include <gtest/gtest.h>

TEST(LegacyCellLine, FormatAndParse)
{
    const QString line = formatLegacyQuotedCellLine({"12.5", "2024", "7", "1000", "4", "9"});
    EXPECT_EQ(line, R"("12.5","2024","7","1000","4","9")");
    EXPECT_EQ(parseLegacyQuotedCellLine(line), (QStringList{"12.5", "2024", "7", "1000", "4", "9"}));

    struct Case {
        QString line;
        bool accepted;
    };
    const Case cases[] = {
        {R"(  "1","2","3","4","5","6"  )", true},
        {"\"1\",\"2\",\"3\",\"4\",\"5\",\"6\"\r", true},
        {R"("1","2","3","4","5","6",)", true},
        {R"("1, 2","2","3","4","5","6")", true},
        {R"("","","","","","")", true},
        {R"("1","2","3","4","5")", false},
        {R"("1","2","3","4","5","6","7")", false},
        {R"("1", "2","3","4","5","6")", false},
        {R"("1","2","3","4","5","6)", false},
        {R"(1,"2","3","4","5","6")", false},
        {R"("1","2","3","4","5","6";)", false},
        {R"("1","2","3","4","5","6",,)", false},
        {"", false},
        {"   ", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseLegacyQuotedCellLine(c.line).has_value(), c.accepted) << c.line.toStdString();
    EXPECT_EQ(parseLegacyQuotedCellLine(R"("1, 2","2","3","4","5","6")")->first(), "1, 2");
}

TEST(ControlRecords, OriginAndKind)
{
    using form_control_origin::fromDbValue;
    EXPECT_EQ(fromDbValue(QString(" AI ")), FormControlOrigin::ai);
    EXPECT_EQ(fromDbValue(QString("Msk")), FormControlOrigin::msk);
    EXPECT_EQ(fromDbValue(QString("user")), FormControlOrigin::user);
    EXPECT_EQ(fromDbValue(QString("other")), FormControlOrigin::main);
    EXPECT_EQ(fromDbValue(QString("")), FormControlOrigin::main);
    EXPECT_EQ(fromDbValue(std::nullopt), FormControlOrigin::main);
    EXPECT_EQ(form_control_origin::label(FormControlOrigin::msk), "Росстат");

    ControlRecord r;
    EXPECT_EQ(r.kind(), FormControlKind::interForm);
    r.formName = "Ф11";
    EXPECT_EQ(r.kind(), FormControlKind::interTable);
    r.tableName = "(1000)";
    EXPECT_EQ(r.kind(), FormControlKind::intraTable);
    EXPECT_EQ(form_control_kind::fromName("interTable"), FormControlKind::interTable);
    EXPECT_EQ(form_control_list_filter::fromName("byTable"), FormControlListFilter::byTable);
    EXPECT_FALSE(form_control_list_filter::fromName("ByTable").has_value());
}

TEST(ControlRecords, CopyKeepsIdentity)
{
    ControlRecord stored;
    stored.id = 4;
    stored.formName = "Ф11";
    stored.leftExpression = "a";
    stored.origin = FormControlOrigin::user;
    stored.userName = "ivanov";
    ControlRecord::Changes changes;
    changes.relation = ">=";
    changes.origin = FormControlOrigin::ai;
    const ControlRecord changed = stored.copyWith(changes);
    EXPECT_EQ(changed.relation, ">=");
    EXPECT_EQ(changed.origin, FormControlOrigin::ai);
    EXPECT_EQ(changed.id, 4);
    EXPECT_EQ(changed.userName, "ivanov");
    EXPECT_EQ(changed.leftExpression, "a");
}

TEST(ControlViolations, DigitsAndHeaders)
{
    FormTableControlViolation v;
    v.digits = "5 <> 7\tстр. 3";
    v.notComputed = true;
    EXPECT_EQ(v.digitsRaw(), "5 <> 7");
    EXPECT_EQ(v.digitsForDisplay(), "не вычисл.: 5 <> 7");
    v.notComputed = false;
    v.digits = "5 <> 7";
    EXPECT_EQ(v.digitsForDisplay(), "5 <> 7");

    const auto h = FormTableControlViolation::sectionHeader("Форма Ф11");
    EXPECT_TRUE(h.isSectionHeader);
    EXPECT_EQ(h.controlId, 0);
    EXPECT_EQ(h.comment, "Форма Ф11");
    EXPECT_EQ(h.digitsForDisplay(), "");

    v.leftCellKeys = {"3_4", "1_2"};
    v.reason = "не удалось вычислить сторону контроля";
    EXPECT_EQ(FormTableControlViolation::fromJson(v.toJson()), v);
    EXPECT_EQ(v.toJson()["leftCellKeys"], Json::parse(R"(["1_2", "3_4"])"));
    EXPECT_THROW(FormTableControlViolation::fromJson(Json::parse(R"({"leftCellKeys": [1]})")), AppError);
}

// A stored merge end far away (a damaged file, a hostile request) once made
// every read of the table's layout walk billions of cells.
TEST(TableLayout, FarMergeEndsStopAtTheTable)
{
    struct Case {
        int endRow, endColumn;
        qsizetype covered;
    };
    for (const Case &c : {Case{2147483647, 2, 9}, Case{2, 2147483647, 19}, Case{-2147483647, 2, 3},
                          Case{2147483647, 2147483647, 9 * 19}}) {
        SCOPED_TRACE(std::to_string(c.endRow) + " " + std::to_string(c.endColumn));
        FormTableLayoutForEntry l;
        l.totalRows = 10;
        l.totalColumns = 20;
        l.fixedRows = 2;
        l.addTitleBlock(2, 2, c.endRow, c.endColumn);
        EXPECT_EQ(l.titleAnchorByKey.size(), c.covered);
    }
    // Without a known extent a block still stays within a sane size.
    FormTableLayoutForEntry bare;
    bare.addTitleBlock(0, 0, 2147483647, 0);
    EXPECT_LE(bare.titleAnchorByKey.size(), 1001);
}

TEST(TableLayout, MergedTitles)
{
    FormTableLayoutForEntry l;
    // A block anchored at 2_3 whose end lies above and to the left of it.
    l.addTitleBlock(2, 3, 1, 2);
    l.titleTextByRowCol = {{"2_3", "\xEF\xBB\xBF Заголовок\u00A0 "}, {"1_2", "скрытый"}};
    l.titleHorizontalAlignByAnchor = {{"2_3", "C"}};
    FormTableTitleCellStyle bold;
    bold.fontBold = true;
    l.titleStyleByAnchor = {{"2_3", bold}};

    EXPECT_EQ(l.titleAnchorKey(1, 2), "2_3");
    EXPECT_EQ(l.titleAnchorKey(5, 5), "5_5");
    EXPECT_EQ(l.titleAnchorIndices(1, 3), std::make_pair(2, 3));
    EXPECT_EQ(l.mergedTitleCoverKeys, (QSet<QString>{"1_2", "1_3", "2_2"}));
    EXPECT_EQ(l.titleAt(2, 3), QString::fromUtf8(" Заголовок").trimmed());
    EXPECT_EQ(l.displayTitleAt(1, 2), "");
    EXPECT_EQ(l.titleAt(1, 2), "скрытый");
    EXPECT_EQ(l.titleHorizontalAlignCode(1, 2), "C");
    EXPECT_EQ(l.titleHorizontalAlignCode(4, 4), "L");
    EXPECT_EQ(l.titleVerticalAlignCode(1, 2), "T");
    EXPECT_TRUE(l.titleStyleFor(2, 2).fontBold);
    EXPECT_EQ(l.titleStyleFor(4, 4), FormTableTitleCellStyle{});
    EXPECT_EQ(FormTableLayoutForEntry::normalizeTitleText("\uFEFFa\u00A0b\uFEFF "), "a b");

}

TEST(TreeRecords, SummaryNodesAndDropdownLabels)
{
    AdministrationTreeNode node{{1, "Район", std::nullopt, 0, false, 0, ""}, {}};
    node.children << AdministrationTreeNode{{2, "ЦРБ", 1, 3, false, 0, "x"}, {}};
    const SummaryAdminNode s = SummaryAdminNode::fromTreeNode(node);
    EXPECT_EQ(s.id, 1);
    EXPECT_EQ(s.title, "Район");
    ASSERT_EQ(s.children.size(), 1);
    EXPECT_EQ(s.children[0].id, 2);
    EXPECT_EQ(s.children[0].title, "ЦРБ");

    EXPECT_EQ(MedicalTypeDropdownRow::labelFor("Детские", 2), "-- Детские");
    EXPECT_EQ(MedicalTypeDropdownRow::labelFor("Больницы", 0), "Больницы");
}

TEST(ServiceLogin, ReservedLoginAndManagerPassword)
{
    EXPECT_TRUE(isReservedServiceLogin("  Manager "));
    EXPECT_FALSE(isReservedServiceLogin("manager1"));
    EXPECT_FALSE(isReservedServiceLogin("ivanov"));

    EXPECT_FALSE(managerPasswordMatches("", ""));
    EXPECT_FALSE(managerPasswordMatches("x", ""));
    EXPECT_FALSE(managerPasswordMatches("   ", "   "));
    const QString hash = crypto::hashSecret(" пароль ", 1000);
    EXPECT_TRUE(managerPasswordMatches(" пароль ", hash));
    EXPECT_FALSE(managerPasswordMatches("пароль", hash));
    EXPECT_TRUE(managerPasswordMatches("clear", "clear"));
    EXPECT_FALSE(managerPasswordMatches("Clear", "clear"));
}
