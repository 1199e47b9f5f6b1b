/*
 * Turns a form's stored figures into a Word printout: loads the tables and cells, computes the
 * checksums, then branches by kind. Draft, debug and a first official print share one path that
 * finds a template, converts it to .docx where needed, fills it and opens the result. An official
 * print that already exists is not made again: its printed checksum is compared with the current
 * one and the file is reopened. A protocol uses no template and lists the checksum lines.
 * Cancellation is polled between steps, not inside them.
 */
#include "features/form_printing/data/form_print_service.h"

#include "core/utils/legacy_text.h"
#include "features/form_printing/data/form_print_docx_package.h"
#include "features/form_printing/data/form_print_templates.h"
#include "features/form_printing/domain/form_print_mapping.h"
#include "shared/services/export/docx_document_writer.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

namespace {

const QString kTag = QStringLiteral("FormPrint");

using CellsByTable = QMap<qint64, QList<FormPrintCellRecord>>;

// The filled package with the counts of its fill, kept together so that logging and the check for
// zero hits can run after the archive is built.
struct FormPrintStampedFill {
    QByteArray bytes;
    int written = 0;
    int missed = 0;
    int wordTables = 0;
    QList<FormPrintMissedCell> missedCells;
};

// The callback may be empty. The done count is sent as 0 each time, so a non-zero total gives the
// bar a size but no movement.
void progress(const FormPrintArgs &args, const QString &text, int total = 0)
{
    if (args.onProgress)
        args.onProgress({text, 0, total});
}

// Stops by exception, which lets the nested steps of a print end without passing a status back. An
// empty callback means the print cannot be cancelled.
void throwIfCancelled(const FormPrintArgs &args)
{
    if (args.isCancelled && args.isCancelled())
        throw FormPrintCancelled();
}

// A later official print finds the file by this name alone, so changing how the stem is built
// would make existing printouts unfindable and lead to a second one.
QString officialStem(const QString &formName, const QString &unitTitle, int year)
{
    return sanitizeExportFileStem(QStringLiteral("%1 %2 %3").arg(formName, unitTitle).arg(year), formName, 120);
}

QString reportFolder(const QString &storageRoot, int year)
{
    return QDir::cleanPath(storageRoot) + QLatin1Char('/') + QString::number(year) + QStringLiteral("/Report");
}

// A missing opener, a refusal and an exception all come back as false, so callers have one failure
// to handle.
bool openPathWithOs(const QString &path)
{
    const OsFileOpener opener = osFileOpener();
    if (!opener)
        return false;
    try {
        return opener(path);
    } catch (...) {
        return false;
    }
}

// Written whole or not at all: a half-written printout would later be
// taken for the official one.
void writeOfficial(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw AppError::io(QStringLiteral("Не удалось создать каталог: %1").arg(folder));
    QSaveFile file(path);
    // The checks stop at the first failure, so commit, which puts the new file in place of the
    // target, is reached only after every byte was written. Until then an existing target is
    // untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError::io(QStringLiteral("Не удалось сохранить %1: %2").arg(path, file.errorString()));
}

// Keeps the first occurrence of a name and the order of first occurrences: [A, B, A] gives "A, B".
QString joinDistinct(const QStringList &names)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &n : names)
        if (!seen.contains(n)) {
            seen.insert(n);
            out.append(n);
        }
    return out.join(QStringLiteral(", "));
}

// At most 30 labels are listed so that the log line stays bounded: with 34 misses the tail reads
// "…ещё 4". No misses give an empty string, and the log line then ends after the table count.
QString formatMissedCellsForLog(const QList<FormPrintMissedCell> &missed)
{
    if (missed.isEmpty())
        return {};
    QStringList labels;
    for (qsizetype i = 0; i < missed.size() && i < 30; ++i)
        labels.append(missed[i].label());
    QString out = QStringLiteral("; мимо: ") + labels.join(QStringLiteral("; "));
    if (missed.size() > 30)
        out += QStringLiteral("; …ещё %1").arg(missed.size() - 30);
    return out;
}

QString stampText(const FormPrintArgs &args, const QDateTime &now)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(args.formName, args.unitTitle)
        .arg(args.year)
        .arg(formatFormPrintStampDateTime(now));
}

// Starts on a new page and ends with the checksum table. The reopening branch of run depends on
// that position: it looks for the checksum in the document's last counted table, so a table added
// after this one would break the comparison.
QString protocolBlockXml(const FormPrintArgs &args, const FormPrintCrcPack &pack)
{
    QList<std::pair<QString, QString>> rows;
    for (const FormPrintCrcLine &line : pack.lines)
        rows.append({sanitizeOfficeOpenXmlText(line.label), line.crc});
    return QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>")
           + wordParagraphXml(sanitizeOfficeOpenXmlText(QStringLiteral("Протокол печати ") + args.formName))
           + wordParagraphXml(QStringLiteral("Внимание! Данный протокол является неотъемлемой частью печатной формы "
                                             "при ее сдаче вышестоящей организации!"))
           + wordParagraphXml(sanitizeOfficeOpenXmlText(QStringLiteral("Учреждение - ") + args.unitTitle))
           + wordTwoColumnTableXml(rows);
}

} // namespace

