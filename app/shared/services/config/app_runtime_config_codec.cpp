/*
 * Turns the text of the settings file into an AppRuntimeConfig and back, without opening the file
 * itself. Reading goes from the raw bytes through settingsObject to AppRuntimeConfig::fromJson,
 * which starts from defaults() and hands the sections to their own fromJson. These read through
 * the lenient helpers at the top, so a missing or ill-typed member usually ends as its default. An
 * error that does arise gains its section in inSection and the file's path in readSettings.
 * Writing takes the records' toJson, which leave out many empty members because their absence
 * reads back as empty.
 */
#include "shared/services/config/app_runtime_config_codec.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

using json::member;

// An integer, or a real truncated towards zero; nothing for other values.
std::optional<qint64> truncatedInt(const Json *v)
{
    if (!v)
        return std::nullopt;
    // Must come before the signed test: the JSON library's is_number_integer is also true for
    // unsigned numbers, and reading a value above the qint64 maximum as qint64 would wrap it to a
    // negative one.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (v->is_number_integer())
        return v->get<qint64>();
    if (v->is_number_float()) {
        const double d = std::trunc(v->get<double>());
        // The bound lies just under 2^63 (about 9.223e18), because converting a double outside the
        // qint64 range is undefined in C++. So 3.9 gives 3 and -0.5 gives 0, while 1e19 counts as
        // no value.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(d);
    }
    return std::nullopt;
}

std::optional<qint64> truncatedInt(const Json &obj, const char *key)
{
    return truncatedInt(member(obj, key));
}

// The test runs on the truncated value: 0.9 becomes 0 and so yields def, just as 0, a negative
// number or a string does.
qint64 positiveInt(const Json &obj, const char *key, qint64 def)
{
    auto v = truncatedInt(obj, key);
    return v && *v > 0 ? *v : def;
}

// Differs from positiveInt in keeping zero, for members where 0 is a setting of its own; -1 still
// yields def.
qint64 nonNegativeInt(const Json &obj, const char *key, qint64 def)
{
    auto v = truncatedInt(obj, key);
    return v && *v >= 0 ? *v : def;
}

QString trimmedString(const Json &obj, const char *key)
{
    auto v = member(obj, key);
    return v && v->is_string() ? v->get<QString>().trimmed() : QString();
}

// For switches that are off by default: only a JSON true turns them on, so 1, "true" or a missing
// member reads as false.
bool trueOnly(const Json &obj, const char *key)
{
    auto v = member(obj, key);
    return v && v->is_boolean() && v->get<bool>();
}

// The counterpart for switches that are on by default: the result is false only for a JSON false,
// so null, 0 or a missing member reads as true.
bool falseOnly(const Json &obj, const char *key)
{
    auto v = member(obj, key);
    return !(v && v->is_boolean() && !v->get<bool>());
}

