/*
 * Turns report-form operations into HTTP requests and server answers back into records. The common
 * path is: a held:: helper builds the JSON body, the call on _client runs inside
 * refusalsAsAppErrors, and a helper from the wire headers decodes the answer. Nothing is cached
 * between calls, so a repeated read asks the server again. Some methods build on others:
 * formIdByName and deleteTablesByNames filter a freshly loaded list on the client, and exportForm
 * parses the text fetched by exportFormFileContent. A file import takes two steps in order:
 * planFrsImportFromFile produces the plan that applyFrsImport sends back.
 */
#include "features/report_forms/data/remote_report_forms_repository.h"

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

using namespace report_forms_wire;

namespace {

// Only builds the error; the throw stays in the calling method, which therefore needs no return
// value.
AppError localOnly()
{
    return AppError::state(QStringLiteral("Операция доступна только на локальной базе года"));
}

// The server's own text of a refused request, so the user reads the same
// message in both modes ("orderedIds must list each form once", "Импорт
// формы … требует подтверждения затирания данных").
// The server says a missing record in the protocol's own words ("Not
// found"); the user reads the store's message for it, `notFound`, when the
// caller knows it.
template <typename F>
auto refusalsAsAppErrors(F &&call, const QString &notFound = {})
{
    // The return type is deduced from `call`, so one wrapper serves requests whose answer is used
    // and those whose answer is dropped. Exceptions other than HttpClientError pass through
    // untouched.
    try {
        return call();
    } catch (const HttpClientError &e) {
        const std::optional<QString> refusal = refusalText(e.responseBody());
        // With status 0 or no readable refusal text there is nothing to show the user, so the bare
        // throw passes on the original exception with its status and body. This test must come
        // before the dereference below.
        if (e.statusCode() == 0 || !refusal)
            throw;
        const QString &text = *refusal;
        if (e.statusCode() == 400)
            throw AppError(text, AppError::Kind::InvalidArgument);
        // The replacement needs an exact match: for form 7, a 404 saying "Not found" becomes
        // "Форма с id=7 не найдена", while a 404 with any other text keeps that text. Without
        // `notFound` the protocol's words reach the user.
        if (e.statusCode() == 404)
            throw AppError::notFound(text == QLatin1String("Not found") && !notFound.isEmpty() ? notFound : text);
        if (e.statusCode() == 403)
            throw AppError::forbidden(text);
        // The remaining statuses with a refusal text end here: a 409, for example, becomes a State
        // error.
        throw AppError::fromFullText(text, AppError::Kind::State);
    }
}

// Evaluated as an argument before the request is sent, so the text is built even when the call
// succeeds.
QString missingForm(qint64 formId)
{
    return QStringLiteral("Форма с id=%1 не найдена").arg(formId);
}

} // namespace

QList<FormRecord> RemoteReportFormsRepository::loadForms()
{
    // The dereferenced holder is a temporary that lives until the end of this statement, so
    // decoding finishes before the JSON is released. The other `*refusalsAsAppErrors(...)` calls
    // rely on the same lifetime.
    QList<FormRecord> forms = formsFromAnswer(*refusalsAsAppErrors([&] { return _client.getValue(formsPath()); }));
    // Records that compare equal keep the order in which the server sent them.
    std::stable_sort(forms.begin(), forms.end(), [](const FormRecord &a, const FormRecord &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });
    return forms;
}

std::optional<qint64> RemoteReportFormsRepository::formIdByName(const QString &formName)
{
    // Both sides are upper-cased, so "ф1" finds "Ф1". If several forms match, the first in
    // loadForms order wins.
    const QString wanted = formName.toUpper();
    for (const FormRecord &f : loadForms())
        if (f.formName.toUpper() == wanted)
            return f.id;
    return std::nullopt;
}

qint64 RemoteReportFormsRepository::insertForm(bool calculated, const QString &formName, const QString &title)
{
    // Built outside the lambda, which captures it by reference; that is enough because the wrapper
    // runs the lambda before returning.
    const JsonHolder body = held::insertFormBody(calculated, formName, title);
    return idFromAnswer(*refusalsAsAppErrors([&] { return _client.postValue(formsPath(), body); }));
}

