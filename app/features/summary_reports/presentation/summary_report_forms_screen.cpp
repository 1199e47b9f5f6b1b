/*
 * Shows the forms and tables of one summary report as a tree under a menu bar, and starts
 * recalculation, printing, Excel export and control checks from it. The state sits in members such
 * as the loaded forms, the selected tree key, the busy flags and the last check's violations;
 * handlers change it and call render(), which rebuilds menu and tree from it. An operation refuses
 * to start while isBusy(), raises its own flag, gives the work to the view model and lowers the
 * flag in the completion callback. Check results also feed a separate violations window.
 */
#include "features/summary_reports/presentation/summary_report_forms_screen.h"

#include "core/router/orvanta_router.h"
#include "core/utils/record_order.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/form_data_entry/domain/form_table_control_violation_steps.h"
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "features/form_transfer/presentation/form_excel_export_flow.h"
#include "features/form_printing/presentation/form_print_command.h"
#include "shared/presentation/dialogs/form_entry_controls_progress_dialog.h"
#include "features/form_data_entry/presentation/form_tables_tree.h"
#include "features/summary_reports/presentation/recalculation_progress_dialog.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "shared/services/logging/app_logger.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace {

// Log tag for the screen's own errors; the print and export commands receive it too.
const QString kTag = QStringLiteral("SummaryReportForms");

// The switch has no default, so a compiler can warn when a new kind is added without a title. The
// empty string after it is reached only by a value outside the listed kinds.
QString checkTitle(FormEntryControlCheckKind kind)
{
    switch (kind) {
    case FormEntryControlCheckKind::interTable:
        return QStringLiteral("Межтабличный контроль");
    case FormEntryControlCheckKind::interForm:
        return QStringLiteral("Межформенный контроль");
    case FormEntryControlCheckKind::globalAll:
        return QStringLiteral("Сплошной контроль");
    }
    return {};
}

} // namespace

// Asks a yes/no question and returns true only for a click on «Да». «Нет» is the one button with
// the reject role, so Escape or closing the box counts as a refusal, while Enter confirms because
// «Да» is the default.
bool SummaryReportFormsScreenDialogs::showConfirm(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("Нет"), QMessageBox::RejectRole);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::AcceptRole);
    box.setDefaultButton(yes);
    box.exec();
    // For buttons added by role the return value of exec() is opaque, so the answer is found by
    // comparing the clicked button.
    return box.clickedButton() == yes;
}

// Each action carries its command id as data, and the id of the chosen one is returned; a
// dismissed menu gives nullopt. showFormContextMenu() compares against the same literals, so an id
// must be changed in both places.
std::optional<QString> SummaryReportFormsScreenDialogs::showFormMenu(QWidget *parent, const QPoint &globalPos)
{
    QMenu menu(parent);
    menu.addAction(QStringLiteral("Пересчитать отчет"))->setData(QStringLiteral("recalculate_report"));
    menu.addAction(QStringLiteral("Пересчитать форму"))->setData(QStringLiteral("recalculate_form"));
    QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return std::nullopt;
    return chosen->data().toString();
}

std::optional<QString> SummaryReportFormsScreenDialogs::pickExcelFolder(QWidget *parent)
{
    return pickExcelExportDirectory(parent);
}

void SummaryReportFormsScreenDialogs::showNotComputedExplanation(QWidget *parent, int notComputed, int dataLines)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Проверка контроля"),
                    form_table_control_violation_steps::notComputedExplanation(notComputed, dataLines),
                    QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
    box.exec();
}

