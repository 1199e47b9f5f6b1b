/*
 * Shows the summary reports beside a tree of calculated forms and runs recalculation, printing,
 * Excel output and table opening for the chosen pair. The view model owns the lists and the chosen
 * report; the screen keeps the selected tree key, the cache of tables per form and the flags for
 * work under way. Changes lead to render(), which redraws the page, list, menu and tree from that
 * state. The long commands turn the key into current rows through resolveSelection(), raise their
 * flag, and clear it and render again when the work ends.
 */
#include "features/calculated_forms/presentation/calculated_forms_screen.h"

#include "core/router/orvanta_router.h"
#include "core/utils/record_order.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/form_transfer/presentation/form_excel_export_flow.h"
#include "features/form_printing/presentation/form_print_command.h"
#include "features/form_data_entry/domain/form_tree_keys.h"
#include "features/form_data_entry/presentation/form_tables_tree.h"
#include "features/summary_reports/presentation/recalculation_progress_dialog.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "shared/services/logging/app_logger.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTag = QStringLiteral("CalculatedForms");

QFrame *bordered(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

} // namespace

// Gives true for "Да" and false for "Нет". Qt treats the only button with the reject role as the
// Escape button, so Escape or closing the window also counts as "Нет"; the empty result is left
// for a box that ends with no button clicked.
std::optional<bool> CalculatedFormsScreenDialogs::showQuestion(QWidget *parent, const QString &title,
                                                               const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton *no = box.addButton(QStringLiteral("Нет"), QMessageBox::RejectRole);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::AcceptRole);
    box.setDefaultButton(yes);
    box.exec();
    if (box.clickedButton() == yes)
        return true;
    if (box.clickedButton() == no)
        return false;
    return std::nullopt;
}

std::optional<QString> CalculatedFormsScreenDialogs::showNodeMenu(QWidget *parent, const QPoint &globalPos)
{
    QMenu menu(parent);
    // The action carries an id as data, and the caller compares that id, so the visible label can
    // change without breaking the choice. Leaving the menu without a choice gives an empty result.
    menu.addAction(QStringLiteral("Пересчитать форму"))->setData(QStringLiteral("recalculate_form"));
    QAction *chosen = menu.exec(globalPos);
    if (!chosen)
        return std::nullopt;
    return chosen->data().toString();
}

std::optional<QString> CalculatedFormsScreenDialogs::pickExcelFolder(QWidget *parent)
{
    return pickExcelExportDirectory(parent);
}

