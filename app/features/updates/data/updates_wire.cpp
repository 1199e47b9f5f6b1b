#include "features/updates/data/updates_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "core/utils/number_text.h"

#include <QRegularExpression>

#include <cmath>

namespace updates_wire {

namespace {

// Any JSON value as text: a string as it is, a number in decimal, null as "null".
QString anyText(const Json &v)
{
    if (v.is_string())
        return v.get<QString>();
    if (v.is_number_integer())
        return QString::number(v.get<qint64>());
    if (v.is_number_unsigned())
        return QString::number(v.get<quint64>());
    if (v.is_number_float())
        return numtext::shortestDecimal(v.get<double>(), false);
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.is_null())
        return QStringLiteral("null");
    return QString::fromUtf8(json::dumpCompact(v));
}

// The member as text when present and not null.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return anyText(*it);
}

QString requiredText(const Json &object, const char *key, const char *record)
{
    if (auto t = optionalText(object, key))
        return *t;
    throw AppError::invalidArgument(QString::fromUtf8(key),
                                    QStringLiteral("обязательное поле записи %1 отсутствует").arg(QString::fromUtf8(record)));
}

// A number cut toward zero; throws for anything else.
qint64 requiredWhole(const Json &object, const char *key, const char *record)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        throw AppError::invalidArgument(QString::fromUtf8(key),
                                        QStringLiteral("в записи %1 ожидается число").arg(QString::fromUtf8(record)));
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            throw AppError::invalidArgument(QString::fromUtf8(key), QStringLiteral("число вне диапазона"));
        return qint64(std::trunc(d));
    }
    return it->is_number_unsigned() ? qint64(it->get<quint64>()) : it->get<qint64>();
}

std::optional<QString> trimmedNonEmpty(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

} // namespace

Json yearVersionsToJson(const YearPersistedVersions &v)
{
    Json out = Json::object();
    if (v.packVersion)
        out["packVersion"] = *v.packVersion;
    if (v.controlsVersion)
        out["controlsVersion"] = *v.controlsVersion;
    Json forms = Json::object();
    for (const auto &[form, version] : v.formVersions)
        forms[form.toStdString()] = version;
    out["formVersions"] = forms;
    if (v.indicatorsVersion)
        out["indicatorsVersion"] = *v.indicatorsVersion;
    return out;
}

YearPersistedVersions yearVersionsFromJson(const Json &object)
{
    YearPersistedVersions v;
    v.packVersion = optionalText(object, "packVersion");
    v.controlsVersion = optionalText(object, "controlsVersion");
    v.indicatorsVersion = optionalText(object, "indicatorsVersion");
    if (const auto it = object.find("formVersions"); it != object.end() && it->is_object())
        for (const auto &[name, value] : it->items())
            v.formVersions.emplace_back(QString::fromStdString(name), anyText(value));
    return v;
}

Json programBackupToJson(const ProgramBackupEntry &e)
{
    Json out = Json::object();
    out["backupId"] = e.backupId;
    out["createdAtMs"] = e.createdAtMs;
    out["targetVersion"] = e.targetVersion;
    out["backupDir"] = e.backupDir;
    if (e.fromVersion)
        out["fromVersion"] = *e.fromVersion;
    if (e.schemaUserVersion)
        out["schemaUserVersion"] = *e.schemaUserVersion;
    return out;
}

ProgramBackupEntry programBackupFromJson(const Json &object)
{
    ProgramBackupEntry e;
    e.backupId = requiredText(object, "backupId", "programBackups");
    e.createdAtMs = requiredWhole(object, "createdAtMs", "programBackups");
    e.targetVersion = requiredText(object, "targetVersion", "programBackups");
    e.backupDir = requiredText(object, "backupDir", "programBackups");
    e.fromVersion = trimmedNonEmpty(optionalText(object, "fromVersion"));
    if (const auto it = object.find("schemaUserVersion"); it != object.end() && it->is_number())
        e.schemaUserVersion = requiredWhole(object, "schemaUserVersion", "programBackups");
    return e;
}

YearBackupEntry yearBackupFromJson(const Json &object)
{
    YearBackupEntry e;
    e.backupId = requiredText(object, "backupId", "yearBackups");
    e.year = requiredWhole(object, "year", "yearBackups");
    e.createdAtMs = requiredWhole(object, "createdAtMs", "yearBackups");
    e.packVersion = requiredText(object, "packVersion", "yearBackups");
    e.mainDbBackupPath = requiredText(object, "mainDbBackupPath", "yearBackups");
    return e;
}

