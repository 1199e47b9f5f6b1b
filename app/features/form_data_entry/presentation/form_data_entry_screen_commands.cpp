// The form-level commands of the form entry screen: control checks, prints,
// Excel outputs, transfer files, fill presence and clearing. Each runs under
// the one-job rule: a command does nothing while another job runs.
#include "features/form_data_entry/presentation/form_data_entry_screen.h"

#include "core/async/ui_async.h"
#include "core/utils/legacy_text.h"
#include "features/form_data_entry/data/form_entry_controls_check_service.h"
#include "features/form_data_entry/domain/form_table_control_violation_steps.h"
#include "features/form_printing/presentation/form_print_command.h"
#include "features/form_data_entry/domain/transfer_load_notices.h"
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "features/form_transfer/domain/form_transfer_targets.h"
#include "features/form_transfer/presentation/fill_presence_report_dialog.h"
#include "features/form_transfer/presentation/form_excel_export_flow.h"
#include "features/form_transfer/presentation/hospital_import_options.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/data/form_data_file_codec.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/presentation/dialogs/form_entry_controls_progress_dialog.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/logging/app_logger.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>

namespace steps = form_table_control_violation_steps;

namespace {

// Tag passed with the log entries of this file and also handed to the print and Excel commands, so
// entries from all of these commands can be found under one name.
const QString kTag = QStringLiteral("FormDataEntry");

// Used for both single and multiple opening, so the two pickers accept the same two extensions.
// Saving has its own filter, which offers .ovd alone.
QString transferFilter()
{
    return QStringLiteral("Файлы передачи (*.ovt *.ovd)");
}

} // namespace

// Builds the set of dialogs the screen starts with; it is the default value of _dialogs. Each
// member is a plain function taking the parent widget, so the command code never calls a file
// dialog directly and a test can replace each question without opening a window.
FormDataEntryScreen::FileDialogs FormDataEntryScreen::defaultFileDialogs()
{
    FileDialogs d;
    d.openFiles = [](QWidget *parent, const QString &title, const QString &dir, bool many) -> QStringList {
        // The guard returns an optional, and an empty one means that no picker result exists. The
        // code below turns that into an empty list, so callers have a single test,
        // paths.isEmpty(), for both this case and a cancelled dialog.
        const auto picked = ExclusiveFilePickerGuard::run([&]() -> QStringList {
            if (many)
                return QFileDialog::getOpenFileNames(parent, title, dir, transferFilter());
            const QString one = QFileDialog::getOpenFileName(parent, title, dir, transferFilter());
            // getOpenFileName answers a cancelled dialog with an empty string. It must become an
            // empty list: a list holding one empty string would pass the callers' isEmpty() test,
            // and they would go on with an empty path.
            return one.isEmpty() ? QStringList() : QStringList{one};
        });
        return picked.value_or(QStringList());
    };
    d.saveFile = [](QWidget *parent, const QString &title, const QString &path) -> std::optional<QString> {
        const auto picked = ExclusiveFilePickerGuard::run([&] {
            return QFileDialog::getSaveFileName(parent, title, path, QStringLiteral("Файл передачи (*.ovd)"));
        });
        // An absent guard result and a cancelled dialog, which gives an empty path, both end as no
        // value. A returned path is therefore never empty.
        if (!picked || picked->isEmpty())
            return std::nullopt;
        return *picked;
    };
    d.pickFolder = [](QWidget *parent) { return pickExcelExportDirectory(parent); };
    d.confirm = [](QWidget *parent, const QString &title, const QString &message) {
        return askOrvantaDestructiveQuestion(parent, {title, message, QStringLiteral("Нет"), QStringLiteral("Да"),
                                                      QMessageBox::Warning});
    };
    d.confirmOfficial = [](QWidget *parent, const QString &formName) {
        return showFormPrintOfficialConfirmDialog(parent, formName);
    };
    d.chooseForms = [](QWidget *parent, const QList<FormDataFormSummary> &forms, const QSet<QString> &current) {
        return showHospitalImportFormsDialog(parent, forms, current);
    };
    d.showSkipped = [](QWidget *parent, const QStringList &skipped) {
        // The dialog lives on the stack and exec() blocks until it is closed. The widgets below
        // are created with new but belong to the dialog through their Qt parents, so they go away
        // with it when the function returns.
        QDialog dialog(parent);
        dialog.setWindowTitle(QStringLiteral("Пропущенные ЛПУ"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *area = new QScrollArea(&dialog);
        auto *inner = new QWidget(area);
        auto *rows = new QVBoxLayout(inner);
        for (const QString &s : skipped)
            rows->addWidget(new QLabel(s, inner));
        // setWidget comes after the layout and its labels are in place. QScrollArea expects the
        // layout to be set on the widget beforehand; a layout added later would leave the content
        // invisible. The area also takes ownership of the widget here.
        area->setWidget(inner);
        area->setFixedWidth(420);
        area->setMaximumHeight(320);
        layout->addWidget(area);
        auto *buttons = new QDialogButtonBox(&dialog);
        // The button's own click closes the dialog. The accepted signal of the button box is not
        // connected, so without this connection the button would do nothing.
        QObject::connect(buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::AcceptRole),
                         &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(buttons);
        dialog.exec();
    };
    d.showFillPresence = [](QWidget *parent, const FillPresenceReport &report) {
        showFillPresenceReportDialog(parent, report);
    };
    d.showUncomputed = [](QWidget *parent, int uncomputed, int total) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Проверка контроля"),
                        form_table_control_violation_steps::notComputedExplanation(uncomputed, total),
                        QMessageBox::NoButton, parent);
        box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
        box.exec();
    };
    // saveDocument is not assigned above and stays an empty function. runFormPrint hands it on as
    // it is, so code that wants to call it directly has to test it first.
    return d;
}

// Replaces the whole set at once; nothing is merged with the defaults. A member left out becomes
// an empty std::function, and calling one throws std::bad_function_call. Of the members called
// directly in these commands, showUncomputed alone is tested before the call, so a test must fill
// in each other dialog its command reaches.
void FormDataEntryScreen::setFileDialogsForTesting(FileDialogs dialogs)
{
    _dialogs = std::move(dialogs);
}

// Commands and menus share this one answer. Each flag belongs to one family of work: checks,
// prints, Excel outputs, and jobs on transfer files or fill presence. A new kind of job needs its
// own flag added here or must reuse one of these, otherwise other commands could start beside it.
bool FormDataEntryScreen::jobRunning() const
{
    return _controlRunning || _printRunning || _excelRunning || _fileJobRunning;
}

