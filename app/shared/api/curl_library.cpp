/*
 * Loads libcurl at run time and fills a table of function pointers, which callers get from
 * CurlLibrary::get. The first successful call does the loading under a lock, and later calls
 * return the same table.
 */
#include "shared/api/curl_library.h"

#include "core/utils/app_error.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>
#include <optional>

namespace {

// Atomic because isLoaded reads it without the mutex that get holds.
std::atomic<bool> g_loaded{false};

template <typename F>
void bind(void *library, const char *name, F &slot)
{
    void *symbol = ::dlsym(library, name);
    if (!symbol)
        throw AppError::io(QStringLiteral("В libcurl нет функции %1").arg(QString::fromLatin1(name)));
    // The cast takes the slot's type on trust, so each pointer in the struct must match libcurl's
    // own signature.
    slot = reinterpret_cast<F>(symbol);
}

CurlLibrary load()
{
    // RTLD_NOW resolves the symbols at once, so a broken library fails here and not in a later
    // request.
    void *library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        library = ::dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw AppError::io(QStringLiteral("Не удалось загрузить libcurl: %1").arg(QString::fromLocal8Bit(::dlerror())));
    CurlLibrary c{};
    bind(library, "curl_global_init", c.global_init);
    bind(library, "curl_easy_init", c.easy_init);
    bind(library, "curl_easy_setopt", c.easy_setopt);
    bind(library, "curl_easy_perform", c.easy_perform);
    bind(library, "curl_easy_getinfo", c.easy_getinfo);
    bind(library, "curl_easy_reset", c.easy_reset);
    bind(library, "curl_easy_cleanup", c.easy_cleanup);
    bind(library, "curl_easy_strerror", c.easy_strerror);
    bind(library, "curl_share_init", c.share_init);
    bind(library, "curl_share_setopt", c.share_setopt);
    bind(library, "curl_share_cleanup", c.share_cleanup);
    bind(library, "curl_slist_append", c.slist_append);
    bind(library, "curl_slist_free_all", c.slist_free_all);
    // Runs after every bind, so a missing function throws before libcurl is initialised.
    c.global_init(CURL_GLOBAL_DEFAULT);
    // Kept for the life of the process: handles may outlive any owner.
    g_loaded = true;
    return c;
}

} // namespace

const CurlLibrary &CurlLibrary::get()
{
    static std::mutex mutex;
    static std::optional<CurlLibrary> loaded;
    std::lock_guard lock(mutex);
    // When load throws, the table stays empty and the next call tries again.
    if (!loaded)
        loaded = load();
    return *loaded;
}

bool CurlLibrary::isLoaded()
{
    return g_loaded.load();
}
