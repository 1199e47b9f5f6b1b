// libcurl and its dependencies are loaded only once the remote client sends
// a request: the program and its library do not name it, so a local start
// does not load it.
#include "shared/api/curl_library.h"
#include "shared/api/orvanta_http_client.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

TEST(CurlLibraryTest, TheProgramDoesNotLinkLibcurl)
{
    for (const char *name : {"/bin/orvanta", "/bin/libapp.so"}) {
        const QString path = QStringLiteral(ORVANTA_BINARY_DIR) + QLatin1String(name);
        if (!QFileInfo::exists(path))
            GTEST_SKIP() << path.toStdString() << " is not built";
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {path});
        ASSERT_TRUE(ldd.waitForFinished());
        const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
        EXPECT_FALSE(linked.contains(QStringLiteral("libcurl"))) << name;
        EXPECT_FALSE(linked.contains(QStringLiteral("libldap"))) << name;
    }
}

// A client is made long before it sends (the home screen's update check at
// start): making it, pointing it at a cookie jar that does not exist yet and
// letting it go load nothing; its first call does.
TEST(CurlLibraryTest, AClientLoadsItWhenItFirstSends)
{
    if (CurlLibrary::isLoaded())
        GTEST_SKIP() << "an earlier case of this run loaded libcurl";
    {
        OrvantaHttpClient unused;
        unused.setCookieJarFile(QStringLiteral("/nonexistent/orvanta-cookies.txt"));
    }
    OrvantaHttpClient client;
    EXPECT_FALSE(CurlLibrary::isLoaded());
    HttpRequest request;
    // Nothing listens on port 1 of the loopback address: the call fails, but
    // only after libcurl was loaded to make it.
    request.url = QStringLiteral("http://127.0.0.1:1/");
    request.connectTimeout = std::chrono::milliseconds(2000);
    EXPECT_THROW(client.send(request), HttpClientError);
    EXPECT_TRUE(CurlLibrary::isLoaded());
}

TEST(CurlLibraryTest, LoadedOnFirstUse)
{
    const CurlLibrary &curl = CurlLibrary::get();
    EXPECT_TRUE(CurlLibrary::isLoaded());
    EXPECT_STREQ(curl.easy_strerror(CURLE_OK), "No error");
    CURL *handle = curl.easy_init();
    ASSERT_NE(handle, nullptr);
    curl.easy_cleanup(handle);
}
