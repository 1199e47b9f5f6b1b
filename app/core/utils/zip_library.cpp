/*
 * Loads libzip on the first get() and hands out one shared table of its functions.
 */
#include "core/utils/zip_library.h"

namespace {

std::atomic<bool> g_loaded{false};

ZipLibrary load()
{
    const QString what = QStringLiteral("libzip");
    void *library = shared_library::open({"libzip.so.4", "libzip.so.5"}, what);
    ZipLibrary functions;
    ORVANTA_ZIP_FUNCTIONS(ORVANTA_LIBRARY_BIND)
    g_loaded = true;
    return functions;
}

} // namespace

const ZipLibrary &ZipLibrary::get()
{
    // If load() throws, the static stays uninitialised and the next call runs it again.
    static const ZipLibrary loaded = load();
    return loaded;
}

bool ZipLibrary::isLoaded()
{
    return g_loaded.load();
}
