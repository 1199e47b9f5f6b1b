/*
 * Sets up the router with one token-guarded POST route that parses the body, decodes and answers
 * in JSON.
 */
#include "features/formula_decode/server/formula_routes.h"

#include "features/formula_decode/data/formula_decode_wire.h"
#include "server/http/json_http.h"
#include "features/formula_decode/server/formula_decode_server_repository.h"

ApiRouter createFormulaRouter()
{
    ApiRouter router;
    router.post(formula_decode_wire::kDecodePath, RouteGuard::token, [](ApiRequest &request) {
        // The body is parsed first, so an invalid one fails before a database is asked for.
        const FormulaDecodeRequest decode = formula_decode_wire::requestFromJson(*readBodyValue(request));
        const auto decoder = serverFormulaDecoder(request);
        return jsonResponse(formula_decode_wire::resultToJson(decoder->decode(decode)));
    });
    return router;
}
