/*
 * Joins the forms panel and the tables panel into one screen over ReportFormsViewModel. Panel
 * callbacks lead to handlers that ask through _dialogs where needed, then hand the work to the
 * view model; its stateChanged signal brings control back to render, which redraws both panels.
 * The selected form belongs to the view model's state, while the selected table is kept here in
 * _selectedTableId. Imports and exports report through callbacks that hold a QPointer to the
 * screen, as it may be gone by then, and end in notify or fail.
 */
#include "features/report_forms/presentation/report_forms_screen.h"

#include "core/router/orvanta_router.h"
#include "features/report_forms/data/local_form_frs_import_service.h"
#include "features/report_forms/presentation/form_tables_panel.h"
#include "features/report_forms/presentation/forms_list_panel.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("ReportForms");

// Ignores the case of the path, so A.FRS stays as it is, A becomes A.frs and a.txt becomes
// a.txt.frs. The extension has to come in lower case and without the dot.
QString withExtension(const QString &path, const QString &extension)
{
    return path.toLower().endsWith(u'.' + extension) ? path : path + u'.' + extension;
}

} // namespace

// Fills each dialog slot with the real window. The screen's handlers ask the user only through
// these slots, so another set of functions can answer in their place. The file slots turn a
// cancelled choice into nullopt.
ReportFormsScreenDialogs ReportFormsScreenDialogs::standard()
{
    ReportFormsScreenDialogs d;
    d.openFile = [](QWidget *parent, const QString &title, const QString &extension) -> std::optional<QString> {
        const auto picked = ExclusiveFilePickerGuard::run([&] {
            return QFileDialog::getOpenFileName(parent, title, QString(), QStringLiteral("*.%1").arg(extension));
        });
        if (!picked || picked->isEmpty())
            return std::nullopt;
        return *picked;
    };
    d.saveFile = [](QWidget *parent, const QString &title, const QString &extension,
                    const QString &proposed) -> std::optional<QString> {
        const auto picked = ExclusiveFilePickerGuard::run([&] {
            return QFileDialog::getSaveFileName(parent, title, proposed, QStringLiteral("*.%1").arg(extension));
        });
        if (!picked || picked->isEmpty())
            return std::nullopt;
        return *picked;
    };
    d.confirm = [](QWidget *parent, const QString &title, const QString &text, const QString &no, const QString &yes) {
        return askOrvantaDestructiveQuestion(parent, {title, text, no, yes});
    };
    d.editForm = [](QWidget *parent, const std::optional<FormRecord> &form,
                    std::function<void(FormEditDialog *)> hash) -> std::optional<FormEditResult> {
        FormEditDialog dialog(form, bool(hash), parent);
        // exec blocks until the dialog closes, so the hash has to be requested first; the answer
        // can then arrive while the dialog is open. The same function object, by being empty or
        // not, decides whether the hash box can appear.
        if (hash)
            hash(&dialog);
        dialog.exec();
        // This is FormEditDialog's own result, empty unless save succeeded, and not the integer
        // code of QDialog.
        return dialog.result();
    };
    d.editTable = [](QWidget *parent, const std::optional<FormTableRecord> &table) -> std::optional<FormTableEditResult> {
        FormTableEditDialog dialog(table, parent);
        dialog.exec();
        return dialog.result();
    };
    return d;
}

