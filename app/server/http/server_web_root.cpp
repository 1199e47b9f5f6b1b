/*
 * Finds the directory of the web client and serves its files, with an HTML page for paths that
 * match no file. resolveServerWebRootDirectory picks a directory that holds index.html.
 * StaticFileHandler maps a request path to a file inside that directory and returns nothing when
 * it cannot. The server's dispatch then asks ServerFallbackHandler, which answers with index.html
 * or, without one, the built-in page.
 */
#include "server/http/server_web_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool holdsIndex(const QString &dir)
{
    return QFileInfo(QDir(dir).filePath(QStringLiteral("index.html"))).isFile();
}

// The top of this program's source tree.
bool isSourceTreeTop(const QDir &dir)
{
    // Both files are required, so a directory with just its own CMakeLists.txt, such as `app`
    // itself, does not pass for the top.
    return QFileInfo(dir.filePath(QStringLiteral("CMakeLists.txt"))).isFile()
           && QFileInfo(dir.filePath(QStringLiteral("app/CMakeLists.txt"))).isFile();
}

// An empty file gives an empty array, not nullopt, so callers can tell it from one that cannot be
// opened.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

} // namespace

std::optional<QString> resolveServerWebRootDirectory(const QString &appRoot, const QString &webRoot)
{
    // A relative `webRoot` is taken from `appRoot`, not from the working directory of the process.
    const QString first = QDir::cleanPath(QDir::isAbsolutePath(webRoot) ? webRoot : QDir(appRoot).filePath(webRoot));
    if (QFileInfo(first).isDir() && holdsIndex(first))
        return first;

    QDir dir(QDir::cleanPath(QDir(appRoot).absolutePath()));
    // Looks at `appRoot` and up to nine directories above it. From /src/build/bin the third pass
    // reaches /src and tries /src/build/web.
    for (int i = 0; i < 10; ++i) {
        if (isSourceTreeTop(dir)) {
            const QString second = QDir::cleanPath(dir.filePath(QStringLiteral("build/web")));
            if (QFileInfo(second).isDir() && holdsIndex(second))
                return second;
            // The first source tree found ends the search, even when its web client is not built;
            // trees further up are not tried.
            return std::nullopt;
        }
        QDir parent = dir;
        // Stops at the file system root, which has no parent to climb to.
        if (!parent.cdUp() || parent.absolutePath() == dir.absolutePath())
            break;
        dir = parent;
    }
    return std::nullopt;
}

ApiResponse serverRootFallbackResponse()
{
    ApiResponse r;
    r.status = 200;
    r.contentType = "text/html; charset=utf-8";
    r.body = QStringLiteral(
                 "<!DOCTYPE html>\n"
                 "<html lang=\"ru\">\n"
                 "<head>\n"
                 "<meta charset=\"utf-8\">\n"
                 "<title>Орванта — сервер</title>\n"
                 "<style>body{font-family:sans-serif;max-width:40rem;margin:2rem auto;padding:0 1rem;}"
                 "code{background:#eee;padding:0 .2em;}</style>\n"
                 "</head>\n"
                 "<body>\n"
                 "<h1>Орванта — серверный режим</h1>\n"
                 "<p>REST API: <code>/api/v1/</code></p>\n"
                 "<ul>\n"
                 "<li><a href=\"/api/v1/health\"><code>/api/v1/health</code></a> — проверка (без auth)</li>\n"
                 "<li><a href=\"/api/v1/session\"><code>/api/v1/session</code></a> — параметры сеанса</li>\n"
                 "</ul>\n"
                 "<p>Web-интерфейс: соберите web-клиент и скопируйте его каталог <code>build/web/</code> "
                 "в каталог <code>web/</code> рядом с программой <code>orvanta</code>, или запустите сервер "
                 "из дерева исходников после сборки web-клиента: каталог <code>build/web</code> будет найден "
                 "сам.</p>\n"
                 "</body>\n"
                 "</html>\n")
                 .toStdString();
    return r;
}

