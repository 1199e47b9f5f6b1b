/*
 * Pins down how free-form model text becomes a ControlAiReviewResult: the JSON object is found
 * inside fences and prose, odd ids, verdicts and key spellings are tolerated, and wrong shapes end
 * in an AppError. Successful cases feed literal text to the parser and inspect the result, while
 * refusals go through failure(), which turns the exception into text. The last test builds its
 * results by hand, since merging needs no parsing.
 */
#include "core/utils/app_error.h"
#include "features/ai_review/data/control_ai_review_wire.h"

#include <gtest/gtest.h>

namespace {

using control_ai_review_wire::parseControlAiReviewJson;

// Catches AppError alone, so an exception of another type escapes and fails the test. The
// bracketed marker stands for a parse that succeeded.
QString failure(const QString &text)
{
    try {
        parseControlAiReviewJson(text);
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

TEST(ControlAiReviewParse, FencesProseAndTheFirstObject)
{
    const QString object = QStringLiteral(R"({"controls":[{"control_id":5,"verdict":"ok","rationale":" верно "}]})");
    for (const QString &text : {object, QStringLiteral("```json\n") + object + QStringLiteral("\n```"),
                                QStringLiteral("```") + object + QStringLiteral("```"),
                                QStringLiteral("Вот ответ: ") + object + QStringLiteral(" — конец.")}) {
        const ControlAiReviewResult r = parseControlAiReviewJson(text);
        ASSERT_EQ(r.controls.size(), 1) << text.toStdString();
        EXPECT_EQ(r.controls[0].controlId, 5);
        EXPECT_EQ(r.controls[0].rationale, QStringLiteral("верно"));
        // content keeps the raw reply with its fences and prose, not the extracted object.
        EXPECT_EQ(r.content, text);
    }
    // A brace and an escaped quote inside a string do not end anything.
    const auto tricky = parseControlAiReviewJson(
        QStringLiteral(R"(Текст {"controls":[{"verdict":"suspicious","rationale":"скобка } и \" кавычка"}]} хвост)"));
    EXPECT_EQ(tricky.controls[0].rationale, QStringLiteral("скобка } и \" кавычка"));
    // An unclosed brace counts as no object found, whereas an array without braces is reported as
    // the wrong kind of JSON.
    EXPECT_EQ(failure(QStringLiteral(R"({"controls":[)")), QStringLiteral("LLM: в ответе не найден JSON-объект"));
    EXPECT_EQ(failure(QStringLiteral("[1,2]")), QStringLiteral("Ожидался JSON-объект"));
    EXPECT_EQ(failure(QStringLiteral(R"({"controls":{}})")), QStringLiteral("ожидается список"));
}

TEST(ControlAiReviewParse, IdsVerdictsFixesAndSuggestions)
{
    // Ids "17" and 17.9 both give 17, while null and "abc" give no id and no error. Keys work in
    // snake_case and camelCase. Entries that are not objects are dropped: five controls go in and
    // four come out, and the 7 in field_replacements disappears.
    const ControlAiReviewResult r = parseControlAiReviewJson(QStringLiteral(R"({
        "schemaVersion": 1,
        "controls": [
          {"control_id": "17", "verdict": "  Invalid_Semantics ", "rationale": "a"},
          {"controlId": 17.9, "verdict": "неизвестно"},
          {"control_id": null, "suggested_fix": {"left_expression": "  ", "rationale": "только пояснение"}},
          {"control_id": "abc", "suggestedFix": {"leftExpression": " СТР1 "},
           "field_replacements": [{"side": "left", "from_operand": "ГР3", "to_operand_suggestion": "ГР4", "rationale": "r"}, 7]},
          "пропуск"
        ],
        "suggestedNewControls": [
          {"form_name": " Ф12 ", "left_expression": " A ", "right_expression": "B", "comment": "c"},
          {"formName": "Ф1", "relation": "", "kind": "interForm"}
        ]})"));
    ASSERT_EQ(r.controls.size(), 4);
    EXPECT_EQ(r.controls[0].controlId, 17);
    // The verdict is trimmed and matched without regard to case; a word that matches nothing falls
    // back to ok.
    EXPECT_EQ(r.controls[0].verdict, ControlAiVerdict::invalidSemantics);
    EXPECT_EQ(r.controls[1].controlId, 17);
    EXPECT_EQ(r.controls[1].verdict, ControlAiVerdict::ok);
    EXPECT_FALSE(r.controls[2].controlId);
    EXPECT_FALSE(r.controls[2].suggestedFix) << "a fix that changes nothing is no fix";
    EXPECT_FALSE(r.controls[3].controlId);
    ASSERT_TRUE(r.controls[3].suggestedFix);
    EXPECT_EQ(r.controls[3].suggestedFix->leftExpression, QStringLiteral("СТР1"));
    EXPECT_FALSE(r.controls[3].suggestedFix->rightExpression);
    ASSERT_EQ(r.controls[3].fieldReplacements.size(), 1);
    EXPECT_EQ(r.controls[3].fieldReplacements[0].toOperandSuggestion, QStringLiteral("ГР4"));
    ASSERT_EQ(r.suggestedNewControls.size(), 2);
    EXPECT_EQ(r.suggestedNewControls[0].formName, QStringLiteral(" Ф12 ")) << "names stay untouched";
    EXPECT_EQ(r.suggestedNewControls[0].leftExpression, QStringLiteral("A"));
    // An absent relation or kind gets a default, but a relation given as an empty string stays
    // empty, as the second proposal shows.
    EXPECT_EQ(r.suggestedNewControls[0].relation, QStringLiteral("="));
    EXPECT_EQ(r.suggestedNewControls[0].kind, QStringLiteral("intraTable"));
    EXPECT_EQ(r.suggestedNewControls[1].relation, QString());
    EXPECT_EQ(r.suggestedNewControls[1].kind, QStringLiteral("interForm"));

    const ControlRecord record = r.suggestedNewControls[0].toControlRecord();
    EXPECT_FALSE(record.id);
    EXPECT_EQ(record.origin, FormControlOrigin::main);
    EXPECT_EQ(record.rightExpression, QStringLiteral("B"));

    // Unlike an unknown word, a verdict that is not a string is an error. The marker is itself
    // non-empty, so this check alone would pass without a failure; the next one rules that out.
    EXPECT_EQ(failure(QStringLiteral(R"({"controls":[{"verdict":5}]})")).isEmpty(), false);
    EXPECT_NE(failure(QStringLiteral(R"({"controls":[{"verdict":5}]})")), QStringLiteral("(no failure)"));
}

TEST(ControlAiReviewParse, MergeKeepsOrderAndContents)
{
    ControlAiReviewResult a;
    a.content = QStringLiteral("первый");
    a.controls.append(ControlAiControlReview{});
    ControlAiReviewResult b;
    b.controls.append(ControlAiControlReview{});
    const ControlAiReviewResult merged = ControlAiReviewResult::merge({a, b});
    EXPECT_EQ(merged.controls.size(), 2);
    // The contents are joined with a newline even when one is empty: "первый" + "\n" + "" gives
    // "первый\n".
    EXPECT_EQ(merged.content, QStringLiteral("первый\n"));
    EXPECT_EQ(ControlAiReviewResult::merge({}).content, QString());
}

} // namespace