ReportFormsScreen::ReportFormsScreen(std::shared_ptr<const AppContext> context,
                                     std::shared_ptr<ReportFormsViewModel> viewModel, ReportFormsScreenDialogs dialogs,
                                     QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(std::move(viewModel)), _dialogs(std::move(dialogs))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb = new OrvantaBreadcrumbBar(this);
    _breadcrumb->setTitle(QStringLiteral("Отчётные формы"));
    // Looked up at each click rather than once, and null without a context, in which case the
    // buttons do nothing.
    auto router = [this]() -> OrvantaRouter * { return _context ? _context->router() : nullptr; };
    _breadcrumb->setOnBack([router] {
        if (OrvantaRouter *r = router()) {
            if (r->canPop())
                r->maybePop();
            else
                r->go(QStringLiteral("/"));
        }
    });
    _breadcrumb->setOnHome([router] {
        if (OrvantaRouter *r = router())
            r->go(QStringLiteral("/"));
    });
    _refresh = new QToolButton(this);
    _refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _refresh->setToolTip(QStringLiteral("Обновить"));
    _refresh->setAutoRaise(true);
    connect(_refresh, &QToolButton::clicked, this, [this] { _viewModel->load(); });
    _breadcrumb->addTrailing(_refresh);
    layout->addWidget(_breadcrumb);

    _pages = new QStackedWidget(this);
    _progress = new QWidget(_pages);
    auto *progressLayout = new QVBoxLayout(_progress);
    auto *bar = new QProgressBar(_progress);
    bar->setRange(0, 0);
    bar->setMaximumWidth(240);
    progressLayout->addWidget(bar, 0, Qt::AlignCenter);
    _error = new QLabel(_pages);
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    auto *panels = new QWidget(_pages);
    auto *row = new QHBoxLayout(panels);
    row->setContentsMargins(0, 0, 0, 0);

    FormsListActions formActions;
    formActions.select = [this](qint64 id) { _viewModel->selectForm(id); };
    formActions.edit = [this](qint64 id) { editForm(id); };
    formActions.add = [this] { addForm(); };
    formActions.remove = [this](qint64 id) { deleteForm(id); };
    formActions.import = [this] { importForm(); };
    formActions.exportForm = [this](qint64 id) { exportForm(id); };
    formActions.exportFormulas = [this](qint64 id) { exportFormulas(id); };
    formActions.importFormulas = [this](qint64 id) { importFormulas(id); };
    formActions.reorder = [this](int from, int to) { _viewModel->reorderForms(from, to); };
    _forms = new FormsListPanel(formActions, panels);
    FormTablesActions tableActions;
    // The choice is stored here and not sent to the view model, so no stateChanged follows and the
    // screen has to redraw itself.
    tableActions.select = [this](std::optional<qint64> id) {
        _selectedTableId = id;
        render();
    };
    tableActions.edit = [this](qint64 id) { editTable(id); };
    tableActions.remove = [this](qint64 id) { deleteTable(id); };
    tableActions.add = [this] { addTable(); };
    _tables = new FormTablesPanel(tableActions, panels);
    // Each panel takes half of the width whatever its menu asks for.
    for (QWidget *panel : {static_cast<QWidget *>(_forms), static_cast<QWidget *>(_tables)}) {
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(panel, 1);
    }
    // render shows the panels page by index 2, so it has to be added third.
    _pages->addWidget(_progress);
    _pages->addWidget(_error);
    _pages->addWidget(panels);
    layout->addWidget(_pages, 1);

    // The signal tells only of later changes; the call after it draws the state the view model
    // already holds.
    connect(_viewModel.get(), &ReportFormsViewModel::stateChanged, this, &ReportFormsScreen::render);
    render();
}

// Returns a copy, empty when the state is not ready or the id is gone. Handlers that need the
// record call this first, so an id from a menu built earlier leads to nothing once its form has
// disappeared.
std::optional<FormRecord> ReportFormsScreen::form(qint64 id) const
{
    if (const ReportFormsReady *r = _viewModel->ready())
        for (const FormRecord &f : r->forms)
            if (f.id == id)
                return f;
    return std::nullopt;
}

std::optional<FormTableRecord> ReportFormsScreen::table(qint64 id) const
{
    if (const ReportFormsReady *r = _viewModel->ready())
        for (const FormTableRecord &t : r->tables)
            if (t.id == id)
                return t;
    return std::nullopt;
}