// The table cache gets callbacks that read a form's tables through the view model, redraw the
// screen and emit tablesLoaded. The widgets are created once here; what they show is set in
// render().
CalculatedFormsScreen::CalculatedFormsScreen(std::shared_ptr<const AppContext> context,
                                             std::shared_ptr<CalculatedFormsViewModel> viewModel, Dialogs dialogs,
                                             QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(std::move(viewModel)), _dialogs(std::move(dialogs)),
      _tables(this, {[this](qint64 formId) { return _viewModel->loadTables(formId); },
                     [this](qint64) { render(); }, [this](qint64 formId) { emit tablesLoaded(formId); }, {}})
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *breadcrumb = new OrvantaBreadcrumbBar(this);
    breadcrumb->setTitle(QStringLiteral("Заполнение и контроль рассчитываемых форм (ф47)"));
    // The breadcrumb's callback looks the router up when it is called. A weak pointer keeps the
    // bar from prolonging the context's life, and once the context is gone the callback returns
    // null.
    const std::weak_ptr<const AppContext> weak = _context;
    breadcrumb->navigateWithRouter([weak]() -> OrvantaRouter * {
        const auto c = weak.lock();
        return c ? c->router() : nullptr;
    });
    auto *refresh = new QToolButton(this);
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setToolTip(QStringLiteral("Обновить"));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { _viewModel->load(); });
    breadcrumb->addTrailing(refresh);
    layout->addWidget(breadcrumb);

    // The pages are added in the order render() selects them by index: 0 waiting, 1 error, 2 the
    // two panels.
    _pages = new QStackedWidget(this);
    auto *waiting = new QWidget(_pages);
    auto *waitingLayout = new QVBoxLayout(waiting);
    auto *bar = new QProgressBar(waiting);
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    waitingLayout->addStretch();
    waitingLayout->addWidget(bar, 0, Qt::AlignCenter);
    waitingLayout->addStretch();
    _pages->addWidget(waiting);
    _errorText = new QLabel(_pages);
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setWordWrap(true);
    _errorText->setStyleSheet(QStringLiteral("color: #c62828;"));
    _pages->addWidget(_errorText);

    auto *panels = new QWidget(_pages);
    auto *row = new QHBoxLayout(panels);
    row->setContentsMargins(12, 12, 12, 12);
    QFrame *left = bordered(panels);
    auto *leftLayout = new QVBoxLayout(left);
    auto *leftHeading = new QLabel(QStringLiteral("Сводные отчёты (для ф47)"), left);
    leftHeading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    leftLayout->addWidget(leftHeading);
    _summaryHint = new QLabel(QStringLiteral("Нет отчётов с флагом «Использовать для рассчитываемых форм». Включите его в "
                                             "корректировке сводного отчёта."),
                              left);
    _summaryHint->setAlignment(Qt::AlignCenter);
    _summaryHint->setWordWrap(true);
    leftLayout->addWidget(_summaryHint, 1);
    _summaries = new QListWidget(left);
    _summaries->setFrameShape(QFrame::NoFrame);
    _summaries->setSelectionMode(QAbstractItemView::SingleSelection);
    _summaries->setFocusPolicy(Qt::NoFocus);
    _summaries->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid palette(midlight); padding: "
                                             "3px 8px; font-weight: 600; }"
                                             "QListWidget::item:selected { background: palette(highlight); color: white; }"));
    // The item carries the report's id, so nothing here depends on row positions. A click only
    // tells the view model; the highlight is set again from its state in render().
    connect(_summaries, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        _viewModel->selectSummaryReport(item->data(Qt::UserRole).toLongLong());
    });
    leftLayout->addWidget(_summaries, 1);
    row->addWidget(left, 1);

    QFrame *right = bordered(panels);
    auto *rightLayout = new QVBoxLayout(right);
    auto *rightHeading = new QLabel(QStringLiteral("Рассчитываемые формы"), right);
    rightHeading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    rightLayout->addWidget(rightHeading);
    _menu = new OrvantaMenuBarRow(right);
    rightLayout->addWidget(_menu);
    _tree = new OrvantaTreeView(right);
    rightLayout->addWidget(_tree, 1);
    row->addWidget(right, 1);
    _pages->addWidget(panels);
    layout->addWidget(_pages, 1);

    connect(_viewModel.get(), &CalculatedFormsViewModel::stateChanged, this, &CalculatedFormsScreen::render);
    // _progress is empty before the first run and once the window, which deletes itself on
    // closing, is gone, so both handlers check it.
    connect(_viewModel.get(), &CalculatedFormsViewModel::recalculationProgress, this, [this](const QString &text) {
        if (_progress)
            _progress->setText(text);
    });
    connect(_viewModel.get(), &CalculatedFormsViewModel::recalculationFinished, this,
            [this](bool ok, const QString &message) {
                OrvantaNotice::show(this, ok ? QStringLiteral("Пересчёт формы закончен")
                                             : QStringLiteral("Не удалось выполнить пересчёт: ") + message);
                if (_progress)
                    _progress->finish();
                // Cleared before render(), which enables the menu entries by way of isBusy(). The
                // signal comes last, so its listeners see the screen already redrawn.
                _recalculating = false;
                render();
                emit recalculationFinished(ok);
            });
    // The debug print entry exists only in admin mode, so a change of mode has to rebuild the
    // menu. Without the service the entry is left out.
    if (const auto admin = _context ? _context->find<AdminModeService>() : nullptr)
        connect(admin.get(), &AdminModeService::changed, this, [this] { render(); });
    render();
}