Json stateToJson(const PersistedUpdateState &state)
{
    Json out = Json::object();
    if (state.lastInstalledProgramManifestVersion)
        out["lastInstalledProgramManifestVersion"] = *state.lastInstalledProgramManifestVersion;
    if (state.pendingTargetProgramVersion)
        out["pendingTargetProgramVersion"] = *state.pendingTargetProgramVersion;
    if (!state.yearVersions.empty()) {
        Json years = Json::object();
        for (const auto &[key, versions] : state.yearVersions)
            years[key.toStdString()] = yearVersionsToJson(versions);
        out["yearVersions"] = years;
    }
    Json backups = Json::array();
    for (const ProgramBackupEntry &e : state.programBackups)
        backups.push_back(programBackupToJson(e));
    out["programBackups"] = backups;
    return out;
}

PersistedUpdateState stateFromJson(const Json &object)
{
    PersistedUpdateState state;
    if (const auto it = object.find("yearVersions"); it != object.end() && it->is_object())
        for (const auto &[key, value] : it->items())
            if (value.is_object())
                state.yearVersions.emplace_back(QString::fromStdString(key), yearVersionsFromJson(value));
    if (const auto it = object.find("programBackups"); it != object.end() && it->is_array())
        for (const Json &e : *it)
            if (e.is_object())
                state.programBackups.append(programBackupFromJson(e));
    // Read so that a malformed record fails the load, then dropped.
    if (const auto it = object.find("yearBackups"); it != object.end() && it->is_array())
        for (const Json &e : *it)
            if (e.is_object())
                yearBackupFromJson(e);
    state.pendingTargetProgramVersion = trimmedNonEmpty(optionalText(object, "pendingTargetProgramVersion"));
    state.lastInstalledProgramManifestVersion = optionalText(object, "lastInstalledProgramManifestVersion");
    return state;
}

QByteArray formVersionsToCompactJson(const FormVersionList &forms)
{
    Json out = Json::object();
    for (const auto &[form, version] : forms)
        out[form.toStdString()] = version;
    return json::dumpCompact(out);
}

FormVersionList formVersionsFromJsonText(const QString &text)
{
    FormVersionList out;
    Json value;
    try {
        value = json::parse(text);
    } catch (const AppError &) {
        return out;
    }
    if (!value.is_object())
        return out;
    for (const auto &[name, v] : value.items())
        out.emplace_back(QString::fromStdString(name), anyText(v));
    return out;
}

namespace {

// The first of the keys whose value is not null.
const Json *firstPresent(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null())
            return &*it;
    }
    return nullptr;
}

QString hashText(const Json *value)
{
    return value && value->is_string() ? value->get<QString>().trimmed() : QString();
}

struct ChannelPackage {
    QString location;
    QString hash;
};

// The package of the platform's channel object when it names one, else the
// top level's.
ChannelPackage channelPackage(const Json &object)
{
    if (const auto it = object.find("windows"); it != object.end() && it->is_object()) {
        const Json *location = firstPresent(*it, {"packageUrl", "package", "zip"});
        if (location && location->is_string() && !location->get<QString>().trimmed().isEmpty())
            return {location->get<QString>().trimmed(), hashText(firstPresent(*it, {"sha256", "sha256Hex"}))};
    }
    const Json *location = firstPresent(object, {"packageUrl", "package", "zip", "archive"});
    if (!location || !location->is_string() || location->get<QString>().trimmed().isEmpty())
        throw AppError(QStringLiteral("manifest: отсутствует packageUrl/package"), AppError::Kind::InvalidArgument);
    return {location->get<QString>().trimmed(), hashText(firstPresent(object, {"sha256", "sha256Hex"}))};
}

std::optional<QString> optionalTrimmedString(const Json *value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<QString>().trimmed();
}

std::optional<QString> optionalString(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<QString>();
}

QString requiredVersion(const Json &object, const QString &message)
{
    const auto it = object.find("version");
    if (it == object.end() || !it->is_string() || it->get<QString>().trimmed().isEmpty())
        throw AppError(message, AppError::Kind::InvalidArgument);
    return it->get<QString>().trimmed();
}

} // namespace

