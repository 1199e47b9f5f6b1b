#include "features/form_transfer/data/form_excel_export_service.h"

#include "features/form_transfer/domain/form_table_excel_workbook.h"
#include "shared/services/export/export_text_cleaners.h"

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
    struct Prepared {
        FormExcelTableItem table;
        FormTableLayoutForEntry layout;
        QList<FormExcelTitleCell> titles;
    };
    QList<Prepared> prepared;
    for (const FormExcelTableItem &t : tables) {
        const auto layout = _source.loadTableLayout(t.id);
        if (!layout || layout->totalColumns <= 0 || layout->totalRows <= 0)
            continue;
        prepared.append({t, *layout, _source.loadTableTitlesForExcelExport(t.id)});
    }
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
        for (const Prepared &p : prepared) {
            if (isCancelled && isCancelled())
                throw FormExcelExportCancelled();
            FormExcelSheetSpec spec;
            spec.sheetName = p.table.tableName;
            spec.titleText = QStringLiteral("%1 - %2 - %3").arg(prefix, p.table.tableName, p.table.title).trimmed();
            if (spec.titleText.isEmpty())
                spec.titleText = formName + QStringLiteral(" - ") + p.table.tableName;
            spec.layout = p.layout;
            spec.titles = p.titles;
            spec.values = values(unit.id, p.table.id);
            spec.floatType = p.layout.floatType;
            specs.append(spec);
        }
        const auto bytes = buildFormExcelWorkbookBytes(specs);
        if (!bytes)
            continue;
        out.append({unit.id, sanitizeExportFileStem(formName + QStringLiteral(" - ") + unit.title,
                                           QStringLiteral("form_%1").arg(unit.id), 80),
                    *bytes});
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
    return exportUnits(
        formId, formName, units, year,
        [&](qint64 unitId, qint64 tableId) { return _source.loadCellValues(unitId, tableId, year); }, onProgress,
        isCancelled);
}

QList<FormExcelUnitWorkbook> FormExcelExportService::exportEntireFormSummaryUnits(
    qint64 formId, const QString &formName, const QList<FormExcelIncomingUnit> &units, qint64 reportId, int year)
{
    return exportUnits(
        formId, formName, units, year,
        [&](qint64 unitId, qint64 tableId) { return _source.loadSummaryCellValues(unitId, reportId, tableId, year); },
        {}, {});
}
