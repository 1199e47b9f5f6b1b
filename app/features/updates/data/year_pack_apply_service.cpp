/*
 * Turns the folders of an unpacked year pack into calls of the caller's callbacks and into files
 * of the year folder. summarizeFormDataRisk runs the plan over the list from listFormFrsPaths and
 * changes nothing itself, so its summary, worded by questionText, can be shown before any import.
 * The import methods pass paths to callbacks; print templates and indicator files are copied here
 * directly. A pack folder that does not exist ends its walk quietly, while errors leave as
 * exceptions. The methods share no state, so their order is up to the caller.
 */
#include "features/updates/data/year_pack_apply_service.h"

#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/file_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QString kTag = QStringLiteral("YearPack");

// The file <base>.<extension> of a folder, its extension in any case.
QString fileWithBase(const QDir &folder, const QString &base, const QString &extension)
{
    // Without QDir::Hidden a file marked hidden would be passed over as if the pack did not have
    // it. The base is compared case-sensitively and runs to the last dot: for base "a.b" and
    // extension "frs", "a.b.FRS" matches and "A.b.frs" does not. An empty result means no match.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &file : files)
        if (file.completeBaseName() == base && file.suffix().toLower() == extension)
            return file.absoluteFilePath();
    return {};
}

// The extension has to be given in lower case and without a dot, since only the file's suffix is
// lowered. The order is whatever the file system yields; callers that depend on order sort the
// result.
QFileInfoList directFilesWithExtension(const QString &folder, const QString &extension)
{
    QFileInfoList out;
    const QFileInfoList files =
        QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &file : files)
        if (file.suffix().toLower() == extension)
            out << file;
    return out;
}

void sortByBaseName(QFileInfoList &files)
{
    // Compares whole file names by code unit, extension included, not by number or locale:
    // "10.sql" comes before "2.sql", "B.sql" before "a.sql", and "a-1.sql" before "a.sql" because
    // "-" is below ".".
    std::sort(files.begin(), files.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
}

} // namespace

// Expects a summary for which needsUserConfirmation() holds. A list that is empty gets no heading,
// and forms found only in wipeRequired are not mentioned, as they have no entered data to lose.
QString YearPackFormRiskSummary::questionText() const
{
    QStringList sections;
    const auto section = [](const QString &heading, const QStringList &forms) {
        QStringList lines{heading};
        for (const QString &form : forms)
            lines << QStringLiteral("  • ") + form;
        return lines.join(QLatin1Char('\n'));
    };
    if (!wipeWithData.isEmpty())
        sections << section(QStringLiteral("Будут затёрты (есть заполненные данные):"), wipeWithData);
    if (!migrateWithData.isEmpty())
        sections << section(QStringLiteral("Будут сдвинуты по миграции (возможны ошибки координат):"), migrateWithData);
    return sections.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n")
           + QStringLiteral("Перед изменением будет сделан zip-бэкап каталога года (backups/database/…) и Excel по ЛПУ с данными.\n"
                            "Применить обновление справочников или отменить?");
}

QStringList YearPackApplyService::listFormFrsPaths(const QString &packRoot)
{
    QStringList paths;
    const QDir forms(QDir(packRoot).filePath(QStringLiteral("forms")));
    if (!forms.exists())
        return paths;
    for (const QFileInfo &folder : forms.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // The folder's own name is the base looked for, so forms/F1/F2.frs is not taken for a
        // form.
        const QString frs = fileWithBase(QDir(folder.absoluteFilePath()), folder.fileName(), QStringLiteral("frs"));
        if (!frs.isEmpty())
            paths << frs;
    }
    // Makes the order independent of how the folder listing sorts, so plans run in the same order
    // on every machine with the same paths.
    std::sort(paths.begin(), paths.end());
    return paths;
}

void YearPackApplyService::importFormsAndAttachments(bool copyPrintForms, const QString &packRoot,
                                                     const ImportCnd &importCnd, const ImportFrs &importFrs,
                                                     const QString &yearFolder) const
{
    const QDir forms(QDir(packRoot).filePath(QStringLiteral("forms")));
    if (!forms.exists())
        return;
    AppLogger &log = AppLogger::instance();
    const QFileInfoList folders = forms.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &folderInfo : folders) {
        // QDir::Dirs also lists links to folders. Skipping them keeps the import from reading
        // forms or copying templates from wherever a link points.
        if (folderInfo.isSymLink())
            continue;
        const QDir folder(folderInfo.absoluteFilePath());
        const QString name = folderInfo.fileName();
        // The form's .frs goes before its .cnd, so the callback for formulas runs after the one
        // for the form itself. Either file may be absent without stopping the other. The log line
        // follows the callback and is written only if that did not throw.
        if (const QString frs = fileWithBase(folder, name, QStringLiteral("frs")); !frs.isEmpty()) {
            importFrs(frs);
            log.info(QStringLiteral("Форма импортирована из .frs: ") + frs, kTag);
        }
        if (const QString cnd = fileWithBase(folder, name, QStringLiteral("cnd")); !cnd.isEmpty()) {
            importCnd(name, cnd);
            log.info(QStringLiteral("Формулы импортированы из .cnd: ") + cnd, kTag);
        }
        if (!copyPrintForms)
            continue;
        QString templates;
        // The first real folder wins and ends the search. On a case-insensitive file system both
        // names mean the same folder, and the break keeps it from being handled twice.
        for (const QString &candidate : {QStringLiteral("forms"), QStringLiteral("Forms")}) {
            const QFileInfo info(folder.filePath(candidate));
            if (info.isDir() && !info.isSymLink()) {
                templates = info.absoluteFilePath();
                break;
            }
        }
        if (templates.isEmpty())
            continue;
        // One target serves all form folders, so templates of different forms are kept apart only
        // by their paths below it.
        const QString target = QDir(yearFolder).filePath(QStringLiteral("forms"));
        copyDirectoryRecursive(target, templates);
        log.info(QStringLiteral("Печатные формы: %1 → %2").arg(templates, target), kTag);
    }
}

