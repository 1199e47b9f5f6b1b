// The store calls of the form entry screen's commands: control checks,
// transfer files, fill presence, clearing, prints and Excel outputs. Each
// runs on the year's worker.
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"

#include "core/async/serial_executor.h"
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/form_controls/data/form_controls_repository.h"
#include "features/form_data_entry/data/form_entry_controls_check_service.h"
#include "features/form_data_entry/domain/transfer_load_notices.h"
#include "features/form_printing/data/form_data_print_store.h"
#include "features/form_transfer/data/fill_presence_report_service.h"
#include "features/form_transfer/data/form_data_transfer_store.h"
#include "features/form_transfer/data/repository_form_excel_export_source.h"
#include "features/report_levels/data/sub_reports_repository.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/services/export/export_file_service.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Depth-first search, so of several nodes with one title the first in tree order wins. The pointer
// leads into the given list and is valid only while that list lives unchanged.
const OrganisationTreeNode *findByTitle(const QList<OrganisationTreeNode> &nodes, const QString &title)
{
    for (const OrganisationTreeNode &n : nodes) {
        if (n.title == title)
            return &n;
        if (const OrganisationTreeNode *found = findByTitle(n.children, title))
            return found;
    }
    return nullptr;
}

// An unreadable file becomes an empty one, which lets a group import skip it and go on with the
// rest.
QByteArray readBytesOrEmpty(const QString &path)
{
    try {
        return readFileBytes(path);
    } catch (const std::exception &) {
        return {};
    }
}

} // namespace

// The common frame of the cancellable commands. Work gets the repository and the job and may throw
// FormEntryControlsCheckCancelled at any point to leave early; that becomes an empty result, while
// other exceptions pass on to the future. The closure holds the repository pointer rather than
// this, so it does not reach into the view model from the worker.
template <typename Work>
auto FormDataEntryViewModel::runJob(FormDataEntryJob job, Work work) const
    -> QFuture<std::optional<std::invoke_result_t<Work, FormDataEntryRepository &, const FormDataEntryJob &>>>
{
    using T = std::invoke_result_t<Work, FormDataEntryRepository &, const FormDataEntryJob &>;
    auto repository = _repository;
    return _executor->submit([repository, job = std::move(job), work = std::move(work)]() -> std::optional<T> {
        // Both callbacks of the job are called on the worker and must be set: calling an empty
        // std::function throws, and here that would happen outside the try block.
        if (job.isCancelled())
            return std::nullopt;
        try {
            T value = work(*repository, job);
            // A cancel that arrives as the work finishes still discards the value. Nothing here
            // undoes what the work has already written, so an empty result of an import does not
            // mean an unchanged database.
            if (job.isCancelled())
                return std::nullopt;
            return value;
        } catch (const FormEntryControlsCheckCancelled &) {
            return std::nullopt;
        }
    });
}

// --- Reads of the forms tree ---------------------------------------------------------

QFuture<QList<FormDataTableSummary>> FormDataEntryViewModel::loadTablesForForm(qint64 formId) const
{
    // The pointer is copied into the closure so that the read needs no access to this on the
    // worker. The simple reads and the clearing calls below do the same.
    auto repository = _repository;
    return _executor->submit([repository, formId] { return repository->loadTablesForForm(formId); });
}

QFuture<std::optional<qint64>> FormDataEntryViewModel::loadFormIdForTable(qint64 tableId) const
{
    auto repository = _repository;
    return _executor->submit([repository, tableId] { return repository->loadFormIdForTable(tableId); });
}

QFuture<QList<FormDataFormSummary>> FormDataEntryViewModel::loadAllFormSummaries() const
{
    auto repository = _repository;
    return _executor->submit([repository] { return repository->loadAllFormSummaries(); });
}

// --- Control checks --------------------------------------------------------------------