std::optional<YearPersistedVersions> storedYearVersionsFromAnswer(const Json &answer)
{
    if (!answer.is_object() || answer.empty())
        return std::nullopt;
    YearPersistedVersions versions = yearVersionsFromJson(answer);
    if (!versions.packVersion)
        return std::nullopt;
    return versions;
}

JsonHolder manifestFromText(const QByteArray &text, const QString &name)
{
    Json value = json::parse(text);
    if (!value.is_object())
        throw AppError(QStringLiteral("manifest %1: ожидался JSON-объект").arg(name == QLatin1String("bin") ? name : QStringLiteral("year")),
                       AppError::Kind::InvalidArgument);
    return value;
}

BinManifest binManifestFromJson(const Json &object, const UpdateConstants &constants)
{
    const ChannelPackage package = channelPackage(object);
    if (package.hash.size() < 64)
        throw AppError(QStringLiteral("manifest: отсутствует или короткий sha256"), AppError::Kind::InvalidArgument);
    BinManifest m;
    m.version = requiredVersion(object, QStringLiteral("manifest: отсутствует version"));
    m.minSupportedVersion = optionalTrimmedString(object.contains("minSupportedVersion") ? &object.at("minSupportedVersion") : nullptr);
    m.releaseNotes = optionalString(object, "releaseNotes");
    m.sha256 = package.hash.toLower();
    m.packageUri = constants.resolvePackageUri(package.location, constants.binPackageBaseUri());
    return m;
}

YearManifest yearManifestFromJson(int year, const Json &object, const UpdateConstants &constants)
{
    const ChannelPackage package = channelPackage(object);
    if (package.hash.size() < 64)
        throw AppError(QStringLiteral("manifest year: отсутствует или короткий sha256"), AppError::Kind::InvalidArgument);
    YearManifest m;
    m.year = year;
    m.version = requiredVersion(object, QStringLiteral("manifest year: отсутствует version"));
    m.releaseNotes = optionalString(object, "releaseNotes");
    if (const auto it = object.find("forms"); it != object.end() && it->is_object())
        for (const auto &[name, value] : it->items())
            if (!value.is_null())
                m.forms.emplace_back(QString::fromStdString(name), anyText(value));
    m.controlsVersion = optionalTrimmedString(firstPresent(object, {"controlsVersion", "controls"}));
    m.indicatorsVersion = optionalTrimmedString(firstPresent(object, {"indicatorsVersion", "indicators"}));
    m.sha256 = package.hash.toLower();
    m.packageUri = constants.resolvePackageUri(package.location, constants.yearPackageBaseUri(year));
    return m;
}

JsonHolder programStatusToJson(const ProgramUpdateStatus &status)
{
    Json out = Json::object();
    out["appVersion"] = status.appVersion;
    out["packageAvailable"] = status.packageAvailable;
    out["packagedVersion"] = status.packagedVersion ? Json(*status.packagedVersion) : Json(nullptr);
    out["schemaVersion"] = status.schemaVersion;
    return out;
}

ProgramUpdateStatus programStatusFromJson(const Json &object)
{
    ProgramUpdateStatus status;
    status.appVersion = json::strictString(object, "appVersion").trimmed();
    status.packageAvailable = json::readBool(object, "packageAvailable");
    if (const std::optional<QString> packaged = json::readOptString(object, "packagedVersion"))
        status.packagedVersion = packaged->trimmed();
    status.schemaVersion = static_cast<int>(json::readInt(object, "schemaVersion"));
    return status;
}

namespace {

const QString kBadKind = QStringLiteral("meta.json: kind должен быть program или year");

std::optional<QString> metaText(const Json &object, const char *key)
{
    return optionalText(object, key);
}

} // namespace