// Gives the data folder of the session's year inside the active storage. With the root D:/store/
// and the year 2024 the result is D:/store/2024/data, since cleanPath drops the trailing slash.
// The path is only composed; whether the folder exists is not checked. No value means no session
// or an entry that could not be resolved.
std::optional<QString> FormDataEntryScreen::transferFilesDirectory() const
{
    const auto scope = _context->find<OrvantaSessionScope>();
    if (!scope)
        return std::nullopt;
    try {
        const QString root = scope->config().resolvedActiveEntry(scope->data().applicationRoot).path;
        // arg() binds to the literal before the addition, so it fills the year into that piece
        // alone. A percent sign in the storage path is left as it is.
        return QDir::cleanPath(root) + QStringLiteral("/%1/data").arg(scope->config().year);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// No value means that the context holds no session scope. Callers must test it before they start
// work, because the jobs take the year as a plain int.
std::optional<int> FormDataEntryScreen::sessionYear() const
{
    if (const auto scope = _context->find<OrvantaSessionScope>())
        return scope->config().year;
    return std::nullopt;
}

// Common frame for jobs with a progress dialog: raise the flag, show the dialog, start the work,
// then lower the flag before reporting. The flag is passed as a pointer to member, so one body
// serves the different job families. As the template is defined in this source file, it can be
// used for new argument types only from here, unless its definition is moved to the header.
template <typename Start, typename Then>
void FormDataEntryScreen::runJob(bool FormDataEntryScreen::*flag, const QString &title, Start start, Then then,
                                 const QString &failureLog, const QString &failurePrefix, const QString &cancelNotice,
                                 const std::optional<FormEntryControlsCheckProgress> &firstStep)
{
    // The flag goes up first and the menus are rebuilt straight after, because rebuildMenus reads
    // jobRunning(). In the opposite order the commands would stay enabled while the job runs.
    this->*flag = true;
    rebuildMenus();
    // Shared between the dialog, which sets it, and the job, which polls it. The shared pointer
    // keeps the value alive for whichever of them lasts longest, and the atomic type allows the
    // job to read it from another thread while the user presses cancel.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    auto *dialog = new FormEntryControlsProgressDialog(title, [cancelled] { *cancelled = true; }, this);
    if (firstStep)
        dialog->setProgress(*firstStep);
    const auto post = FormEntryControlsProgressDialog::poster(dialog);
    dialog->open();
    // The job can outlast both the dialog and the screen, so the callbacks hold guarded pointers,
    // which become null when the object is deleted. Each use below tests them first.
    QPointer<FormEntryControlsProgressDialog> dialogGuard(dialog);
    QPointer<FormDataEntryScreen> self(this);
    const FormDataEntryJob job{post, [cancelled] { return cancelled->load(); }};
    // Shared ending of the success, cancel and failure paths. The dialog is finished before the
    // screen is tested, so it is closed even if the screen has gone. Lowering the flag comes
    // before rebuildMenus for the same reason as at the start: the menus are built from the flags.
    const auto end = [self, dialogGuard, flag] {
        if (dialogGuard)
            dialogGuard->finish();
        if (!self)
            return;
        self->*flag = false;
        self->rebuildMenus();
    };
    orvanta::async::whenDone(
        start(job), this,
        [self, end, then, cancelNotice](auto outcome) {
            // Runs before the result is handled. The result handler may open a modal report, and
            // by then the progress dialog must be closed and the commands enabled again.
            end();
            if (!self)
                return;
            // No value: the job was cancelled.
            if (!outcome) {
                // Cancelling is not an error and nothing is logged. A notice appears just for jobs
                // that supplied a text; the control check does, while the imports pass or default
                // to an empty one.
                if (!cancelNotice.isEmpty())
                    OrvantaNotice::show(self, cancelNotice);
            } else {
                then(std::move(*outcome));
            }
            // Tested a second time because the handler above may have opened a modal dialog. Its
            // nested event loop can let the screen be deleted before control returns here.
            if (self)
                emit self->jobFinished();
        },
        [self, end, failureLog, failurePrefix](const QString &error) {
            end();
            if (!self)
                return;
            AppLogger::instance().error(failureLog, kTag, error);
            // The separator is added here, so a prefix is passed without one: the prefix Подгрузка
            // группы gives «Подгрузка группы: » followed by the error. runClearing works
            // differently, as its prefixes already end with the colon and space.
            OrvantaNotice::show(self, failurePrefix + QStringLiteral(": ") + error);
            emit self->jobFinished();
        });
}

// --- Control checks ------------------------------------------------------

void FormDataEntryScreen::runEntryControlCheck(FormEntryControlCheckKind kind)
{
    // The menu entry is disabled during a job, but the method is public and a chosen entry is run
    // slightly later from a timer, so the state is tested again at the moment of starting.
    if (jobRunning())
        return;
    const auto &state = _viewModel->state();
    if (!state.selectedLeaf) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите медучреждение"));
        return;
    }
    const auto selection = resolveFormTreeSelection();
    // The check over all forms needs no selection in the forms tree. The other two kinds do, and
    // without one they end silently, since their menu entries are disabled in that state.
    if (kind != FormEntryControlCheckKind::globalAll && !selection)
        return;
    const auto year = sessionYear();
    if (!year) {
        OrvantaNotice::show(this, QStringLiteral("Нет данных сессии"));
        return;
    }
    const QString title = kind == FormEntryControlCheckKind::interTable   ? QStringLiteral("Межтабличный контроль")
                          : kind == FormEntryControlCheckKind::interForm ? QStringLiteral("Межформенный контроль")
                                                                          : QStringLiteral("Сплошной контроль");
    const qint64 hospitalId = state.selectedLeaf->id;
    // For the check over all forms the selection may be absent. The names are then empty and
    // formId has no value, which is why the selection is never dereferenced without a test here.
    const QString formName = selection ? selection->formName : QString();
    const QString tableName = selection ? selection->tableName.trimmed() : QString();
    const std::optional<qint64> formId = selection ? std::optional<qint64>(selection->formId) : std::nullopt;
    // Everything the check needs is copied into the request before the job starts. The user can
    // select another node or load more tables meanwhile, and the running check still works on the
    // organisation, form and table map it was started with.
    FormDataEntryControlCheckRequest request;
    request.kind = kind;
    request.hospitalId = hospitalId;
    request.formId = formId;
    request.formName = formName;
    request.tableName = tableName;
    request.year = *year;
    request.tablesByForm = _tablesByForm;
    if (const auto scope = _context->find<OrvantaSessionScope>()) {
        // The storage title is wanted for the panel's caption alone. If the active entry cannot be
        // resolved, the title keeps its default and the check still runs, unlike printing, which
        // needs the storage path and stops.
        try {
            request.caption.storageTitle = scope->config().resolvedActiveEntry(scope->data().applicationRoot).title;
        } catch (const std::exception &) {
        }
    }
    QPointer<FormDataEntryScreen> self(this);
    // The start function is called inside runJob while this screen exists, so it may use the plain
    // this. The result handler runs later and therefore uses the guarded pointer.
    runJob(
        &FormDataEntryScreen::_controlRunning, title,
        [this, request](const FormDataEntryJob &job) { return _viewModel->runControlCheck(job, request); },
        [self, kind](FormDataEntryControlCheckResult result) {
            if (self)
                self->presentControlCheck(kind, result.violations, result.caption);
        },
        QStringLiteral("Проверка контроля (экран ввода)"), QStringLiteral("Проверка контроля"),
        QStringLiteral("Проверка контроля прервана"));
}

// Takes over the results of a finished check. The fields are stored first because
// openControlErrorsPanel and rebuildMenus read them: the panel takes its rows, position and
// caption from here, and the menu its check mark from _activeControlKind. Calling either one
// earlier would show the previous check.
void FormDataEntryScreen::presentControlCheck(FormEntryControlCheckKind kind,
                                              const QList<FormTableControlViolation> &violations,
                                              const FormTableControlErrorsPanelCaption &caption)
{
    _violations = violations;
    // _currentViolation is an index into _violations, so it has to be worked out again whenever
    // the list is replaced. An index kept from an earlier, longer list could point past the end.
    _currentViolation = steps::firstDataIndex(_violations);
    _activeControlKind = kind;
    _caption = caption;
    openControlErrorsPanel();
    rebuildMenus();
    logFormControlEvaluationFailures(_violations);
    OrvantaNotice::show(this, steps::resultNotice(_violations));
    // The total leaves out section headers, which are rows of the list but not controls. With 2
    // headers and 5 controls, 3 of them not computed, the dialog is given 3 and 5, not 3 and 7. It
    // is not shown when the count is zero.
    const int uncomputed = steps::notComputedCount(_violations);
    if (uncomputed > 0 && _dialogs.showUncomputed)
        _dialogs.showUncomputed(this, uncomputed, int(std::count_if(_violations.begin(), _violations.end(),
                                                                     [](const auto &v) { return !v.isSectionHeader; })));
}

// Starts from the caption the check returned and replaces the year and the context label with
// current values. It is called anew each time the panel is synchronised, so the label follows the
// selection in the forms tree at that time rather than the one at the start of the check.
FormTableControlErrorsPanelCaption FormDataEntryScreen::controlErrorsPanelCaption() const
{
    FormTableControlErrorsPanelCaption caption = _caption;
    caption.year = sessionYear();
    const auto selection = resolveFormTreeSelection();
    if (!_activeControlKind) {
        caption.contextLabel = QStringLiteral("контроль");
    } else {
        switch (*_activeControlKind) {
        case FormEntryControlCheckKind::interTable:
            // The table's name is used when a table is selected. If just a form is selected, or
            // nothing is, the general word «таблица» stands in, so the label is not left blank for
            // want of a selection.
            caption.contextLabel = selection && selection->tableId ? selection->tableName : QStringLiteral("таблица");
            break;
        case FormEntryControlCheckKind::interForm:
            caption.contextLabel = selection ? selection->formName : QStringLiteral("форма");
            break;
        case FormEntryControlCheckKind::globalAll:
            caption.contextLabel = QStringLiteral("все формы");
            break;
        }
    }
    return caption;
}

// Builds the actions of the violations window and opens it. The actions keep no copy of the list:
// they work on _violations and _currentViolation of the screen, so those two fields hold the
// window's position and must change together with what syncDisplay is given.
void FormDataEntryScreen::openControlErrorsPanel()
{
    QPointer<FormDataEntryScreen> self(this);
    FormTableControlErrorsOverlayActions actions;
    actions.onSelectIndex = [self](int index) {
        // The empty list has to be ruled out before the clamp below. Its upper bound would be -1,
        // lower than the lower bound 0, and std::clamp is undefined for such a range.
        if (!self || self->_violations.isEmpty())
            return;
        // An index outside the list is moved to the nearest end: with 3 rows, 7 becomes 2 and -1
        // becomes 0. If the row reached is a section header, the selection stays where it was.
        index = std::clamp(index, 0, int(self->_violations.size()) - 1);
        if (self->_violations[index].isSectionHeader)
            return;
        self->_currentViolation = index;
        self->_errorsWindow->syncDisplay(self->controlErrorsPanelCaption(), index, self->_violations);
    };
    const auto step = [self](int delta) {
        if (!self)
            return;
        const int next = steps::stepDataIndex(self->_violations, self->_currentViolation, delta);
        // An unchanged index means there is nowhere to move in this direction, so the window is
        // not refreshed.
        if (next == self->_currentViolation)
            return;
        self->_currentViolation = next;
        self->_errorsWindow->syncDisplay(self->controlErrorsPanelCaption(), next, self->_violations);
    };
    actions.onPrevious = [step] { step(-1); };
    actions.onNext = [step] { step(1); };
    // Closing the window discards the results. With _activeControlKind reset, the menu rebuilt
    // below shows no check mark, and the emptied list makes a late onSelectIndex return at its
    // first test.
    actions.onClose = [self] {
        if (!self)
            return;
        self->_activeControlKind.reset();
        self->_violations.clear();
        self->_currentViolation = 0;
        self->rebuildMenus();
    };
    // The window is attached to the top-level window of the screen. It gets the actions, caption,
    // position and rows in one call, so all of them must be up to date before this point.
    _errorsWindow->ensureOpen(window(), actions, controlErrorsPanelCaption(), _currentViolation, _violations);
}

// --- Printing ----------------------------------------------------------------

void FormDataEntryScreen::runFormPrint(FormPrintKind kind)
{
    // Printing does not use runJob. The shared print command drives the work and calls back when
    // it ends, so the flag is raised and lowered here by hand.
    if (jobRunning())
        return;
    const auto &state = _viewModel->state();
    const auto selection = resolveFormTreeSelection();
    if (!state.selectedLeaf || !selection) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите медучреждение и форму"));
        return;
    }
    const auto scope = _context->find<OrvantaSessionScope>();
    if (!scope) {
        OrvantaNotice::show(this, QStringLiteral("Нет данных сессии"));
        return;
    }
    FormPrintArgs args;
    // The storage path is required for a printout, so a failure to resolve it is shown and the
    // command ends. This happens before the flag is raised, hence nothing has to be undone.
    try {
        args.storageRoot = scope->config().resolvedActiveEntry(scope->data().applicationRoot).path;
    } catch (const std::exception &e) {
        OrvantaNotice::show(this, QStringLiteral("Печать формы: ") + exceptionText(e));
        return;
    }
    args.appRoot = scope->data().applicationRoot;
    args.year = scope->config().year;
    args.hospitalId = state.selectedLeaf->id;
    args.unitTitle = state.selectedLeaf->title;
    args.formId = selection->formId;
    args.formName = selection->formName;
    args.kind = kind;
    // Raised after the last early return. From here the completion callback is what lowers it, so
    // a return added between this line and the call would leave the commands disabled.
    _printRunning = true;
    rebuildMenus();
    QPointer<FormDataEntryScreen> self(this);
    runFormPrintCommand(this, _viewModel->printing(), args, QStringLiteral("Печать формы"), kTag,
                        _dialogs.confirmOfficial, [self] {
                            if (!self)
                                return;
                            self->_printRunning = false;
                            self->rebuildMenus();
                            emit self->jobFinished();
                        },
                        _dialogs.saveDocument);
}