CalculatedFormsScreen::~CalculatedFormsScreen() = default;

RecalculationProgressDialog *CalculatedFormsScreen::progressDialog() const
{
    return _progress.data();
}

void CalculatedFormsScreen::render()
{
    const CalculatedFormsState &state = _viewModel->state();
    // A changed generation number makes the cached tables and the selected key outdated, so they
    // are dropped before anything below is drawn from them.
    if (_viewModel->formsGeneration() != _seenGeneration) {
        _seenGeneration = _viewModel->formsGeneration();
        _tables.clear();
        _selectedKey.reset();
    }
    // The waiting page appears only while there is nothing to show: a reload with rows already
    // present keeps the panels in view. An error takes over the page once loading has ended, even
    // if lists are still held.
    if (state.loading && state.summaryReports.isEmpty() && state.calculatedForms.isEmpty())
        _pages->setCurrentIndex(0);
    else if (!state.loading && state.errorMessage) {
        _errorText->setText(*state.errorMessage);
        _pages->setCurrentIndex(1);
    } else
        _pages->setCurrentIndex(2);
    _summaryHint->setVisible(state.summaryReports.isEmpty());
    _summaries->setVisible(!state.summaryReports.isEmpty());
    // The blocker lives until render() returns, so clearing and refilling the list emits no
    // signals of its own.
    const QSignalBlocker block(_summaries);
    _summaries->clear();
    for (const CalculatedFormsSummaryRow &r : state.summaryReports) {
        auto *item = new QListWidgetItem(r.title, _summaries);
        item->setData(Qt::UserRole, r.id);
        QFont font = item->font();
        font.setWeight(QFont::DemiBold);
        item->setFont(font);
        item->setSelected(state.selectedSummaryReportId == r.id);
    }
    buildMenuBar();
    buildTree();
}

// Looks the selected key up in the current lists each time, so callers get copies of present rows.
// The result is empty with no key, with a key that cannot be parsed and with a form that is no
// longer listed.
std::optional<CalculatedFormsScreen::Selection> CalculatedFormsScreen::resolveSelection() const
{
    if (!_selectedKey)
        return std::nullopt;
    const auto key = parseFormTreeKey(*_selectedKey);
    if (!key)
        return std::nullopt;
    const QList<CalculatedFormsFormRow> &forms = _viewModel->state().calculatedForms;
    const auto form =
        std::find_if(forms.begin(), forms.end(), [&](const CalculatedFormsFormRow &f) { return f.id == key->formId; });
    if (form == forms.end())
        return std::nullopt;
    Selection selection{*form, std::nullopt};
    // A table that is not in the cache leaves selection.table empty, and the form alone is
    // returned. Commands for a whole form still work then, while the Excel output by table stays
    // disabled.
    if (key->tableId) {
        for (const CalculatedFormsTableRow &t : _tables.value(key->formId))
            if (t.id == *key->tableId)
                selection.table = t;
    }
    return selection;
}

void CalculatedFormsScreen::select(const QString &key)
{
    // render() drops the key again if the generation has changed since the last drawing, so
    // callers must resolve the selection afterwards instead of assuming that the key holds.
    _selectedKey = key;
    render();
}

void CalculatedFormsScreen::ensureTablesLoaded(qint64 formId, std::function<void()> done)
{
    _tables.ensure(formId, std::move(done));
}