// The context is moved into the member first and the view model is then built from that member,
// because the parameter is empty after the move. This relies on _context being declared before
// _viewModel in the class.
SummaryReportFormsScreen::SummaryReportFormsScreen(std::shared_ptr<const AppContext> context, qint64 summaryReportId,
                                                   Dialogs dialogs, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _summaryReportId(summaryReportId), _dialogs(std::move(dialogs)),
      _viewModel(new SummaryReportFormsViewModel(_context, summaryReportId, this)),
      _tablesByForm(this, {[this](qint64 formId) { return _viewModel->loadTables(formId); },
                           [this](qint64) { render(); }, [this](qint64 formId) { emit tablesLoaded(formId); },
                           [](qint64 formId, const QString &message) {
                               // A failed table load is written to the log with the form id; this
                               // handler shows no notice.
                               AppLogger::instance().error(QStringLiteral("Загрузка таблиц формы %1").arg(formId),
                                                           kTag, message);
                           }}),
      _violationsWindow(new FormTableControlErrorsOverlayController(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb = new OrvantaBreadcrumbBar(this);
    // The breadcrumb stores these lambdas, so they hold the context weakly and do not prolong its
    // life. Once the context is gone router() gives null and a click does nothing.
    const std::weak_ptr<const AppContext> weak = _context;
    auto router = [weak]() -> OrvantaRouter * {
        const auto c = weak.lock();
        return c ? c->router() : nullptr;
    };
    _breadcrumb->setOnHome([router] {
        if (OrvantaRouter *r = router())
            r->go(QStringLiteral("/"));
    });
    _breadcrumb->setOnBack([router] {
        if (OrvantaRouter *r = router()) {
            // With nothing to go back to, for example when this is the first page of the stack,
            // the button leads to the list of summaries instead.
            if (r->canPop())
                r->maybePop();
            else
                r->go(QStringLiteral("/summary-reports"));
        }
    });
    _refresh = new QToolButton(this);
    _refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _refresh->setToolTip(QStringLiteral("Обновить"));
    _refresh->setAutoRaise(true);
    connect(_refresh, &QToolButton::clicked, this, [this] { load(); });
    _breadcrumb->addTrailing(_refresh);
    layout->addWidget(_breadcrumb);

    _pages = new QStackedWidget(this);
    auto *panel = new QFrame(_pages);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *panelLayout = new QVBoxLayout(panel);
    auto *heading = new QLabel(QStringLiteral("Отчётные формы"), panel);
    heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    panelLayout->addWidget(heading);
    panelLayout->addSpacing(6);
    _menu = new OrvantaMenuBarRow(panel);
    panelLayout->addWidget(_menu);
    _tree = new OrvantaTreeView(panel);
    panelLayout->addWidget(_tree, 1);
    auto *framed = new QWidget(_pages);
    auto *framedLayout = new QVBoxLayout(framed);
    framedLayout->setContentsMargins(12, 12, 12, 12);
    framedLayout->addWidget(panel);
    // The tree page must be added first: render() returns to it by index 0, while the error page
    // is selected by its widget.
    _pages->addWidget(framed);
    _errorText = new QLabel(_pages);
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    _errorText->setStyleSheet(QStringLiteral("color: #c62828;"));
    _pages->addWidget(_errorText);
    layout->addWidget(_pages, 1);

    // Admin mode decides whether the debug print item exists, so the menu is rebuilt when the mode
    // changes. Using this as the connection's context ends it together with the screen.
    if (const auto admin = _context ? _context->find<AdminModeService>() : nullptr)
        connect(admin.get(), &AdminModeService::changed, this, [this] { render(); });
    render();
    QPointer<SummaryReportFormsScreen> self(this);
    // The zero timer starts the first load from the event loop, after the constructor has
    // returned, so the creator has time to connect to loaded().
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->load();
    });
}

// The violations window is opened on the top-level window() rather than on this widget, so it is
// taken down explicitly when the screen goes.
SummaryReportFormsScreen::~SummaryReportFormsScreen()
{
    _violationsWindow->remove();
}

// Null before the first recalculation, and again after the dialog has closed, since it deletes
// itself on close.
RecalculationProgressDialog *SummaryReportFormsScreen::progressDialog() const
{
    return _progress.data();
}

// Empty without a context or an open session. Recalculation and control checks then return without
// doing anything.
std::optional<int> SummaryReportFormsScreen::sessionYear() const
{
    const auto scope = _context ? _context->find<OrvantaSessionScope>() : nullptr;
    if (!scope)
        return std::nullopt;
    return scope->config().year;
}

// Starts a fresh read of the forms and the report title. The old forms and title stay in place
// until the answer arrives, so a refresh keeps the tree on screen. Both outcomes lower _loading,
// render and emit loaded(), so that signal means the load has ended, not that it succeeded.
void SummaryReportFormsScreen::load()
{
    _loading = true;
    _error.reset();
    // Tables are read again per form after a refresh. Until a form's tables are back, a selected
    // table key does not resolve, and the commands that need a selection are disabled.
    _tablesByForm.clear();
    render();
    _viewModel->load(
        [this](SummaryReportFormsLoad loaded) {
            _forms = std::move(loaded.forms);
            _reportTitle = std::move(loaded.title);
            _loading = false;
            render();
            // The explicit this-> is required here, because the lambda's parameter has the same
            // name as the signal and hides it.
            emit this->loaded();
        },
        [this](const QString &message) {
            AppLogger::instance().error(QStringLiteral("Загрузка форм свода"), kTag, message);
            _error = message;
            _loading = false;
            render();
            emit this->loaded();
        });
}