void RemoteReportFormsRepository::updateForm(const FormRecord &form)
{
    // The id inside the record selects the form to change, so it must be that of an existing form.
    refusalsAsAppErrors([&] { return _client.patchValue(formPath(form.id), held::formRecordToJson(form)); },
                        missingForm(form.id));
}

void RemoteReportFormsRepository::deleteForm(qint64 formId)
{
    refusalsAsAppErrors([&] { return _client.deleteJson(formPath(formId)); });
}

void RemoteReportFormsRepository::reorderForms(const QList<qint64> &orderedIds)
{
    // The server's store checks the list and refuses it in the local
    // store's words.
    const JsonHolder body = held::orderBody(orderedIds);
    refusalsAsAppErrors([&] { return _client.putValue(orderPath(), body); });
}

QList<FormTableRecord> RemoteReportFormsRepository::loadTables(qint64 formId)
{
    // Unlike loadForms, no sorting happens here: the tables keep the order the decoder gives them.
    return tablesFromAnswer(*refusalsAsAppErrors([&] { return _client.getValue(tablesPath(formId)); }));
}

qint64 RemoteReportFormsRepository::insertTable(bool floatType, qint64 formId, qint64 scan, const QString &tableName,
                                                const QString &title, qint64 fixedColumns, qint64 fixedRows)
{
    // The form id is not part of the body; it travels in the request path.
    const JsonHolder body = held::insertTableBody(floatType, scan, tableName, title, fixedColumns, fixedRows);
    // The server refuses a table under no form in the store's own words.
    return idFromAnswer(*refusalsAsAppErrors([&] { return _client.postValue(tablesPath(formId), body); }));
}

void RemoteReportFormsRepository::updateTable(const FormTableRecord &table)
{
    refusalsAsAppErrors([&] { return _client.patchValue(tablePath(table.id), held::formTableRecordToJson(table)); },
                        QStringLiteral("Таблица с id=%1 не найдена").arg(table.id));
}

void RemoteReportFormsRepository::deleteTable(qint64 tableId)
{
    refusalsAsAppErrors([&] { return _client.deleteJson(tablePath(tableId)); });
}

void RemoteReportFormsRepository::deleteTablesByNames(qint64 formId, const QStringList &tableNames)
{
    // Upper-cased once, for a comparison that ignores case. The loop below runs over the form's
    // tables, not over the names, so {"t1", "T1"} deletes table T1 once and a name without a table
    // is skipped.
    QStringList wanted;
    for (const QString &n : tableNames)
        wanted.append(n.toUpper());
    // Each match is a separate request. An exception ends the loop, and tables deleted before it
    // stay deleted.
    for (const FormTableRecord &t : loadTables(formId))
        if (wanted.contains(t.tableName.toUpper()))
            deleteTable(t.id);
}

JsonHolder RemoteReportFormsRepository::structure(qint64 tableId)
{
    // One answer carries rows, columns and titles together, yet each of the three loaders requests
    // it anew, so reading all three costs three requests.
    return refusalsAsAppErrors([&] { return _client.getValue(structurePath(tableId)); });
}

QList<TableRowRecord> RemoteReportFormsRepository::loadRows(qint64 tableId)
{
    return rowsFromStructure(*structure(tableId));
}

QList<TableColumnRecord> RemoteReportFormsRepository::loadColumns(qint64 tableId)
{
    return columnsFromStructure(*structure(tableId));
}

QList<TableTitleCell> RemoteReportFormsRepository::loadTitles(qint64 tableId)
{
    return titlesFromStructure(*structure(tableId));
}

void RemoteReportFormsRepository::upsertRow(const TableRowRecord &row)
{
    // The table id from the record picks the route; the two upserts below work the same way.
    refusalsAsAppErrors([&] { return _client.putValue(rowsPath(row.tableId), held::tableRowRecordToJson(row)); });
}

