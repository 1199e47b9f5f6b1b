/*
 * Turns the text of a model's answer into a ControlAiReviewResult and writes such a result back
 * out as compact JSON. parseControlAiReviewJson finds the root object and hands each object in its
 * two lists to controlReviewFromJson or suggestedControlFromJson, which read their fields through
 * the small helpers in the anonymous namespace. Those helpers decide what counts as absent, which
 * of two key spellings wins and when a wrong type throws. An AppError thrown while reading one
 * item leaves through the whole parse, so no partial result is returned. simplifiedReviewJson is
 * the way back and shares no state with the reading side.
 */
#include "shared/data/json.h"
#include "features/ai_review/data/control_ai_review_wire.h"

#include "core/utils/app_error.h"

#include <cmath>

namespace control_ai_review_wire {

namespace {

// The first key's value unless it is absent or null, else the second's.
const Json *either(const Json &object, const char *key, const char *alternative = nullptr)
{
    // Only absence and null lead to the alternative; an empty string counts as present. So
    // {"control_id": null, "controlId": 7} yields 7, while {"relation": ""} yields a pointer to
    // the empty text. The pointer refers into the object, which must outlive its use.
    const Json *v = json::member(object, key);
    if ((!v || v->is_null()) && alternative)
        v = json::member(object, alternative);
    return v && !v->is_null() ? v : nullptr;
}

// Despite the name, a missing or null value is no error and gives an empty QString; only a value
// of another type throws. The error names the first key even when the offending value was found
// under the alternative.
QString requiredText(const Json &object, const char *key, const char *alternative, bool trim)
{
    const Json *v = either(object, key, alternative);
    if (!v)
        return {};
    if (!v->is_string())
        throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается строка"),
                                        QString::fromUtf8(json::dumpCompact(*v)));
    const QString text = v->get<QString>();
    return trim ? text.trimmed() : text;
}

// Keeps "not given" apart from "given but empty", which requiredText alone would merge into one
// empty string. The text is not trimmed, so names come through with their spaces as the model
// wrote them.
std::optional<QString> optionalUntouched(const Json &object, const char *key, const char *alternative)
{
    if (!either(object, key, alternative))
        return std::nullopt;
    return requiredText(object, key, alternative, false);
}

// An id that can't be read gives nullopt rather than an exception, so a review with a bad id is
// still kept.
std::optional<qint64> controlIdOf(const Json &object)
{
    const Json *v = either(object, "control_id", "controlId");
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<qint64>();
    if (v->is_number_unsigned())
        return qint64(v->get<quint64>());
    if (v->is_number_float()) {
        // Converting a double outside the qint64 range is undefined behaviour, so values from
        // 9.2e18 up, just below 2^63, are turned away before the cast, as are infinities and NaN.
        // The fraction is cut toward zero: 12.7 becomes 12 and -3.9 becomes -3.
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(std::trunc(d));
    }
    // Other types go through their JSON text and then fail the number conversion: " 42 " gives 42,
    // but "C-42", true or a list gives nullopt.
    const QString text = v->is_string() ? v->get<QString>() : QString::fromUtf8(json::dumpCompact(*v));
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// The first of the keys whose value is a text not empty once trimmed.
std::optional<QString> firstNonEmpty(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json *v = json::member(object, key);
        if (v && v->is_string()) {
            // A blank or non-string value under an earlier key doesn't stop the search, unlike in
            // either(): {"left_expression": " ", "leftExpression": "a"} yields "a".
            const QString t = v->get<QString>().trimmed();
            if (!t.isEmpty())
                return t;
        }
    }
    return std::nullopt;
}

// Null when the list is absent, which callers treat as empty. A present value that isn't an array
// throws, since otherwise a malformed answer would look like one with no entries.
const Json *listOf(const Json &object, const char *key, const char *alternative)
{
    const Json *v = either(object, key, alternative);
    if (v && !v->is_array())
        throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("ожидается список"),
                                        QString::fromUtf8(json::dumpCompact(*v)));
    return v;
}

} // namespace

