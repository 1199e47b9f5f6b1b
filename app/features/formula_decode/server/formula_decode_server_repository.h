#pragma once

#include "shared/services/formula/formula_reference_decode_service.h"

#include <memory>

class ApiRequest;

// The server's builder of the decoder: one per request, on the caller's
// main database (borrowed from the pool for the request).
std::unique_ptr<FormulaDecoder> serverFormulaDecoder(const ApiRequest &request);
