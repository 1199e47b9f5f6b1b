/*
 * Gathers layouts, title cells and values from the source into sheet specs and hands them to the
 * workbook builder. What belongs to a table is prepared apart from the values of a unit, so one
 * prepared table can serve many units. The two exports that give a workbook per unit share one
 * routine and differ in the value loader they pass to it. Cancellation is raised as an exception,
 * so a cancelled export returns no partial result.
 */
#include "features/form_transfer/data/form_excel_export_service.h"

#include "features/form_transfer/domain/form_table_excel_workbook.h"
#include "shared/services/export/export_text_cleaners.h"

#include <QSet>

// A table without a layout, or with no rows or no columns, gives nothing, and the callers leave it
// out instead of failing the export. Title cells are loaded only for a table that passes this
// test.
std::optional<FormExcelExportService::PreparedTable> FormExcelExportService::prepare(const FormExcelTableItem &table)
{
    const auto layout = _source.loadTableLayout(table.id);
    if (!layout || layout->totalColumns <= 0 || layout->totalRows <= 0)
        return std::nullopt;
    return PreparedTable{table, *layout, _source.loadTableTitlesForExcelExport(table.id)};
}

// Joins a prepared table with one unit's values. The title line is the prefix, the table name and,
// unless blank, the table's title: "Unit", "1000" and "Staff" give "Unit - 1000 - Staff". The
// values are taken by value so that they can be moved into the spec.
FormExcelSheetSpec FormExcelExportService::sheet(const PreparedTable &p, const QString &sheetName,
                                                 const QString &prefix, const QString &formName, CellValueMap values)
{
    FormExcelSheetSpec spec;
    spec.sheetName = sheetName;
    QStringList parts{prefix, p.table.tableName};
    if (!p.table.title.trimmed().isEmpty())
        parts.append(p.table.title);
    spec.titleText = parts.join(QStringLiteral(" - ")).trimmed();
    if (spec.titleText.isEmpty())
        spec.titleText = formName + QStringLiteral(" - ") + p.table.tableName;
    spec.layout = p.layout;
    spec.titles = p.titles;
    spec.values = std::move(values);
    spec.floatType = p.layout.floatType;
    return spec;
}

QByteArray FormExcelExportService::exportEntireFormCurrentUnit(FormExcelDataSource dataSource, qint64 formId,
                                                               const QString &formName, const QString &unitTitle,
                                                               int year, std::optional<qint64> hospitalId,
                                                               std::optional<qint64> summaryReportId,
                                                               const Progress &onProgress, const Cancelled &isCancelled)
{
    // Only the id that goes with the data source is required, and the loop below dereferences that
    // one alone. These two tests must therefore stay ahead of it.
    if (dataSource == FormExcelDataSource::hospital && !hospitalId)
        throw FormExcelExportException(QStringLiteral("Не указано учреждение для выгрузки"));
    if (dataSource == FormExcelDataSource::summary && !summaryReportId)
        throw FormExcelExportException(QStringLiteral("Не указан свод для выгрузки"));
    const QList<FormExcelTableItem> tables = _source.loadTablesForForm(formId);
    if (tables.isEmpty())
        throw FormExcelExportException(QStringLiteral("У формы %1 нет таблиц").arg(formName));
    QList<FormExcelSheetSpec> specs;
    const int n = int(tables.size());
    for (int i = 0; i < n; ++i) {
        if (isCancelled && isCancelled())
            throw FormExcelExportCancelled();
        // Progress counts the tables listed, not the sheets made: a table skipped below still
        // takes its step, so the figures run evenly up to n.
        if (onProgress)
            onProgress(QStringLiteral("%1 — %2").arg(unitTitle, tables[i].tableName), i, n);
        const auto prepared = prepare(tables[i]);
        if (!prepared)
            continue;
        CellValueMap values = dataSource == FormExcelDataSource::hospital
                                  ? _source.loadCellValues(*hospitalId, tables[i].id, year)
                                  : _source.loadSummaryCellValues(*summaryReportId, 0, tables[i].id, year);
        specs.append(sheet(*prepared, tables[i].tableName, unitTitle, formName, std::move(values)));
    }
    if (onProgress)
        onProgress(QStringLiteral("Формирование книги…"), n, n);
    const auto bytes = buildFormExcelWorkbookBytes(specs);
    if (!bytes)
        throw FormExcelExportException(QStringLiteral("Не удалось сформировать книгу Excel"));
    return *bytes;
}

QByteArray FormExcelExportService::exportTableByIncomingUnits(const QString &formName, qint64 tableId,
                                                              const QString &tableName,
                                                              const QList<FormExcelIncomingUnit> &units, int year,
                                                              const Progress &onProgress, const Cancelled &isCancelled)
{
    if (units.isEmpty())
        throw FormExcelExportException(QStringLiteral("Нет входящих ЛПУ/сводов для выгрузки"));
    // Prepared once ahead of the loop, since every sheet shows the same table. Its title is left
    // empty here, so the title line ends with the table name, as in "Unit - Form - 1000".
    const auto prepared = prepare({tableId, tableName, QString()});
    QList<FormExcelSheetSpec> specs;
    const int n = int(units.size());
    for (int i = 0; i < n; ++i) {
        if (isCancelled && isCancelled())
            throw FormExcelExportCancelled();
        if (onProgress)
            onProgress(units[i].title, i, n);
        // Without a usable layout the loop still runs through the units for progress and
        // cancellation, and the builder is given an empty list.
        if (!prepared)
            continue;
        specs.append(sheet(*prepared, units[i].title, units[i].title + QStringLiteral(" - ") + formName, formName,
                           _source.loadCellValues(units[i].id, tableId, year)));
    }
    if (onProgress)
        onProgress(QStringLiteral("Формирование книги…"), n, n);
    const auto bytes = buildFormExcelWorkbookBytes(specs);
    if (!bytes)
        throw FormExcelExportException(QStringLiteral("Не удалось сформировать книгу Excel"));
    return *bytes;
}