QFuture<std::optional<FormDataEntryControlCheckResult>>
FormDataEntryViewModel::runControlCheck(FormDataEntryJob job, FormDataEntryControlCheckRequest request) const
{
    // The context and _state are read here, on the calling thread, and the job gets copies. The
    // controls repository is also built here, whereas the report level repository is built inside
    // the job, and only if its title is needed.
    std::shared_ptr<FormControlsRepository> controls;
    std::shared_ptr<RepositoryBuilder<SubReportsRepository>> levels;
    std::optional<qint64> levelId;
    if (_context) {
        if (auto builder = _context->find<RepositoryBuilder<FormControlsRepository>>())
            controls = builder->build();
        levels = _context->find<RepositoryBuilder<SubReportsRepository>>();
        if (const auto scope = _context->find<OrvantaSessionScope>())
            levelId = scope->config().activeSubReportId;
    }
    // The forms of the tree with the tables loaded there at this moment.
    QList<ContinuousControlSpec> specs;
    // Only the check of every form uses these specs. Calculated forms are left out; a form whose
    // tables are not in tablesByForm still gets a spec, with an empty table list.
    for (const FormDataFormSummary &f : _state.formsForLeaf) {
        if (f.calculated)
            continue;
        ContinuousControlSpec spec;
        spec.formName = f.formName;
        for (const FormDataTableSummary &t : request.tablesByForm.value(f.id))
            spec.tableNames.append(t.tableName);
        specs.append(spec);
    }
    return runJob(std::move(job), [controls, levels, levelId, specs, request](FormDataEntryRepository &repository,
                                                                              const FormDataEntryJob &job) {
        // Without a context or a registered builder the check fails through its future; it does
        // not end as an empty result, which would look like a cancel.
        if (!controls)
            throw AppError::state(QStringLiteral("Нет хранилища контролей"));
        job.progress({QStringLiteral("Загрузка списка контролей…"), 0, 1});
        QList<ControlRecord> records;
        switch (request.kind) {
        case FormEntryControlCheckKind::interTable:
            // A blank form name leaves records empty, so the check goes on with no rules and does
            // not load the controls of all forms.
            if (!request.formName.trimmed().isEmpty())
                records =
                    controls->loadControls(FormControlListFilter::all, FormControlKind::interTable, request.formName);
            break;
        case FormEntryControlCheckKind::interForm:
            records = controls->loadInterFormControlsForFrmListCheck();
            break;
        case FormEntryControlCheckKind::globalAll:
            records = controls->loadContinuousControlRecords(specs);
            break;
        }
        // The repository calls themselves are not told about the job, so a cancel is noticed
        // between them, here and again after the table ids are read.
        if (job.isCancelled())
            throw FormEntryControlsCheckCancelled();
        QList<ReportControlRule> rules;
        for (const ControlRecord &r : records) {
            // A rule is identified by its record's id, so a record without one cannot become a
            // rule.
            if (!r.id)
                continue;
            rules.append(
                {*r.id, r.formName, r.tableName, r.leftExpression, r.rightExpression, r.relation, r.cycl, r.comment});
        }
        // The inter-table check is confined to the chosen form, and with no form chosen it gets no
        // tables. The other two kinds take the tables of all forms.
        const QList<qint64> tableIds =
            request.kind == FormEntryControlCheckKind::interTable
                ? (request.formId ? repository.loadTableIdsForForm(*request.formId) : QList<qint64>())
                : repository.loadAllFormTableIds();
        if (job.isCancelled())
            throw FormEntryControlsCheckCancelled();
        FormEntryControlsCheckService::Request check;
        check.formName = request.formName;
        check.tableName = request.tableName;
        // The service gets the job's own callbacks, so the long evaluation can report progress and
        // notice a cancel by itself.
        check.isCancelled = job.isCancelled;
        check.onProgress = job.progress;
        check.rules = rules;
        check.tableIds = tableIds;
        check.year = request.year;
        check.hospitalId = request.hospitalId;
        FormDataEntryControlCheckResult result;
        result.violations = FormEntryControlsCheckService(repository, ReportControlEvaluator()).run(check);
        // The caption's titles are read here, off the UI thread.
        result.caption = request.caption;
        // The caption starts as the copy filled on the UI thread; the organisation and report
        // level titles are then overwritten with what is read here.
        result.caption.entityTitle = repository.loadAdministrationTitle(request.hospitalId);
        result.caption.reportLevelTitle = QStringLiteral("Годовой");
        // A missing level, an unknown id or a title of spaces only leaves the default title in
        // place.
        if (levelId && levels) {
            const QString t = levels->build()->loadActiveTitleById(*levelId).value_or(QString()).trimmed();
            if (!t.isEmpty())
                result.caption.reportLevelTitle = t;
        }
        return result;
    });
}

