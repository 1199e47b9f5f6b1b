// JSON is read and built in the wire files (the records a route or a remote
// store exchanges, *_wire.*) and in the codecs of stored formats (*_codec.*);
// routes, stores, screens and view models call them. Every other file names
// the JSON type at most (shared/data/json_support.h), so that the whole
// library is parsed only where it is used.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Files that are JSON by nature, besides the wire files and codecs.
const QSet<QString> kJsonFoundation = {
    // The library, the QString conversion, the readers every wire file uses
    // and the list helpers of tree-shaped records.
    QStringLiteral("shared/data/json.h"),
    QStringLiteral("shared/data/json_support.h"),
    QStringLiteral("shared/data/json_support.cpp"),
    QStringLiteral("shared/data/json_text_reader.cpp"),
    QStringLiteral("shared/data/tree_json.h"),
    // The holder a record keeps a free-form JSON value in.
    QStringLiteral("shared/data/json_holder.cpp"),
    // The transport: it sends bodies and decodes answers and failure bodies.
    QStringLiteral("shared/api/orvanta_api_client.cpp"),
    QStringLiteral("shared/api/http_client_error.cpp"),
    // The server's handler: reads request bodies and maps every failure to
    // its {"error": …} answer in one place.
    QStringLiteral("server/http/json_http.cpp"),
    QStringLiteral("server/http/api_handler.cpp"),
};

// Files that still use the library outside its places: none now. A file
// listed here while its JSON moves into a codec leaves the list when it is
// clean (the test fails while a clean file is still listed).
const QSet<QString> kKnownExceptions = {};

// The program's source files below root, as paths relative to it.
QStringList sourcesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

bool isJsonPlace(const QString &path)
{
    const QString stem = QFileInfo(path).completeBaseName();
    return stem.endsWith(QLatin1String("_wire")) || stem.endsWith(QLatin1String("_codec"))
        || kJsonFoundation.contains(path);
}

// The text with comments and string literals blanked, lines kept, so that
// a word in a message or a remark is no use of the library.
QString codeOnly(const QString &text)
{
    QString out;
    out.reserve(text.size());
    enum { code, lineComment, blockComment, string, character } state = code;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        switch (state) {
        case code:
            if (c == QLatin1Char('"') && i > 0 && text[i - 1] == QLatin1Char('R')) {
                // A raw literal R"tag(…)tag" runs to its own closing mark.
                const qsizetype open = text.indexOf(QLatin1Char('('), i);
                const QString close = QLatin1Char(')') + text.mid(i + 1, open - i - 1) + QLatin1Char('"');
                const qsizetype end = open < 0 ? -1 : text.indexOf(close, open);
                const qsizetype last = end < 0 ? text.size() : end + close.size();
                out += c;
                for (qsizetype k = i + 1; k < last; ++k)
                    out += text[k] == QLatin1Char('\n') ? QChar(QLatin1Char('\n')) : QChar(QLatin1Char(' '));
                i = last - 1;
                continue;
            }
            if (c == QLatin1Char('/') && next == QLatin1Char('/'))
                state = lineComment;
            else if (c == QLatin1Char('/') && next == QLatin1Char('*'))
                state = blockComment;
            else if (c == QLatin1Char('"'))
                state = string;
            else if (c == QLatin1Char('\''))
                state = character;
            out += state == code || c == QLatin1Char('"') ? c : QChar(QLatin1Char(' '));
            continue;
        case lineComment:
            if (c == QLatin1Char('\n'))
                state = code;
            break;
        case blockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                out += QLatin1String("  ");
                ++i;
                state = code;
                continue;
            }
            break;
        case string:
        case character:
            if (c == QLatin1Char('\\') && next != QLatin1Char('\n')) {
                out += QLatin1String("  ");
                ++i;
                continue;
            }
            if (c == (state == string ? QLatin1Char('"') : QLatin1Char('\''))) {
                out += c;
                state = code;
                continue;
            }
            if (c == QLatin1Char('\n'))
                state = code; // an unclosed literal ends with its line
            break;
        }
        out += c == QLatin1Char('\n') ? c : QChar(QLatin1Char(' '));
    }
    return out;
}

