/*
 * Turns filled cells into report lines, either by walking a tree of organisations with the store's
 * counts or by counting the lines of transfer files. Both ways load the table catalogue first and
 * pass it, with counts per table id, to the same section builder. A finished report can then be
 * written out as workbook bytes. The progress and cancellation callbacks may be empty.
 */
#include "features/form_transfer/data/fill_presence_report_service.h"

#include "shared/data/form_entry_controls_check_progress.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/export/xlsx_workbook_writer.h"

namespace {

// Goes depth first: a leaf adds its section, a group adds a line with its title and no text, then
// its children in their order. An organisation missing from the counts still gets a section, as
// value() gives an empty map for it.
void walk(const OrganisationTreeNode &node, const QList<FillPresenceTableMeta> &catalog,
          const FilledCellCountsByHospital &counts, QList<FillPresenceReportLine> &lines)
{
    if (node.isLeaf()) {
        lines += buildFillPresenceSectionLines(catalog, counts.value(node.id), node.title);
        return;
    }
    lines.append({node.title, QString(), true});
    for (const OrganisationTreeNode &child : node.children)
        walk(child, catalog, counts, lines);
}

} // namespace

FillPresenceReport FillPresenceReportService::fromDatabase(const QList<OrganisationTreeNode> &roots,
                                                           const Cancelled &isCancelled, const Progress &onProgress,
                                                           const QString &subtitle, int year) const
{
    const auto report = [&](const QString &t, int d, int n) {
        if (onProgress)
            onProgress({t, d, n});
    };
    const auto check = [&] {
        if (isCancelled && isCancelled())
            throw FormEntryControlsCheckCancelled();
    };
    report(QStringLiteral("Чтение справочников…"), 0, 2);
    const QList<FillPresenceTableMeta> catalog = _repository.loadFillPresenceCatalog();
    check();
    report(QStringLiteral("Подсчёт ячеек…"), 1, 2);
    const FilledCellCountsByHospital counts = _repository.loadFilledCellCountsByHospital(year);
    check();
    // Cancellation is not asked past this point: the walk works on what is already loaded.
    report(QStringLiteral("Формирование справки…"), 2, 2);
    FillPresenceReport out;
    out.subtitle = subtitle;
    for (const OrganisationTreeNode &root : roots)
        walk(root, catalog, counts, out.lines);
    return out;
}

FillPresenceReport FillPresenceReportService::fromFiles(const QList<FillPresenceSourceFile> &files,
                                                        const Cancelled &isCancelled, const Progress &onProgress,
                                                        int year) const
{
    const auto report = [&](const QString &t, int d, int n) {
        if (onProgress)
            onProgress({t, d, n});
    };
    const auto check = [&] {
        if (isCancelled && isCancelled())
            throw FormEntryControlsCheckCancelled();
    };
    report(QStringLiteral("Чтение справочников…"), 0, 1);
    const QList<FillPresenceTableMeta> catalog = _repository.loadFillPresenceCatalog();
    check();
    FillPresenceReport out;
    const int n = int(files.size());
    for (int i = 0; i < n; ++i) {
        check();
        // Reported before the file is read, so three files give 0, 1 and 2 of 3 here, and 3 of 3
        // comes after the loop.
        report(files[i].name, i, n);
        QMap<qint64, qint64> counts;
        for (const FormDataFileCellLine &line : parseFormDataFileText(files[i].text)) {
            if (line.year != year)
                continue;
            // The form field is matched as an id or a name by the file's own flag, so one run can
            // mix both kinds. A line whose table is not in the catalogue is not counted.
            if (const auto table = findFillPresenceTable(catalog, line.form, line.table, files[i].isFormId))
                ++counts[table->tableId];
        }
        // A file with no matching line still gets its section, built from empty counts.
        out.lines += buildFillPresenceSectionLines(catalog, counts, files[i].name);
    }
    if (n > 0)
        report(QStringLiteral("Готово"), n, n);
    return out;
}

std::optional<QByteArray> buildFillPresenceReportExcelBytes(const FillPresenceReport &report)
{
    // A standard exception thrown while writing becomes an empty result, so callers test the
    // result instead of catching.
    try {
        XlsxWorkbookWriter writer;
        writer.addSheet(QStringLiteral("Справка"));
        writer.writeText(0, 0, sanitizeOfficeOpenXmlText(report.title));
        writer.writeText(1, 0, sanitizeOfficeOpenXmlText(report.subtitle));
        writer.writeText(2, 1, QStringLiteral("Форма"));
        writer.writeText(2, 2, QStringLiteral("Заполнение таблиц"));
        // Rows 0 to 2 hold the title, the subtitle and the headings, so line k goes to row k + 3
        // and the first one to row 3.
        for (qsizetype k = 0; k < report.lines.size(); ++k) {
            writer.writeText(int(k) + 3, 1, sanitizeOfficeOpenXmlText(report.lines[k].title));
            writer.writeText(int(k) + 3, 2, sanitizeOfficeOpenXmlText(report.lines[k].text));
        }
        return writer.finish();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