PackageMeta packageMetaFromJson(const Json &object)
{
    PackageMeta meta;
    const Json *kind = json::member(object, "kind");
    if (!kind || kind->is_null())
        kind = json::member(object, "type");
    if (!kind || !kind->is_string())
        throw AppError(kBadKind, AppError::Kind::InvalidArgument);
    meta.kind = kind->get<QString>().trimmed().toLower();
    if (meta.kind != QLatin1String("program") && meta.kind != QLatin1String("year"))
        throw AppError(kBadKind, AppError::Kind::InvalidArgument);
    if (const Json *year = json::member(object, "year"); year && year->is_number()) {
        if (year->is_number_float()) {
            const double d = year->get<double>();
            if (std::isfinite(d) && std::fabs(d) < 2.0e9)
                meta.year = int(std::trunc(d));
        } else if (year->is_number_unsigned()) {
            if (year->get<quint64>() < 2000000000u)
                meta.year = int(year->get<quint64>());
        } else if (std::llabs(year->get<qint64>()) < 2000000000) {
            meta.year = int(year->get<qint64>());
        }
    }
    meta.programVersion = metaText(object, "programVersion");
    meta.yearPackVersion = metaText(object, "yearPackVersion");
    if (!meta.yearPackVersion)
        meta.yearPackVersion = metaText(object, "version");
    meta.controlsVersion = metaText(object, "controlsVersion");
    meta.indicatorsVersion = metaText(object, "indicatorsVersion");
    if (const Json *forms = json::member(object, "forms"); forms && forms->is_object())
        for (const auto &[name, value] : forms->items())
            meta.forms.emplace_back(QString::fromStdString(name), anyText(value));
    return meta;
}

PackageMeta packageMetaFromJsonText(const QString &sourceLabel, const QString &text)
{
    const Json value = json::parse(text);
    if (!value.is_object())
        throw AppError(sourceLabel + QStringLiteral(": meta.json не объект"), AppError::Kind::InvalidArgument);
    return packageMetaFromJson(value);
}

JsonHolder yearFilesBody(const QList<YearFileUpload> &files)
{
    Json list = Json::array();
    for (const YearFileUpload &file : files) {
        Json entry = Json::object();
        entry["relativePath"] = file.relativePath;
        entry["contentBase64"] = QString::fromLatin1(file.content.toBase64());
        list.push_back(std::move(entry));
    }
    return Json{{"files", std::move(list)}};
}

JsonHolder contentMigrationsBody(const std::vector<std::pair<QString, QString>> &scripts)
{
    Json list = Json::array();
    for (const auto &[name, script] : scripts) {
        Json entry = Json::object();
        entry["name"] = name;
        entry["script"] = script;
        list.push_back(std::move(entry));
    }
    return Json{{"migrations", std::move(list)}};
}

JsonHolder storedYearVersionsAnswer(const std::optional<YearPersistedVersions> &versions)
{
    return versions ? yearVersionsToJson(*versions) : Json::object();
}

JsonHolder yearVersionsBody(const YearPersistedVersions &versions)
{
    return yearVersionsToJson(versions);
}

namespace {

AppError bodyFailure(const QString &message)
{
    return AppError(message, AppError::Kind::InvalidArgument);
}

} // namespace

std::vector<std::pair<QString, QString>> contentMigrationsFromBody(const Json &body)
{
    const Json *migrations = json::member(body, "migrations");
    if (!migrations || !migrations->is_array())
        throw bodyFailure(QStringLiteral("migrations is required"));
    std::vector<std::pair<QString, QString>> scripts;
    for (size_t i = 0; i < migrations->size(); ++i) {
        const Json &item = (*migrations)[i];
        if (!item.is_object())
            continue;
        const auto text = [&](const char *key) -> QString {
            const Json *value = json::member(item, key);
            if (!value || value->is_null())
                return {};
            if (!value->is_string())
                throw bodyFailure(QStringLiteral("migrations[%1].%2: ожидается строка").arg(i).arg(QLatin1String(key)));
            return value->get<QString>();
        };
        const QString name = text("name");
        const QString script = text("script");
        if (name.isEmpty() || script.trimmed().isEmpty())
            continue;
        scripts.emplace_back(name, script);
    }
    return scripts;
}

void readYearFilesBody(const Json &body, size_t maxFiles,
                       const std::function<void(const QString &relativePath, const QString &contentBase64)> &take)
{
    const Json *files = json::member(body, "files");
    if (!files || !files->is_array())
        throw bodyFailure(QStringLiteral("files is required"));
    if (files->size() > maxFiles)
        throw bodyFailure(QStringLiteral("files: не больше %1 файлов в одном запросе").arg(maxFiles));
    const auto entryText = [](const Json &item, const char *key, size_t index) -> QString {
        const Json *value = json::member(item, key);
        if (!value || value->is_null())
            return {};
        if (!value->is_string())
            throw bodyFailure(QStringLiteral("files[%1].%2: ожидается строка").arg(index).arg(QLatin1String(key)));
        return value->get<QString>();
    };
    for (size_t i = 0; i < files->size(); ++i) {
        const Json &item = (*files)[i];
        if (!item.is_object())
            throw bodyFailure(QStringLiteral("files[%1]: ожидается объект").arg(i));
        QString relativePath = entryText(item, "relativePath", i);
        relativePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString content = entryText(item, "contentBase64", i);
        if (relativePath.isEmpty() || content.isEmpty())
            continue;
        take(relativePath, content);
    }
}

