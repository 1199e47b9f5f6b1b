/*
 * Loads libcrypto on first use and shares one table of its functions across the process.
 */
#include "core/utils/crypto_library.h"

namespace {

std::atomic<bool> g_loaded{false};

CryptoLibrary load()
{
    const QString what = QStringLiteral("libcrypto");
    void *library = shared_library::open({"libcrypto.so.3"}, what);
    CryptoLibrary functions;
    ORVANTA_CRYPTO_FUNCTIONS(ORVANTA_LIBRARY_BIND)
    g_loaded = true;
    return functions;
}

} // namespace

const CryptoLibrary &CryptoLibrary::get()
{
    // If load() throws, the static stays uninitialised and the next call runs it again; concurrent
    // first callers wait for a single load.
    static const CryptoLibrary loaded = load();
    return loaded;
}

bool CryptoLibrary::isLoaded()
{
    return g_loaded.load();
}
