#include "features/report_forms/data/remote_report_forms_repository.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "core/utils/record_order.h"
#include "features/report_forms/data/form_frs_import_wire.h"
#include "features/report_forms/data/report_forms_wire.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/services/logging/app_logger.h"

#include <QFile>
#include <algorithm>

namespace {

QString path(const QString &pattern, qint64 id)
{
    return pattern.arg(id);
}

qint64 requiredId(const Json &answer)
{
    const Json *id = json::member(answer, "id");
    if (!id || !id->is_number_integer())
        throw AppError::invalidArgument(QStringLiteral("id"), QStringLiteral("ожидается целое число"));
    return id->get<qint64>();
}

QString textOr(const Json &answer, const char *key)
{
    const Json *v = json::member(answer, key);
    return v && v->is_string() ? v->get<QString>() : QString();
}

template <typename Read>
auto readList(const Json &answer, const char *key, Read read)
{
    QList<decltype(read(Json()))> out;
    if (const Json *list = json::member(answer, key); list && list->is_array())
        for (const Json &e : *list)
            if (e.is_object())
                out.append(read(e));
    return out;
}

AppError localOnly()
{
    return AppError::state(QStringLiteral("Операция доступна только на локальной базе года"));
}

Json customTypeJson(const std::optional<CustomRowType> &t)
{
    return t ? Json(customRowTypeDbValue(*t)) : Json(nullptr);
}

TableRowRecord rowFromJson(const Json &j)
{
    TableRowRecord r;
    r.tableId = json::readInt(j, "tableId");
    r.rowIndex = json::readInt(j, "rowIndex");
    r.height = json::readDouble(j, "height");
    r.isCustom = json::readBool(j, "isCustom");
    r.customType = customRowTypeFromDb(json::readString(j, "customType"));
    r.comment = json::readString(j, "comment");
    return r;
}

TableColumnRecord columnFromJson(const Json &j)
{
    TableColumnRecord c;
    c.tableId = json::readInt(j, "tableId");
    c.colIndex = json::readInt(j, "colIndex");
    c.width = json::readDouble(j, "width");
    c.isCustom = json::readBool(j, "isCustom");
    c.customType = customRowTypeFromDb(json::readString(j, "customType"));
    c.comment = json::readString(j, "comment");
    return c;
}

// The server's own text of a refused request, so the user reads the same
// message in both modes ("orderedIds must list each form once", "Импорт
// формы … требует подтверждения затирания данных").
template <typename F>
auto refusalsAsAppErrors(F &&call)
{
    try {
        return call();
    } catch (const HttpClientError &e) {
        const Json *error = json::member(e.responseBody(), "error");
        if (e.statusCode() == 0 || !error || !error->is_string())
            throw;
        const QString text = error->get<QString>();
        if (e.statusCode() == 400)
            throw AppError(text, AppError::Kind::InvalidArgument);
        if (e.statusCode() == 404)
            throw AppError::notFound(text);
        if (e.statusCode() == 403)
            throw AppError::forbidden(text);
        throw AppError::state(text);
    }
}

} // namespace

QList<FormRecord> RemoteReportFormsRepository::loadForms()
{
    QList<FormRecord> forms = readList(refusalsAsAppErrors([&] { return _client.getJson(QStringLiteral("/report-forms")); }), "forms", formRecordFromJson);
    std::stable_sort(forms.begin(), forms.end(), [](const FormRecord &a, const FormRecord &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });
    return forms;
}

std::optional<qint64> RemoteReportFormsRepository::formIdByName(const QString &formName)
{
    const QString wanted = formName.toUpper();
    for (const FormRecord &f : loadForms())
        if (f.formName.toUpper() == wanted)
            return f.id;
    return std::nullopt;
}

qint64 RemoteReportFormsRepository::insertForm(bool calculated, const QString &formName, const QString &title)
{
    Json body = Json::object();
    body["formName"] = formName;
    body["title"] = title;
    body["calculated"] = calculated;
    return requiredId(refusalsAsAppErrors([&] { return _client.postJson(QStringLiteral("/report-forms"), body); }));
}

