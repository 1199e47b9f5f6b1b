#pragma once

#include "core/utils/shared_library.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

// libcrypto, opened at the first hash, password check or random salt: a
// desktop start without a login needs none of it.
#define ORVANTA_CRYPTO_FUNCTIONS(X) X(EVP_Digest) X(EVP_sha256) X(HMAC) X(RAND_bytes) X(PKCS5_PBKDF2_HMAC)

struct CryptoLibrary {
    ORVANTA_CRYPTO_FUNCTIONS(ORVANTA_LIBRARY_MEMBER)

    // Throws AppError when libcrypto cannot be loaded; a later call tries again.
    static const CryptoLibrary &get();
    // Whether this process has loaded it through here (for tests of the start).
    static bool isLoaded();
};
