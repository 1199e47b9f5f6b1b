#pragma once

#include <curl/curl.h>

// libcurl, loaded when the remote client first makes a request. It brings
// some thirty libraries of its own (TLS, Kerberos, LDAP, SSH, …) that a
// local start has no use for; linking it would load them on every start.
struct CurlLibrary {
    CURLcode (*global_init)(long flags);
    CURL *(*easy_init)();
    CURLcode (*easy_setopt)(CURL *handle, CURLoption option, ...);
    CURLcode (*easy_perform)(CURL *handle);
    CURLcode (*easy_getinfo)(CURL *handle, CURLINFO info, ...);
    void (*easy_reset)(CURL *handle);
    void (*easy_cleanup)(CURL *handle);
    const char *(*easy_strerror)(CURLcode code);
    CURLSH *(*share_init)();
    CURLSHcode (*share_setopt)(CURLSH *share, CURLSHoption option, ...);
    CURLSHcode (*share_cleanup)(CURLSH *share);
    curl_slist *(*slist_append)(curl_slist *list, const char *text);
    void (*slist_free_all)(curl_slist *list);

    // The loaded library (and its global initialisation, once); throws
    // AppError when libcurl cannot be loaded.
    static const CurlLibrary &get();
    // Whether this process has loaded it (for tests of the local start).
    static bool isLoaded();
};