// --- Excel -------------------------------------------------------------------

QList<FormExcelIncomingUnit> FormDataEntryScreen::incomingUnitsForExcel() const
{
    // Without a selected node the list is empty. The two exports by incoming units refuse an empty
    // list, and rebuildMenus calls this method as well to decide whether their entries are
    // enabled.
    const auto &state = _viewModel->state();
    if (!state.selectedLeaf)
        return {};
    return collectFormExcelIncomingUnitsFromAdminTree(state.adminTree, *state.selectedLeaf);
}

// Printing and the Excel outputs run through their features' own commands,
// over the jobs the view model hands them.
void FormDataEntryScreen::runExcelJob(const QString &title, FormExcelWork work, FormExcelDelivery deliver)
{
    QPointer<FormDataEntryScreen> self(this);
    runFormExcelExportUi(_viewModel->excelExports(), std::move(work), std::move(deliver), this, title, kTag,
                         [self](bool busy) {
                             if (!self)
                                 return;
                             // The export runner reports both the start and the end of its work
                             // through this callback, so the flag simply follows its argument.
                             // jobFinished is emitted on the falling edge alone, after the flag
                             // and the menus are up to date, so a listener that starts the next
                             // command is not turned away.
                             self->_excelRunning = busy;
                             self->rebuildMenus();
                             if (!busy)
                                 emit self->jobFinished();
                         });
}

void FormDataEntryScreen::exportEntireFormCurrentUnitToExcel()
{
    if (jobRunning())
        return;
    const auto &state = _viewModel->state();
    const auto selection = resolveFormTreeSelection();
    const auto year = sessionYear();
    // A node with subordinate units is refused here even though it can be selected in the tree;
    // this output is made for a single unit. The menu applies the same condition through its
    // organisation value.
    if (!state.selectedLeaf || !state.selectedLeaf->isLeaf() || !selection || !year) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите медучреждение и форму"));
        return;
    }
    // Form and unit names are cleaned separately and joined by an underscore, with the words form
    // and unit as fallbacks. The extension is not part of the stem, because the delivery takes
    // both the full file name and the bare stem.
    const QString stem = sanitizeExportFileStem(selection->formName, QStringLiteral("form"), 40) + QLatin1Char('_')
                         + sanitizeExportFileStem(state.selectedLeaf->title, QStringLiteral("unit"), 40);
    // Copies, because state refers to the view model's live data and the user may select another
    // node while the workbook is made.
    const OrganisationTreeNode unit = *state.selectedLeaf;
    const FormsTreeSelection form = *selection;
    QPointer<FormDataEntryScreen> self(this);
    runExcelJob(QStringLiteral("Вывод в Excel — вся форма"),
                FormExcelExportViewModel::entireFormCurrentUnit(FormExcelDataSource::hospital, form.formId,
                                                                form.formName, unit.title, *year, unit.id,
                                                                std::nullopt),
                [self, stem](const FormExcelExportProduct &made) {
                    if (self)
                        deliverFormExcelWorkbook(made.workbook, self, stem + QStringLiteral(".xlsx"), stem);
                });
}