void SummaryReportFormsScreen::ensureTablesLoaded(qint64 formId, std::function<void()> done)
{
    _tablesByForm.ensure(formId, std::move(done));
}

// Turns the stored tree key into the current form and table records. The result is empty when
// there is no key, the key cannot be parsed, the form is no longer in _forms, or the table is not
// among the form's loaded tables. A form key gives a selection without a table; a table key gives
// both, so callers test table separately. Looking the records up on every call keeps a key that
// survived a refresh from pointing at old data.
std::optional<SummaryReportFormsScreen::Selection> SummaryReportFormsScreen::resolveSelection() const
{
    if (!_selectedKey || _selectedKey->isEmpty())
        return std::nullopt;
    const std::optional<FormTreeKey> key = parseFormTreeKey(*_selectedKey);
    if (!key)
        return std::nullopt;
    const auto form = std::find_if(_forms.begin(), _forms.end(),
                                   [&](const FormDataFormSummary &f) { return f.id == key->formId; });
    if (form == _forms.end())
        return std::nullopt;
    if (!key->tableId)
        return Selection{*form, std::nullopt};
    const QList<FormDataTableSummary> tables = _tablesByForm.value(key->formId);
    const auto table = std::find_if(tables.begin(), tables.end(),
                                    [&](const FormDataTableSummary &t) { return t.id == *key->tableId; });
    if (table == tables.end())
        return std::nullopt;
    return Selection{*form, *table};
}

// Stores the key without checking it; resolveSelection() decides later whether it still means
// anything. The render is needed because the menu's enabled items depend on the selection.
void SummaryReportFormsScreen::select(const QString &key)
{
    _selectedKey = key;
    render();
}

// Opens the table's page on top of this one; summary 7 and table 42 give
// /summary-reports/table/7/42. Without a router nothing happens.
void SummaryReportFormsScreen::openTable(qint64 tableId)
{
    if (_context && _context->router())
        _context->router()->push(
            QStringLiteral("/summary-reports/table/%1/%2").arg(_summaryReportId).arg(tableId));
}

// Selects the clicked node first, so the highlight and the menu bar agree with the node the menu
// is for. The menu itself is offered only on form nodes, and not while an operation runs.
void SummaryReportFormsScreen::showFormContextMenu(const QString &key, const QPoint &globalPos)
{
    select(key);
    const auto parsed = parseFormTreeKey(key);
    if (!parsed || parsed->tableId || isBusy())
        return;
    // Resolved before the menu opens, so the command applies to the clicked form even if the
    // selection changes while the menu is up.
    const auto selection = resolveSelection();
    if (!selection)
        return;
    // The menu runs its own event loop, during which the screen can be destroyed. The guard is
    // therefore tested before any member is touched again.
    QPointer<SummaryReportFormsScreen> self(this);
    const std::optional<QString> chosen = _dialogs.formMenu(this, globalPos);
    if (!self || !chosen)
        return;
    if (*chosen == QLatin1String("recalculate_report"))
        recalculateSummaryReport();
    else if (*chosen == QLatin1String("recalculate_form"))
        recalculateSummaryForm(selection->form);
}

// Brings every visible part in line with the members. It has to be called after each change to the
// loading state, selection, busy flags or last check kind, since nothing else updates the menu and
// tree.
void SummaryReportFormsScreen::render()
{
    _breadcrumb->setTitle(_reportTitle.value_or(QStringLiteral("Отчётные формы (просмотр свода)")));
    _refresh->setEnabled(!_loading);
    // The error page replaces the tree only when there are no forms to show. After a failed
    // refresh the forms read earlier stay visible.
    if (_error && _forms.isEmpty()) {
        _errorText->setText(*_error);
        _pages->setCurrentWidget(_errorText);
    } else {
        _pages->setCurrentIndex(0);
    }
    buildMenuBar();
    buildTree();
}

