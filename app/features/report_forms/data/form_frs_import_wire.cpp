#include "features/report_forms/data/form_frs_import_wire.h"
#include "shared/data/json.h"
#include "shared/domain/axis_mutation_journal_codec.h"

#include "core/utils/app_error.h"

namespace {

QString textForm(const Json *v)
{
    if (!v)
        return {};
    if (v->is_string())
        return v->get<QString>();
    return QString::fromStdString(v->dump());
}

} // namespace

QString formFrsImportModeName(FormFrsImportMode mode)
{
    switch (mode) {
    case FormFrsImportMode::createNew:
        return QStringLiteral("createNew");
    case FormFrsImportMode::structureOnly:
        return QStringLiteral("structureOnly");
    case FormFrsImportMode::migrate:
        return QStringLiteral("migrate");
    case FormFrsImportMode::wipeRequired:
        break;
    }
    return QStringLiteral("wipeRequired");
}

std::optional<FormFrsImportMode> formFrsImportModeFromName(const QString &name)
{
    for (auto m : {FormFrsImportMode::createNew, FormFrsImportMode::structureOnly, FormFrsImportMode::migrate,
                   FormFrsImportMode::wipeRequired})
        if (formFrsImportModeName(m) == name)
            return m;
    return std::nullopt;
}

Json formDataMigrationMapToJson(const FormDataMigrationMap &map)
{
    Json j = Json::object();
    j["formName"] = map.formName;
    j["fromHash"] = map.fromHash;
    j["toHash"] = map.toHash;
    Json tables = Json::object();
    for (const auto &[name, ops] : map.tables) {
        Json list = Json::array();
        for (const auto &op : ops)
            list.push_back(axis_mutation_codec::structureOpsJson(op));
        Json entry = Json::object();
        entry["structureOps"] = list;
        tables[name.toStdString()] = entry;
    }
    j["tables"] = tables;
    return j;
}

FormDataMigrationMap formDataMigrationMapFromJson(const Json &json)
{
    FormDataMigrationMap map;
    map.formName = textForm(json::member(json, "formName"));
    map.fromHash = textForm(json::member(json, "fromHash"));
    map.toHash = textForm(json::member(json, "toHash"));
    const Json *tables = json::member(json, "tables");
    if (tables && tables->is_object()) {
        for (auto it = tables->begin(); it != tables->end(); ++it) {
            if (!it.value().is_object())
                continue;
            QList<AxisMutationStructureOps> ops;
            const Json *list = json::member(it.value(), "structureOps");
            if (list && list->is_array())
                for (const Json &op : *list)
                    if (op.is_object())
                        ops.append(axis_mutation_codec::structureOpsFromJson(op));
            map.tables.append({QString::fromStdString(it.key()), ops});
        }
    }
    return map;
}

FormDataMigrationMap formDataMigrationMapFromFileText(const QByteArray &text)
{
    Json value;
    try {
        value = json::parse(text);
    } catch (const std::exception &) {
        throw AppError(QStringLiteral("map JSON: ожидался объект"), AppError::Kind::InvalidArgument);
    }
    if (!value.is_object())
        throw AppError(QStringLiteral("map JSON: ожидался объект"), AppError::Kind::InvalidArgument);
    return formDataMigrationMapFromJson(value);
}

QByteArray formDataMigrationMapToPrettyJson(const FormDataMigrationMap &map)
{
    return json::dumpIndented(formDataMigrationMapToJson(map));
}

QList<FormDataMigrationMap> formDataMigrationMapsFromJsonList(const Json *value)
{
    QList<FormDataMigrationMap> out;
    if (!value || !value->is_array())
        return out;
    for (const Json &e : *value)
        if (e.is_object())
            out.append(formDataMigrationMapFromJson(e));
    return out;
}

Json formFrsImportPlanToApiJson(const FormFrsImportPlan &plan)
{
    Json j = Json::object();
    j["mode"] = formFrsImportModeName(plan.mode);
    j["formName"] = plan.formName;
    j["toHash"] = plan.toHash;
    if (plan.formId)
        j["formId"] = *plan.formId;
    if (plan.currentHash)
        j["currentHash"] = *plan.currentHash;
    if (plan.map)
        j["map"] = formDataMigrationMapToJson(*plan.map);
    j["hasUserData"] = plan.hasUserData;
    return j;
}

FormFrsImportPlan formFrsImportPlanFromApiJson(const Json &json, const FrsFormData &frs)
{
    FormFrsImportPlan plan;
    plan.frs = frs;
    const Json *mode = json::member(json, "mode");
    plan.mode = mode && mode->is_string() ? formFrsImportModeFromName(mode->get<QString>()).value_or(FormFrsImportMode::wipeRequired)
                                          : FormFrsImportMode::wipeRequired;
    const Json *map = json::member(json, "map");
    if (map && map->is_object())
        plan.map = formDataMigrationMapFromJson(*map);
    const Json *name = json::member(json, "formName");
    plan.formName = name ? textForm(name) : frs.formName.toUpper();
    plan.toHash = textForm(json::member(json, "toHash"));
    const Json *id = json::member(json, "formId");
    if (id && id->is_number())
        plan.formId = id->get<qint64>();
    if (const Json *h = json::member(json, "currentHash"))
        plan.currentHash = textForm(h);
    const Json *has = json::member(json, "hasUserData");
    plan.hasUserData = has && has->is_boolean() && has->get<bool>();
    return plan;
}

Json formFrsImportResultToApiJson(const FormFrsImportResult &result)
{
    Json j = Json::object();
    j["formId"] = result.formId;
    j["mode"] = formFrsImportModeName(result.mode);
    Json orphans = Json::array();
    for (const QString &t : result.orphanedTables)
        orphans.push_back(t);
    j["orphanedTables"] = orphans;
    j["excelBackupFiles"] = result.excelBackupFiles;
    return j;
}

FormFrsImportResult formFrsImportResultFromApiJson(const Json &json)
{
    FormFrsImportResult r;
    r.formId = json::readInt(json, "formId", 0);
    const Json *mode = json::member(json, "mode");
    r.mode = mode && mode->is_string() ? formFrsImportModeFromName(mode->get<QString>()).value_or(FormFrsImportMode::structureOnly)
                                       : FormFrsImportMode::structureOnly;
    if (const Json *list = json::member(json, "orphanedTables"); list && list->is_array())
        for (const Json &t : *list)
            r.orphanedTables.append(textForm(&t));
    r.excelBackupFiles = json::readInt(json, "excelBackupFiles", 0);
    return r;
}

namespace report_forms_wire::held {

JsonHolder formFrsImportPlanToApiJson(const FormFrsImportPlan &plan)
{
    return ::formFrsImportPlanToApiJson(plan);
}

JsonHolder formFrsImportResultToApiJson(const FormFrsImportResult &result)
{
    return ::formFrsImportResultToApiJson(result);
}

} // namespace report_forms_wire::held