void FormDataEntryScreen::exportEntireFormIncomingUnitsToExcel()
{
    if (jobRunning())
        return;
    const auto selection = resolveFormTreeSelection();
    const auto year = sessionYear();
    const QList<FormExcelIncomingUnit> units = incomingUnitsForExcel();
    // Checked before the folder is asked for, so the user does not choose a destination for an
    // export that cannot start.
    if (!selection || !year || units.isEmpty()) {
        OrvantaNotice::show(this, QStringLiteral("Нет формы или входящих ЛПУ для выгрузки"));
        return;
    }
    // No value means the user cancelled, and the command ends without a message. The flag has not
    // been raised yet at this point: runExcelJob reports it later.
    const auto folder = _dialogs.pickFolder(this);
    if (!folder)
        return;
    const FormsTreeSelection form = *selection;
    const QString target = *folder;
    QPointer<FormDataEntryScreen> self(this);
    runExcelJob(QStringLiteral("Вывод в Excel — входящие ЛПУ"),
                FormExcelExportViewModel::entireFormIncomingUnits(form.formId, form.formName, units, *year),
                [self, target](const FormExcelExportProduct &made) {
                    if (self)
                        writeFormExcelUnitWorkbooks(self, target, made.unitWorkbooks);
                });
}

void FormDataEntryScreen::exportTableByIncomingUnitsToExcel()
{
    if (jobRunning())
        return;
    const auto selection = resolveFormTreeSelection();
    const auto year = sessionYear();
    const QList<FormExcelIncomingUnit> units = incomingUnitsForExcel();
    // This output needs a table, not just a form. The test also covers the dereference of
    // form.tableId further down, so the two must be kept together.
    if (!selection || !selection->tableId || !year || units.isEmpty()) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите таблицу и входящие ЛПУ"));
        return;
    }
    // Built from the form and the table rather than from a unit, since one workbook holds the
    // chosen table for the incoming units.
    const QString stem = sanitizeExportFileStem(selection->formName, QStringLiteral("form"), 40) + QLatin1Char('_')
                         + sanitizeExportFileStem(selection->tableName, QStringLiteral("table"), 40);
    const FormsTreeSelection form = *selection;
    QPointer<FormDataEntryScreen> self(this);
    runExcelJob(QStringLiteral("Вывод в Excel — таблица по входящим"),
                FormExcelExportViewModel::tableByIncomingUnits(form.formName, *form.tableId, form.tableName, units,
                                                               *year),
                [self, stem](const FormExcelExportProduct &made) {
                    if (self)
                        deliverFormExcelWorkbook(made.workbook, self, stem + QStringLiteral(".xlsx"), stem,
                                                 QStringLiteral("Выгрузить таблицу по входящим ЛПУ"));
                });
}

// --- Transfer files -----------------------------------------------------------

namespace {

// What can be told about a file from its path alone, before it is opened. isFormId has three
// states: no value when the name is not recognised as a transfer file, otherwise true or false,
// which is passed to the import together with the contents.
struct PickedFile {
    QString path;
    QString name;
    std::optional<bool> isFormId;
};

PickedFile describe(const QString &path)
{
    return {path, QFileInfo(path).fileName(), isFormDataOvtByName(path)};
}

// A read error and an empty file give the same answer, an empty array. Callers treat both as
// nothing to load, so a missing or locked file does not throw into the command.
QByteArray readBytesOrEmpty(const QString &path)
{
    try {
        return readFileBytes(path);
    } catch (const std::exception &) {
        return {};
    }
}

// One transfer file the user picked, read whole.
struct PickedTransferFile {
    // file.isFormId is optional, while the isFormId below is the value taken out of it once it is
    // known to be present. The import commands use the latter and need not test it again.
    PickedFile file;
    bool isFormId = false;
    QByteArray bytes;
};

// Asks for one transfer file and reads it. None when the user cancels, when
// the file is no .ovt or .ovd (which the user is told) or when it holds
// nothing.
std::optional<PickedTransferFile> pickOneTransferFile(QWidget *parent, const FormDataEntryScreen::FileDialogs &dialogs,
                                                      const QString &title, const QString &directory)
{
    const QStringList paths = dialogs.openFiles(parent, title, directory, false);
    if (paths.isEmpty())
        return std::nullopt;
    PickedTransferFile picked{describe(paths.first()), false, {}};
    // This tests whether the optional holds a value, not what the value is. A file with the value
    // false is a valid transfer file and passes; only a name that was not recognised is refused.
    if (!picked.file.isFormId) {
        OrvantaNotice::show(parent, QStringLiteral("Укажите файл с расширением .ovt или .ovd"));
        return std::nullopt;
    }
    picked.isFormId = *picked.file.isFormId;
    picked.bytes = readBytesOrEmpty(picked.file.path);
    // Nothing is shown for an empty or unreadable file; the command ends as if the user had
    // cancelled.
    if (picked.bytes.isEmpty())
        return std::nullopt;
    return picked;
}

} // namespace

void FormDataEntryScreen::importFormFromOvtFile()
{
    if (jobRunning())
        return;
    const auto &state = _viewModel->state();
    const auto selection = resolveFormTreeSelection();
    const auto year = sessionYear();
    if (!state.selectedLeaf || !selection || !year) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите медучреждение и форму"));
        return;
    }
    // The dialog starts in the session's data folder. If that folder is not known, an empty string
    // is passed and the file dialog chooses where to open.
    const auto picked = pickOneTransferFile(this, _dialogs,
                                            QStringLiteral("Подгрузить %1 из...").arg(selection->formName),
                                            transferFilesDirectory().value_or(QString()));
    if (!picked)
        return;
    const PickedTransferFile file = *picked;
    const qint64 hospitalId = state.selectedLeaf->id;
    const FormsTreeSelection form = *selection;
    const int y = *year;
    QPointer<FormDataEntryScreen> self(this);
    // The empty cancel text is given just to reach the last parameter, the first step. It lets the
    // dialog say that the file is being read from the moment it opens, with 0 of 0 as its counts.
    runJob(
        &FormDataEntryScreen::_fileJobRunning, QStringLiteral("Подгрузка формы"),
        [this, form, hospitalId, file, y](const FormDataEntryJob &job) {
            return _viewModel->importForm(job, form.formId, form.formName, hospitalId, file.bytes, file.isFormId, y);
        },
        [self, form, name = file.file.name, y](const TransferFileImportReport &report) {
            if (self)
                OrvantaNotice::show(self, transferFormLoadNotice(report, form.formName, name, y));
        },
        QStringLiteral("Подгрузка формы formId=%1").arg(form.formId), QStringLiteral("Подгрузка формы"), QString(),
        FormEntryControlsCheckProgress{QStringLiteral("Чтение файла…"), 0, 0});
}

// Shared report of both group imports. With 3 loaded and two unchanged messages A and B the notice
// reads «Подгрузка информации закончена (3). A. B»; with none loaded the number is left out.
// Skipped entries go to a separate list dialog, which opens after the notice because it blocks
// until closed.
void FormDataEntryScreen::showGroupImport(const FormDataGroupImportResult &result)
{
    QString notice = QStringLiteral("Подгрузка информации закончена");
    if (result.loaded > 0)
        notice += QStringLiteral(" (%1)").arg(result.loaded);
    if (!result.unchanged.isEmpty())
        notice += QStringLiteral(". ") + result.unchanged.join(QStringLiteral(". "));
    OrvantaNotice::show(this, notice);
    if (!result.skipped.isEmpty())
        _dialogs.showSkipped(this, result.skipped);
}

