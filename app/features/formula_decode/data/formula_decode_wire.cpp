/*
 * Translates decode requests and results to and from JSON for both ends of the call. The server
 * reads the request and writes the result; the remote decoder writes the request and reads the
 * answer. Both readers take their texts through optionalText, so a value of a wrong type is
 * treated alike in each.
 */
#include "features/formula_decode/data/formula_decode_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

namespace formula_decode_wire {

namespace {

// Absent or null gives none; a value of another type is ill-typed input.
std::optional<QString> optionalText(const Json &body, const char *key)
{
    const Json *v = json::member(body, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        json::typeError(key, QStringLiteral("строка"));
    return v->get<QString>();
}

} // namespace

FormulaDecodeRequest requestFromJson(const Json &body)
{
    FormulaDecodeRequest request;
    // Trimming comes before the check for emptiness, so a reference of spaces is refused just like
    // a missing one.
    request.referenceText = optionalText(body, "referenceText").value_or(QString()).trimmed();
    if (request.referenceText.isEmpty())
        throw AppError::invalidArgument(QString(), QStringLiteral("referenceText is required"));
    const QString kind = optionalText(body, "controlKind").value_or(QString());
    // A missing key, a null and a blank text all end up here as "direct".
    if (kind.trimmed().isEmpty()) {
        request.controlKind = FormulaDecodeControlKind::direct;
    } else if (const auto parsed = formulaDecodeControlKindFromName(kind.trimmed())) {
        request.controlKind = *parsed;
    } else {
        throw AppError::invalidArgument(QString(), QStringLiteral("Unknown controlKind: ") + kind);
    }
    // The defaults are neither trimmed nor checked: an empty text stays a present value, distinct
    // from none.
    request.defaultFormName = optionalText(body, "defaultFormName");
    request.defaultTableName = optionalText(body, "defaultTableName");
    return request;
}

JsonHolder requestBody(const FormulaDecodeRequest &request)
{
    return requestToJson(request);
}

Json requestToJson(const FormulaDecodeRequest &request)
{
    Json body = Json::object();
    body["referenceText"] = request.referenceText;
    body["controlKind"] = formulaDecodeControlKindName(request.controlKind);
    // An absent default leaves its key out instead of sending null; requestFromJson reads both as
    // none.
    if (request.defaultFormName)
        body["defaultFormName"] = *request.defaultFormName;
    if (request.defaultTableName)
        body["defaultTableName"] = *request.defaultTableName;
    return body;
}

FormulaDecodeResult resultFromJson(const Json &answer, const FormulaDecodeRequest &request)
{
    FormulaDecodeResult result;
    result.referenceText = optionalText(answer, "referenceText").value_or(request.referenceText);
    // The fallback is the request's reference, not the answer's. If the request holds "B" and the
    // answer only referenceText "A", the result has "A" as reference and "B" as normalized
    // reference.
    result.normalizedReferenceText = optionalText(answer, "normalizedReferenceText").value_or(request.referenceText);
    result.decodeText = optionalText(answer, "decodeText").value_or(QString());
    return result;
}

JsonHolder resultToJson(const FormulaDecodeResult &result)
{
    // All three keys are written even when empty, so the fallbacks of resultFromJson do not apply
    // to this output.
    Json j = Json::object();
    j["referenceText"] = result.referenceText;
    j["normalizedReferenceText"] = result.normalizedReferenceText;
    j["decodeText"] = result.decodeText;
    return j;
}

} // namespace formula_decode_wire