void SummaryReportFormsScreen::buildTree()
{
    OrvantaTreeViewConfig config;
    QList<FormTablesTreeForm> formNodes;
    config.selectionMode = OrvantaTreeSelectionMode::anyNode;
    config.selectedKey = _selectedKey;
    // The loading state is shown for the first load only; a refresh goes on showing the nodes it
    // already has.
    if (_loading && _forms.isEmpty()) {
        config.loading = true;
    } else {
        // Returning nullopt marks tables that have not been loaded yet, which is different from an
        // empty list, meaning the form was loaded and has no tables.
        formNodes = enteredFormTablesTreeForms(_forms, [this](qint64 formId) -> std::optional<QList<FormDataTableSummary>> {
            if (!_tablesByForm.contains(formId))
                return std::nullopt;
            return _tablesByForm.value(formId);
        });
        if (formNodes.isEmpty())
            config.emptyMessage = QStringLiteral("В справочнике нет отчётных форм.");
    }
    fillFormTablesTree(config, this, formNodes,
                       {[this](const QString &key) { select(key); },
                        [this](qint64 formId, std::function<void()> done) { ensureTablesLoaded(formId, std::move(done)); },
                        [this](qint64 tableId) { openTable(tableId); },
                        [this](const QString &key, const QPoint &pos) { showFormContextMenu(key, pos); }});
    _tree->setConfig(std::move(config));
}

// Builds all menu entries anew from the current state. Recalculating the whole report and the full
// check need only an idle screen; the other commands also need a selection that resolves. The
// enabled flags are a snapshot taken at render time, which is why the handlers check isBusy()
// again when they run.
void SummaryReportFormsScreen::buildMenuBar()
{
    const bool busy = isBusy();
    // A selected table counts as well, because its key also resolves to the form that owns it.
    const bool formSelected = resolveSelection().has_value();
    OrvantaMenuEntry report = OrvantaMenuEntry::item(QStringLiteral("Пересчитать отчет"),
                                                     QStringLiteral("forms_recalculate_report"),
                                                     [this] { recalculateSummaryReport(); }, !busy);
    report.icon = style()->standardIcon(QStyle::SP_BrowserReload);
    if (busy)
        report.tooltip = QStringLiteral("Дождитесь завершения операции");
    OrvantaMenuEntry form = OrvantaMenuEntry::item(QStringLiteral("Пересчитать форму"),
                                                   QStringLiteral("forms_recalculate_form"),
                                                   [this] { recalculateSelectedForm(); }, !busy && formSelected);
    form.icon = style()->standardIcon(QStyle::SP_MediaPlay);
    if (busy)
        form.tooltip = QStringLiteral("Дождитесь завершения операции");
    else if (!formSelected)
        form.tooltip = QStringLiteral("Выберите форму или таблицу в дереве");
    const bool canPrint = formSelected && !busy;
    const auto admin = _context ? _context->find<AdminModeService>() : nullptr;
    const auto printItem = [this, canPrint](const QString &title, const QString &id, FormPrintKind kind) {
        return OrvantaMenuEntry::item(title, id, [this, kind] { print(kind); }, canPrint);
    };
    QList<OrvantaMenuEntry> prints{
        printItem(QStringLiteral("Черновая"), QStringLiteral("forms_summary_print_draft"), FormPrintKind::draft)};
    // The debug item is left out entirely outside admin mode, not just disabled.
    if (admin && admin->isAdminMode())
        prints << printItem(QStringLiteral("Отладочная"), QStringLiteral("forms_summary_print_debug"),
                            FormPrintKind::debug);
    prints << printItem(QStringLiteral("Для отчета"), QStringLiteral("forms_summary_print_official"),
                        FormPrintKind::official)
           << OrvantaMenuEntry::divider()
           << printItem(QStringLiteral("Протокол"), QStringLiteral("forms_summary_print_protocol"),
                        FormPrintKind::protocol);
    OrvantaMenuEntry printMenu =
        OrvantaMenuEntry::submenu(QStringLiteral("Печать формы"), QStringLiteral("forms_summary_print"), prints);
    printMenu.enabled = canPrint;
    if (busy)
        printMenu.tooltip = QStringLiteral("Дождитесь завершения операции");
    const auto checkItem = [this, busy](const QString &title, const QString &id, FormEntryControlCheckKind kind,
                                        bool enabled, const QString &tip) {
        OrvantaMenuEntry e = OrvantaMenuEntry::item(title, id, [this, kind] { runControlCheck(kind); }, enabled);
        e.checkable = true;
        // Marks the check whose results are held now. An empty _lastCheckKind equals no kind, so
        // nothing is ticked before the first check or after the violations window is closed.
        e.checked = _lastCheckKind == kind;
        // For a disabled item a running operation is given as the reason before a missing
        // selection, since selecting a form would not help until it ends.
        e.tooltip = enabled ? tip
                            : (busy ? QStringLiteral("Дождитесь завершения операции")
                                    : QStringLiteral("Выберите форму или таблицу в дереве"));
        return e;
    };
    OrvantaMenuEntry control = OrvantaMenuEntry::submenu(
        QStringLiteral("Контроль"), QStringLiteral("forms_summary_control"),
        {checkItem(QStringLiteral("Межтабличный"), QStringLiteral("forms_summary_control_inter_table"),
                   FormEntryControlCheckKind::interTable, formSelected && !busy,
                   QStringLiteral("Межтабличные контроли по выбранной форме (данные свода)")),
         checkItem(QStringLiteral("Межформенный"), QStringLiteral("forms_summary_control_inter_form"),
                   FormEntryControlCheckKind::interForm, formSelected && !busy,
                   QStringLiteral("Межформенные контроли по данным свода (без ссылок на расчётные формы)")),
         checkItem(QStringLiteral("Сплошной"), QStringLiteral("forms_summary_control_global"),
                   FormEntryControlCheckKind::globalAll, !busy,
                   QStringLiteral("Проверка по всем формам и таблицам (данные свода)"))});
    // The short circuit matters: resolveSelection() is dereferenced only when a selection is known
    // to exist.
    const bool tableSelected = formSelected && resolveSelection()->table.has_value();
    // Works like checkItem, but takes the hint for a disabled item as an argument, because one of
    // the outputs needs a table and the others only a form.
    const auto excelItem = [busy](const QString &title, const QString &id, bool enabled, const QString &tip,
                                  const QString &disabledTip, std::function<void()> action) {
        OrvantaMenuEntry e = OrvantaMenuEntry::item(title, id, std::move(action), enabled);
        e.tooltip = enabled ? tip : (busy ? QStringLiteral("Дождитесь завершения операции") : disabledTip);
        return e;
    };
    OrvantaMenuEntry excel = OrvantaMenuEntry::submenu(
        QStringLiteral("Вывод в Excel"), QStringLiteral("forms_summary_excel"),
        {excelItem(QStringLiteral("Вся форма по тек. ЛПУ/своду"), QStringLiteral("forms_summary_excel_current"),
                   canPrint, QStringLiteral("Книга Excel по данным текущего свода (лист на таблицу)"),
                   QStringLiteral("Выберите форму"), [this] { exportToExcel(SummaryExcelOutput::formOfSummary); }),
         excelItem(QStringLiteral("Вся форма по входящим ЛПУ/сводам"), QStringLiteral("forms_summary_excel_incoming_form"),
                   canPrint, QStringLiteral("Отдельный файл на каждое ЛПУ из состава свода"),
                   QStringLiteral("Выберите форму"), [this] { exportToExcel(SummaryExcelOutput::formPerIncomingUnit); }),
         excelItem(QStringLiteral("Таблица по входящим ЛПУ/сводам"), QStringLiteral("forms_summary_excel_incoming_table"),
                   tableSelected && !busy, QStringLiteral("Одна книга: лист на каждое ЛПУ из состава свода"),
                   QStringLiteral("Выберите таблицу"), [this] { exportToExcel(SummaryExcelOutput::tablePerIncomingUnit); })});
    // The submenu opens as soon as a form is selected; inside it, the per-table output stays
    // disabled until the selection includes a table.
    excel.enabled = canPrint;
    if (busy)
        excel.tooltip = QStringLiteral("Дождитесь завершения операции");
    _menu->setContent({}, {control, printMenu, excel, report, form}, {});
}