void FormDataEntryScreen::importTableGroupFromOvtFiles()
{
    if (jobRunning())
        return;
    const auto selection = resolveFormTreeSelection();
    const auto year = sessionYear();
    // The organisation selected in the tree is not tested here and is not passed to the job, which
    // gets just the paths, the table and the year. The unit for each file is taken from its name,
    // as the menu hint tells the user.
    if (!selection || !selection->tableId || !year) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите таблицу"));
        return;
    }
    const QStringList paths = _dialogs.openFiles(
        this, QStringLiteral("Выберите файлы из которых будут загружены данные таблицы"),
        transferFilesDirectory().value_or(QString()), true);
    if (paths.isEmpty())
        return;
    const qint64 tableId = *selection->tableId;
    const int y = *year;
    QPointer<FormDataEntryScreen> self(this);
    // The files are handed over as paths and are not read in this method. Reading is part of the
    // job, so progress and cancelling can cover it.
    runJob(
        &FormDataEntryScreen::_fileJobRunning, QStringLiteral("Групповая подгрузка таблицы"),
        [this, paths, tableId, y](const FormDataEntryJob &job) {
            return _viewModel->importTableGroup(job, paths, tableId, y);
        },
        [self](const FormDataGroupImportResult &result) {
            if (self)
                self->showGroupImport(result);
        },
        QStringLiteral("Групповая подгрузка таблицы tableId=%1").arg(tableId),
        QStringLiteral("Групповая подгрузка таблицы"));
}

void FormDataEntryScreen::importHospitalFromOvtFile()
{
    if (jobRunning())
        return;
    const auto &state = _viewModel->state();
    const auto year = sessionYear();
    if (!state.selectedLeaf || !year) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите учреждение в дереве"));
        return;
    }
    // Copied before the file dialog opens, so the title in the dialog, the id given to the import
    // and the title in the final notice all come from the same node.
    const OrganisationTreeNode node = *state.selectedLeaf;
    const auto picked = pickOneTransferFile(this, _dialogs, QStringLiteral("Подгрузить %1 из...").arg(node.title),
                                            transferFilesDirectory().value_or(QString()));
    if (!picked)
        return;
    const PickedTransferFile file = *picked;
    // The two import options are taken as they stand at the start. Changing the choice of forms or
    // the check box while the job runs does not affect an import already started.
    const bool onlyChosen = _clearOnlyChosenForms;
    const QSet<QString> chosen = _chosenImportForms;
    const int y = *year;
    QPointer<FormDataEntryScreen> self(this);
    runJob(
        &FormDataEntryScreen::_fileJobRunning, QStringLiteral("Подгрузка учреждения"),
        [this, onlyChosen, node, chosen, file, y](const FormDataEntryJob &job) {
            // The file's bytes are decoded to text here, as the start function is called and
            // before the view model takes over. importFormFromOvtFile differs in passing the raw
            // bytes on.
            return _viewModel->importHospital(job, onlyChosen, node.id, chosen, decodeBytes(file.bytes), file.isFormId,
                                              y);
        },
        [self, node, y](const TransferFileImportReport &report) {
            // A file of another year or of other forms changes nothing;
            // saying it was loaded would hide that.
            if (self)
                OrvantaNotice::show(self, transferHospitalLoadNotice(report, node.title, y));
        },
        QStringLiteral("Подгрузка ЛПУ hospitalId=%1").arg(node.id), QStringLiteral("Подгрузка учреждения"), QString(),
        FormEntryControlsCheckProgress{QStringLiteral("Запись в базу…"), 0, 1});
}

void FormDataEntryScreen::importHospitalGroupFromOvtFiles()
{
    if (jobRunning())
        return;
    const auto year = sessionYear();
    // No organisation has to be selected for a group import; the session year is the one thing
    // needed besides the files. Without it the command ends silently.
    if (!year)
        return;
    const QStringList paths = _dialogs.openFiles(this, QStringLiteral("Подгрузить группу учреждений"),
                                                 transferFilesDirectory().value_or(QString()), true);
    if (paths.isEmpty())
        return;
    const bool onlyChosen = _clearOnlyChosenForms;
    const QSet<QString> chosen = _chosenImportForms;
    const int y = *year;
    QPointer<FormDataEntryScreen> self(this);
    runJob(
        &FormDataEntryScreen::_fileJobRunning, QStringLiteral("Подгрузка группы"),
        [this, paths, onlyChosen, chosen, y](const FormDataEntryJob &job) {
            return _viewModel->importHospitalGroup(job, paths, onlyChosen, chosen, y);
        },
        [self](const FormDataGroupImportResult &result) {
            if (self)
                self->showGroupImport(result);
        },
        QStringLiteral("Групповая подгрузка ЛПУ"), QStringLiteral("Подгрузка группы"));
}

void FormDataEntryScreen::chooseHospitalImportForms()
{
    if (jobRunning())
        return;
    // The list of forms is loaded first and the dialog opens when it arrives, so the screen may be
    // gone by then; hence the guarded pointer in both callbacks.
    QPointer<FormDataEntryScreen> self(this);
    orvanta::async::whenDone(
        _viewModel->loadAllFormSummaries(), this,
        [self](QList<FormDataFormSummary> forms) {
            if (!self)
                return;
            const auto choice = self->_dialogs.chooseForms(self, forms, self->_chosenImportForms);
            // The dialog is modal and runs its own event loop, so the screen is tested again after
            // it. No value means cancelled and keeps the earlier choice, whereas an empty set is a
            // real answer meaning all forms.
            if (!self || !choice)
                return;
            self->_chosenImportForms = *choice;
            // An empty choice stands for all forms, so limiting the clearing to chosen forms has
            // no meaning then. The option is switched off here, and rebuildMenus passes the
            // options bar a matching false for an empty choice.
            if (self->_chosenImportForms.isEmpty())
                self->_clearOnlyChosenForms = false;
            self->rebuildMenus();
        },
        [self](const QString &error) {
            if (self)
                OrvantaNotice::show(self, QStringLiteral("Выбор форм: ") + error);
        });
}

void FormDataEntryScreen::exportSelectedHospital()
{
    if (jobRunning())
        return;
    const auto &state = _viewModel->state();
    const auto year = sessionYear();
    // Exporting one organisation requires a node without subordinates. A node with subordinates
    // belongs to exportSelectedHospitalGroup, which makes the opposite test.
    if (!state.selectedLeaf || !state.selectedLeaf->isLeaf() || !year) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите учреждение нижнего уровня"));
        return;
    }
    const OrganisationTreeNode node = *state.selectedLeaf;
    const int y = *year;
    const QString folder = transferFilesDirectory().value_or(QString());
    QPointer<FormDataEntryScreen> self(this);
    // Serves both asynchronous steps below, loading the level title and writing the file. As this
    // command manages the flag itself, a failure in either step has to lower it, or the commands
    // would remain disabled.
    const auto fail = [self, node](const QString &error) {
        if (!self)
            return;
        self->_fileJobRunning = false;
        self->rebuildMenus();
        AppLogger::instance().error(QStringLiteral("Выгрузка ЛПУ hospitalId=%1").arg(node.id), kTag, error);
        OrvantaNotice::show(self, QStringLiteral("Выгрузка учреждения: ") + error);
        emit self->jobFinished();
    };
    // Raised before the first step and held through the save dialog until the file is written or
    // the command is given up. Each way out that still has a screen must lower the flag, rebuild
    // the menus and emit jobFinished, in that order.
    _fileJobRunning = true;
    rebuildMenus();
    // The level title names the file, so it is read before the save dialog opens.
    orvanta::async::whenDone(
        _viewModel->loadActiveLevelTitle(), this,
        [=](QString level) {
            if (!self)
                return;
            const auto picked = self->_dialogs.saveFile(self, QStringLiteral("Выгрузить данные по учреждению"),
                                                        QDir(folder).filePath(hospitalOvdFileName(node.title, level, y)));
            // The save dialog runs a nested event loop, so the screen may have been deleted while
            // it was open. This must be tested before self is used for either outcome.
            if (!self)
                return;
            // Cancelling the dialog also counts as the end of the job, because the flag is already
            // up. jobFinished is emitted so that a listener does not wait for an export that will
            // not happen.
            if (!picked) {
                self->_fileJobRunning = false;
                self->rebuildMenus();
                emit self->jobFinished();
                return;
            }
            const QString path = withRequiredSuffix(*picked, QStringLiteral(".ovd"));
            // Second step, started from inside the first one's callback. It uses the same flag
            // without lowering it in between, so no other command can slip in between the dialog
            // and the writing.
            orvanta::async::whenDone(
                self->_viewModel->exportHospital(node, y, path),
                self,
                [self](QString notice) {
                    if (!self)
                        return;
                    self->_fileJobRunning = false;
                    self->rebuildMenus();
                    OrvantaNotice::show(self, notice);
                    emit self->jobFinished();
                },
                fail);
        },
        fail);
}