void YearPackApplyService::importControlsDirectory(const QString &packRoot, const ImportControls &importControls) const
{
    const QString folder = QDir(packRoot).filePath(QStringLiteral("controls"));
    if (!QFileInfo(folder).isDir())
        return;
    QFileInfoList files = directFilesWithExtension(folder, QStringLiteral("ovt"));
    // Sorting decides which file is passed with replaceAll, so it must come before the loop.
    sortByBaseName(files);
    bool first = true;
    for (const QFileInfo &file : files) {
        // For a.ovt, b.ovt and c.ovt the flag is true, false, false; a true on a later file would
        // discard the controls just imported. With no .ovt file the callback is never called, and
        // nothing is replaced.
        importControls(file.absoluteFilePath(), first);
        AppLogger::instance().info(QStringLiteral("Контроли: %1 (replaceAll=%2)")
                                       .arg(file.absoluteFilePath(), first ? QStringLiteral("true") : QStringLiteral("false")),
                                   kTag);
        first = false;
    }
}

void YearPackApplyService::copyIndicatorSttFiles(const QString &packRoot, const QString &yearFolder) const
{
    const QString folder = QDir(packRoot).filePath(QStringLiteral("indicators"));
    // Returns before mkpath, so a pack without indicators does not create an empty folder in the
    // year.
    if (!QFileInfo(folder).isDir())
        return;
    const QString targetFolder = QDir(yearFolder).filePath(QStringLiteral("indicators"));
    if (!QDir().mkpath(targetFolder))
        throw AppError::io(QStringLiteral("Не удалось создать каталог ") + targetFolder);
    for (const QFileInfo &file : directFilesWithExtension(folder, QStringLiteral("stt"))) {
        const QString target = QDir(targetFolder).filePath(file.fileName());
        copyFileReplacing(file.absoluteFilePath(), target);
        AppLogger::instance().info(QStringLiteral("Показатели (файл): %1 → %2").arg(file.absoluteFilePath(), target), kTag);
    }
}

YearPackFormRiskSummary YearPackApplyService::summarizeFormDataRisk(const QString &packRoot, const PlanFrs &plan)
{
    YearPackFormRiskSummary summary;
    for (const QString &path : listFormFrsPaths(packRoot)) {
        const YearPackFormPlanRisk risk = plan(path);
        switch (risk.mode) {
        // wipeRequired takes every form of this mode, wipeWithData just those with entered data. A
        // form to be wiped that holds no data therefore appears in the summary without making
        // needsUserConfirmation() true.
        case YearPackFormPlanRisk::Mode::wipeRequired:
            summary.wipeRequired << risk.formName;
            if (risk.hasUserData)
                summary.wipeWithData << risk.formName;
            break;
        case YearPackFormPlanRisk::Mode::migrate:
            if (risk.hasUserData)
                summary.migrateWithData << risk.formName;
            break;
        // These modes put nothing at risk. They are listed instead of covered by a default, so a
        // compiler that warns about unhandled enumerators points here when a mode is added.
        case YearPackFormPlanRisk::Mode::createNew:
        case YearPackFormPlanRisk::Mode::structureOnly:
            break;
        }
    }
    return summary;
}

// All files are read and checked before the list is returned: one unreadable or wrongly encoded
// script throws, and the caller gets none of them.
std::vector<std::pair<QString, QString>> YearPackApplyService::readContentScripts(const QString &migrationsFolder)
{
    std::vector<std::pair<QString, QString>> scripts;
    if (!QFileInfo(migrationsFolder).isDir())
        return scripts;
    QFileInfoList files = directFilesWithExtension(migrationsFolder, QStringLiteral("sql"));
    sortByBaseName(files);
    for (const QFileInfo &file : files) {
        QFile in(file.absoluteFilePath());
        if (!in.open(QIODevice::ReadOnly))
            throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(file.absoluteFilePath(), in.errorString()));
        // Stateless makes a multi-byte sequence cut off at the end of the file count as an error;
        // otherwise the decoder would hold it back for a next call. A new decoder per file keeps
        // an error from carrying over.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // decode() returns a lazy object, and the conversion runs when it is assigned to a
        // QString. Keep the explicit type: with auto, hasError() below would be asked before
        // anything was decoded.
        const QString text = utf8.decode(in.readAll());
        if (utf8.hasError())
            throw AppError::invalidArgument(QStringLiteral("sql"), QStringLiteral("файл не в UTF-8"), file.absoluteFilePath());
        scripts.emplace_back(file.fileName(), text);
    }
    return scripts;
}