// Keeps the order and any duplicates, and skips elements that are blank or no strings: ["a ", 5,
// ""] gives just "a". A value that is no array gives an empty list.
QStringList trimmedStringList(const Json &obj, const char *key)
{
    QStringList out;
    auto v = member(obj, key);
    if (!v || !v->is_array())
        return out;
    for (const auto &e : *v) {
        if (!e.is_string())
            continue;
        const QString s = e.get<QString>().trimmed();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

constexpr int kMaxRecentLogins = 5;

QByteArray stripBom(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return bytes;
}

// Parses the file's text; the root must be an object.
Json settingsObject(const QByteArray &text)
{
    const Json root = json::parse(stripBom(text));
    if (!root.is_object())
        throw AppError(QStringLiteral("Invalid orvanta.config.json: root must be object"),
                       AppError::Kind::InvalidArgument);
    return root;
}

// "line 3, column 5" of the JSON library's parse error, in words.
QString parsePosition(const QString &libraryText)
{
    static const QRegularExpression at(QStringLiteral("line (\\d+), column (\\d+)"));
    const QRegularExpressionMatch m = at.match(libraryText);
    if (!m.hasMatch())
        return {};
    return QStringLiteral(" (строка %1, позиция %2)").arg(m.captured(1), m.captured(2));
}

// Reads the settings file's text. A failure names the file and, for a value
// of the wrong type, the key ("logs.enabled") before the reason; the JSON
// library's own text stays in the error's detail for the log.
std::pair<Json, AppRuntimeConfig> readSettings(const QByteArray &text, const QString &path,
                                               const QString &applicationRoot)
{
    Json root;
    try {
        root = settingsObject(text);
    } catch (const AppError &e) {
        // Parse errors are told apart from the root-is-no-object error by the start of their
        // message. The two texts must stay in step: if json::parse words its error differently, it
        // passes through here without the file's name.
        if (!e.message().startsWith(QStringLiteral("Некорректный JSON")))
            throw;
        // The parser's own text (its position included) is the detail.
        const QString library = e.detail().isEmpty() ? e.message() : e.detail();
        AppError error(QStringLiteral("Файл настроек %1: некорректный JSON%2").arg(path, parsePosition(library)),
                       AppError::Kind::InvalidArgument);
        error.setDetail(library);
        throw error;
    }
    try {
        return {root, AppRuntimeConfig::fromJson(root, applicationRoot)};
    } catch (const AppError &e) {
        // Only errors about a value are reworded for the settings file; one of another kind keeps
        // its kind and text, so callers can still tell them apart.
        if (e.kind() != AppError::Kind::InvalidArgument)
            throw;
        const QString key = e.argumentName().isEmpty() ? QString() : QStringLiteral(", ключ ") + e.argumentName();
        AppError error(QStringLiteral("Файл настроек %1%2: %3").arg(path, key, e.message()),
                       AppError::Kind::InvalidArgument);
        // The full text is saved before the original error is gone, since the new message carries
        // only its key and reason.
        error.setDetail(e.fullText());
        throw error;
    }
}

} // namespace

// --- DatabaseStorageEntry ---------------------------------------------------

DatabaseStorageEntry DatabaseStorageEntry::fromJson(const Json &j)
{
    return {trimmedString(j, "title"), trimmedString(j, "path")};
}

// Writes both members even when empty, unlike the sections below, so an entry always has the same
// two keys.
Json DatabaseStorageEntry::toJson() const
{
    Json j = Json::object();
    j["title"] = title;
    j["path"] = path;
    return j;
}

// --- ControlAiConfig --------------------------------------------------------

ControlAiConfig ControlAiConfig::fromJson(const Json &j)
{
    // The defaults come from the member initialisers in the header and are passed to the helpers
    // as fallbacks, so numbers have one place to change. Switches differ: trueOnly and falseOnly
    // fix the default themselves, so changing an initialiser there also means changing the helper
    // used here. For example, "timeoutSeconds": 0 stays at 120, while "maxRetries": 0 is taken as
    // 0.
    ControlAiConfig c;
    if (!j.is_object())
        return c;
    c.enabled = trueOnly(j, "enabled");
    c.chatCompletionsUrl = trimmedString(j, "chatCompletionsUrl");
    c.model = trimmedString(j, "model");
    c.apiKeyFile = trimmedString(j, "apiKeyFile");
    c.methodologyFile = trimmedString(j, "methodologyFile");
    c.timeoutSeconds = positiveInt(j, "timeoutSeconds", c.timeoutSeconds);
    c.maxUserCharsPerBatch = positiveInt(j, "maxUserCharsPerBatch", c.maxUserCharsPerBatch);
    c.allowInsecureTls = trueOnly(j, "allowInsecureTls");
    c.caFile = trimmedString(j, "caFile");
    c.streamResponses = falseOnly(j, "streamResponses");
    // Zero is a valid temperature and is kept, and an integer is accepted as well; a negative
    // number or a string leaves 0.2.
    if (auto v = member(j, "temperature"); v && v->is_number() && v->get<double>() >= 0)
        c.temperature = v->get<double>();
    c.maxTokens = nonNegativeInt(j, "maxTokens", c.maxTokens);
    c.maxRetries = nonNegativeInt(j, "maxRetries", c.maxRetries);
    c.retryBackoffMs = positiveInt(j, "retryBackoffMs", c.retryBackoffMs);
    c.requestJsonResponseFormat = falseOnly(j, "requestJsonResponseFormat");
    c.disableThinking = trueOnly(j, "disableThinking");
    c.includeAxisNeighbors = falseOnly(j, "includeAxisNeighbors");
    c.axisNeighborRadius = nonNegativeInt(j, "axisNeighborRadius", c.axisNeighborRadius);
    c.maxAxisNeighborsPerTable = positiveInt(j, "maxAxisNeighborsPerTable", c.maxAxisNeighborsPerTable);
    return c;
}

Json ControlAiConfig::toJson() const
{
    Json j = Json::object();
    j["enabled"] = enabled;
    if (!chatCompletionsUrl.isEmpty())
        j["chatCompletionsUrl"] = chatCompletionsUrl;
    if (!model.isEmpty())
        j["model"] = model;
    if (!apiKeyFile.isEmpty())
        j["apiKeyFile"] = apiKeyFile;
    if (!methodologyFile.isEmpty())
        j["methodologyFile"] = methodologyFile;
    j["timeoutSeconds"] = timeoutSeconds;
    j["maxUserCharsPerBatch"] = maxUserCharsPerBatch;
    j["allowInsecureTls"] = allowInsecureTls;
    if (!caFile.isEmpty())
        j["caFile"] = caFile;
    j["streamResponses"] = streamResponses;
    j["temperature"] = temperature;
    // Zero is also the default, so leaving it out reads back the same. maxRetries has a default of
    // 1, so its zero has to be written or it would return as 1.
    if (maxTokens > 0)
        j["maxTokens"] = maxTokens;
    j["maxRetries"] = maxRetries;
    j["retryBackoffMs"] = retryBackoffMs;
    j["requestJsonResponseFormat"] = requestJsonResponseFormat;
    j["disableThinking"] = disableThinking;
    j["includeAxisNeighbors"] = includeAxisNeighbors;
    j["axisNeighborRadius"] = axisNeighborRadius;
    j["maxAxisNeighborsPerTable"] = maxAxisNeighborsPerTable;
    return j;
}

// --- NsiConfig, ClientServerConfig ------------------------------------------

NsiConfig NsiConfig::fromJson(const Json &j)
{
    // A missing section arrives here as null and is read like an object without members, leaving
    // the three strings empty.
    NsiConfig c;
    c.userKey = trimmedString(j, "userKey");
    c.baseUrl = trimmedString(j, "baseUrl");
    c.caFile = trimmedString(j, "caFile");
    return c;
}

// Stores the members as they were entered, not the resolved ones: a blank baseUrl stays absent, so
// the built-in address is not frozen into the file.
Json NsiConfig::toJson() const
{
    Json j = Json::object();
    if (!userKey.isEmpty())
        j["userKey"] = userKey;
    if (!baseUrl.isEmpty())
        j["baseUrl"] = baseUrl;
    if (!caFile.isEmpty())
        j["caFile"] = caFile;
    return j;
}

ClientServerConfig ClientServerConfig::fromJson(const Json &j)
{
    return {trimmedString(j, "url")};
}

Json ClientServerConfig::toJson() const
{
    Json j = Json::object();
    if (!url.isEmpty())
        j["url"] = url;
    return j;
}

// --- ServerConfig -----------------------------------------------------------

ServerConfig ServerConfig::fromJson(const Json &j)
{
    ServerConfig c;
    if (!j.is_object())
        return c;
    if (auto port = truncatedInt(j, "port"))
        c.port = *port;
    // A blank host or web root counts as not given and keeps the default, so the server is never
    // configured with an empty one from the file.
    if (const QString host = trimmedString(j, "bindHost"); !host.isEmpty())
        c.bindHost = host;
    // The secret was once stored as "authToken"; it is read from there only
    // while "jwtSecret" holds no string, and the next save renames it.
    if (auto v = member(j, "jwtSecret"); v && v->is_string())
        c.jwtSecret = v->get<QString>().trimmed();
    else
        c.jwtSecret = trimmedString(j, "authToken");
    if (const QString web = trimmedString(j, "webRoot"); !web.isEmpty())
        c.webRoot = web;
    c.corsAllowedOrigins = trimmedStringList(j, "corsAllowedOrigins");
    // A year outside 1900..2200 is treated as not set, rather than pulled to the nearest bound;
    // within it the value also fits the int.
    if (auto year = truncatedInt(j, "usersYear"); year && *year >= 1900 && *year <= 2200)
        c.usersYear = int(*year);
    return c;
}

Json ServerConfig::toJson() const
{
    Json j = Json::object();
    j["port"] = port;
    j["bindHost"] = bindHost;
    if (!jwtSecret.isEmpty())
        j["jwtSecret"] = jwtSecret;
    // The web root is written only when it differs from "web". This literal must match the
    // member's initialiser in the header, or a file without the key would read back as another
    // directory.
    if (webRoot != QLatin1String("web"))
        j["webRoot"] = webRoot;
    if (!corsAllowedOrigins.isEmpty())
        j["corsAllowedOrigins"] = corsAllowedOrigins;
    if (usersYear)
        j["usersYear"] = *usersYear;
    return j;
}

// --- UserUiConfig -----------------------------------------------------------

UserUiConfig UserUiConfig::fromJson(const Json &j)
{
    UserUiConfig c;
    if (!j.is_object())
        return c;
    if (auto v = member(j, "worksheetZoom"); v && v->is_number()) {
        // The raw number is stored first because resolvedWorksheetZoom works on the member; its
        // clamped result then replaces it. A zoom of 7 becomes 4.0 here and is saved as 4.0 later.
        c.worksheetZoom = v->get<double>();
        c.worksheetZoom = c.resolvedWorksheetZoom();
    }
    if (auto v = member(j, "worksheetFreezeHeaders"); v && v->is_boolean())
        c.worksheetFreezeHeaders = v->get<bool>();
    return c;
}

Json UserUiConfig::toJson() const
{
    Json j = Json::object();
    if (worksheetZoom)
        j["worksheetZoom"] = *worksheetZoom;
    if (worksheetFreezeHeaders)
        j["worksheetFreezeHeaders"] = *worksheetFreezeHeaders;
    return j;
}

UserUiConfig parseUserUiDefaults(const Json &value)
{
    if (!value.is_object())
        return {};
    // The mere presence of either key marks the direct form, even if its value is ill-typed. This
    // has to be asked before looking for per-user entries.
    if (value.contains("worksheetZoom") || value.contains("worksheetFreezeHeaders"))
        return UserUiConfig::fromJson(value);
    // A "manager" entry settles the choice even when it is no object: the result then has no
    // preferences, and the other users' entries are not tried.
    if (auto manager = member(value, "manager"))
        return UserUiConfig::fromJson(*manager);
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it->is_object())
            return UserUiConfig::fromJson(*it);
    return {};
}