void FormDataEntryScreen::exportSelectedHospitalGroup()
{
    if (jobRunning())
        return;
    const auto &state = _viewModel->state();
    const auto year = sessionYear();
    const auto folder = transferFilesDirectory();
    // The folder is required here, while the other commands accept a missing one and fall back to
    // an empty start path. No save dialog is shown for a group: the folder is passed straight to
    // the job as the destination.
    if (!state.selectedLeaf || state.selectedLeaf->isLeaf() || !year || !folder) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите узел с подчинёнными учреждениями"));
        return;
    }
    const QList<HospitalOvtExportTarget> targets = collectHospitalOvtExportLeaves(*state.selectedLeaf);
    // A selected section may still yield nothing to export, so the list is tested apart from the
    // selection. The check comes before runJob, and no progress dialog flashes up for an empty
    // job.
    if (targets.isEmpty()) {
        OrvantaNotice::show(this, QStringLiteral("В выбранной группе нет учреждений"));
        return;
    }
    const int y = *year;
    const QString root = *folder;
    QPointer<FormDataEntryScreen> self(this);
    runJob(
        &FormDataEntryScreen::_fileJobRunning, QStringLiteral("Выгрузка группы"),
        [this, targets, root, y](const FormDataEntryJob &job) {
            return _viewModel->exportHospitalGroup(job, targets, root, y);
        },
        [self, root](bool) {
            // The job's bool is not looked at. A cancelled job arrives as an absent outcome and
            // does not reach this handler, so being called at all means the job ran to its end;
            // the notice names the folder used.
            if (self)
                OrvantaNotice::show(self, QStringLiteral("Выгрузка закончена (%1)").arg(root));
        },
        QStringLiteral("Выгрузка группы administrationId=%1").arg(state.selectedLeaf->id),
        QStringLiteral("Выгрузка группы"));
}

// --- Fill presence and clearing ---------------------------------------------------

template <typename Start>
void FormDataEntryScreen::runFillPresenceReport(const QString &title, Start start)
{
    // The title serves three purposes: caption of the progress dialog, text of the log entry and
    // prefix of the error notice. It should therefore read well with a colon and an error after
    // it.
    QPointer<FormDataEntryScreen> self(this);
    runJob(
        &FormDataEntryScreen::_fileJobRunning, title, start,
        // Runs after the flag is cleared, so the menus are usable again behind the dialog.
        [self](const FillPresenceReport &report) {
            if (self)
                self->_dialogs.showFillPresence(self, report);
        },
        title, title);
}

void FormDataEntryScreen::runFillPresenceFromDatabase()
{
    if (jobRunning())
        return;
    const auto &state = _viewModel->state();
    const auto scope = _context->find<OrvantaSessionScope>();
    if (!state.selectedLeaf || !scope) {
        OrvantaNotice::show(this, QStringLiteral("Выберите ЛПУ в списке"));
        return;
    }
    QString storageTitle;
    // The storage title is just a part of the report's subtitle. If it cannot be resolved it stays
    // empty and the report is still made.
    try {
        storageTitle = scope->config().resolvedActiveEntry(scope->data().applicationRoot).title;
    } catch (const std::exception &) {
    }
    const int year = scope->config().year;
    // Composed before the job starts, so the time shown is when the report was asked for, not when
    // it was finished. A storage titled Main and the year 2024 give «Main — 2024 — » followed by
    // the formatted time.
    const QString subtitle = QStringLiteral("%1 — %2 — %3")
                                 .arg(storageTitle)
                                 .arg(year)
                                 .arg(formatFillPresenceDateTime(QDateTime::currentDateTime()));
    const OrganisationTreeNode node = *state.selectedLeaf;
    runFillPresenceReport(QStringLiteral("Справка по базе"), [this, node, subtitle, year](const FormDataEntryJob &job) {
        return _viewModel->fillPresenceFromDatabase(job, node, subtitle, year);
    });
}

void FormDataEntryScreen::runFillPresenceFromFiles()
{
    if (jobRunning())
        return;
    const auto year = sessionYear();
    if (!year) {
        OrvantaNotice::show(this, QStringLiteral("Нет данных сессии"));
        return;
    }
    const QStringList paths = _dialogs.openFiles(this, QStringLiteral("Справка по входным файлам"),
                                                 transferFilesDirectory().value_or(QString()), true);
    if (paths.isEmpty())
        return;
    // The files are read and decoded here, before the job starts, so the job receives contents
    // rather than paths. Names that are not recognised and files that are empty or unreadable are
    // left out without a message.
    QList<FillPresenceSourceFile> files;
    for (const QString &path : paths) {
        const PickedFile file = describe(path);
        if (!file.isFormId)
            continue;
        const QByteArray bytes = readBytesOrEmpty(path);
        if (bytes.isEmpty())
            continue;
        // The unit comes from the file name, not from the contents, so renaming a file changes the
        // unit it is reported under.
        files.append({hospitalUnitFromFormDataFileName(path), decodeBytes(bytes), *file.isFormId});
    }
    // The user is told something only when no file is left. Of three paths, one a .txt and one
    // empty, the report is made from the remaining one.
    if (files.isEmpty()) {
        OrvantaNotice::show(this, QStringLiteral("Укажите файлы с расширением .ovt или .ovd"));
        return;
    }
    const int y = *year;
    runFillPresenceReport(QStringLiteral("Справка по входным файлам"), [this, files, y](const FormDataEntryJob &job) {
        return _viewModel->fillPresenceFromFiles(job, files, y);
    });
}

// Common frame of the three clearing commands: check, ask, clear, report. The callers fix the ids
// and compose the message before calling it, so what is deleted is what the question named, even
// if the selection changes while the question is open.
void FormDataEntryScreen::runClearing(const QString &title, const QString &message,
                                      std::function<QFuture<void>(int year)> clear, const QString &failureLog,
                                      const QString &failurePrefix)
{
    const auto year = sessionYear();
    if (!year || jobRunning())
        return;
    // The clear function is not called until the user agrees, so it must be the function that
    // starts the deletion; a future created beforehand by the caller would already be running.
    if (!_dialogs.confirm(this, title, message))
        return;
    QPointer<FormDataEntryScreen> self(this);
    orvanta::async::whenDone(
        clear(*year), this,
        [self] {
            if (!self)
                return;
            OrvantaNotice::show(self, QStringLiteral("Готово!"));
            emit self->jobFinished();
        },
        [self, failureLog, failurePrefix](const QString &error) {
            if (!self)
                return;
            AppLogger::instance().error(failureLog, kTag, error);
            // The prefix is joined directly to the error, so callers end it with a colon and a
            // space.
            OrvantaNotice::show(self, failurePrefix + error);
            emit self->jobFinished();
        });
}