void RemoteReportFormsRepository::updateForm(const FormRecord &form)
{
    refusalsAsAppErrors([&] { return _client.patchJson(path(QStringLiteral("/report-forms/%1"), form.id), formRecordToJson(form)); });
}

void RemoteReportFormsRepository::deleteForm(qint64 formId)
{
    refusalsAsAppErrors([&] { return _client.deleteJson(path(QStringLiteral("/report-forms/%1"), formId)); });
}

void RemoteReportFormsRepository::reorderForms(const QList<qint64> &orderedIds)
{
    Json ids = Json::array();
    for (qint64 id : orderedIds)
        ids.push_back(id);
    Json body = Json::object();
    body["orderedIds"] = ids;
    refusalsAsAppErrors([&] { return _client.putJson(QStringLiteral("/report-forms/order"), body); });
}

QList<FormTableRecord> RemoteReportFormsRepository::loadTables(qint64 formId)
{
    return readList(refusalsAsAppErrors([&] { return _client.getJson(path(QStringLiteral("/report-forms/%1/tables"), formId)); }), "tables",
                    formTableRecordFromJson);
}

qint64 RemoteReportFormsRepository::insertTable(bool floatType, qint64 formId, qint64 scan, const QString &tableName,
                                                const QString &title, qint64 fixedColumns, qint64 fixedRows)
{
    Json body = Json::object();
    body["tableName"] = tableName;
    body["title"] = title;
    body["fixedColumns"] = fixedColumns;
    body["fixedRows"] = fixedRows;
    body["floatType"] = floatType;
    body["scan"] = scan;
    return requiredId(refusalsAsAppErrors([&] { return _client.postJson(path(QStringLiteral("/report-forms/%1/tables"), formId), body); }));
}

void RemoteReportFormsRepository::updateTable(const FormTableRecord &table)
{
    refusalsAsAppErrors([&] { return _client.patchJson(path(QStringLiteral("/report-forms/tables/%1"), table.id), formTableRecordToJson(table)); });
}

void RemoteReportFormsRepository::deleteTable(qint64 tableId)
{
    refusalsAsAppErrors([&] { return _client.deleteJson(path(QStringLiteral("/report-forms/tables/%1"), tableId)); });
}

void RemoteReportFormsRepository::deleteTablesByNames(qint64 formId, const QStringList &tableNames)
{
    QStringList wanted;
    for (const QString &n : tableNames)
        wanted.append(n.toUpper());
    for (const FormTableRecord &t : loadTables(formId))
        if (wanted.contains(t.tableName.toUpper()))
            deleteTable(t.id);
}

Json RemoteReportFormsRepository::structure(qint64 tableId)
{
    return refusalsAsAppErrors([&] { return _client.getJson(path(QStringLiteral("/report-forms/tables/%1/structure"), tableId)); });
}

QList<TableRowRecord> RemoteReportFormsRepository::loadRows(qint64 tableId)
{
    return readList(structure(tableId), "rows", rowFromJson);
}

QList<TableColumnRecord> RemoteReportFormsRepository::loadColumns(qint64 tableId)
{
    return readList(structure(tableId), "columns", columnFromJson);
}

QList<TableTitleCell> RemoteReportFormsRepository::loadTitles(qint64 tableId)
{
    return readList(structure(tableId), "titles", tableTitleRecordFromJson);
}

void RemoteReportFormsRepository::upsertRow(const TableRowRecord &row)
{
    Json body = tableRowRecordToJson(row);
    body["customType"] = customTypeJson(row.customType);
    refusalsAsAppErrors([&] { return _client.putJson(path(QStringLiteral("/report-forms/tables/%1/rows"), row.tableId), body); });
}

void RemoteReportFormsRepository::upsertColumn(const TableColumnRecord &column)
{
    Json body = tableColumnRecordToJson(column);
    body["customType"] = customTypeJson(column.customType);
    refusalsAsAppErrors([&] { return _client.putJson(path(QStringLiteral("/report-forms/tables/%1/columns"), column.tableId), body); });
}