ApiResponse ServerFallbackHandler::handle(const std::string &path) const
{
    // Expects a path without its leading slash, as dispatch passes it. An API path gets the
    // route-not-found answer, never an HTML page.
    if (path.compare(0, 4, "api/") == 0)
        return ApiResponse::routeNotFound();
    if (_webDirectory) {
        // The file is read on each call, so a replaced index.html is served without a restart. If
        // it cannot be opened, the built-in page below answers.
        if (const auto index = readFile(QDir(*_webDirectory).filePath(QStringLiteral("index.html")))) {
            ApiResponse r;
            r.status = 200;
            r.contentType = "text/html; charset=utf-8";
            r.body = index->toStdString();
            return r;
        }
    }
    return serverRootFallbackResponse();
}

ServerFallbackHandler createServerFallbackHandler(std::optional<QString> webDirectory)
{
    return ServerFallbackHandler(std::move(webDirectory));
}

StaticFileHandler::StaticFileHandler(const QString &directory)
{
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    // The root must be canonical because insideFile compares canonical paths with it: if /srv/web
    // links to /opt/web, its files resolve to /opt/web/... and would not match the link's name.
    // canonicalFilePath is empty for a directory that does not exist, hence the second choice.
    _root = canonical.isEmpty() ? QDir::cleanPath(directory) : canonical;
}

std::optional<QString> StaticFileHandler::insideFile(const QString &candidate) const
{
    const QString canonical = QFileInfo(candidate).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    // The added slash keeps siblings out: with root /srv/web, /srv/web-old/a.js shares the prefix
    // but is refused. The root itself passes, as a request for "/" needs it.
    if (canonical != _root && !canonical.startsWith(_root + QLatin1Char('/')))
        return std::nullopt;
    return canonical;
}

std::optional<ApiResponse> StaticFileHandler::handle(const std::string &decodedPath) const
{
    if (decodedPath.find('\0') != std::string::npos)
        return std::nullopt;
    QString rel = QString::fromUtf8(decodedPath.data(), qsizetype(decodedPath.size()));
    // Must come before the split, so that "..\x" falls into segments and its ".." is seen.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    // Any ".." segment is refused outright; canonicalisation below then
    // keeps symbolic links from leading outside the root.
    for (const QString &segment : rel.split(QLatin1Char('/'))) {
        // Compares whole segments, so a name such as "a..b" is still allowed.
        if (segment == QLatin1String(".."))
            return std::nullopt;
    }
    auto target = insideFile(rel.isEmpty() ? _root : _root + QLatin1Char('/') + rel);
    if (!target)
        return std::nullopt;
    if (QFileInfo(*target).isDir()) {
        // The index goes through insideFile again, because it may itself be a link leading outside
        // the root.
        target = insideFile(*target + QStringLiteral("/index.html"));
        if (!target)
            return std::nullopt;
    }
    // Turns away whatever is not a regular file, for example a directory that is named index.html.
    if (!QFileInfo(*target).isFile())
        return std::nullopt;
    const auto bytes = readFile(*target);
    if (!bytes)
        return std::nullopt;
    ApiResponse r;
    r.status = 200;
    // `target` is the resolved path, so for a symbolic link the extension of the file it leads to
    // decides the type.
    r.contentType = contentTypeFor(*target);
    r.body = bytes->toStdString();
    return r;
}

std::string StaticFileHandler::contentTypeFor(const QString &fileName)
{
    // suffix() takes what follows the last dot and the table is in lower case: "app.min.JS" is
    // looked up as "js". An unknown or absent extension ends in the binary type below.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    static const std::pair<const char *, const char *> types[] = {
        {"html", "text/html; charset=utf-8"},
        {"htm", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"css", "text/css; charset=utf-8"},
        {"json", "application/json; charset=utf-8"},
        {"map", "application/json; charset=utf-8"},
        {"txt", "text/plain; charset=utf-8"},
        {"xml", "application/xml"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"ico", "image/x-icon"},
        {"wasm", "application/wasm"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
        {"otf", "font/otf"},
        {"pdf", "application/pdf"},
    };
    for (const auto &t : types) {
        if (ext == QLatin1String(t.first))
            return t.second;
    }
    return "application/octet-stream";
}