// Works out what to export from the selection, summary id, year and title, and stops if no target
// results. The title is passed as a function, falling back to the id, so an untitled summary 7 is
// called «свод 7».
void SummaryReportFormsScreen::exportToExcel(SummaryExcelOutput output)
{
    if (isBusy())
        return;
    const auto target = summaryExcelTarget(this, output, resolveSelection(), std::optional<qint64>(_summaryReportId),
                                           sessionYear(), [this] {
                                               return _reportTitle.value_or(
                                                   QStringLiteral("свод %1").arg(_summaryReportId));
                                           });
    if (!target)
        return;
    runSummaryExcelOutput(output, this, _viewModel->excelExports(), *target,
                              summaryExcelCommands(this, kTag, _dialogs.pickFolder, [this](bool busy) {
                              // The busy flag is changed only through this callback, not by
                              // exportToExcel() itself. The false call ends the export: the menu
                              // is rendered as idle first and exportFinished() is emitted after
                              // that.
                              _exporting = busy;
                              render();
                              if (!busy)
                                  emit exportFinished();
                          }));
}

// Checks in turn for a running operation, a session, a selection and a storage path, and tells the
// user about each of the last three. The printing flag is raised only after all of them, so no
// early return can leave the screen busy.
void SummaryReportFormsScreen::print(FormPrintKind kind)
{
    if (isBusy())
        return;
    const auto scope = _context->find<OrvantaSessionScope>();
    if (!scope) {
        OrvantaNotice::show(this, QStringLiteral("Нет данных сессии"));
        return;
    }
    const auto selection = resolveSelection();
    if (!selection) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите форму"));
        return;
    }
    FormPrintArgs args;
    // Resolving the active storage entry can throw; the reason is shown as a notice and printing
    // does not start.
    try {
        args.storageRoot = scope->config().resolvedActiveEntry(scope->data().applicationRoot).path;
    } catch (const std::exception &e) {
        OrvantaNotice::show(this, QStringLiteral("Печать формы: ") + exceptionText(e));
        return;
    }
    args.appRoot = scope->data().applicationRoot;
    args.year = scope->config().year;
    args.unitTitle = _reportTitle.value_or(QStringLiteral("свод %1").arg(_summaryReportId));
    args.formId = selection->form.id;
    args.formName = selection->form.formName;
    args.kind = kind;
    args.summaryReportId = _summaryReportId;
    _printing = true;
    render();
    QPointer<SummaryReportFormsScreen> self(this);
    // The completion callback holds the screen through a guarded pointer, because the command may
    // end after the screen is gone.
    runFormPrintCommand(this, _viewModel->printing(), args, QStringLiteral("Печать формы свода"), kTag, {}, [self] {
                            if (!self)
                                return;
                            self->_printing = false;
                            self->render();
                            emit self->printFinished();
                        });
}