QString resolveFormPrintOfficialDocxPath(const QString &formName, const QString &unitTitle,
                                         const QString &storageRoot, int year)
{
    return reportFolder(storageRoot, year) + QLatin1Char('/') + officialStem(formName, unitTitle, year)
           + QStringLiteral(".docx");
}

QString resolveFormPrintOfficialLegacyDocPath(const QString &formName, const QString &unitTitle,
                                              const QString &storageRoot, int year)
{
    return reportFolder(storageRoot, year) + QLatin1Char('/') + officialStem(formName, unitTitle, year)
           + QStringLiteral(".doc");
}

// A file found here makes run reopen it instead of printing afresh; a new official printout is
// made only when neither path holds one. A folder of the same name does not count.
std::optional<QString> findOfficialFormPrintDoc(const FormPrintArgs &args)
{
    for (const QString &path :
         {resolveFormPrintOfficialDocxPath(args.formName, args.unitTitle, args.storageRoot, args.year),
          resolveFormPrintOfficialLegacyDocPath(args.formName, args.unitTitle, args.storageRoot, args.year)}) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

QString formPrintOfficialChangedWarning()
{
    return QStringLiteral("Внимание! После печати формы в нее были внесены изменения!");
}

QString formPrintFillLogLine(const QString &formName, int fills, int written, int missed, int wordTables,
                             const QList<FormPrintMissedCell> &missedCells)
{
    // The sixth marker directly follows the fifth because the missed-cell text brings its own
    // leading "; ".
    return QStringLiteral("Печать %1: fills=%2, записано=%3, мимо сетки=%4, таблиц Word=%5%6")
        .arg(formName)
        .arg(fills)
        .arg(written)
        .arg(missed)
        .arg(wordTables)
        .arg(formatMissedCellsForLog(missedCells));
}

// Both stores are held by reference and must outlive the service. The clock gives local time
// unless a test replaces it.
FormPrintService::FormPrintService(FormDataPrintStore &repository, TableFormulaBundleStore &bundles,
                                   DocToDocxConverter converter)
    : _repository(repository), _bundles(bundles), _converter(converter), _clock([] { return QDateTime::currentDateTime(); })
{
}

// Tables come first, then cells, then checksums, because each step feeds the next and the kinds
// below share the results. Cancellation is checked around the loads, which may take long.
FormPrintOutcome FormPrintService::run(const FormPrintArgs &args) const
{
    throwIfCancelled(args);
    progress(args, QStringLiteral("Подготовка…"));
    const QList<FormPrintTableMeta> tables = _repository.loadFormTablesForPrint(args.formId);
    throwIfCancelled(args);
    if (tables.isEmpty())
        throw FormPrintException(QStringLiteral("У формы %1 нет таблиц").arg(args.formName));

    CellsByTable cells;
    // The debug print shows labels instead of figures, so it loads no cells and leaves the map
    // empty.
    if (args.kind != FormPrintKind::debug) {
        progress(args, QStringLiteral("Загрузка данных таблиц…"));
        for (const FormPrintTableMeta &table : tables) {
            throwIfCancelled(args);
            // A summary report id takes precedence over the hospital; with neither set, hospital 0
            // is passed. A table without records still gets its entry, with an empty list.
            cells.insert(table.tableId,
                         args.summaryReportId
                             ? _repository.loadOrderedSummaryCellRecords(*args.summaryReportId, table.tableId, args.year)
                             : _repository.loadOrderedCellRecords(args.hospitalId.value_or(0), table.tableId,
                                                                  args.year));
        }
    }
    // The official branch prints this pack or compares against it, and the protocol lists its
    // lines. For debug it is computed from no cells and not used.
    const FormPrintCrcPack pack = formPrintCrcPackFromCells(tables, cells);
    if (args.kind != FormPrintKind::debug)
        throwIfCancelled(args);

    const bool debug = args.kind == FormPrintKind::debug;
    // Shared by debug, draft and new official prints. With officialNew the document also gets the
    // stamp and the protocol and is saved in the report folder; otherwise it is only opened, or
    // handed back to the caller.
    const auto runMapped = [&](bool officialNew) -> FormPrintOutcome {
        progress(args, QStringLiteral("Поиск шаблона печати…"));
        const auto files = resolveFormPrintTemplates(args.appRoot, args.formName, args.storageRoot, args.year);
        if (!files)
            throw FormPrintException(
                QStringLiteral("Не найдены файлы печати %1.txt и %1.docx/.doc (каталог forms за %2 год).")
                    .arg(args.formName)
                    .arg(args.year));
        progress(args, QStringLiteral("Подготовка шаблона…"));
        QByteArray templateBytes;
        // The fill works on a .docx package, so an older .doc has to pass through the converter
        // first.
        if (files->isDocx()) {
            templateBytes = readFileBytes(files->templatePath);
        } else {
            progress(args, QStringLiteral("Конвертация .doc → .docx…"));
            try {
                // Only an AppError is reworded for the user; other exception types pass through
                // unchanged.
                templateBytes = _converter.convertDocToDocx(files->templatePath);
            } catch (const AppError &e) {
                throw FormPrintException(QStringLiteral("Не удалось конвертировать .doc в .docx: %1. Положите рядом "
                                                        "%2.docx (из Word) либо установите Word/LibreOffice.")
                                             .arg(e.message(), args.formName));
            }
        }
        progress(args, QStringLiteral("Чтение макета печати…"));
        const QList<FormPrintMappingLine> mapping = parseFormPrintMapping(decodeBytes(readFileBytes(files->mappingPath)));
        throwIfCancelled(args);
        QHash<qint64, FormPrintTableExtent> extents;
        if (debug) {
            // The sizes only: the labels are cut to each table's grid.
            for (const FormPrintTableMeta &table : tables) {
                throwIfCancelled(args);
                // A table without a bundle gets no extent, and the print goes on.
                if (const auto bundle = _bundles.loadTableFormulaBundle(0, table.tableId, args.year))
                    extents.insert(table.tableId, {bundle->layout.fixedRows, bundle->layout.totalRows,
                                                   bundle->layout.totalColumns});
            }
        }
        // Debug fills are built from the mapping and the table sizes, the others from the loaded
        // cells.
        const QList<FormPrintWordFill> fills = debug ? buildDebugFormPrintFills(mapping, tables, extents)
                                                     : buildDraftFormPrintFills(cells, mapping, tables);
        throwIfCancelled(args);
        // No fills means that no stored cell met the mapping. The message helps to tell the causes
        // apart: a cell total of 0 points to missing data, while differing name lists point to a
        // mapping written for other tables. Debug is let through even with no fills.
        if (!debug && fills.isEmpty()) {
            qsizetype total = 0;
            for (const auto &list : cells)
                total += list.size();
            QStringList mappingTables;
            for (const auto &line : mapping)
                mappingTables.append(line.normalizedTableName());
            QStringList formTables;
            for (const auto &t : tables)
                formTables.append(t.tableName);
            throw FormPrintException(
                QStringLiteral("В шаблон не попали данные таблиц (ячеек в БД: %1). Макет: %2. Таблицы формы: %3.")
                    .arg(total)
                    .arg(joinDistinct(mappingTables), joinDistinct(formTables)));
        }
        progress(args, QStringLiteral("Заполнение таблиц…"), int(fills.size()));
        const FormPrintStampedFill stamped = [&] {
            FormPrintStampedFill out;
            // Filling and stamping happen in one transform, so the archive is unpacked and rebuilt
            // once.
            out.bytes = rewriteFormPrintDocumentXmlUtf8(templateBytes, [&](const QByteArray &xml) {
                FormPrintXmlFillBytesResult filled = applyFormPrintFillsToDocumentXmlUtf8(xml, fills);
                out.written = filled.written;
                out.missed = filled.missed;
                out.wordTables = filled.wordTables;
                out.missedCells = filled.missedCells;
                // Draft and debug stay in bytes; only the stamped document pays for the conversion
                // to QString and back.
                if (!officialNew)
                    return filled.xml;
                // The stamp and the protocol go in after the fill, so the protocol's own table is
                // neither filled nor counted in wordTables.
                const QString stamped = insertXmlAfterBodyOpen(
                    QString::fromUtf8(filled.xml),
                    wordParagraphXml(sanitizeOfficeOpenXmlText(stampText(args, _clock()))));
                return insertXmlBeforeBodyClose(stamped, protocolBlockXml(args, pack)).toUtf8();
            });
            return out;
        }();
        // Logged before the check below, so the counts and the missed cells are on record even
        // when the print fails there.
        AppLogger::instance().info(formPrintFillLogLine(args.formName, int(fills.size()), stamped.written, stamped.missed,
                                             stamped.wordTables, stamped.missedCells),
                        kTag);
        // Fills were computed but none reached a cell. Stopping here comes before the save, so an
        // unfilled document does not become the official printout. With at least one hit the print
        // goes on and the misses are only logged.
        if (!fills.isEmpty() && stamped.written == 0)
            throw FormPrintException(QStringLiteral("Макет рассчитал %1 ячеек, но в шаблоне не найдена ни одна "
                                                    "(таблиц Word: %2). Если шаблон в формате .doc, положите рядом "
                                                    "%3.docx, сохранённый из Microsoft Word.")
                                         .arg(fills.size())
                                         .arg(stamped.wordTables)
                                         .arg(args.formName));
        FormPrintOutcome outcome;
        if (officialNew) {
            const QString path =
                resolveFormPrintOfficialDocxPath(args.formName, args.unitTitle, args.storageRoot, args.year);
            // Saved before it is opened: if opening fails, the file stays, and the next official
            // print takes the reopening branch.
            writeOfficial(path, stamped.bytes);
            outcome.officialPath = path;
            if (!openPathWithOs(path))
                throw FormPrintException(QStringLiteral("Файл сохранён (%1), но не удалось открыть его").arg(path));
            return outcome;
        }
        const QString stem = sanitizeExportFileStem(
            QStringLiteral("%1_%2_%3").arg(args.formName, args.unitTitle).arg(args.year), args.formName, 40);
        // A failed opening is no error here, unlike for an official print: nothing was saved under
        // a known path, so the bytes go back to the caller.
        if (!tryOpenDocxWithOsAssociation(stamped.bytes, stem)) {
            outcome.unopenedBytes = stamped.bytes;
            outcome.suggestedFileName = stem + QStringLiteral(".docx");
        }
        return outcome;
    };

    switch (args.kind) {
    case FormPrintKind::debug:
    case FormPrintKind::draft:
        return runMapped(false);
    case FormPrintKind::official: {
        const auto existing = findOfficialFormPrintDoc(args);
        if (!existing)
            return runMapped(true);
        progress(args, QStringLiteral("Открытие печатной формы…"));
        FormPrintOutcome outcome;
        outcome.officialPath = *existing;
        // Only a .docx can be read as a package. For a .doc the flag stays false, which then means
        // "not compared" rather than "unchanged".
        if (QFileInfo(*existing).suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0) {
            const QString xml = readFormPrintDocumentXml(readFileBytes(*existing));
            const int top = countWordTables(xml);
            // The count doubles as the number of the last table: with 5 tables, table 5 is read. A
            // document without tables has no checksum to compare.
            if (top >= 1) {
                static const QRegularExpression leadingDigits(QStringLiteral("^\\d+"));
                const auto m = leadingDigits.match(readWordTableCellText(xml, top).value_or(QString()).trimmed());
                // Only the leading digits are compared, as text: a cell reading "1234 x" matches a
                // checksum of 1234. A missing cell, or one that does not start with a digit,
                // leaves the flag false.
                if (m.hasMatch())
                    outcome.officialChanged = m.captured(0) != QString::number(pack.formCrc);
            }
        }
        if (!openPathWithOs(*existing)) {
            // The change warning is about the figures, not about the opener:
            // it must reach the user even when nothing opens the file.
            const QString unopened = QStringLiteral("Не удалось открыть файл %1").arg(*existing);
            // The throw discards the outcome and its flag, so the warning travels in the message,
            // ahead of the opening failure.
            throw FormPrintException(outcome.officialChanged ? formPrintOfficialChangedWarning() + u'\n' + unopened
                                                             : unopened);
        }
        return outcome;
    }
    // Works for a form that has no print files, since only the tables and checksums loaded above
    // are needed. Nothing is saved to the report folder.
    case FormPrintKind::protocol: {
        progress(args, QStringLiteral("Формирование протокола…"));
        DocxDocumentWriter writer;
        writer.addHeading(sanitizeOfficeOpenXmlText(QStringLiteral("Протокол печати ") + args.formName), 1);
        writer.addParagraph(sanitizeOfficeOpenXmlText(
            (args.summaryReportId ? QStringLiteral("Сводный отчёт - ") : QStringLiteral("Учреждение - "))
            + args.unitTitle));
        QList<QStringList> rows;
        for (const FormPrintCrcLine &line : pack.lines)
            rows.append({sanitizeOfficeOpenXmlText(line.label), line.crc});
        writer.addTable(rows, false);
        const QByteArray bytes = writer.toBytes();
        const QString stem = sanitizeExportFileStem(QStringLiteral("protocol_") + args.formName,
                                                    QStringLiteral("protocol"), 40);
        FormPrintOutcome outcome;
        if (!tryOpenDocxWithOsAssociation(bytes, stem)) {
            outcome.unopenedBytes = bytes;
            outcome.suggestedFileName = stem + QStringLiteral(".docx");
        }
        return outcome;
    }
    }
    // Each kind above returns or throws; a value outside the enumeration would end here with an
    // empty outcome.
    return {};
}