// Picks one of three pages: the error text, the progress bar or the panels. The error is tested
// first, and any state that is neither an error nor ready counts as loading.
void ReportFormsScreen::render()
{
    const ReportFormsState &state = _viewModel->state();
    if (const auto *error = std::get_if<ReportFormsError>(&state)) {
        _error->setText(error->message);
        _pages->setCurrentWidget(_error);
        return;
    }
    const ReportFormsReady *ready = _viewModel->ready();
    if (!ready) {
        _pages->setCurrentWidget(_progress);
        return;
    }
    // A table that was deleted, or that is not among the tables now loaded, must not stay
    // selected. This comes before setData so that the panel is not given an id missing from its
    // list.
    if (_selectedTableId && !table(*_selectedTableId))
        _selectedTableId.reset();
    _forms->setForms(ready->forms, ready->selectedFormId);
    // Stays empty if the selected id is not among the forms; the tables heading then shows no
    // name.
    std::optional<QString> formName;
    if (ready->selectedFormId)
        if (const auto f = form(*ready->selectedFormId))
            formName = f->formName;
    _tables->setData(ready->selectedFormId, formName, ready->tables, _selectedTableId);
    _pages->setCurrentIndex(2);
}

void ReportFormsScreen::notify(const QString &text)
{
    OrvantaNotice::show(this, text);
    emit actionFinished(text);
}

void ReportFormsScreen::fail(const QString &what, const QString &message)
{
    AppLogger::instance().error(what, kTag, message);
    notify(QStringLiteral("%1: %2").arg(what, message));
}

// Gives the configured year and its directory. Without a session scope both are missing; when
// resolving the root throws, the year is still returned and the directory is empty, and callers
// must test for that.
std::pair<std::optional<int>, QString> ReportFormsScreen::yearAndDir() const
{
    const auto scope = _context ? _context->find<OrvantaSessionScope>() : nullptr;
    if (!scope)
        return {std::nullopt, QString()};
    const AppRuntimeConfig &config = scope->config();
    try {
        const QString root = config.resolvedActiveEntry(scope->data().applicationRoot).path;
        return {config.year, yearDirectoryPath(root, config.year)};
    } catch (const std::exception &) {
        return {config.year, QString()};
    }
}

void ReportFormsScreen::addForm()
{
    const auto result = _dialogs.editForm(this, std::nullopt, {});
    if (result)
        _viewModel->addForm(result->calculated, result->formName, result->title);
}

void ReportFormsScreen::editForm(qint64 formId)
{
    const auto current = form(formId);
    if (!current)
        return;
    // The dialog runs its own event loop, during which the screen may be destroyed; self turns
    // null then, and the check below runs before any member is used.
    QPointer<ReportFormsScreen> self(this);
    const auto result = _dialogs.editForm(this, current, [this, formId](FormEditDialog *dialog) {
        // The hash may be ready only after the dialog has closed and been destroyed; guard then
        // turns null and the answer is dropped.
        QPointer<FormEditDialog> guard(dialog);
        _viewModel->computeFormStructureHash(
            formId, [guard](const QString &hash) { if (guard) guard->setHash(hash); },
            [guard](const QString &error) { if (guard) guard->setHashError(error); });
    });
    if (!self || !result)
        return;
    // Starts from the full record so that fields the dialog does not show, such as id and sort, go
    // back unchanged.
    FormRecord updated = *current;
    updated.formName = result->formName;
    updated.title = result->title;
    updated.calculated = result->calculated;
    _viewModel->updateForm(updated);
}

void ReportFormsScreen::deleteForm(qint64 formId)
{
    const auto current = form(formId);
    if (!current)
        return;
    if (_dialogs.confirm(this, QStringLiteral("Удалить форму?"),
                         QStringLiteral("Форма «%1» и все её таблицы будут удалены.").arg(current->formName),
                         QStringLiteral("Отмена"), QStringLiteral("Удалить")))
        _viewModel->deleteForm(formId);
}

