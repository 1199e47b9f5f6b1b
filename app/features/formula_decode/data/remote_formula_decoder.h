#pragma once

#include "shared/services/formula/formula_decoder.h"

class OrvantaApiClient;

// The decoder of the remote desktop program: the server decodes the
// reference on the main database of the caller's working session.
class RemoteFormulaDecoder : public FormulaDecoder {
public:
    explicit RemoteFormulaDecoder(OrvantaApiClient &apiClient);

    // Server failures (a blank reference, an unknown kind) are passed on.
    FormulaDecodeResult decode(const FormulaDecodeRequest &request) override;

private:
    OrvantaApiClient &_apiClient;
};