ControlAiFieldReplacement fieldReplacementFromJson(const Json &object)
{
    // Aggregate initialization goes by position, so these four reads must stay in the order in
    // which ControlAiFieldReplacement declares its members.
    return {requiredText(object, "side", nullptr, true), requiredText(object, "from_operand", nullptr, true),
            requiredText(object, "to_operand_suggestion", nullptr, true), requiredText(object, "rationale", nullptr, true)};
}

ControlAiSuggestedFix suggestedFixFromJson(const Json &object)
{
    ControlAiSuggestedFix fix;
    // An unset field means the model proposed no change to it; blank text and wrong types count as
    // unset here. The rationale goes through requiredText instead, so a non-string rationale
    // throws.
    fix.leftExpression = firstNonEmpty(object, {"left_expression", "leftExpression"});
    fix.rightExpression = firstNonEmpty(object, {"right_expression", "rightExpression"});
    fix.relation = firstNonEmpty(object, {"relation"});
    fix.cycl = firstNonEmpty(object, {"cycl"});
    fix.rationale = requiredText(object, "rationale", nullptr, true);
    return fix;
}

ControlAiControlReview controlReviewFromJson(const Json &object)
{
    ControlAiControlReview review;
    review.controlId = controlIdOf(object);
    // The verdict is the one field here that steers the review, so a non-string value throws,
    // while absence and null both travel on as nullopt.
    const Json *verdict = json::member(object, "verdict");
    std::optional<QString> verdictText;
    if (verdict && !verdict->is_null()) {
        if (!verdict->is_string())
            throw AppError::invalidArgument(QStringLiteral("verdict"), QStringLiteral("ожидается строка"),
                                            QString::fromUtf8(json::dumpCompact(*verdict)));
        verdictText = verdict->get<QString>();
    }
    // Whenever the lookup recognizes no verdict, the control is taken as ok, so an unknown word
    // doesn't fail the whole answer.
    review.verdict = controlAiVerdictFromString(verdictText).value_or(ControlAiVerdict::ok);
    review.rationale = requiredText(object, "rationale", nullptr, true);
    // Nested parts are read more loosely than the root lists: a field_replacements that isn't an
    // array, or a suggested_fix that isn't an object, is passed over without an error.
    if (const Json *list = either(object, "field_replacements", "fieldReplacements"); list && list->is_array())
        for (const Json &item : *list)
            if (item.is_object())
                review.fieldReplacements.append(fieldReplacementFromJson(item));
    if (const Json *fix = either(object, "suggested_fix", "suggestedFix"); fix && fix->is_object()) {
        ControlAiSuggestedFix read = suggestedFixFromJson(*fix);
        // A fix that changes nothing is dropped, so a set suggestedFix tells callers there is
        // something to apply.
        if (read.hasAnyChange())
            review.suggestedFix = std::move(read);
    }
    return review;
}

ControlAiSuggestedControl suggestedControlFromJson(const Json &object)
{
    ControlAiSuggestedControl c;
    c.formName = optionalUntouched(object, "form_name", "formName");
    c.tableName = optionalUntouched(object, "table_name", "tableName");
    c.leftExpression = requiredText(object, "left_expression", "leftExpression", true);
    c.rightExpression = requiredText(object, "right_expression", "rightExpression", true);
    // The member is assigned only when the key holds a value, so the default from
    // ControlAiSuggestedControl survives absence and null; an explicit empty string does overwrite
    // it. The same holds for kind below.
    if (either(object, "relation"))
        c.relation = requiredText(object, "relation", nullptr, true);
    c.cycl = requiredText(object, "cycl", nullptr, true);
    c.comment = requiredText(object, "comment", nullptr, true);
    if (either(object, "kind"))
        c.kind = requiredText(object, "kind", nullptr, true);
    return c;
}