// --- Transfer files ----------------------------------------------------------------------

namespace {

// The stores of another feature the screen's jobs use, built on the job's
// worker; without them (a context that provides none) the job fails.
template <typename Store>
std::shared_ptr<Store> storeOf(const std::shared_ptr<RepositoryBuilder<Store>> &builder)
{
    // Inside a job this exception reaches the caller through the future. Where storeOf is called
    // outside a job, as in printing() and excelExports(), it is thrown straight at the caller.
    if (!builder)
        throw AppError::state(QStringLiteral("Нет хранилища данных формы"));
    return builder->build();
}

} // namespace

std::shared_ptr<RepositoryBuilder<FormDataTransferStore>> FormDataEntryViewModel::transferStores() const
{
    return _context ? _context->find<RepositoryBuilder<FormDataTransferStore>>() : nullptr;
}

std::shared_ptr<RepositoryBuilder<FormDataPrintStore>> FormDataEntryViewModel::printStores() const
{
    return _context ? _context->find<RepositoryBuilder<FormDataPrintStore>>() : nullptr;
}

QFuture<std::optional<TransferFileImportReport>>
FormDataEntryViewModel::importForm(FormDataEntryJob job, qint64 formId, QString formName, qint64 hospitalId,
                                   QByteArray bytes, bool isFormId, int year) const
{
    const auto transfers = transferStores();
    // The body names only parameters and locals, so [=] copies just those. Using a member here
    // would capture this and tie the job to the view model's lifetime.
    return runJob(std::move(job), [=](FormDataEntryRepository &, const FormDataEntryJob &job) {
        const QString text = decodeBytes(bytes);
        // The last chance to cancel before anything is written: the store call below is not given
        // the job and runs to its end.
        if (job.isCancelled())
            throw FormEntryControlsCheckCancelled();
        job.progress({QStringLiteral("Запись в базу…"), 0, 1});
        return storeOf(transfers)->importFormFromOvtText(formId, formName, hospitalId, text, isFormId, year);
    });
}

QFuture<std::optional<TransferFileImportReport>>
FormDataEntryViewModel::importHospital(FormDataEntryJob job, bool onlyChosenForms, qint64 hospitalId,
                                       QSet<QString> chosenForms, QString text, bool isFormId, int year) const
{
    const auto transfers = transferStores();
    // The text comes decoded, so there is no decoding step and no further cancel check; once the
    // job has started, the import runs through.
    return runJob(std::move(job), [=](FormDataEntryRepository &, const FormDataEntryJob &job) {
        job.progress({QStringLiteral("Запись в базу…"), 0, 1});
        return storeOf(transfers)->importHospitalFromOvtText(onlyChosenForms, hospitalId, chosenForms, text, isFormId,
                                                             year);
    });
}