// Common frame for both recalculations: raises the flag, opens the progress dialog and calls start
// with a success and a failure callback. start must lead to one of the two being called, as only
// they lower _recalculating; otherwise the commands stay blocked. recalculationFinished() carries
// true for success and false for failure.
void SummaryReportFormsScreen::runRecalculate(
    std::function<void(std::function<void()>, SummaryReportFormsViewModel::Failure)> start, const QString &doneMessage,
    const QString &title)
{
    // The callers have tested this already, but their confirmation runs an event loop in which
    // another operation could have begun.
    if (isBusy())
        return;
    _recalculating = true;
    render();
    _progress = new RecalculationProgressDialog(this, title, QStringLiteral("Суммирование…"), 280);
    _progress->setAttribute(Qt::WA_DeleteOnClose);
    _progress->open();
    const auto finish = [this](bool ok) {
        // The dialog deletes itself on close, so it may be gone before the work ends.
        if (_progress)
            _progress->finish();
        _recalculating = false;
        render();
        emit recalculationFinished(ok);
    };
    start(
        [this, doneMessage, finish] {
            OrvantaNotice::show(this, doneMessage);
            finish(true);
        },
        [this, title, finish](const QString &message) {
            AppLogger::instance().error(title, kTag, message);
            OrvantaNotice::show(this, QStringLiteral("Не удалось выполнить пересчёт: ") + message);
            finish(false);
        });
}

// Needs a session year and the user's consent. The year is taken before the question, so the run
// uses the year that was current when the command was given.
void SummaryReportFormsScreen::recalculateSummaryReport()
{
    const auto year = sessionYear();
    if (!year || isBusy())
        return;
    QPointer<SummaryReportFormsScreen> self(this);
    // The order of the test matters: self is examined after the modal question returns, so a «Да»
    // given while the screen was being destroyed starts nothing.
    if (!_dialogs.confirm(this, QStringLiteral("Пересчитать?"), QStringLiteral("Пересчитать весь отчёт полностью?"))
        || !self)
        return;
    const int y = *year;
    runRecalculate([this, y](auto done, auto failed) { _viewModel->recalculateReport(y, done, failed); },
                   QStringLiteral("Пересчёт отчёта закончен"), QStringLiteral("Пересчитать отчет"));
}

// With a table selected this still recalculates the whole form that owns it; with no selection it
// does nothing.
void SummaryReportFormsScreen::recalculateSelectedForm()
{
    if (const auto selection = resolveSelection())
        recalculateSummaryForm(selection->form);
}