void ReportFormsScreen::addTable()
{
    const ReportFormsReady *ready = _viewModel->ready();
    if (!ready || !ready->selectedFormId)
        return;
    // Copied before the dialog opens, so the table goes to the form that was selected at the click
    // even if the state changes meanwhile.
    const qint64 formId = *ready->selectedFormId;
    const auto result = _dialogs.editTable(this, std::nullopt);
    if (result)
        _viewModel->addTable(result->floatType, formId, result->scan, result->tableName, result->title);
}

void ReportFormsScreen::editTable(qint64 tableId)
{
    const auto current = table(tableId);
    if (!current)
        return;
    const auto result = _dialogs.editTable(this, current);
    if (!result)
        return;
    // The id and other fields the dialog leaves alone come from the old record; scan is the
    // dialog's value, which may be one other than 0 and 1.
    FormTableRecord updated = *current;
    updated.tableName = result->tableName;
    updated.title = result->title;
    updated.floatType = result->floatType;
    updated.scan = result->scan;
    _viewModel->updateTable(updated);
}

void ReportFormsScreen::deleteTable(qint64 tableId)
{
    const auto current = table(tableId);
    if (!current)
        return;
    if (_dialogs.confirm(this, QStringLiteral("Удалить таблицу?"),
                         QStringLiteral("Таблица «%1» будет удалена.").arg(current->tableName), QStringLiteral("Отмена"),
                         QStringLiteral("Удалить")))
        _viewModel->deleteTable(tableId);
}

// Runs an import in steps, each started from the callback of the one before: plan the chosen file,
// confirm a wipe if the plan needs one, apply, then offer to delete tables the file does not have.
// Cancelling the file choice or the wipe ends it without a notice.
void ReportFormsScreen::importForm()
{
    const auto path = _dialogs.openFile(this, QStringLiteral("Импорт формы"), QStringLiteral("frs"));
    if (!path)
        return;
    QPointer<ReportFormsScreen> self(this);
    // Shared by planning, applying and deleting orphans, so a failure at any of them reads as an
    // import error.
    auto failed = [self](const QString &message) {
        if (self)
            self->fail(QStringLiteral("Ошибка импорта"), message);
    };
    _viewModel->planFormImport(*path, [self, failed](const FormFrsImportPlan &plan) {
        if (!self)
            return;
        // Becomes true only when the plan requires a wipe and the user agreed; for other modes it
        // goes on as false, with no question asked.
        bool wipeConfirmed = false;
        if (plan.mode == FormFrsImportMode::wipeRequired) {
            const QString text =
                QStringLiteral("Текущая структура формы «%1» не совпадает с миграцией в обновлении.\n\nХеш в БД: %2\n"
                               "Хеш файла: %3\n\nПеред затиранием будет сделан бэкап в Excel по каждому ЛПУ с данными.\n"
                               "Продолжить?")
                    .arg(plan.formName, plan.currentHash.value_or(QStringLiteral("(нет)")), plan.toHash);
            if (!self->_dialogs.confirm(self, QStringLiteral("Данные формы будут затёрты"), text, QStringLiteral("Отмена"),
                                        QStringLiteral("Ок")))
                return;
            wipeConfirmed = true;
        }
        const auto [year, yearDir] = self->yearAndDir();
        // A backup directory is worked out only for the two modes listed and only when the year
        // directory is known; otherwise it is passed on empty.
        QString backupDir;
        if (!yearDir.isEmpty() && (plan.mode == FormFrsImportMode::migrate || plan.mode == FormFrsImportMode::wipeRequired))
            backupDir = FormFrsImportService::defaultExcelBackupDir(plan.formName, yearDir, plan.formId);
        self->_viewModel->applyFormImport(
            plan, backupDir, wipeConfirmed, year, yearDir,
            [self, failed](const FormFrsImportResult &result) {
                if (!self)
                    return;
                QString notice = QStringLiteral("Импорт завершён");
                // With 3 backup files the notice ends in "(Excel-бэкап: 3 файлов)"; with 0 it
                // stays plain.
                if (result.excelBackupFiles >= 1)
                    notice += QStringLiteral(" (Excel-бэкап: %1 файлов)").arg(result.excelBackupFiles);
                if (!result.orphanedTables.isEmpty()) {
                    QStringList lines;
                    for (const QString &t : result.orphanedTables)
                        lines.append(QStringLiteral("  • %1").arg(t));
                    const QString text = QStringLiteral("Следующие таблицы отсутствуют в файле импорта:\n")
                        + lines.join(u'\n') + QStringLiteral("\n\nУдалить эти таблицы из базы?");
                    if (self->_dialogs.confirm(self, QStringLiteral("Лишние таблицы"), text, QStringLiteral("Оставить"),
                                               QStringLiteral("Удалить"))) {
                        // The question runs an event loop, so the screen has to be checked again
                        // before use.
                        if (!self)
                            return;
                        // The finishing notice waits for the deletion, and the return below keeps
                        // it from being shown twice. If the deletion fails, failed speaks instead.
                        self->_viewModel->deleteOrphanedTables(
                            result.formId, result.orphanedTables, [self, notice] { if (self) self->notify(notice); },
                            failed);
                        return;
                    }
                }
                if (self)
                    self->notify(notice);
            },
            failed);
    }, failed);
}