// The loop shared by both group imports; load decides what is taken from one file. An exception
// from load ends the whole job, not just that file, and the result gathered so far is lost with
// it.
QFuture<std::optional<FormDataGroupImportResult>> FormDataEntryViewModel::importGroup(
    FormDataEntryJob job, QStringList paths,
    std::function<TransferFileImportReport(FormDataEntryRepository &, FormDataTransferStore &, qint64 nodeId,
                                           const QString &text, bool isFormId)>
        load,
    bool tableLoad, int year) const
{
    // A snapshot, because _state may change on the UI thread while the job runs. It is the tree
    // already filtered by the allowed ids, so a file of an organisation outside them finds no node
    // and is skipped.
    const QList<OrganisationTreeNode> tree = _state.adminTree;
    const auto transfers = transferStores();
    return runJob(std::move(job), [tree, paths, load, transfers, tableLoad, year](FormDataEntryRepository &repository,
                                                                                  const FormDataEntryJob &job) {
        const auto transfer = storeOf(transfers);
        job.progress({QStringLiteral("Подготовка…"), 0, int(paths.size())});
        FormDataGroupImportResult result;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            // Checked once per file: the file in progress is finished, and those imported before
            // the cancel are not rolled back here.
            if (job.isCancelled())
                throw FormEntryControlsCheckCancelled();
            const QString &path = paths[i];
            const std::optional<bool> isFormId = isFormDataOvtByName(path);
            const QString unit = hospitalUnitFromFormDataFileName(path);
            job.progress({unit, int(i), int(paths.size())});
            const OrganisationTreeNode *node = findByTitle(tree, unit);
            // isFormId is tested for having a value, not for being true: a recognised name that
            // yields false is still read. The file is not opened unless both the name and the
            // organisation are known.
            const QByteArray bytes = isFormId && node ? readBytesOrEmpty(path) : QByteArray();
            if (!isFormId || !node || bytes.isEmpty()) {
                result.skipped.append(unit);
                continue;
            }
            const TransferFileImportReport report = load(repository, *transfer, node->id, decodeBytes(bytes), *isFormId);
            // loaded and unchanged can overlap, since a file may write some tables and still earn
            // a remark. Take three files: one of an unknown organisation, one with 2 tables and a
            // remark, one with 0 tables and a remark. That gives loaded 1, one skipped and two
            // unchanged.
            if (report.tables > 0)
                ++result.loaded;
            if (const QString remark = transferGroupFileRemark(report, unit, tableLoad, year); !remark.isEmpty())
                result.unchanged.append(remark);
        }
        return result;
    });
}

QFuture<std::optional<FormDataGroupImportResult>>
FormDataEntryViewModel::importTableGroup(FormDataEntryJob job, QStringList paths, qint64 tableId, int year) const
{
    // The layout is read inside the job, before the first file, on the same worker.
    auto layout = std::make_shared<std::optional<std::optional<FormTableLayoutForEntry>>>();
    return importGroup(std::move(job), std::move(paths),
                       [tableId, year, layout](FormDataEntryRepository &repo, FormDataTransferStore &transfer,
                                               qint64 nodeId, const QString &text, bool isFormId) {
                           // The outer optional says whether the layout was read, the inner one is
                           // what the read gave. A read that yields none is thus remembered too
                           // and not repeated for the next file; none is then passed to the store.
                           // The shared pointer lets copies of this function see one cached value.
                           if (!*layout)
                               *layout = repo.loadTableLayout(tableId);
                           return transfer.importTableFromOvtText(nodeId, **layout, tableId, text, isFormId, year);
                       },
                       true, year);
}

QFuture<std::optional<FormDataGroupImportResult>>
FormDataEntryViewModel::importHospitalGroup(FormDataEntryJob job, QStringList paths, bool onlyChosenForms,
                                            QSet<QString> chosenForms, int year) const
{
    // The whole file is imported for its organisation, so no layout is needed and the repository
    // argument stays unused. The false at the end tells the remark builder that this is not a
    // single table load.
    return importGroup(std::move(job), std::move(paths),
                       [onlyChosenForms, chosenForms, year](FormDataEntryRepository &, FormDataTransferStore &transfer,
                                                            qint64 nodeId, const QString &text, bool isFormId) {
                           return transfer.importHospitalFromOvtText(onlyChosenForms, nodeId, chosenForms, text,
                                                                     isFormId, year);
                       },
                       false, year);
}