void CalculatedFormsScreen::buildTree()
{
    const CalculatedFormsState &state = _viewModel->state();
    OrvantaTreeViewConfig config;
    QList<FormTablesTreeForm> formNodes;
    config.selectionMode = OrvantaTreeSelectionMode::anyNode;
    config.selectedKey = _selectedKey;
    if (state.loading && state.calculatedForms.isEmpty()) {
        config.loading = true;
    } else if (state.calculatedForms.isEmpty()) {
        config.emptyMessage = QStringLiteral("Нет форм с флагом «рассчитываемая» в справочнике отчётных форм.");
    } else {
        // Sorts a copy, because state is a const reference into the view model. The order is by
        // sort value, with the id deciding between equal ones.
        QList<CalculatedFormsFormRow> forms = state.calculatedForms;
        std::stable_sort(forms.begin(), forms.end(), [](const CalculatedFormsFormRow &a, const CalculatedFormsFormRow &b) {
            return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
        });
        for (const CalculatedFormsFormRow &f : forms) {
            // The tables start as an empty optional, meaning they have not been read. Once the
            // form is in the cache the optional holds a list, even an empty one, which keeps "no
            // tables" apart from "not read".
            FormTablesTreeForm node{f.id, f.formName + QStringLiteral(" - ") + f.title, std::nullopt};
            if (const auto tables = _tables.all().constFind(f.id); tables != _tables.all().constEnd()) {
                node.tables.emplace();
                for (const CalculatedFormsTableRow &t : *tables)
                    node.tables->append({t.id, t.tableName + QStringLiteral(" - ") + t.title});
            }
            formNodes.append(std::move(node));
        }
    }
    fillFormTablesTree(config, this, formNodes,
                       {[this](const QString &key) { select(key); },
                        [this](qint64 formId, std::function<void()> done) { ensureTablesLoaded(formId, std::move(done)); },
                        [this](qint64 tableId) { openTable(tableId); },
                        [this](const QString &key, const QPoint &pos) { showNodeContextMenu(key, pos); }});
    _tree->setConfig(std::move(config));
}

void CalculatedFormsScreen::buildMenuBar()
{
    // The entries work when a report and a form are chosen and nothing else is running. The value
    // is fixed when the menu is built, so a change in one of the three needs another render().
    const bool ready = _viewModel->state().selectedSummaryReportId && resolveSelection() && !isBusy();
    OrvantaMenuEntry recalc = OrvantaMenuEntry::item(QStringLiteral("Пересчитать форму"),
                                                     QStringLiteral("calculated_forms_recalculate_form"),
                                                     [this] { recalculateSelectedForm(); }, ready);
    recalc.icon = style()->standardIcon(QStyle::SP_MediaPlay);
    const auto admin = _context ? _context->find<AdminModeService>() : nullptr;
    const auto printItem = [this, ready](const QString &title, const QString &id, FormPrintKind kind) {
        return OrvantaMenuEntry::item(title, id, [this, kind] { print(kind); }, ready);
    };
    QList<OrvantaMenuEntry> prints{
        printItem(QStringLiteral("Черновая"), QStringLiteral("calculated_forms_print_draft"), FormPrintKind::draft)};
    if (admin && admin->isAdminMode())
        prints << printItem(QStringLiteral("Отладочная"), QStringLiteral("calculated_forms_print_debug"),
                            FormPrintKind::debug);
    prints << printItem(QStringLiteral("Для отчета"), QStringLiteral("calculated_forms_print_official"),
                        FormPrintKind::official)
           << OrvantaMenuEntry::divider()
           << printItem(QStringLiteral("Протокол"), QStringLiteral("calculated_forms_print_protocol"),
                        FormPrintKind::protocol);
    OrvantaMenuEntry printMenu =
        OrvantaMenuEntry::submenu(QStringLiteral("Печать формы"), QStringLiteral("calculated_forms_print"), prints);
    printMenu.enabled = ready;
    // resolveSelection() can be dereferenced here because ready already proved that it has a
    // value, and && does not evaluate it otherwise.
    const bool tableReady = ready && resolveSelection()->table.has_value();
    const auto excelItem = [](const QString &title, const QString &id, bool enabled, const QString &tip,
                              const QString &disabledTip, std::function<void()> action) {
        OrvantaMenuEntry e = OrvantaMenuEntry::item(title, id, std::move(action), enabled);
        e.tooltip = enabled ? tip : disabledTip;
        return e;
    };
    OrvantaMenuEntry excel = OrvantaMenuEntry::submenu(
        QStringLiteral("Вывод в Excel"), QStringLiteral("calculated_forms_excel"),
        {excelItem(QStringLiteral("Вся форма по тек. ЛПУ/своду"), QStringLiteral("calculated_forms_excel_current"),
                   ready, QStringLiteral("Книга Excel по данным текущего свода (лист на таблицу)"),
                   QStringLiteral("Выберите свод и форму"), [this] { exportToExcel(SummaryExcelOutput::formOfSummary); }),
         excelItem(QStringLiteral("Вся форма по входящим ЛПУ/сводам"),
                   QStringLiteral("calculated_forms_excel_incoming_form"), ready,
                   QStringLiteral("Отдельный файл на каждое ЛПУ из состава свода"),
                   QStringLiteral("Выберите свод и форму"), [this] { exportToExcel(SummaryExcelOutput::formPerIncomingUnit); }),
         excelItem(QStringLiteral("Таблица по входящим ЛПУ/сводам"),
                   QStringLiteral("calculated_forms_excel_incoming_table"), tableReady,
                   QStringLiteral("Одна книга: лист на каждое ЛПУ из состава свода"), QStringLiteral("Выберите таблицу"),
                   [this] { exportToExcel(SummaryExcelOutput::tablePerIncomingUnit); })});
    excel.enabled = ready;
    _menu->setContent({}, {printMenu, excel, recalc}, {});
}

