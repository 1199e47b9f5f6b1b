/*
 * Holds the list of forms with the tables of the selected one, and carries out the user's actions
 * on the repository. Work goes through run() or runVoid() to the executor, and its outcome comes
 * back to a callback that may change the state. After a successful change to the store, load()
 * reads everything anew, so the state follows the store; a failed one goes to the caller's failed
 * callback without a reload. Reordering is the exception: it changes the state first and the store
 * second.
 */
#include "features/report_forms/presentation/report_forms_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "core/utils/record_order.h"
#include "shared/services/logging/app_logger.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace {

const QString kTag = QStringLiteral("ReportForms");

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// Through a temporary file, flushed before it takes the name.
void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    // QSaveFile replaces the target only in commit(). A failed open, a short write or a failed
    // commit therefore ends in the exception with the old file still in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw AppError::io(QStringLiteral("Не удалось записать файл %1: %2").arg(path, f.errorString()));
}

} // namespace

ReportFormsViewModel::ReportFormsViewModel(std::shared_ptr<ReportFormsRepository> repository, SerialExecutor &executor,
                                           QObject *parent)
    : QObject(parent), _repository(std::move(repository)), _executor(executor)
{
}

// The base of all the repository calls here. The work runs on the executor, so it must use only
// the repository it is given and its own copies, never the members of the view model. Either
// callback may be empty, which means the caller doesn't care about that outcome.
template <typename R>
void ReportFormsViewModel::run(std::function<R(ReportFormsRepository &)> work, std::function<void(R)> done,
                               Failed failed)
{
    // The task holds its own shared pointer, so the repository lives until the work has ended even
    // if the view model is destroyed first.
    auto repository = _repository;
    orvanta::async::whenDone(
        _executor.submit([repository, work]() { return work(*repository); }), this,
        [done](R value) {
            if (done)
                done(std::move(value));
        },
        [failed](const QString &message) {
            if (failed)
                failed(message);
        });
}

void ReportFormsViewModel::runVoid(std::function<void(ReportFormsRepository &)> work, Done done, Failed failed)
{
    // run() needs a value to deliver, so work without a result returns a true that the callback
    // ignores. Failure is told by an exception, not by false.
    run<bool>([work](ReportFormsRepository &r) {
                  work(r);
                  return true;
              },
              [done](bool) {
                  if (done)
                      done();
              },
              std::move(failed));
}

void ReportFormsViewModel::publish(ReportFormsState state)
{
    // An equal state sends no signal: two loads started in a row publish the loading state once.
    if (state == _state)
        return;
    // Replacing the state invalidates pointers obtained from ready(), so callers copy what they
    // need before they publish.
    _state = std::move(state);
    emit stateChanged();
}

std::optional<qint64> ReportFormsViewModel::currentSelection() const
{
    const ReportFormsReady *r = ready();
    return r ? r->selectedFormId : std::nullopt;
}

// An empty argument means "keep the present selection", not "select nothing". To drop a selection,
// the state must lose it first, as deleteForm() does.
void ReportFormsViewModel::load(std::optional<qint64> keepSelectedFormId)
{
    // Must be read before the loading state is published, because that state has no selection to
    // read.
    if (!keepSelectedFormId)
        keepSelectedFormId = currentSelection();
    publish(ReportFormsLoading{});
    run<ReportFormsReady>(
        [keepSelectedFormId](ReportFormsRepository &r) {
            ReportFormsReady ready;
            ready.forms = r.loadForms();
            // The selection survives only if the form is still in the store. With 7 to keep and
            // forms 3 and 5 loaded, nothing is selected and the tables stay empty without being
            // read.
            if (keepSelectedFormId
                && std::any_of(ready.forms.begin(), ready.forms.end(),
                               [&](const FormRecord &f) { return f.id == *keepSelectedFormId; }))
                ready.selectedFormId = keepSelectedFormId;
            if (ready.selectedFormId)
                ready.tables = r.loadTables(*ready.selectedFormId);
            return ready;
        },
        [this](ReportFormsReady ready) { publish(std::move(ready)); },
        [this](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Ошибка загрузки форм"), kTag, message);
            publish(ReportFormsError{message});
        });
}

void ReportFormsViewModel::selectForm(qint64 formId)
{
    // Without a loaded list there is nothing to select in.
    if (!ready())
        return;
    run<QList<FormTableRecord>>(
        [formId](ReportFormsRepository &r) { return r.loadTables(formId); },
        [this, formId](QList<FormTableRecord> tables) {
            // The state is looked up again because it may have changed while the tables were read.
            // If a reload has begun meanwhile, the result is dropped; otherwise it is added to the
            // forms as they are now. Selection and tables change together, so the tables of one
            // form never appear under another's id.
            const ReportFormsReady *current = ready();
            if (!current)
                return;
            ReportFormsReady next = *current;
            next.selectedFormId = formId;
            next.tables = std::move(tables);
            publish(std::move(next));
        },
        [](const QString &message) { AppLogger::instance().error(QStringLiteral("Ошибка загрузки таблиц формы"), kTag, message); });
}