JsonHolder appliedAnswer(const QStringList &names)
{
    Json list = Json::array();
    for (const QString &name : names)
        list.push_back(name);
    return Json{{"applied", list}};
}

namespace {

const char *reachName(ContentSqlMigrationRunner::Reach reach)
{
    return reach == ContentSqlMigrationRunner::Reach::wholeDatabase ? "wholeDatabase" : "contentTables";
}

constexpr std::pair<AppError::Kind, const char *> kErrorKinds[] = {
    {AppError::Kind::State, "state"},         {AppError::Kind::InvalidArgument, "invalidArgument"},
    {AppError::Kind::NotFound, "notFound"},   {AppError::Kind::Conflict, "conflict"},
    {AppError::Kind::Forbidden, "forbidden"}, {AppError::Kind::Unauthorized, "unauthorized"},
    {AppError::Kind::Io, "io"},               {AppError::Kind::Unavailable, "unavailable"},
};

AppError badLine(const QString &what)
{
    return AppError::state(QStringLiteral("Процесс скриптов содержимого: непонятная строка обмена (%1)").arg(what));
}

Json errorToJson(const AppError &error)
{
    const char *kind = "state";
    for (const auto &[k, name] : kErrorKinds)
        if (k == error.kind())
            kind = name;
    Json o = Json::object();
    o["kind"] = kind;
    o["message"] = error.message();
    o["argumentName"] = error.argumentName();
    o["argumentValue"] = error.argumentValue();
    o["detail"] = error.detail();
    return o;
}

AppError errorFromJson(const Json &o)
{
    if (!o.is_object())
        throw badLine(QStringLiteral("error"));
    const QString kindName = json::readString(o, "kind");
    std::optional<AppError::Kind> kind;
    for (const auto &[k, name] : kErrorKinds)
        if (kindName == QLatin1String(name))
            kind = k;
    if (!kind)
        throw badLine(QStringLiteral("kind"));
    const QString message = json::readString(o, "message");
    const QString argumentName = json::readString(o, "argumentName");
    AppError error = *kind == AppError::Kind::InvalidArgument && !argumentName.isEmpty()
                         ? AppError::invalidArgument(argumentName, message, json::readString(o, "argumentValue"))
                         : AppError(message, *kind);
    error.setDetail(json::readString(o, "detail"));
    return error;
}

Json parseLine(const QByteArray &line)
{
    try {
        Json value = json::parse(line);
        if (value.is_object())
            return value;
    } catch (const AppError &) {
    }
    throw badLine(QStringLiteral("не объект JSON"));
}

} // namespace

QByteArray contentScriptsJobLine(const ContentScriptsJob &job)
{
    Json o = Json::object();
    o["parent"] = job.parentProcess;
    o["database"] = job.databasePath;
    o["reach"] = reachName(job.reach);
    o["timeLimitMs"] = qint64(job.timeLimit.count());
    Json body = *contentMigrationsBody(job.scripts);
    o["migrations"] = std::move(body["migrations"]);
    return json::dumpCompact(o);
}

ContentScriptsJob contentScriptsJobFromLine(const QByteArray &line)
{
    const Json o = parseLine(line);
    ContentScriptsJob job;
    job.parentProcess = json::readInt(o, "parent");
    job.databasePath = json::readString(o, "database");
    job.reach = json::readString(o, "reach") == QLatin1String(reachName(ContentSqlMigrationRunner::Reach::wholeDatabase))
                    ? ContentSqlMigrationRunner::Reach::wholeDatabase
                    : ContentSqlMigrationRunner::Reach::contentTables;
    job.timeLimit = std::chrono::milliseconds(json::readInt(o, "timeLimitMs"));
    job.scripts = contentMigrationsFromBody(o);
    return job;
}

