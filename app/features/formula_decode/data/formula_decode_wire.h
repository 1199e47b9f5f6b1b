#pragma once

#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"
#include "shared/services/formula/formula_decoder.h"

namespace formula_decode_wire {

// POST /formula/decode
inline constexpr const char *kDecodePath = "/formula/decode";

// The body {"referenceText", "controlKind", "defaultFormName",
// "defaultTableName"}: the reference trimmed (blank: the format failure
// "referenceText: обязательное поле"), the kind trimmed and read by its wire name
// with a blank one as "direct" (another: the format failure "Unknown
// controlKind: " with the value as received), the defaults as given. A
// value that is not a text fails as an ill-typed value (not a format
// failure).
FormulaDecodeRequest requestFromJson(const Json &body);
// The body as the desktop's remote decoder sends it: the defaults only when
// given.
Json requestToJson(const FormulaDecodeRequest &request);
// The same body, for the remote decoder.
JsonHolder requestBody(const FormulaDecodeRequest &request);

// {"referenceText", "normalizedReferenceText", "decodeText"}
JsonHolder resultToJson(const FormulaDecodeResult &result);
// A key the answer lacks (or null) falls back to the request's reference,
// an empty decode text; a value that is not a text fails as ill-typed.
FormulaDecodeResult resultFromJson(const Json &answer, const FormulaDecodeRequest &request);

} // namespace formula_decode_wire