ControlAiReviewResult parseControlAiReviewJson(const QString &text)
{
    const QString stripped = stripMarkdownJsonFence(text);
    Json root;
    try {
        // The whole text is tried first, and the search for an object inside prose runs only if
        // that fails. An answer such as: Result: {"controls": []} takes the second route.
        root = json::parse(stripped);
    } catch (const AppError &) {
        const std::optional<QString> object = extractFirstJsonObject(stripped);
        if (!object)
            throw AppError(QStringLiteral("LLM: в ответе не найден JSON-объект"), AppError::Kind::InvalidArgument);
        // This second parse stands outside the try, so a broken object reports its own parse error
        // to the caller.
        root = json::parse(*object);
    }
    if (!root.is_object())
        throw AppError(QStringLiteral("Ожидался JSON-объект"), AppError::Kind::InvalidArgument);
    ControlAiReviewResult result;
    // Keeps the answer as received, with fences and surrounding prose, not the stripped text that
    // was parsed.
    result.content = text;
    if (const Json *controls = listOf(root, "controls", nullptr))
        for (const Json &item : *controls)
            if (item.is_object())
                result.controls.append(controlReviewFromJson(item));
    if (const Json *suggested = listOf(root, "suggested_new_controls", "suggestedNewControls"))
        for (const Json &item : *suggested)
            if (item.is_object())
                result.suggestedNewControls.append(suggestedControlFromJson(item));
    return result;
}

QString simplifiedReviewJson(const ControlAiReviewResult &result)
{
    Json controls = Json::array();
    for (const ControlAiControlReview &r : result.controls) {
        Json c = Json::object();
        // An unknown id is written as null, which either() reads back as absent. Both branches are
        // wrapped in Json because the conditional operator needs a common type.
        c["control_id"] = r.controlId ? Json(*r.controlId) : Json(nullptr);
        c["verdict"] = controlAiVerdictName(r.verdict).toStdString();
        c["rationale"] = r.rationale.toStdString();
        Json replacements = Json::array();
        for (const ControlAiFieldReplacement &f : r.fieldReplacements)
            replacements.push_back(Json{{"side", f.side.toStdString()},
                                        {"from_operand", f.fromOperand.toStdString()},
                                        {"to_operand_suggestion", f.toOperandSuggestion.toStdString()},
                                        {"rationale", f.rationale.toStdString()}});
        c["field_replacements"] = replacements;
        // The key is left out altogether when there is no fix, and inside it only the set fields
        // appear, so a reader can tell "unchanged" from "changed to this text".
        if (r.suggestedFix) {
            Json fix = Json::object();
            const ControlAiSuggestedFix &x = *r.suggestedFix;
            if (x.leftExpression)
                fix["left_expression"] = x.leftExpression->toStdString();
            if (x.rightExpression)
                fix["right_expression"] = x.rightExpression->toStdString();
            if (x.relation)
                fix["relation"] = x.relation->toStdString();
            if (x.cycl)
                fix["cycl"] = x.cycl->toStdString();
            if (!x.rationale.isEmpty())
                fix["rationale"] = x.rationale.toStdString();
            c["suggested_fix"] = fix;
        }
        controls.push_back(c);
    }
    Json proposals = Json::array();
    for (const ControlAiSuggestedControl &s : result.suggestedNewControls) {
        Json p = Json::object();
        p["kind"] = s.kind.toStdString();
        // Null stands for a name the model didn't give, and an empty string for one it gave as
        // empty, the same distinction optionalUntouched makes on reading.
        p["form_name"] = s.formName ? Json(s.formName->toStdString()) : Json(nullptr);
        p["table_name"] = s.tableName ? Json(s.tableName->toStdString()) : Json(nullptr);
        p["left_expression"] = s.leftExpression.toStdString();
        p["right_expression"] = s.rightExpression.toStdString();
        p["relation"] = s.relation.toStdString();
        p["cycl"] = s.cycl.toStdString();
        p["comment"] = s.comment.toStdString();
        proposals.push_back(p);
    }
    Json root = Json::object();
    root["controls"] = controls;
    root["suggested_new_controls"] = proposals;
    return QString::fromUtf8(json::dumpCompact(root));
}

} // namespace control_ai_review_wire