QByteArray contentScriptsReportLine(const ContentScriptsReport &report)
{
    Json o = Json::object();
    switch (report.kind) {
    case ContentScriptsReport::Kind::script:
        o["script"] = report.name;
        break;
    case ContentScriptsReport::Kind::commit:
        o["commit"] = true;
        break;
    case ContentScriptsReport::Kind::applied:
        o["applied"] = Json::array();
        for (const QString &name : report.applied)
            o["applied"].push_back(name);
        break;
    case ContentScriptsReport::Kind::failed:
        o["error"] = report.failure ? errorToJson(*report.failure) : errorToJson(AppError::state(QString()));
        break;
    }
    return json::dumpCompact(o);
}

ContentScriptsReport contentScriptsReportFromLine(const QByteArray &line)
{
    const Json o = parseLine(line);
    ContentScriptsReport report;
    if (const Json *name = json::member(o, "script"); name && name->is_string()) {
        report.kind = ContentScriptsReport::Kind::script;
        report.name = name->get<QString>();
    } else if (json::member(o, "commit")) {
        report.kind = ContentScriptsReport::Kind::commit;
    } else if (const Json *applied = json::member(o, "applied"); applied && applied->is_array()) {
        report.kind = ContentScriptsReport::Kind::applied;
        for (const Json &name : *applied)
            report.applied << (name.is_string() ? name.get<QString>() : QString());
    } else if (const Json *error = json::member(o, "error")) {
        report.kind = ContentScriptsReport::Kind::failed;
        report.failure = errorFromJson(*error);
    } else {
        throw badLine(QStringLiteral("без вида"));
    }
    return report;
}

JsonHolder writtenAnswer(int written)
{
    return Json{{"written", written}};
}

JsonHolder okAnswer()
{
    return Json{{"ok", true}};
}

JsonHolder programApplyAnswer(const QString &fromVersion, const QString &targetVersion)
{
    Json answer = Json::object();
    answer["ok"] = true;
    answer["fromVersion"] = fromVersion;
    answer["targetVersion"] = targetVersion;
    answer["restarting"] = true;
    return answer;
}

QByteArray stateFileText(const PersistedUpdateState &state)
{
    return json::dumpIndented(stateToJson(state));
}

PersistedUpdateState stateFromFileText(const QByteArray &bytes)
{
    const Json root = json::parse(bytes);
    if (!root.is_object())
        return {};
    return stateFromJson(root);
}

QByteArray installMarkerText(const YearPackInstallMarker &marker)
{
    Json object = Json::object();
    object["storageRoot"] = marker.storageRoot;
    object["year"] = marker.year;
    object["yearDirectory"] = marker.yearDirectory;
    object["backupZip"] = marker.backupZip ? Json(*marker.backupZip) : Json();
    object["packVersion"] = marker.packVersion;
    object["startedAtMs"] = marker.startedAtMs;
    return json::dumpIndented(object);
}

void readInstallMarker(const QString &text, YearPackInstallMarker &marker)
{
    const Json object = json::parse(text);
    marker.storageRoot = json::readString(object, "storageRoot");
    marker.year = int(json::readInt(object, "year"));
    marker.yearDirectory = json::readString(object, "yearDirectory");
    const QString zip = json::readString(object, "backupZip");
    if (!zip.isEmpty())
        marker.backupZip = zip;
    marker.packVersion = json::readString(object, "packVersion");
    marker.startedAtMs = json::readInt(object, "startedAtMs");
}

namespace {

QString applyValueText(const Json &v)
{
    if (v.is_boolean())
        return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.is_null())
        return QStringLiteral("null");
    if (v.is_string())
        return v.get<QString>();
    return QString::fromUtf8(json::dumpCompact(v));
}

} // namespace

std::optional<ApplyResultFile> applyResultFromFileText(const QByteArray &bytes)
{
    const Json value = json::parse(bytes);
    if (!value.is_object())
        return std::nullopt;
    ApplyResultFile out;
    const auto ok = value.find("ok");
    out.okText = ok == value.end() ? QStringLiteral("null") : applyValueText(*ok);
    out.saysFailed = ok != value.end() && ok->is_boolean() && !ok->get<bool>();
    if (const auto code = value.find("exitCode"); code != value.end() && !code->is_null())
        out.exitCodeText = applyValueText(*code);
    if (const auto detail = value.find("detail"); detail != value.end() && !detail->is_null())
        out.detail = applyValueText(*detail).trimmed();
    return out;
}

} // namespace updates_wire