// Overwrites the form's earlier data, hence the question. The reference must stay valid while that
// question is open; both callers here pass a record from their own local selection.
void SummaryReportFormsScreen::recalculateSummaryForm(const FormDataFormSummary &form)
{
    const auto year = sessionYear();
    if (!year || isBusy())
        return;
    QPointer<SummaryReportFormsScreen> self(this);
    if (!_dialogs.confirm(this, QStringLiteral("Пересчитать?"),
                          QStringLiteral("Пересчитать все таблицы формы «%1»?\n\nВведённые ранее данные будут "
                                         "перезаписаны.")
                              .arg(form.formName))
        || !self)
        return;
    // The id is copied out so that the stored work does not refer to the caller's record.
    const qint64 formId = form.id;
    const int y = *year;
    runRecalculate([this, formId, y](auto done, auto failed) { _viewModel->recalculateForm(formId, y, done, failed); },
                   QStringLiteral("Пересчёт формы закончен"), QStringLiteral("Пересчитать форму"));
}

// Runs one kind of control over the summary's data, with a progress dialog that can cancel it.
// Names, form id and year are taken at the start, so a later change of selection does not alter
// the check or its captions. Success, cancellation and failure all close the dialog, lower
// _checking, render and emit checkFinished().
void SummaryReportFormsScreen::runControlCheck(FormEntryControlCheckKind kind)
{
    const auto year = sessionYear();
    if (isBusy() || !year)
        return;
    const auto selection = resolveSelection();
    // Only the full check can run without a selection; its form id is then empty and both names
    // are blank.
    if (kind != FormEntryControlCheckKind::globalAll && !selection)
        return;
    const QString formName = selection ? selection->form.formName : QString();
    const QString tableName = selection && selection->table ? selection->table->tableName : QString();
    const std::optional<qint64> formId = selection ? std::optional<qint64>(selection->form.id) : std::nullopt;
    // Works on a copy, because calculated forms are removed and the rest reordered, while the tree
    // still needs _forms as loaded.
    QList<FormDataFormSummary> entered = _forms;
    entered.removeIf([](const FormDataFormSummary &f) { return f.calculated; });
    // Orders by sort and then by id: forms with sort and id (2, 5), (1, 9) and (2, 3) are passed
    // on as 9, 3, 5.
    std::stable_sort(entered.begin(), entered.end(), [](const FormDataFormSummary &a, const FormDataFormSummary &b) {
        return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
    });

    _checking = true;
    render();
    // The dialog sets this flag and the check polls it. It is atomic because the two may be on
    // different threads, and shared because either side may outlive the other.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    // Cancelling only raises the flag. The screen stays busy until the check notices it and
    // reports back.
    auto *dialog = new FormEntryControlsProgressDialog(checkTitle(kind), [cancelled] { *cancelled = true; }, this);
    const auto post = FormEntryControlsProgressDialog::poster(dialog);
    post({QStringLiteral("Подготовка…"), 0, 0});
    dialog->open();
    QPointer<FormEntryControlsProgressDialog> dialogGuard(dialog);

    SummaryControlCheckRequest check;
    check.kind = kind;
    check.formName = formName;
    check.tableName = tableName;
    check.formId = formId;
    check.entered = entered;
    check.year = *year;
    _viewModel->checkControls(
        check, post, [cancelled] { return cancelled->load(); },
        [this, dialogGuard, kind, tableName, formName](SummaryControlCheckOutcome outcome) {
            // The dialog may have been closed and deleted by now, so it is reached through the
            // guarded pointer.
            if (dialogGuard)
                dialogGuard->finish();
            _checking = false;
            // A cancelled check leaves the previous violations, row and tick as they were; only a
            // completed one replaces them.
            if (outcome.cancelled) {
                OrvantaNotice::show(this, QStringLiteral("Проверка контроля прервана"));
            } else {
                _violations = outcome.violations;
                _currentIndex = form_table_control_violation_steps::firstDataIndex(_violations);
                // Must be set before the window is opened, since openViolationsWindow() chooses
                // its caption by this value.
                _lastCheckKind = kind;
                openViolationsWindow(tableName, formName);
                OrvantaNotice::show(this, form_table_control_violation_steps::resultNotice(_violations));
            }
            render();
            emit checkFinished();
            const int notComputed = form_table_control_violation_steps::notComputedCount(_violations);
            // The cancelled test is needed besides the count, because after a cancellation the
            // count describes the previous check. An unset explainNotComputed hook turns the
            // explanation off.
            if (!outcome.cancelled && notComputed > 0 && _dialogs.explainNotComputed) {
                // After the progress dialog has gone, so that the two never stack.
                const int lines = form_table_control_violation_steps::dataLineCount(_violations);
                QPointer<SummaryReportFormsScreen> self(this);
                // The counts are captured by value, so the text still fits this check if the user
                // closes the violations window first, which clears the list.
                QTimer::singleShot(0, this, [self, notComputed, lines] {
                    if (self)
                        self->_dialogs.explainNotComputed(self, notComputed, lines);
                });
            }
        },
        [this, dialogGuard](const QString &message) {
            // A failure is logged and shown, and the results of an earlier check stay untouched.
            if (dialogGuard)
                dialogGuard->finish();
            _checking = false;
            AppLogger::instance().error(QStringLiteral("Проверка контроля свода"), kTag, message);
            OrvantaNotice::show(this, QStringLiteral("Проверка контроля: ") + message);
            render();
            emit checkFinished();
        });
}