// Splits the lookup by thread: the level id and the builder are taken when this is called, the
// title is read when the returned function runs on the worker. A level switched in between does
// not affect a reader already made.
std::function<QString()> FormDataEntryViewModel::levelTitleReader() const
{
    const auto scope = _context ? _context->find<OrvantaSessionScope>() : nullptr;
    const auto levels = _context ? _context->find<RepositoryBuilder<SubReportsRepository>>() : nullptr;
    const std::optional<qint64> levelId = scope ? scope->config().activeSubReportId : std::nullopt;
    return [levels, levelId] {
        if (levels && levelId) {
            const QString t = levels->build()->loadActiveTitleById(*levelId).value_or(QString()).trimmed();
            if (!t.isEmpty())
                return t;
        }
        return QStringLiteral("Годовой");
    };
}

QFuture<QString> FormDataEntryViewModel::loadActiveLevelTitle() const
{
    return _executor->submit(levelTitleReader());
}

// Not a cancellable job. A directory or file that cannot be written comes back as the text of the
// result, in the same place as the success notice; a missing store or a failed read comes as an
// exception in the future.
QFuture<QString> FormDataEntryViewModel::exportHospital(OrganisationTreeNode node, int year, QString path) const
{
    const auto transfers = transferStores();
    return _executor->submit([transfers, node, year, path]() -> QString {
        // The bytes are produced before the directory is made, so a failed read leaves no empty
        // folder behind.
        const QByteArray bytes = storeOf(transfers)->exportHospitalOvdBytes(node.id, year);
        if (const auto failure = ensureExportDirectory(QFileInfo(path).absolutePath()))
            return *failure;
        if (const auto failure = writeExportBytesToPath(bytes, path))
            return *failure;
        return QStringLiteral("Данные по %1 за %2 год выгружены в файл %3").arg(node.title).arg(year).arg(path);
    });
}

QFuture<std::optional<bool>> FormDataEntryViewModel::exportHospitalGroup(FormDataEntryJob job,
                                                                         QList<HospitalOvtExportTarget> targets,
                                                                         QString root, int year) const
{
    const auto readLevel = levelTitleReader();
    const auto transfers = transferStores();
    return runJob(std::move(job), [readLevel, targets, root, year, transfers](FormDataEntryRepository &,
                                                                              const FormDataEntryJob &job) {
        const auto transfer = storeOf(transfers);
        const int n = int(targets.size());
        job.progress({QStringLiteral("Подготовка…"), 0, n});
        const QString level = readLevel();
        // Absolute and cleaned, so that the prefix comparison below works on plain text: "out/"
        // under /data becomes /data/out.
        const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
        QSet<QString> usedPaths;
        for (int i = 0; i < n; ++i) {
            if (job.isCancelled())
                throw FormEntryControlsCheckCancelled();
            job.progress({targets[i].title, i, n});
            const QByteArray bytes = transfer->exportHospitalOvdBytes(targets[i].id, year);
            QStringList segments = hospitalOvdExportPathSegments(targets[i], level, year);
            QString path = QDir::cleanPath(cleanRoot + QLatin1Char('/') + segments.join(QLatin1Char('/')));
            // Two organisations of one title in one folder keep a file each.
            if (usedPaths.contains(path.toLower())) {
                // The last segment is the file name, and the id goes in front of its
                // four-character extension. "Clinic.ovd" has 10 characters, so for id 42 the
                // insert at 6 gives "Clinic_42.ovd".
                segments.last().insert(segments.last().size() - 4, QStringLiteral("_%1").arg(targets[i].id));
                path = QDir::cleanPath(cleanRoot + QLatin1Char('/') + segments.join(QLatin1Char('/')));
            }
            // Stored in lower case because some file systems treat "A.ovd" and "a.ovd" as one
            // file, and the second would replace the first. The path recorded is the final one,
            // after any id was added.
            usedPaths.insert(path.toLower());
            // Cleaning has already resolved "..", so with root /data/out a path like
            // /data/out/../x.ovd is now /data/x.ovd and is refused before any folder is made. The
            // slash in the prefix keeps a sibling such as /data/out2 from passing.
            if (!path.startsWith(cleanRoot + QLatin1Char('/')))
                throw AppError::invalidArgument(QStringLiteral("path"), QStringLiteral("Путь вне каталога выгрузки"),
                                                path);
            // Unlike the single export, a failure here is thrown and stops the run; files written
            // for earlier organisations remain.
            if (const auto failure = ensureExportDirectory(QFileInfo(path).absolutePath()))
                throw AppError::io(*failure);
            if (const auto failure = writeExportBytesToPath(bytes, path))
                throw AppError::io(*failure);
        }
        job.progress({QStringLiteral("Готово"), n, n});
        // The value carries no detail: true means that all targets were written, an empty result
        // that the job was cancelled, even if only after the last file.
        return true;
    });
}

