/*
 * Checks which files the server hands out over HTTP and how it finds the folder they come from.
 * Two tests ask a running server for paths, one with a web folder in its root and one without. The
 * third calls resolveServerWebRootDirectory on a temporary tree and adds files step by step, so
 * its steps depend on their order.
 */
#include "server/http/server_web_root.h"

#include "support/http_test_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parent folders are made first, as QFile::open does not create them. A failed ASSERT leaves only
// this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

TEST(ServerWebRootTest, StaticFilesStayInsideTheWebRoot)
{
    HttpTestServer::Options options;
    options.prepareRoot = [](const QString &root) {
        writeFile(root + QStringLiteral("/web/index.html"), "<html>client</html>");
        writeFile(root + QStringLiteral("/web/app.js"), "console.log(1)");
        QDir().mkpath(root + QStringLiteral("/web/empty"));
        writeFile(root + QStringLiteral("/outside.txt"), "secret");
        QFile::link(root + QStringLiteral("/outside.txt"), root + QStringLiteral("/web/link.txt"));
        // Leads back to the root that holds the web folder, so files beside it get a path below
        // /up. The rows using it pass only if links are resolved before the decision.
        QFile::link(root, root + QStringLiteral("/web/up"));
    };
    HttpTestServer server(options);
    const std::string index = "<html>client</html>";
    const auto token = HttpTestServer::bearer(server.loginAsManager());

    // A path that leads out of the web root gets the same 200 and start page as one that does not
    // exist. Under /api/v1 an unknown path stays a 404 and does not fall back to the page.
    runHttpCases(server, {
        {"root", "GET", "/", {}, "", 200, index},
        {"a file", "GET", "/app.js", {}, "", 200, "console.log(1)"},
        {"no such file: the start page", "GET", "/reports/5", {}, "", 200, index},
        {"a folder is never listed", "GET", "/empty/", {}, "", 200, index},
        {"parent segment", "GET", "/../outside.txt", {}, "", 200, index},
        {"encoded parent segment", "GET", "/%2e%2e/outside.txt", {}, "", 200, index},
        {"link to a file outside", "GET", "/link.txt", {}, "", 200, index},
        {"link to a folder outside", "GET", "/up/outside.txt", {}, "", 200, index},
        {"settings file through a link", "GET", "/up/orvanta.config.json", {}, "", 200, index},
        {"api without slash is no api path", "GET", "/api", {}, "", 200, index},
        {"unknown api path", "GET", "/api/v1/unknown", token, "", 404, "Route not found"},
    });
    EXPECT_EQ(server.request("GET", "/app.js").header("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(server.request("GET", "/").header("Content-Type"), "text/html; charset=utf-8");
}

TEST(ServerWebRootTest, BuiltInPageWithoutAClient)
{
    HttpTestServer server;
    for (const char *path : {"/", "/api", "/some/page"}) {
        SCOPED_TRACE(path);
        const auto r = server.request("GET", path);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_NE(r.body.find("Орванта — серверный режим"), std::string::npos);
        EXPECT_NE(r.body.find("/api/v1/health</code></a> — проверка (без auth)"), std::string::npos);
    }
}

TEST(ServerWebRootTest, WebRootSearch)
{
    QTemporaryDir dir;
    const QString top = dir.path();
    writeFile(top + QStringLiteral("/CMakeLists.txt"), "");
    writeFile(top + QStringLiteral("/app/CMakeLists.txt"), "");
    const QString appRoot = top + QStringLiteral("/build/bin");
    QDir().mkpath(appRoot + QStringLiteral("/web"));

    // No client anywhere yet.
    EXPECT_EQ(resolveServerWebRootDirectory(appRoot, QStringLiteral("web")), std::nullopt);

    // A web folder without index.html: the source tree's build/web wins.
    writeFile(top + QStringLiteral("/build/web/index.html"), "x");
    EXPECT_EQ(resolveServerWebRootDirectory(appRoot, QStringLiteral("web")), QDir::cleanPath(top + "/build/web"));

    // Once the folder beside the program has an index.html, it goes ahead of build/web.
    writeFile(appRoot + QStringLiteral("/web/index.html"), "x");
    EXPECT_EQ(resolveServerWebRootDirectory(appRoot, QStringLiteral("web")), appRoot + QStringLiteral("/web"));
    // An absolute path is used as given, although the folder beside the program is complete by
    // now.
    EXPECT_EQ(resolveServerWebRootDirectory(appRoot, top + QStringLiteral("/build/web")),
              QDir::cleanPath(top + "/build/web"));
}