// Builds one workbook per unit for both kinds of unit. The values come through the passed function
// by unit id and table id; the callers bind the year into it, which is why the parameter is not
// read here.
QList<FormExcelUnitWorkbook> FormExcelExportService::exportUnits(
    qint64 formId, const QString &formName, const QList<FormExcelIncomingUnit> &units, int year,
    const std::function<CellValueMap(qint64, qint64)> &values, const Progress &onProgress, const Cancelled &isCancelled)
{
    Q_UNUSED(year);
    if (units.isEmpty())
        throw FormExcelExportException(QStringLiteral("Нет входящих ЛПУ/сводов для выгрузки"));
    const QList<FormExcelTableItem> tables = _source.loadTablesForForm(formId);
    if (tables.isEmpty())
        throw FormExcelExportException(QStringLiteral("У формы %1 нет таблиц").arg(formName));
    // Layouts and titles do not depend on the unit.
    QList<PreparedTable> prepared;
    // Tables without a usable layout drop out once, for all units; the rest keep the order in
    // which the source listed them.
    for (const FormExcelTableItem &t : tables)
        if (auto p = prepare(t))
            prepared.append(std::move(*p));
    QSet<QString> usedStems;
    QList<FormExcelUnitWorkbook> out;
    const int n = int(units.size());
    for (int i = 0; i < n; ++i) {
        const FormExcelIncomingUnit &unit = units[i];
        if (isCancelled && isCancelled())
            throw FormExcelExportCancelled();
        if (onProgress)
            onProgress(QStringLiteral("%1 — %2").arg(unit.title, formName), i, n);
        QList<FormExcelSheetSpec> specs;
        const QString prefix = unit.title + QStringLiteral(" - ") + formName;
        for (const PreparedTable &p : prepared) {
            // Asked again for each table because every sheet loads its own values. Cancelling in
            // the middle of a unit also discards the workbooks already built for earlier ones.
            if (isCancelled && isCancelled())
                throw FormExcelExportCancelled();
            specs.append(sheet(p, p.table.tableName, prefix, formName, values(unit.id, p.table.id)));
        }
        const auto bytes = buildFormExcelWorkbookBytes(specs);
        // A unit whose workbook cannot be built is passed over; the export fails only when no unit
        // gives one. A skipped unit takes no stem either.
        if (!bytes)
            continue;
        // The stem is made of the form and the unit; the id-based name, "form_12" for unit 12, is
        // passed along as the fallback.
        QString stem = sanitizeExportFileStem(formName + QStringLiteral(" - ") + unit.title,
                                              QStringLiteral("form_%1").arg(unit.id), 80);
        // Compared in lower case, since "Form - A" and "form - a" name the same file where case is
        // ignored. The cut to 70 characters leaves ten of the 80 for the underscore and the id, so
        // the part that tells the units apart is not trimmed off: unit 12 adds "_12".
        if (usedStems.contains(stem.toLower()))
            stem = sanitizeExportFileStem(stem.left(70) + QStringLiteral("_%1").arg(unit.id),
                                          QStringLiteral("form_%1").arg(unit.id), 80);
        usedStems.insert(stem.toLower());
        out.append({unit.id, stem, *bytes});
    }
    if (out.isEmpty())
        throw FormExcelExportException(QStringLiteral("Не удалось сформировать книги Excel"));
    if (onProgress)
        onProgress(QStringLiteral("Готово"), n, n);
    return out;
}

QList<FormExcelUnitWorkbook> FormExcelExportService::exportEntireFormIncomingUnits(
    qint64 formId, const QString &formName, const QList<FormExcelIncomingUnit> &units, int year,
    const Progress &onProgress, const Cancelled &isCancelled)
{
    // The function refers to this call's year by reference, which holds because the shared routine
    // runs to its end before returning and does not keep it.
    return exportUnits(
        formId, formName, units, year,
        [&](qint64 unitId, qint64 tableId) { return _source.loadCellValues(unitId, tableId, year); }, onProgress,
        isCancelled);
}

QList<FormExcelUnitWorkbook> FormExcelExportService::exportEntireFormSummaryUnits(
    qint64 formId, const QString &formName, const QList<FormExcelIncomingUnit> &units, qint64 reportId, int year)
{
    // Here the unit's id is passed as the summary report and `reportId` as the argument after it;
    // swapping the two would still compile. The empty callbacks mean that this export reports no
    // progress and cannot be cancelled.
    return exportUnits(
        formId, formName, units, year,
        [&](qint64 unitId, qint64 tableId) { return _source.loadSummaryCellValues(unitId, reportId, tableId, year); },
        {}, {});
}
