#pragma once

#include <QtGlobal>

// The program's built-in outside addresses (the update server among them)
// stay out of reach of a test run: libcurl hands every request to a host
// other than this machine's to a proxy on a closed local port, which
// refuses it at once, without a name lookup. A test that needs an outside
// service starts its own on 127.0.0.1; one that needs a name no lookup
// finds names a host under the reserved ".invalid".
inline void keepTestTrafficOnLoopback()
{
    qputenv("all_proxy", "http://127.0.0.1:9");
    qputenv("ALL_PROXY", "http://127.0.0.1:9");
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "HTTP_PROXY"})
        qputenv(name, "http://127.0.0.1:9");
    qputenv("no_proxy", "127.0.0.1,localhost,::1,invalid");
    qputenv("NO_PROXY", "127.0.0.1,localhost,::1,invalid");
}