// --- AppRuntimeConfig -------------------------------------------------------

namespace {

// A value of the wrong type inside a section names its whole key path.
template <typename Read>
auto inSection(const char *section, Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const AppError &e) {
        if (e.kind() != AppError::Kind::InvalidArgument || e.argumentName().isEmpty())
            throw;
        throw AppError::invalidArgument(QString::fromUtf8(section) + QLatin1Char('.') + e.argumentName(), e.message(),
                                        e.argumentValue());
    }
}

} // namespace

AppRuntimeConfig AppRuntimeConfig::fromJson(const Json &j, const QString &applicationRoot)
{
    AppRuntimeConfig c = defaults();
    if (!j.is_object())
        return c;

    // The range is checked before narrowing to int; a year that does not fit keeps the current
    // year from defaults() instead of wrapping.
    if (auto year = truncatedInt(j, "year"); year && *year >= std::numeric_limits<int>::min()
        && *year <= std::numeric_limits<int>::max())
        c.year = int(*year);

    if (auto list = member(j, "database"); list && list->is_array()) {
        for (const auto &e : *list) {
            if (!e.is_object())
                continue;
            // Title and path are already trimmed here, so an entry of blanks is dropped too. The
            // root is normalised against applicationRoot, as is activeDatabasePath below, so that
            // the two can be compared.
            DatabaseStorageEntry entry = DatabaseStorageEntry::fromJson(e);
            if (entry.title.isEmpty() || entry.path.isEmpty())
                continue;
            entry.path = normalizeDatabaseStorageRoot(entry.path, applicationRoot);
            c.databases << entry;
        }
    }

    if (auto v = member(j, "activeDatabasePath"); v && v->is_string() && !v->get<QString>().trimmed().isEmpty())
        c.activeDatabasePath = normalizeDatabaseStorageRoot(v->get<QString>(), applicationRoot);

    // The older layout named one database and kept it in the application root.
    if (c.databases.isEmpty() && j.contains("databaseName")) {
        c.databases << DatabaseStorageEntry{QStringLiteral("Основная база"),
                                            normalizeDatabaseStorageRoot(applicationRoot, applicationRoot)};
        // A path read above belongs to no entry of this one-element list, so it is dropped and the
        // next step points it at the application root.
        c.activeDatabasePath.reset();
    }
    // From here on a non-empty list comes with an active path. An explicit path is kept even if no
    // entry has that root; resolvedActiveEntry then falls back to the first.
    if (!c.activeDatabasePath && !c.databases.isEmpty())
        c.activeDatabasePath = normalizeDatabaseStorageRoot(c.databases.first().path, applicationRoot);

    if (auto level = truncatedInt(j, "activeSubReportId"))
        c.activeSubReportId = *level;

    // A missing section is passed on as null, so each record decides its own defaults. The calls
    // to contains, at and value need an object, which the check at the top of this method ensures.
    c.logs = inSection("logs", [&] { return LogConfig::fromJson(j.contains("logs") ? j.at("logs") : Json()); });
    c.controlAi = inSection("controlAi", [&] { return ControlAiConfig::fromJson(j.value("controlAi", Json())); });
    c.nsi = inSection("nsi", [&] { return NsiConfig::fromJson(j.value("nsi", Json())); });
    c.server = inSection("server", [&] { return ServerConfig::fromJson(j.value("server", Json())); });
    c.serverClient =
        inSection("serverClient", [&] { return ClientServerConfig::fromJson(j.value("serverClient", Json())); });

    if (auto list = member(j, "recentAppUserLogins"); list && list->is_array()) {
        for (const auto &e : *list) {
            // The limit counts accepted logins, not array elements, so skipped ones use up no
            // place. With "op1", "OP1", "op2" the list becomes "op1", "op2": the first spelling
            // wins.
            if (c.recentAppUserLogins.size() >= kMaxRecentLogins)
                break;
            if (!e.is_string())
                continue;
            const QString login = e.get<QString>().trimmed();
            if (login.isEmpty() || c.recentAppUserLogins.contains(login, Qt::CaseInsensitive))
                continue;
            c.recentAppUserLogins << login;
        }
    }

    c.userUi = parseUserUiDefaults(j.value("userUi", Json()));
    c.updateKey = trimmedString(j, "updateKey");
    // Passwords are taken untrimmed, since blanks at the ends would be part of what has to match.
    // They may still be clear text at this point; nothing here hashes them.
    if (auto v = member(j, "managerPassword"); v && v->is_string())
        c.managerPassword = v->get<QString>();
    if (auto v = member(j, "adminModePassword"); v && v->is_string() && !v->get<QString>().trimmed().isEmpty())
        c.adminModePassword = v->get<QString>();
    return c;
}