// The number serves as a name when the report is not in the list: id 7 gives "свод 7".
QString CalculatedFormsScreen::summaryTitle(qint64 summaryReportId) const
{
    for (const CalculatedFormsSummaryRow &r : _viewModel->state().summaryReports)
        if (r.id == summaryReportId)
            return r.title;
    return QStringLiteral("свод %1").arg(summaryReportId);
}

void CalculatedFormsScreen::exportToExcel(SummaryExcelOutput output)
{
    if (isBusy())
        return;
    const auto scope = _context ? _context->find<OrvantaSessionScope>() : nullptr;
    const auto summary = _viewModel->state().selectedSummaryReportId;
    // The title is passed as a function so that *summary is not read here, where no report may be
    // chosen. Without a session scope the year is passed empty, and an empty target ends the
    // command.
    const auto target = summaryExcelTarget(this, output, resolveSelection(), summary,
                                           scope ? std::optional<int>(scope->config().year) : std::nullopt,
                                           [&] { return summaryTitle(*summary); });
    if (!target)
        return;
    runSummaryExcelOutput(output, this, SummaryExcelExportsViewModel(_context), *target,
                          summaryExcelCommands(this, kTag, _dialogs.pickFolder, [this](bool busy) {
                              // The busy flag is set before render() so that the menu follows it,
                              // and exportFinished goes out only at the end, after the menu has
                              // been redrawn.
                              _exporting = busy;
                              render();
                              if (!busy)
                                  emit exportFinished();
                          }));
}

void CalculatedFormsScreen::print(FormPrintKind kind)
{
    if (isBusy())
        return;
    const auto scope = _context ? _context->find<OrvantaSessionScope>() : nullptr;
    if (!scope) {
        OrvantaNotice::show(this, QStringLiteral("Нет данных сессии"));
        return;
    }
    const auto selection = resolveSelection();
    const auto summary = _viewModel->state().selectedSummaryReportId;
    if (!selection || !summary) {
        OrvantaNotice::show(this, QStringLiteral("Сначала выберите форму"));
        return;
    }
    const QString unit = summaryTitle(*summary);
    FormPrintArgs args;
    // Resolving the storage path can throw. It runs before _printing is set, so the early return
    // leaves no busy flag behind.
    try {
        args.storageRoot = scope->config().resolvedActiveEntry(scope->data().applicationRoot).path;
    } catch (const std::exception &e) {
        OrvantaNotice::show(this, QStringLiteral("Печать формы: ") + exceptionText(e));
        return;
    }
    args.appRoot = scope->data().applicationRoot;
    args.year = scope->config().year;
    args.unitTitle = unit;
    args.formId = selection->form.id;
    args.formName = selection->form.formName;
    args.kind = kind;
    args.summaryReportId = *summary;
    _printing = true;
    render();
    // The completion callback may run after the screen has been destroyed, so it goes through a
    // guarded pointer rather than this.
    QPointer<CalculatedFormsScreen> self(this);
    runFormPrintCommand(this, _viewModel->printing(), std::move(args), QStringLiteral("Печать рассчитываемой формы"), kTag, {}, [self] {
                            if (!self)
                                return;
                            self->_printing = false;
                            self->render();
                            emit self->printFinished();
                        });
}