void FormDataEntryScreen::clearSelectedTableData()
{
    const auto &state = _viewModel->state();
    const auto selection = resolveFormTreeSelection();
    // Ends silently because the menu entry is disabled without an organisation and a table. The
    // test also allows the dereferences of selectedLeaf and tableId below.
    if (!state.selectedLeaf || !selection || !selection->tableId)
        return;
    const qint64 hospitalId = state.selectedLeaf->id;
    const qint64 tableId = *selection->tableId;
    // Both names go into one arg() call, which replaces the placeholders in a single pass. With
    // two chained calls, a %2 inside the table's name would be taken for a placeholder.
    runClearing(QStringLiteral("Очистить таблицу?"),
                QStringLiteral("Вы действительно желаете удалить ВСЮ информацию из таблицы\n%1\n%2?")
                    .arg(selection->tableName, state.selectedLeaf->title),
                [this, hospitalId, tableId](int year) { return _viewModel->clearTable(hospitalId, tableId, year); },
                QStringLiteral("Очистка таблицы tableId=%1").arg(tableId),
                QStringLiteral("Не удалось очистить таблицу: "));
}

void FormDataEntryScreen::clearFormData()
{
    const auto &state = _viewModel->state();
    const auto selection = resolveFormTreeSelection();
    if (!state.selectedLeaf || !selection)
        return;
    // The question shows the name and title of the form when it is among the forms of the selected
    // organisation: name F1 with title Staff gives «F1 - Staff». If it is not found there, the
    // name from the selection is used alone.
    QString formText = selection->formName;
    for (const FormDataFormSummary &f : state.formsForLeaf)
        if (f.id == selection->formId)
            formText = QStringLiteral("%1 - %2").arg(f.formName, f.title);
    const qint64 hospitalId = state.selectedLeaf->id;
    const qint64 formId = selection->formId;
    runClearing(QStringLiteral("Очистить форму?"),
                QStringLiteral("Вы действительно желаете удалить ВСЮ информацию из формы\n%1\n%2?")
                    .arg(formText, state.selectedLeaf->title),
                [this, hospitalId, formId](int year) { return _viewModel->clearForm(hospitalId, formId, year); },
                QStringLiteral("Очистка формы formId=%1").arg(formId), QStringLiteral("Не удалось очистить форму: "));
}

void FormDataEntryScreen::clearHospitalData()
{
    const auto &state = _viewModel->state();
    if (!state.selectedLeaf)
        return;
    const qint64 hospitalId = state.selectedLeaf->id;
    runClearing(QStringLiteral("Очистить ЛПУ?"),
                QStringLiteral("Вы действительно желаете удалить ВСЮ информацию по %1?").arg(state.selectedLeaf->title),
                [this, hospitalId](int year) { return _viewModel->clearHospital(hospitalId, year); },
                QStringLiteral("Очистка данных ЛПУ hospitalId=%1").arg(hospitalId),
                QStringLiteral("Не удалось очистить ЛПУ: "));
}

// --- Menus ---------------------------------------------------------------------

namespace {

// A command starts after the menu that chose it has closed: the menus are
// rebuilt as it starts, and a modal question must not find the old bar still
// standing beside the new one.
OrvantaMenuEntry item(QObject *owner, const QString &title, const QString &id, bool enabled, const QString &tooltip,
                      std::function<void()> action)
{
    // The actions passed in capture the plain screen pointer, so they must not run once it is
    // gone. The owner is tested when the entry is chosen, and it is also the timer's context
    // object: Qt drops the call if the owner is deleted before the timer fires.
    QPointer<QObject> guard(owner);
    OrvantaMenuEntry e = OrvantaMenuEntry::item(
        title, id,
        [guard, action = std::move(action)] {
            if (guard)
                QTimer::singleShot(0, guard, action);
        },
        enabled);
    e.tooltip = tooltip;
    return e;
}

OrvantaMenuEntry submenu(const QString &title, const QString &id, bool enabled, QList<OrvantaMenuEntry> children)
{
    // The factory takes no enabled argument here, so the state is set on the finished entry.
    // Children keep their own states, which may be stricter than the parent's.
    OrvantaMenuEntry e = OrvantaMenuEntry::submenu(title, id, std::move(children));
    e.enabled = enabled;
    return e;
}

} // namespace

