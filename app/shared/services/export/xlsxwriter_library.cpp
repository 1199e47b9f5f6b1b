/*
 * Loads libxlsxwriter once per process, on the first call of get(), and keeps its functions in a
 * static table.
 */
#include "shared/services/export/xlsxwriter_library.h"

namespace {

std::atomic<bool> g_loaded{false};

XlsxWriterLibrary load()
{
    const QString what = QStringLiteral("libxlsxwriter");
    void *library = shared_library::open({"libxlsxwriter.so.4", "libxlsxwriter.so.5"}, what);
    XlsxWriterLibrary functions;
    ORVANTA_XLSXWRITER_FUNCTIONS(ORVANTA_LIBRARY_BIND)
    g_loaded = true;
    return functions;
}

} // namespace

const XlsxWriterLibrary &XlsxWriterLibrary::get()
{
    // If load() throws, the static stays uninitialised, so the next call runs it again.
    static const XlsxWriterLibrary loaded = load();
    return loaded;
}

bool XlsxWriterLibrary::isLoaded()
{
    return g_loaded.load();
}