// "path:line: what" for every use of the JSON library in one file that is
// no wire file, codec or foundation file: the whole library included, or a
// call of it (parsing, dumping, building values, reading members, type
// tests, the program's own readers).
QStringList jsonFaults(const QString &path, const QString &text)
{
    if (isJsonPlace(path))
        return {};
    static const QRegularExpression fullHeader(
        QStringLiteral("^\\s*#\\s*include\\s*[<\"](nlohmann/json\\.hpp|shared/data/json\\.h)[>\"]"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression call(QStringLiteral(
        "\\bnlohmann::|\\bjson::\\w+\\s*[(<]|\\bJson::\\w+|\\bJson\\s*[({]|(\\.|->)dump\\s*\\("
        "|(\\.|->)(is_object|is_array|is_string|is_number|is_number_integer|is_number_float|is_boolean|is_null"
        "|is_discarded|get_ref|items)\\s*[(<]"));
    QStringList faults;
    const auto lineOf = [&](const QString &t, qsizetype at) { return t.left(at).count(QLatin1Char('\n')) + 1; };
    for (auto m = fullHeader.globalMatch(text); m.hasNext();) {
        const auto hit = m.next();
        faults << QStringLiteral("%1:%2: includes %3").arg(path).arg(lineOf(text, hit.capturedStart())).arg(hit.captured(1));
    }
    const QString code = codeOnly(text);
    const QStringList lines = code.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const auto hit = call.match(lines[n]);
        if (!hit.hasMatch())
            continue;
        faults << QStringLiteral("%1:%2: %3").arg(path).arg(n + 1).arg(lines[n].trimmed());
    }
    return faults;
}

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

TEST(JsonPlacementTest, JsonLivesInWireFilesAndCodecs)
{
    const QString root = QStringLiteral(ORVANTA_SOURCE_DIR "/app/");
    QStringList faults;
    QStringList cleanExceptions;
    const QStringList files = sourcesBelow(root);
    ASSERT_GT(files.size(), 100);
    for (const QString &path : files) {
        const QStringList found = jsonFaults(path, readText(root + path));
        if (kKnownExceptions.contains(path)) {
            if (found.isEmpty())
                cleanExceptions << path;
            continue;
        }
        faults << found;
    }
    EXPECT_TRUE(faults.isEmpty()) << "JSON outside the wire files and codecs:\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
    // A listed file that became clean leaves the list, so it stays clean.
    EXPECT_TRUE(cleanExceptions.isEmpty()) << "Known exceptions without JSON any more:\n"
                                           << cleanExceptions.join(QLatin1Char('\n')).toStdString();
    for (const QString &path : kKnownExceptions)
        EXPECT_TRUE(files.contains(path)) << "Known exception that no longer exists: " << path.toStdString();
}

TEST(JsonPlacementTest, TellsJsonCodeFromItsNameAndItsPlaces)
{
    const struct {
        const char *path;
        const char *text;
        bool fault;
    } cases[] = {
        // The places JSON belongs to.
        {"features/x/data/x_wire.cpp", "#include \"shared/data/json.h\"\nJson j = Json::object();", false},
        {"features/x/data/x_codec.cpp", "const Json v = json::parse(text);", false},
        {"shared/data/json_support.cpp", "return Json::parse(text);", false},
        // Naming the type, and the wire functions, is allowed anywhere.
        {"features/x/data/remote_x.cpp", "#include \"shared/data/json_support.h\"\nreturn x_wire::fromJson(_client.getJson(path));", false},
        {"features/x/data/x_record.h", "static X fromJson(const Json &json);\nJson toJson() const;", false},
        // A context's typed look-up is no JSON.
        {"features/x/presentation/x_screen.cpp", "const auto executor = _context->get<SerialExecutor>();", false},
        // Words in comments and texts are no use of the library.
        {"features/x/server/x_routes.cpp", "// json::parse throws on bad input\nthrow AppError(\"Json::object()\");", false},
        {"features/x/server/x_routes.cpp", "/* body.dump() */ const QString s = \"a.get<int>()\";", false},
        // Uses of the library outside its places.
        {"features/x/server/x_routes.cpp", "#include \"shared/data/json.h\"", true},
        {"features/x/data/x_records.h", "#include <nlohmann/json.hpp>", true},
        {"features/x/server/x_routes.cpp", "const QString name = json::readString(body, \"name\");", true},
        {"features/x/data/remote_x.cpp", "Json body = Json::object();", true},
        {"features/x/data/remote_x.cpp", "body[\"id\"] = Json(nullptr);", true},
        {"features/x/data/remote_x.cpp", "return answer.dump();", true},
        {"features/x/presentation/x_view_model.cpp", "if (value->is_string())", true},
        {"features/x/presentation/x_screen.cpp", "const auto n = v.get_ref<const std::string &>();", true},
        {"features/x/presentation/x_screen.cpp", "nlohmann::ordered_json v;", true},
        {"features/x/server/x_routes.cpp", "const auto sql = R\"(SELECT \"a\" FROM t)\"; v.items();", true},
        {"features/x/server/x_routes.cpp", "const auto sql = R\"x(SELECT \"json::parse(\" FROM t)x\";", false},
        // A wire word in a folder's name does not make its files wire files.
        {"features/x_wire/data/remote_x.cpp", "Json body = Json::object();", true},
    };
    for (const auto &c : cases) {
        const QStringList found = jsonFaults(QString::fromUtf8(c.path), QString::fromUtf8(c.text));
        EXPECT_EQ(!found.isEmpty(), c.fault) << c.path << ": " << c.text << "\n" << found.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