// Builds both menu rows anew from the current state; nothing is patched in place. Any change to
// the selection, a job flag, the chosen forms or the active check must be followed by a call, or
// the entries keep showing the earlier state.
void FormDataEntryScreen::rebuildMenus()
{
    // Both pointers are null until the rows are created, so a call made before that does nothing.
    if (!_formsMenu || !_organisationMenu)
        return;
    const auto &state = _viewModel->state();
    const bool idle = !jobRunning();
    const bool node = state.selectedLeaf.has_value();
    // A selected node is either an organisation or a territory, never both, and with no selection
    // both are false. Selecting a section with subordinate clinics gives territory, which enables
    // the group export and disables the single one.
    const bool organisation = node && state.selectedLeaf->isLeaf();
    const bool territory = node && !state.selectedLeaf->isLeaf();
    const auto selection = resolveFormTreeSelection();
    const bool form = selection.has_value();
    const bool table = form && selection->tableId.has_value();
    // Worked out once per rebuild, as it walks the administration tree. It stays true or false
    // independently of the selected form.
    const bool units = !incomingUnitsForExcel().isEmpty();
    const QString waitJob = QStringLiteral("Дождитесь завершения текущей операции");

    // The organisation row.
    const QString chosenNames = QStringList(_chosenImportForms.values()).join(QStringLiteral(", "));
    QList<OrvantaMenuEntry> org;
    // The parent entries open on the broad condition and each child adds its own. The import
    // submenu is always open because its group import needs no selected node, and the hints on
    // disabled children tell the user what to select.
    org << submenu(QStringLiteral("Выгрузить"), QStringLiteral("form_entry_export_hospital"), node && idle,
                   {item(this, QStringLiteral("Группу"), QStringLiteral("form_entry_export_hospital_group"), territory && idle,
                         territory ? QStringLiteral("Выгрузить учреждения выбранного раздела в каталог data текущего хранилища")
                         : !node   ? QStringLiteral("Выберите раздел в дереве администрации")
                                   : QStringLiteral("Выберите в выбранном разделе должны быть подчинённые учреждения"),
                         [this] { exportSelectedHospitalGroup(); }),
                    item(this, QStringLiteral("Одно учреждение"), QStringLiteral("form_entry_export_hospital_one"),
                         organisation && idle,
                         organisation ? QStringLiteral("Выгрузить выбранное учреждение в файл .ovd")
                         : !node      ? QStringLiteral("Выберите учреждение в дереве администрации")
                                      : QStringLiteral("Выберите конкретное учреждение"),
                         [this] { exportSelectedHospital(); })})
        << submenu(QStringLiteral("Подгрузить"), QStringLiteral("form_entry_import_hospital"), true,
                   {item(this, QStringLiteral("Группу"), QStringLiteral("form_entry_import_hospital_group"), idle,
                         QStringLiteral("Подгрузить несколько файлов .ovt / .ovd; ЛПУ — по имени файла"),
                         [this] { importHospitalGroupFromOvtFiles(); }),
                    item(this, QStringLiteral("Одно учреждение"), QStringLiteral("form_entry_import_hospital_one"), node && idle,
                         node ? QStringLiteral("Подгрузить выбранное учреждение из файла .ovt / .ovd")
                              : QStringLiteral("Выберите учреждение в дереве администрации"),
                         [this] { importHospitalFromOvtFile(); }),
                    OrvantaMenuEntry::divider(),
                    item(this, QStringLiteral("Выбор форм"), QStringLiteral("form_entry_import_hospital_forms"), idle,
                         _chosenImportForms.isEmpty() ? QStringLiteral("Формы: все")
                                                      : QStringLiteral("Формы: ") + chosenNames,
                         [this] { chooseHospitalImportForms(); })})
        << submenu(QStringLiteral("Справка"), QStringLiteral("form_entry_fill_presence"), idle,
                   {item(this, QStringLiteral("По базе"), QStringLiteral("form_entry_fill_presence_db"), node && idle,
                         node && idle ? QStringLiteral("Отчёт о заполненности таблиц по выбранному ЛПУ")
                         : !node      ? QStringLiteral("Выберите ЛПУ в списке")
                                      : waitJob,
                         [this] { runFillPresenceFromDatabase(); }),
                    item(this, QStringLiteral("По входным файлам"), QStringLiteral("form_entry_fill_presence_files"), idle,
                         idle ? QStringLiteral("Отчёт о заполненности таблиц по выбранным файлам .ovt / .ovd") : waitJob,
                         [this] { runFillPresenceFromFiles(); })})
        << submenu(QStringLiteral("Очистить"), QStringLiteral("form_entry_clear"), node && idle,
                   {item(this, QStringLiteral("ЛПУ"), QStringLiteral("form_entry_clear_hospital"), node && idle, {},
                         [this] { clearHospitalData(); }),
                    item(this, QStringLiteral("Форму"), QStringLiteral("form_entry_clear_form"), node && form && idle, {},
                         [this] { clearFormData(); }),
                    item(this, QStringLiteral("Таблицу"), QStringLiteral("form_entry_clear_table"), node && table && idle, {},
                         [this] { clearSelectedTableData(); })});
    _organisationMenu->setContent({}, org, {});
    // The options bar mirrors the same choice as the menu hint, with «Все» for an empty set. The
    // last argument is true only when forms are chosen. The names come from a QSet, so their order
    // is not fixed and must not be relied on.
    _importOptions->setState(_chosenImportForms.isEmpty() ? QStringLiteral("Все") : chosenNames, _clearOnlyChosenForms,
                             !_chosenImportForms.isEmpty());

    // The forms row.
    const QString controlHint = _controlRunning ? QStringLiteral("Дождитесь завершения проверки")
                                                : QStringLiteral("Выберите форму или таблицу в дереве форм");
    const auto control = [&](const QString &title, const QString &id, FormEntryControlCheckKind kind, bool enabled,
                             const QString &hint) {
        OrvantaMenuEntry e = item(this, title, id, enabled, hint, [this, kind] { runEntryControlCheck(kind); });
        e.checkable = true;
        // Compares an optional with a plain value. When no check result is open the optional is
        // empty and equals no kind, so none of the three entries is marked; otherwise exactly the
        // matching one is.
        e.checked = _activeControlKind == kind;
        return e;
    };
    // The service is looked up on each rebuild and may be absent from the context, which counts as
    // not being in admin mode.
    const auto admin = _context->find<AdminModeService>();
    const bool canPrint = node && form && idle;
    const auto print = [this, canPrint](const QString &title, const QString &id, FormPrintKind kind) {
        return item(this, title, id, canPrint, {}, [this, kind] { runFormPrint(kind); });
    };
    // The list is built in display order: draft, debug, official, a divider, protocol. The debug
    // entry has to be added between the two statements, since appending it later would place it
    // after the protocol.
    QList<OrvantaMenuEntry> prints{print(QStringLiteral("Черновая"), QStringLiteral("form_entry_print_draft"),
                                         FormPrintKind::draft)};
    if (admin && admin->isAdminMode())
        prints << print(QStringLiteral("Отладочная"), QStringLiteral("form_entry_print_debug"), FormPrintKind::debug);
    prints << print(QStringLiteral("Для отчета"), QStringLiteral("form_entry_print_official"), FormPrintKind::official)
           << OrvantaMenuEntry::divider()
           << print(QStringLiteral("Протокол"), QStringLiteral("form_entry_print_protocol"), FormPrintKind::protocol);
    // The three outputs have different needs. With a section selected that has incoming units, and
    // a form but no table, the first is off, the second on and the third off. The submenu itself
    // opens when at least one of them is possible.
    const bool excelCurrent = organisation && form && idle;
    const bool excelForm = form && units && idle;
    const bool excelTable = table && units && idle;
    QList<OrvantaMenuEntry> forms;
    // The check over all forms is enabled whenever no job runs, even with no organisation
    // selected; runEntryControlCheck then asks the user to choose one. The other two also need a
    // selected form.
    forms << submenu(QStringLiteral("Контроль"), QStringLiteral("form_entry_control"), true,
                     {control(QStringLiteral("Межтабличный"), QStringLiteral("form_entry_control_inter_table"),
                              FormEntryControlCheckKind::interTable, form && idle,
                              form && idle ? QStringLiteral("Межтабличные контроли по выбранной форме") : controlHint),
                      control(QStringLiteral("Межформенный"), QStringLiteral("form_entry_control_inter_form"),
                              FormEntryControlCheckKind::interForm, form && idle,
                              form && idle ? QStringLiteral("Межформенные контроли (без ссылок на расчётные формы)")
                                           : controlHint),
                      control(QStringLiteral("Сплошной"), QStringLiteral("form_entry_control_global"),
                              FormEntryControlCheckKind::globalAll, idle,
                              idle ? QStringLiteral("Проверка по всем формам и таблицам в дереве")
                                   : QStringLiteral("Дождитесь завершения проверки"))})
          << submenu(QStringLiteral("Печать формы"), QStringLiteral("form_entry_print"), canPrint, prints)
          << submenu(QStringLiteral("Вывод в Excel"), QStringLiteral("form_entry_excel"),
                     excelCurrent || excelForm || excelTable,
                     {item(this, QStringLiteral("Вся форма по тек. ЛПУ/своду"), QStringLiteral("form_entry_excel_current"),
                           excelCurrent,
                           excelCurrent ? QStringLiteral("Книга Excel: лист на каждую таблицу выбранной формы")
                                        : QStringLiteral("Выберите учреждение (лист) и форму"),
                           [this] { exportEntireFormCurrentUnitToExcel(); }),
                      item(this, QStringLiteral("Вся форма по входящим ЛПУ/сводам"),
                           QStringLiteral("form_entry_excel_incoming_form"), excelForm,
                           excelForm ? QStringLiteral("Отдельный файл на каждое входящее ЛПУ раздела")
                                     : QStringLiteral("Нужны форма и входящие ЛПУ (раздел с листьями)"),
                           [this] { exportEntireFormIncomingUnitsToExcel(); }),
                      item(this, QStringLiteral("Таблица по входящим ЛПУ/сводам"), QStringLiteral("form_entry_excel_incoming_table"),
                           excelTable,
                           excelTable ? QStringLiteral("Одна книга: лист на каждое входящее ЛПУ по выбранной таблице")
                                      : QStringLiteral("Нужны выбранная таблица и входящие ЛПУ"),
                           [this] { exportTableByIncomingUnitsToExcel(); })})
          << item(this, QStringLiteral("Подгрузить форму"), QStringLiteral("form_entry_load_form"), node && form && idle, {},
                  [this] { importFormFromOvtFile(); })
          << item(this, QStringLiteral("Групповая подгрузка таблицы"), QStringLiteral("form_entry_group_load_table"),
                  node && table && idle,
                  QStringLiteral("Подгрузить выбранную таблицу из одного или нескольких файлов .ovt / .ovd; ЛПУ, "
                                 "которому грузить данные определяется по имени файла"),
                  [this] { importTableGroupFromOvtFiles(); });
    // Replaces the whole content of the row at once, so it comes last, when the entries, their
    // states and their check marks are complete.
    _formsMenu->setContent({}, forms, {});
}