void RemoteReportFormsRepository::upsertTitle(const TableTitleCell &title)
{
    refusalsAsAppErrors([&] { return _client.putJson(path(QStringLiteral("/report-forms/tables/%1/titles"), title.tableId), tableTitleRecordToJson(title)); });
}

void RemoteReportFormsRepository::deleteTitle(qint64 tableId, qint64 rowIndex, qint64 colIndex)
{
    refusalsAsAppErrors([&] { return _client.deleteJson(path(QStringLiteral("/report-forms/tables/%1/titles"), tableId), std::nullopt,
                       {{QStringLiteral("rowIndex"), QString::number(rowIndex)},
                        {QStringLiteral("colIndex"), QString::number(colIndex)}}); });
}

FrsFormData RemoteReportFormsRepository::exportForm(qint64 formId)
{
    return FrsFileService().parseContent(exportFormFileContent(formId));
}

FormImportOutcome RemoteReportFormsRepository::importForm(const FrsFormData &)
{
    throw localOnly();
}

QString RemoteReportFormsRepository::exportFormFileContent(qint64 formId)
{
    return textOr(refusalsAsAppErrors([&] { return _client.getJson(path(QStringLiteral("/report-forms/%1/export-frs"), formId)); }), "content");
}

QString RemoteReportFormsRepository::buildCalculatedFormulasExportString(qint64 formId)
{
    return textOr(refusalsAsAppErrors([&] { return _client.getJson(path(QStringLiteral("/report-forms/%1/export-calculated-formulas"), formId)); }),
                  "content");
}

void RemoteReportFormsRepository::importCalculatedFormulasFromLegacyText(qint64 formId, const QString &text)
{
    Json body = Json::object();
    body["content"] = text;
    refusalsAsAppErrors([&] { return _client.postJson(path(QStringLiteral("/report-forms/%1/import-calculated-formulas"), formId), body); });
}

QString RemoteReportFormsRepository::computeFormStructureHash(qint64 formId)
{
    const Json answer = refusalsAsAppErrors([&] { return _client.getJson(path(QStringLiteral("/report-forms/%1/content-hash"), formId)); });
    const Json *h = json::member(answer, "contentHash");
    const QString hash = h ? (h->is_string() ? h->get<QString>() : QString::fromStdString(h->dump())).trimmed() : QString();
    if (hash.isEmpty())
        throw AppError::state(QStringLiteral("Сервер не вернул contentHash для формы id=%1").arg(formId));
    return hash;
}

FormFrsImportPlan RemoteReportFormsRepository::planFrsImportFromFile(const QString &filePath, std::optional<int>,
                                                                     const QString &)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось открыть файл %1: %2").arg(filePath, file.errorString()));
    const QString content = decodeBytes(file.readAll());
    Json maps = Json::array();
    for (const FormDataMigrationMap &m : FormDataMigrationMap::loadAllBesideFrs(filePath))
        maps.push_back(formDataMigrationMapToJson(m));
    Json body = Json::object();
    body["content"] = content;
    body["maps"] = maps;
    const Json answer = refusalsAsAppErrors([&] { return _client.postJson(QStringLiteral("/report-forms/import-frs/plan"), body); });
    return formFrsImportPlanFromApiJson(answer, FrsFileService().parseContent(content, QStringLiteral("content")));
}

FormFrsImportResult RemoteReportFormsRepository::applyFrsImport(const FormFrsImportPlan &plan, const QString &, bool wipeConfirmed,
                                                                std::optional<int>, const QString &)
{
    Json body = Json::object();
    body["content"] = FrsFileService().buildFileContent(plan.frs);
    if (plan.map)
        body["map"] = formDataMigrationMapToJson(*plan.map);
    body["wipeConfirmed"] = wipeConfirmed;
    return formFrsImportResultFromApiJson(refusalsAsAppErrors([&] { return _client.postJson(QStringLiteral("/report-forms/import-frs/apply"), body); }));
}

std::optional<FormDataMigrationMap> RemoteReportFormsRepository::buildMigrationMapForExport(qint64, const QString &)
{
    AppLogger::instance().info(QStringLiteral("Экспорт map пропущен: remote-режим"), QStringLiteral("ReportForms"));
    return std::nullopt;
}