void ReportFormsScreen::exportForm(qint64 formId)
{
    const auto current = form(formId);
    if (!current)
        return;
    QPointer<ReportFormsScreen> self(this);
    auto failed = [self](const QString &message) {
        if (self)
            self->fail(QStringLiteral("Ошибка экспорта"), message);
    };
    // A form that cannot be exported fails before any dialog opens.
    _viewModel->exportFormContent(formId, [self, formId, name = current->formName, failed](const QString &) {
        if (!self)
            return;
        // The content from the first call is ignored: only its success matters, and exportForm
        // below does the export to the chosen path.
        const auto path = self->_dialogs.saveFile(self, QStringLiteral("Экспорт формы"), QStringLiteral("frs"),
                                                  name + QStringLiteral(".frs"));
        if (!path || !self)
            return;
        const QString target = withExtension(*path, QStringLiteral("frs"));
        self->_viewModel->exportForm(formId, target,
                                     [self, target] { if (self) self->notify(QStringLiteral("Экспорт завершён: %1").arg(target)); },
                                     failed);
    }, failed);
}

void ReportFormsScreen::exportFormulas(qint64 formId)
{
    const auto current = form(formId);
    if (!current)
        return;
    // Here the path is asked for first, without a trial export, so failures come only through the
    // callback.
    const auto path = _dialogs.saveFile(this, QStringLiteral("Экспорт формул (*.cnd)"), QStringLiteral("cnd"),
                                        current->formName + QStringLiteral(".cnd"));
    if (!path)
        return;
    const QString target = withExtension(*path, QStringLiteral("cnd"));
    QPointer<ReportFormsScreen> self(this);
    _viewModel->exportCalculatedFormulas(
        formId, target, [self, target] { if (self) self->notify(QStringLiteral("Экспорт формул завершён: %1").arg(target)); },
        [self](const QString &message) { if (self) self->fail(QStringLiteral("Ошибка экспорта формул"), message); });
}

void ReportFormsScreen::importFormulas(qint64 formId)
{
    // No record is looked up, as the dialog proposes no file name, so the id goes straight to the
    // view model.
    const auto path =
        _dialogs.openFile(this, QStringLiteral("Импорт формул (*.cnd, UTF-8 или Windows-1251)"), QStringLiteral("cnd"));
    if (!path)
        return;
    QPointer<ReportFormsScreen> self(this);
    _viewModel->importCalculatedFormulas(
        formId, *path, [self] { if (self) self->notify(QStringLiteral("Импорт формул завершён")); },
        [self](const QString &message) { if (self) self->fail(QStringLiteral("Ошибка импорта формул"), message); });
}