// Builds the caption and the navigation callbacks, then opens the window on the current violations
// and row. Without a session the year and storage title are left unset, and the window still
// opens.
void SummaryReportFormsScreen::openViolationsWindow(const QString &tableName, const QString &formName)
{
    FormTableControlErrorsPanelCaption caption;
    const auto scope = _context->find<OrvantaSessionScope>();
    if (scope) {
        caption.year = scope->config().year;
        // The storage title is only part of the heading, so a storage that cannot be resolved
        // leaves it out instead of stopping the results from being shown.
        try {
            caption.storageTitle = scope->config().resolvedActiveEntry(scope->data().applicationRoot).title;
        } catch (const std::exception &) {
        }
    }
    caption.reportLevelTitle = QStringLiteral("Годовой");
    if (scope && scope->config().activeSubReportId) {
        // The heading keeps "Годовой" when the level's title cannot be read.
        if (const auto title = _viewModel->activeLevelTitle(*scope->config().activeSubReportId))
            caption.reportLevelTitle = *title;
    }
    caption.entityTitle = _reportTitle;
    // The fallback value only gives the switch something to work on; if no check kind is set, the
    // label is replaced after the switch.
    switch (_lastCheckKind.value_or(FormEntryControlCheckKind::globalAll)) {
    case FormEntryControlCheckKind::interTable:
        // A check started from a form node has no table name, so the form's name is shown instead.
        caption.contextLabel = tableName.trimmed().isEmpty() ? formName : tableName;
        break;
    case FormEntryControlCheckKind::interForm:
        caption.contextLabel = formName.trimmed().isEmpty() ? QStringLiteral("форма") : formName;
        break;
    case FormEntryControlCheckKind::globalAll:
        caption.contextLabel = QStringLiteral("все формы");
        break;
    }
    if (!_lastCheckKind)
        caption.contextLabel = QStringLiteral("контроль");
    QPointer<SummaryReportFormsScreen> self(this);
    FormTableControlErrorsOverlayActions actions;
    // The caption is copied and stays as it was on opening, while the row and violations are read
    // from the screen at each call.
    const auto sync = [self, caption] {
        if (self)
            self->_violationsWindow->syncDisplay(caption, self->_currentIndex, self->_violations);
    };
    actions.onSelectIndex = [self, sync](int index) {
        // An empty list must be ruled out before the clamp, whose upper bound would be -1, below
        // its lower bound of 0. With 12 rows, index 20 becomes 11 and -3 becomes 0.
        if (!self || self->_violations.isEmpty())
            return;
        const int i = std::clamp(index, 0, int(self->_violations.size()) - 1);
        if (self->_violations[i].controlId == 0)
            return; // a section header
        self->_currentIndex = i;
        sync();
    };
    // Shared by the previous and next buttons. stepDataIndex() picks the target row, and when it
    // returns the current one there is nothing to redraw.
    const auto step = [self, sync](int delta) {
        if (!self)
            return;
        const int next =
            form_table_control_violation_steps::stepDataIndex(self->_violations, self->_currentIndex, delta);
        if (next != self->_currentIndex) {
            self->_currentIndex = next;
            sync();
        }
    };
    actions.onPrevious = [step] { step(-1); };
    actions.onNext = [step] { step(+1); };
    // Closing the window discards the results. The render afterwards removes the tick from the
    // control menu, which follows _lastCheckKind.
    actions.onClose = [self] {
        if (!self)
            return;
        self->_lastCheckKind.reset();
        self->_violations.clear();
        self->_currentIndex = 0;
        self->render();
    };
    _violationsWindow->ensureOpen(window(), actions, caption, _currentIndex, _violations);
}