// Builds the object from the members alone, so keys unknown to this record do not survive a save.
// "logs" and "database" are written even when they hold nothing special, which keeps fromText from
// taking the result for an older layout.
Json AppRuntimeConfig::toJson() const
{
    Json j = Json::object();
    j["year"] = year;
    Json list = Json::array();
    for (const auto &entry : databases)
        list.push_back(entry.toJson());
    j["database"] = list;
    if (activeDatabasePath && !activeDatabasePath->isEmpty())
        j["activeDatabasePath"] = *activeDatabasePath;
    if (activeSubReportId)
        j["activeSubReportId"] = *activeSubReportId;
    j["logs"] = logs.toJson();
    j["controlAi"] = controlAi.toJson();
    j["nsi"] = nsi.toJson();
    j["server"] = server.toJson();
    j["serverClient"] = serverClient.toJson();
    if (!recentAppUserLogins.isEmpty())
        j["recentAppUserLogins"] = recentAppUserLogins;
    if (userUi.hasAnyPreference())
        j["userUi"] = userUi.toJson();
    if (!updateKey.isEmpty())
        j["updateKey"] = updateKey;
    if (!managerPassword.isEmpty())
        j["managerPassword"] = managerPassword;
    if (!adminModePassword.isEmpty())
        j["adminModePassword"] = adminModePassword;
    return j;
}

// --- the file's text --------------------------------------------------------

namespace app_runtime_config_codec {

SettingsFile fromText(const QByteArray &text, const QString &path, const QString &applicationRoot)
{
    const auto [root, config] = readSettings(text, path, applicationRoot);
    SettingsFile file;
    file.config = config;
    // Judged on the raw JSON, because the config has already had its gaps filled and no longer
    // shows which keys were there. A null "database" beside "databaseName" counts as no list.
    file.olderLayout = !root.contains("logs")
        || (root.contains("databaseName") && (!root.contains("database") || root.at("database").is_null()));
    return file;
}

QByteArray text(const AppRuntimeConfig &config)
{
    return json::dumpIndented(config.toJson());
}

// Reads only this one section, so a wrong value elsewhere, such as in "logs", does not get in the
// way. The errors come straight from settingsObject and do not name the file.
UserUiConfig userUiFromText(const QByteArray &text)
{
    return parseUserUiDefaults(settingsObject(text).value("userUi", Json()));
}

} // namespace app_runtime_config_codec
