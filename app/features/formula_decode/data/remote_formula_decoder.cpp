/*
 * Decodes by posting the request to the decode path and reading the answer, with the request kept
 * at hand to fill in texts the answer lacks.
 */
#include "features/formula_decode/data/remote_formula_decoder.h"

#include "features/formula_decode/data/formula_decode_wire.h"
#include "shared/api/orvanta_api_client.h"

// Only a reference is kept, so the client must outlive the decoder.
RemoteFormulaDecoder::RemoteFormulaDecoder(OrvantaApiClient &apiClient) : _apiClient(apiClient) {}

FormulaDecodeResult RemoteFormulaDecoder::decode(const FormulaDecodeRequest &request)
{
    const JsonHolder answer = _apiClient.postValue(QString::fromLatin1(formula_decode_wire::kDecodePath),
                                                   formula_decode_wire::requestBody(request));
    return formula_decode_wire::resultFromJson(*answer, request);
}