void CalculatedFormsScreen::openTable(qint64 tableId)
{
    // The route needs both ids: report 4 and table 12 make it contain table/4/12. Without a report
    // or a router the request is ignored.
    const auto summary = _viewModel->state().selectedSummaryReportId;
    if (!summary || !_context || !_context->router())
        return;
    _context->router()->push(
        QStringLiteral("/summary-reports/table/%1/%2?return=calculated-forms").arg(*summary).arg(tableId));
}

void CalculatedFormsScreen::showNodeContextMenu(const QString &key, const QPoint &globalPos)
{
    select(key);
    const auto selection = resolveSelection();
    const auto summary = _viewModel->state().selectedSummaryReportId;
    if (!selection || isBusy() || !summary)
        return;
    // The menu runs its own event loop, during which the screen may be destroyed or the lists
    // reloaded. Hence the check of self and the use of the copies taken before it opened.
    QPointer<CalculatedFormsScreen> self(this);
    const auto chosen = _dialogs.nodeMenu(this, globalPos);
    if (self && chosen == QStringLiteral("recalculate_form"))
        recalculateForm(selection->form, *summary);
}

void CalculatedFormsScreen::recalculateSelectedForm()
{
    const auto selection = resolveSelection();
    const auto summary = _viewModel->state().selectedSummaryReportId;
    if (selection && summary)
        recalculateForm(selection->form, *summary);
}

// Asks twice, then starts the run; the recalculationFinished handler set up in the constructor
// ends it. Both callers pass their own copy as form, so the reference stays valid if the lists
// reload while a question is open.
void CalculatedFormsScreen::recalculateForm(const CalculatedFormsFormRow &form, qint64 summaryReportId)
{
    const auto scope = _context ? _context->find<OrvantaSessionScope>() : nullptr;
    if (isBusy() || !scope)
        return;
    const int year = scope->config().year;
    QPointer<CalculatedFormsScreen> self(this);
    // Only an explicit "Да" goes on. self is tested after the question, since the screen can be
    // destroyed while it is open.
    if (_dialogs.ask(this, QStringLiteral("Пересчитать?"),
                     QStringLiteral("Пересчитать все таблицы формы «%1»?\n\nВведённые ранее данные будут перезаписаны.")
                         .arg(form.formName))
            != std::optional<bool>(true)
        || !self)
        return;
    // Here "Нет" and an empty answer do not cancel: the recalculation runs without rounding.
    const bool round = _dialogs.ask(this, QStringLiteral("Округлять результат?"), QStringLiteral("Округлять результат?")) == std::optional<bool>(true);
    if (!self)
        return;
    _recalculating = true;
    render();
    // The window is created and stored before recalculateForm() is called, so that the first
    // progress text has somewhere to go. open() returns at once, unlike exec(), which leaves this
    // function free to start the work.
    _progress = new RecalculationProgressDialog(this, QStringLiteral("Пересчитать форму"), QStringLiteral("Расчёт…"), 320);
    _progress->setAttribute(Qt::WA_DeleteOnClose);
    _progress->open();
    _viewModel->recalculateForm(form.id, round, summaryReportId, year);
}