void RemoteReportFormsRepository::upsertColumn(const TableColumnRecord &column)
{
    refusalsAsAppErrors([&] { return _client.putValue(columnsPath(column.tableId), held::tableColumnRecordToJson(column)); });
}

void RemoteReportFormsRepository::upsertTitle(const TableTitleCell &title)
{
    refusalsAsAppErrors([&] { return _client.putValue(titlesPath(title.tableId), held::tableTitleRecordToJson(title)); });
}

void RemoteReportFormsRepository::deleteTitle(qint64 tableId, qint64 rowIndex, qint64 colIndex)
{
    // A title cell has no id of its own here: table, row and column together address it, the last
    // two as query parameters.
    refusalsAsAppErrors([&] { return _client.deleteWithQuery(titlesPath(tableId),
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
    return contentFromAnswer(
        *refusalsAsAppErrors([&] { return _client.getValue(exportFrsPath(formId)); }, missingForm(formId)));
}

QString RemoteReportFormsRepository::buildCalculatedFormulasExportString(qint64 formId)
{
    return contentFromAnswer(
        *refusalsAsAppErrors([&] { return _client.getValue(exportCalculatedFormulasPath(formId)); }, missingForm(formId)));
}

void RemoteReportFormsRepository::importCalculatedFormulasFromLegacyText(qint64 formId, const QString &text)
{
    const JsonHolder body = held::contentBody(text);
    refusalsAsAppErrors([&] { return _client.postValue(importCalculatedFormulasPath(formId), body); },
                        missingForm(formId));
}

QString RemoteReportFormsRepository::computeFormStructureHash(qint64 formId)
{
    const QString hash =
        contentHashFromAnswer(*refusalsAsAppErrors([&] { return _client.getValue(contentHashPath(formId)); },
                                                   missingForm(formId)));
    // An empty hash becomes an error, so a caller that gets a value can compare it without
    // checking for emptiness.
    if (hash.isEmpty())
        throw AppError::state(QStringLiteral("Сервер не вернул contentHash для формы id=%1").arg(formId));
    return hash;
}

FormFrsImportPlan RemoteReportFormsRepository::planFrsImportFromFile(const QString &filePath, std::optional<int>,
                                                                     const QString &)
{
    QFile file(filePath);
    // A file that cannot be opened stops the import before anything is sent.
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось открыть файл %1: %2").arg(filePath, file.errorString()));
    const QString content = decodeBytes(file.readAll());
    // The file is read on the client, so its decoded text and the migration maps found by its path
    // go into the body instead of the path.
    const JsonHolder body = held::importFrsPlanBody(content, FormDataMigrationMap::loadAllBesideFrs(filePath));
    const JsonHolder answer = refusalsAsAppErrors([&] { return _client.postValue(importFrsPlanPath(), body); });
    // The same text is parsed locally and joined with the server's answer. This runs after the
    // request, so a server refusal is reported first.
    return formFrsImportPlanFromApiJson(*answer, FrsFileService().parseContent(content, QStringLiteral("content")));
}

FormFrsImportResult RemoteReportFormsRepository::applyFrsImport(const FormFrsImportPlan &plan, const QString &, bool wipeConfirmed,
                                                                std::optional<int>, const QString &)
{
    // The file text is rebuilt from plan.frs, not read from disk again, so edits made to the file
    // after planning have no effect. The backup folder, year and year folder are ignored.
    const JsonHolder body = held::importFrsApplyBody(FrsFileService().buildFileContent(plan.frs), plan.map, wipeConfirmed);
    return formFrsImportResultFromApiJson(*refusalsAsAppErrors([&] { return _client.postValue(importFrsApplyPath(), body); }));
}

std::optional<FormDataMigrationMap> RemoteReportFormsRepository::buildMigrationMapForExport(qint64, const QString &)
{
    // Skipping the map is a normal outcome, so it is logged as information and reported as an
    // empty optional, not as an error.
    AppLogger::instance().info(QStringLiteral("Экспорт map пропущен: remote-режим"), QStringLiteral("ReportForms"));
    return std::nullopt;
}