// --- Fill presence and clearing --------------------------------------------------------------

QFuture<std::optional<FillPresenceReport>> FormDataEntryViewModel::fillPresenceFromDatabase(FormDataEntryJob job,
                                                                                            OrganisationTreeNode node,
                                                                                            QString subtitle,
                                                                                            int year) const
{
    const auto prints = printStores();
    return runJob(std::move(job), [node, subtitle, year, prints](FormDataEntryRepository &, const FormDataEntryJob &job) {
        // The store pointer is a temporary that lives until the end of this statement, which
        // covers the whole run. When splitting the expression, keep the pointer in a variable
        // beside the service.
        return FillPresenceReportService(*storeOf(prints))
            .fromDatabase({node}, job.isCancelled, job.progress, subtitle, year);
    });
}

QFuture<std::optional<FillPresenceReport>>
FormDataEntryViewModel::fillPresenceFromFiles(FormDataEntryJob job, QList<FillPresenceSourceFile> files, int year) const
{
    const auto prints = printStores();
    return runJob(std::move(job), [files, year, prints](FormDataEntryRepository &, const FormDataEntryJob &job) {
        return FillPresenceReportService(*storeOf(prints)).fromFiles(files, job.isCancelled, job.progress, year);
    });
}

// The clearing calls take no job, so they cannot be cancelled once submitted. They do not touch
// _state either, and no stateChanged follows from them.
QFuture<void> FormDataEntryViewModel::clearTable(qint64 hospitalId, qint64 tableId, int year) const
{
    auto repository = _repository;
    return _executor->submit(
        [repository, hospitalId, tableId, year] { repository->clearCellValuesForTable(hospitalId, tableId, year); });
}

QFuture<void> FormDataEntryViewModel::clearForm(qint64 hospitalId, qint64 formId, int year) const
{
    auto repository = _repository;
    // The form comes before the organisation here, the reverse of clearTable's call. Both are
    // qint64, so the compiler would not notice a swap.
    return _executor->submit(
        [repository, hospitalId, formId, year] { repository->clearCellValuesForForm(formId, hospitalId, year); });
}

QFuture<void> FormDataEntryViewModel::clearHospital(qint64 hospitalId, int year) const
{
    auto repository = _repository;
    return _executor->submit([repository, hospitalId, year] { repository->clearCellValuesForHospital(hospitalId, year); });
}

FormPrintViewModel FormDataEntryViewModel::printing() const
{
    // The print store is opened on the calling thread, and without one this throws at once.
    // Sharing _executor keeps print jobs in one queue with the other calls of this view model.
    return FormPrintViewModel(_executor, storeOf(printStores()), _repository);
}

FormExcelExportViewModel FormDataEntryViewModel::excelExports() const
{
    // The lambda owns the repository and the print store, opened once here. A source is made anew
    // for each call and lives only while use runs, so use must not keep a reference to it.
    return FormExcelExportViewModel(
        _executor, [repository = _repository, prints = storeOf(printStores())](const auto &use) {
            RepositoryFormExcelExportSource source(*repository, *prints);
            use(source);
        });
}