void ReportFormsViewModel::addForm(bool calculated, const QString &formName, const QString &title, Done done,
                                   Failed failed)
{
    // The arguments are captured by copy, since the work runs after this call may have returned.
    runVoid([=](ReportFormsRepository &r) { r.insertForm(calculated, formName, title); },
            [this, done] {
                // The reload is started before done is called but not awaited, so done must not
                // count on the new form being in the state yet. The other changing actions keep
                // the same order.
                load(currentSelection());
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::updateForm(const FormRecord &form, Done done, Failed failed)
{
    runVoid([form](ReportFormsRepository &r) { r.updateForm(form); },
            [this, done, id = form.id] {
                load(id);
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::deleteForm(qint64 formId, Done done, Failed failed)
{
    runVoid([formId](ReportFormsRepository &r) { r.deleteForm(formId); },
            [this, done, formId] {
                const auto selection = currentSelection();
                // The selection is compared when the deletion has ended, so a form the user has
                // chosen in the meantime stays selected.
                if (selection == formId) {
                    if (const ReportFormsReady *r = ready()) {
                        ReportFormsReady cleared = *r;
                        cleared.selectedFormId.reset();
                        cleared.tables.clear();
                        // Set directly, without a signal, because load() publishes the loading
                        // state right after. It has to happen first: load() with an empty argument
                        // would otherwise take up the deleted id again.
                        _state = cleared;
                    }
                    load(std::nullopt);
                } else {
                    load(selection);
                }
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::reorderForms(int oldIndex, int newIndex)
{
    const ReportFormsReady *current = ready();
    if (!current)
        return;
    QList<FormRecord> forms = current->forms;
    // Both indexes are positions in the order by sort and then id, so the list is brought into
    // that order before they are applied.
    std::stable_sort(forms.begin(), forms.end(), [](const FormRecord &a, const FormRecord &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });
    if (oldIndex < 0 || oldIndex >= forms.size())
        return;
    const FormRecord moved = forms.takeAt(oldIndex);
    // newIndex counts positions with the moved form still in place, so a move down shifts by one
    // after the removal. With A B C D, moving 0 to 2 takes out A, lowers the target to 1 and gives
    // B A C D.
    if (newIndex > oldIndex)
        --newIndex;
    // The form is already taken out, so size() is the position after the last one: of four forms,
    // a target of 9 becomes 3, the end.
    newIndex = std::clamp(newIndex, 0, int(forms.size()));
    forms.insert(newIndex, moved);
    QList<qint64> ids;
    for (int i = 0; i < forms.size(); ++i) {
        // Sort values are renumbered from 0 without gaps, so the new order holds even where forms
        // shared a value before and only the id decided.
        forms[i].sort = i;
        ids.append(forms[i].id);
    }
    ReportFormsReady next = *current;
    next.forms = forms;
    publish(std::move(next));
    // The new order is already in the state, so success needs no callback. On failure the reload
    // brings back the order that the store holds.
    runVoid([ids](ReportFormsRepository &r) { r.reorderForms(ids); }, {},
            [this](const QString &message) {
                AppLogger::instance().error(QStringLiteral("Ошибка изменения порядка форм"), kTag, message);
                load(currentSelection());
            });
}

void ReportFormsViewModel::addTable(bool floatType, qint64 formId, qint64 scan, const QString &tableName,
                                    const QString &title, Done done, Failed failed)
{
    runVoid([=](ReportFormsRepository &r) { r.insertTable(floatType, formId, scan, tableName, title, 0, 0); },
            [this, done, formId] {
                // Selects the form that received the table, even if another was selected when the
                // work ended.
                load(formId);
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::updateTable(const FormTableRecord &table, Done done, Failed failed)
{
    runVoid([table](ReportFormsRepository &r) { r.updateTable(table); },
            [this, done, formId = table.formId] {
                load(formId);
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::deleteTable(qint64 tableId, Done done, Failed failed)
{
    runVoid([tableId](ReportFormsRepository &r) { r.deleteTable(tableId); },
            [this, done] {
                // Only the table's id is known here, so the reload keeps whichever form is
                // selected now.
                load(currentSelection());
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::importCalculatedFormulas(qint64 formId, const QString &path, Done done, Failed failed)
{
    AppLogger::instance().info(QStringLiteral("Импорт формул formId=%1 ← %2").arg(formId).arg(path), kTag);
    runVoid([formId, path](ReportFormsRepository &r) {
                // The file is read and decoded in full before the repository is called, so an
                // unreadable file changes nothing in the store.
                r.importCalculatedFormulasFromLegacyText(formId, decodeBytes(readFileBytes(path)));
            },
            [this, done, formId] {
                load(formId);
                AppLogger::instance().info(QStringLiteral("Импорт формул завершён"), kTag);
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::exportCalculatedFormulas(qint64 formId, const QString &path, Done done, Failed failed)
{
    AppLogger::instance().info(QStringLiteral("Экспорт формул id=%1 → %2").arg(formId).arg(path), kTag);
    runVoid([formId, path](ReportFormsRepository &r) {
                // The text is built and encoded before the file is opened; if the repository
                // throws, an existing file at the path is left as it was.
                writeFileBytes(path, encodeCp1251Bytes(r.buildCalculatedFormulasExportString(formId)));
            },
            [done] {
                AppLogger::instance().info(QStringLiteral("Экспорт формул завершён"), kTag);
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::exportFormContent(qint64 formId, std::function<void(const QString &)> done, Failed failed)
{
    AppLogger::instance().info(QStringLiteral("Экспорт формы id=%1").arg(formId), kTag);
    // Hands the text to the caller instead of writing it, and leaves the state alone.
    run<QString>([formId](ReportFormsRepository &r) { return r.exportFormFileContent(formId); },
                 [done](QString text) {
                     AppLogger::instance().info(QStringLiteral("Экспорт подготовлен: %1 символов").arg(text.size()), kTag);
                     if (done)
                         done(text);
                 },
                 std::move(failed));
}

void ReportFormsViewModel::exportForm(qint64 formId, const QString &path, Done done, Failed failed)
{
    AppLogger::instance().info(QStringLiteral("Экспорт формы id=%1 → %2").arg(formId).arg(path), kTag);
    // The name is looked up here because the work on the executor must not touch the state. If the
    // form isn't in a loaded list, the name stays empty and only the structure file is written.
    std::optional<QString> formName;
    if (const ReportFormsReady *r = ready())
        for (const FormRecord &f : r->forms)
            if (f.id == formId)
                formName = f.formName;
    runVoid([formId, path, formName](ReportFormsRepository &r) {
                // Stands outside the try block: a failure to build or write the structure fails
                // the whole export, while one in the map below is only logged.
                writeFileBytes(path, encodeCp1251Bytes(r.exportFormFileContent(formId)));
                if (!formName)
                    return;
                // The map travels with the file when it can be built; the
                // exported structure stands on its own either way.
                try {
                    if (const auto map = r.buildMigrationMapForExport(formId, *formName)) {
                        map->writeBesideFrs(path);
                        AppLogger::instance().info(
                            QStringLiteral("Рядом с .frs записана map-миграция %1").arg(map->suggestedFileName()), kTag);
                    }
                } catch (const std::exception &e) {
                    AppLogger::instance().warning(
                        QStringLiteral("Не удалось сформировать map при экспорте: %1").arg(exceptionText(e)), kTag);
                }
            },
            [done] {
                AppLogger::instance().info(QStringLiteral("Экспорт завершён"), kTag);
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::planFormImport(const QString &path, std::function<void(const FormFrsImportPlan &)> done,
                                          Failed failed)
{
    // The first step of an import: the plan goes to the caller, who passes it to
    // applyFormImport(). No reload follows.
    run<FormFrsImportPlan>([path](ReportFormsRepository &r) { return r.planFrsImportFromFile(path); },
                           [done](FormFrsImportPlan plan) {
                               if (done)
                                   done(plan);
                           },
                           std::move(failed));
}

void ReportFormsViewModel::applyFormImport(const FormFrsImportPlan &plan, const QString &backupDir, bool wipeConfirmed,
                                           std::optional<int> year, const QString &yearDir,
                                           std::function<void(const FormFrsImportResult &)> done, Failed failed)
{
    AppLogger::instance().info(
        QStringLiteral("Импорт формы %1 mode=%2").arg(plan.formName, formFrsImportModeName(plan.mode)), kTag);
    run<FormFrsImportResult>(
        [=](ReportFormsRepository &r) { return r.applyFrsImport(plan, backupDir, wipeConfirmed, year, yearDir); },
        [this, done](FormFrsImportResult result) {
            AppLogger::instance().info(QStringLiteral("Импорт завершён: formId=%1, mode=%2, осиротевших=%3, excel=%4")
                                           .arg(result.formId)
                                           .arg(formFrsImportModeName(result.mode))
                                           .arg(result.orphanedTables.size())
                                           .arg(result.excelBackupFiles),
                                       kTag);
            // The form to select is taken from the result, since the plan's caller need not know
            // its id beforehand.
            load(result.formId);
            if (done)
                done(result);
        },
        std::move(failed));
}

void ReportFormsViewModel::deleteOrphanedTables(qint64 formId, const QStringList &tableNames, Done done, Failed failed)
{
    // Deletes by name within the given form, not by table id as deleteTable() does.
    runVoid([formId, tableNames](ReportFormsRepository &r) { r.deleteTablesByNames(formId, tableNames); },
            [this, done, formId, tableNames] {
                AppLogger::instance().info(
                    QStringLiteral("Удалены осиротевшие таблицы: [%1]").arg(tableNames.join(QStringLiteral(", "))), kTag);
                load(formId);
                if (done)
                    done();
            },
            std::move(failed));
}

void ReportFormsViewModel::computeFormStructureHash(qint64 formId, std::function<void(const QString &)> done,
                                                    Failed failed)
{
    // Neither reloads nor publishes anything; the hash reaches only the caller.
    run<QString>([formId](ReportFormsRepository &r) { return r.computeFormStructureHash(formId); },
                 [done](QString hash) {
                     if (done)
                         done(hash);
                 },
                 std::move(failed));
}
