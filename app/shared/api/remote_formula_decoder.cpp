#include "shared/api/remote_formula_decoder.h"

#include "shared/api/orvanta_api_client.h"

namespace {

QString textOr(const Json &answer, const char *key, const QString &fallback)
{
    auto it = answer.find(key);
    if (it == answer.end() || it->is_null())
        return fallback;
    if (!it->is_string())
        throw AppError::invalidArgument(QString::fromLatin1(key), QStringLiteral("ожидается строка"));
    return it->get<QString>();
}

} // namespace

RemoteFormulaDecoder::RemoteFormulaDecoder(OrvantaApiClient &apiClient) : _apiClient(apiClient) {}

FormulaDecodeResult RemoteFormulaDecoder::decode(const FormulaDecodeRequest &request)
{
    Json body = Json::object();
    body["referenceText"] = request.referenceText;
    body["controlKind"] = formulaDecodeControlKindName(request.controlKind);
    if (request.defaultFormName)
        body["defaultFormName"] = *request.defaultFormName;
    if (request.defaultTableName)
        body["defaultTableName"] = *request.defaultTableName;

    const Json answer = _apiClient.postJson(QStringLiteral("/formula/decode"), body);
    FormulaDecodeResult result;
    result.referenceText = textOr(answer, "referenceText", request.referenceText);
    result.normalizedReferenceText = textOr(answer, "normalizedReferenceText", request.referenceText);
    result.decodeText = textOr(answer, "decodeText", QString());
    return result;
}
