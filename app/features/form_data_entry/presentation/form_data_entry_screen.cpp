/*
 * Shows the organisation tree beside the forms of the chosen organisation and opens a form's
 * tables. Each stateChanged signal from the view model leads to onStateChanged(), which picks the
 * visible page and rebuilds both trees and the menus from the current state. Table lists are
 * loaded per form on demand and cached until another organisation is selected. Coming back from a
 * table runs the chain in reverse: find the organisation, wait for its forms, load the tables,
 * highlight the table. Callbacks that may outlive the screen hold a QPointer to it and check it
 * first.
 */
#include "features/form_data_entry/presentation/form_data_entry_screen.h"

#include "core/async/ui_async.h"
#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/form_printing/presentation/form_print_command.h"
#include "features/form_data_entry/domain/form_tree_keys.h"
#include "features/form_data_entry/presentation/form_tables_tree.h"
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "features/form_transfer/presentation/hospital_import_options.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/api/server_connection_error.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/widgets/server_connection_lost_view.h"
#include "shared/presentation/tree/orvanta_tree_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The key is "a" plus the id, so node 15 becomes "a15"; rebuildAdminTree() must build its selected
// key the same way. The bare id travels in value and is read back on selection.
OrvantaTreeNodeData adminNodeData(const OrganisationTreeNode &node)
{
    OrvantaTreeNodeData data;
    data.key = QStringLiteral("a%1").arg(node.id);
    data.title = node.title;
    data.value = node.id;
    for (const OrganisationTreeNode &child : node.children)
        data.children << adminNodeData(child);
    return data;
}

// Searches depth first. With leavesOnly, a branch that has the id is passed over but its children
// are still searched. The result points into the given list and is valid only while that list is
// unchanged; findAdminNode() therefore hands out a copy.
const OrganisationTreeNode *findIn(const QList<OrganisationTreeNode> &nodes, qint64 id, bool leavesOnly)
{
    for (const OrganisationTreeNode &node : nodes) {
        if (node.id == id && (!leavesOnly || node.isLeaf()))
            return &node;
        if (const OrganisationTreeNode *found = findIn(node.children, id, leavesOnly))
            return found;
    }
    return nullptr;
}

QFrame *bordered(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

} // namespace

FormDataEntryScreen::FormDataEntryScreen(std::shared_ptr<const AppContext> context,
                                         std::shared_ptr<FormDataEntryViewModel> viewModel, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(std::move(viewModel))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb = new OrvantaBreadcrumbBar(this);
    _breadcrumb->setTitle(QStringLiteral("Заполнение и контроль отчётных форм"));
    // The handlers below capture the context itself rather than the screen, so they share its
    // ownership.
    const auto ctx = _context;
    _breadcrumb->setOnHome([ctx] {
        if (OrvantaRouter *r = ctx->router())
            r->go(QStringLiteral("/"));
    });
    _breadcrumb->setOnBack([ctx] {
        if (OrvantaRouter *r = ctx->router()) {
            // With no page to go back to, the button leads to the home page instead.
            if (r->canPop())
                r->maybePop();
            else
                r->go(QStringLiteral("/"));
        }
    });
    layout->addWidget(_breadcrumb);
    _organisationMenu = new OrvantaMenuBarRow(this);
    layout->addWidget(_organisationMenu);
    _importOptions = new HospitalImportOptionsBar(this);
    _importOptions->setOnClearModeChanged([this](bool onlyChosen) {
        // Clearing only the chosen forms counts only when some are chosen; with an empty choice
        // the flag stays false whatever the bar reports.
        _clearOnlyChosenForms = onlyChosen && !_chosenImportForms.isEmpty();
        rebuildMenus();
    });
    layout->addWidget(_importOptions);
    _errorsWindow = new FormTableControlErrorsOverlayController(this);

    _body = new QStackedWidget(this);
    _progress = new QWidget(_body);
    auto *p = new QVBoxLayout(_progress);
    auto *bar = new QProgressBar(_progress);
    // An equal minimum and maximum make Qt show a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    p->addWidget(bar, 0, Qt::AlignCenter);
    _error = new QLabel(_body);
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _panels = new QWidget(_body);
    auto *row = new QHBoxLayout(_panels);
    row->setContentsMargins(8, 8, 8, 8);
    auto *left = bordered(_panels);
    auto *leftLayout = new QVBoxLayout(left);
    _adminTree = new OrvantaTreeView(left);
    leftLayout->addWidget(_adminTree);
    auto *right = bordered(_panels);
    auto *rightLayout = new QVBoxLayout(right);
    auto *heading = new QLabel(QStringLiteral("Отчётные формы"), right);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    rightLayout->addWidget(heading);
    _formsMenu = new OrvantaMenuBarRow(right);
    rightLayout->addWidget(_formsMenu);
    _formsTree = new OrvantaTreeView(right);
    rightLayout->addWidget(_formsTree, 1);
    row->addWidget(left, 1);
    row->addWidget(right, 1);
    _body->addWidget(_progress);
    _body->addWidget(_error);
    _body->addWidget(_panels);
    layout->addWidget(_body, 1);

    connect(_viewModel.get(), &FormDataEntryViewModel::stateChanged, this, &FormDataEntryScreen::onStateChanged);
    // The service may be absent from the context; the menus then simply do not follow its changes.
    if (const auto admin = _context->find<AdminModeService>())
        connect(admin.get(), &AdminModeService::changed, this, &FormDataEntryScreen::rebuildMenus);
    // Draws the state the view model already has, since no signal may follow. It has to come last
    // because it uses the widgets created above.
    onStateChanged();
}

// A return ticket that is already waiting when the screen is created is applied on the first show.
// Until then onStateChanged() leaves tickets alone, because it requires _firstShown.
void FormDataEntryScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_firstShown)
        return;
    _firstShown = true;
    // The zero timer lets the show event finish before the ticket starts changing selections.
    QTimer::singleShot(0, this, [this] {
        if (const auto ticket = _viewModel->state().pendingReturnFromTable)
            applyReturnFromTable(*ticket);
    });
}

std::optional<OrganisationTreeNode> FormDataEntryScreen::findAdminNode(qint64 id, bool leavesOnly) const
{
    if (const OrganisationTreeNode *node = findIn(_viewModel->state().adminTree, id, leavesOnly))
        return *node;
    return std::nullopt;
}

void FormDataEntryScreen::onStateChanged()
{
    const FormDataEntryState &state = _viewModel->state();
    // The progress, error and connection pages are used only while the tree is empty; once it has
    // nodes, the panels stay visible during reloads and errors. An existing connection view also
    // blocks the progress page, so a retry does not make the two alternate.
    if (state.loading && state.adminTree.isEmpty() && !_connectionLost) {
        _body->setCurrentWidget(_progress);
    } else if (state.errorMessage && state.adminTree.isEmpty() && state.connectionLost) {
        // The view is created once and kept across failed attempts.
        if (!_connectionLost) {
            QPointer<FormDataEntryScreen> self(this);
            // Each attempt loads again and ends when that load has ended.
            _connectionLost = new ServerConnectionLostView(
                serverConnectionUserMessage(),
                [self](std::function<void()> ended) {
                    if (!self)
                        return;
                    // The handler must disconnect itself, but its connection is known only after
                    // connect() returns, so both share it through this pointer.
                    auto once = std::make_shared<QMetaObject::Connection>();
                    *once = connect(self->_viewModel.get(), &FormDataEntryViewModel::stateChanged, self,
                                    [self, once, ended] {
                                        // Changes published while the load is still running are
                                        // ignored; the attempt ends with the first one after it.
                                        if (self && !self->_viewModel->state().loading) {
                                            disconnect(*once);
                                            ended();
                                        }
                                    });
                    // Started after the connection is made, so that a load ending at once is still
                    // noticed.
                    self->_viewModel->load();
                },
                3000, _body);
            _body->addWidget(_connectionLost);
        }
        if (_body->currentWidget() != _connectionLost)
            _body->setCurrentWidget(_connectionLost);
    } else if (state.errorMessage && state.adminTree.isEmpty()) {
        _error->setText(*state.errorMessage);
        _body->setCurrentWidget(_error);
    } else {
        _body->setCurrentWidget(_panels);
    }
    // The view goes once a load has ended and either the connection error is gone or the tree has
    // nodes. While a retry runs it stays in place.
    if (_connectionLost && !(state.connectionLost && state.adminTree.isEmpty()) && !state.loading) {
        _body->removeWidget(_connectionLost);
        // removeWidget() does not delete the widget. Deletion is deferred because the view's own
        // retry handler may still call ended() for this same signal.
        _connectionLost->deleteLater();
    }
    const std::optional<qint64> nodeId =
        state.selectedLeaf ? std::optional<qint64>(state.selectedLeaf->id) : std::nullopt;
    // Cached tables are keyed by form id alone, so they hold for one organisation only and are
    // dropped with the highlighted key when the selection changes. This must precede the rebuilds
    // below, which read them.
    if (nodeId != _lastSelectedNodeId) {
        _lastSelectedNodeId = nodeId;
        _selectedFormsKey.reset();
        _tablesByForm.clear();
        _loadsInFlight.clear();
    }
    rebuildAdminTree();
    rebuildFormsTree();
    rebuildMenus();
    // The pending step runs once the selected organisation's load has ended. It is emptied before
    // being called, so a state change raised from inside it cannot run it again. It also has to
    // follow the cache reset above, which would otherwise wipe the table load it starts.
    if (state.selectedLeaf && !state.loading && _afterFormsPublished)
        std::exchange(_afterFormsPublished, {})();
    if (state.pendingReturnFromTable && _firstShown) {
        // The ticket is copied because the state may change before the timer fires, and applying
        // it clears the pending one.
        const FormDataEntryTableReturn ticket = *state.pendingReturnFromTable;
        QTimer::singleShot(0, this, [this, ticket] { applyReturnFromTable(ticket); });
    }
}

void FormDataEntryScreen::rebuildAdminTree()
{
    const FormDataEntryState &state = _viewModel->state();
    OrvantaTreeViewConfig config;
    config.title = QStringLiteral("Административная структура");
    config.showSearch = true;
    config.searchHint = QStringLiteral("Поиск по дереву...");
    config.selectionMode = OrvantaTreeSelectionMode::anyNode;
    config.loading = state.loading && state.adminTree.isEmpty();
    for (const OrganisationTreeNode &node : state.adminTree)
        config.nodes << adminNodeData(node);
    if (state.selectedLeaf)
        config.selectedKey = QStringLiteral("a%1").arg(state.selectedLeaf->id);
    config.onSelected = [this](const OrvantaTreeNodeData &data) {
        // The node is looked up again by id in the current tree, so the handler does not depend on
        // the nodes that existed when it was made. Branches can be selected as well as leaves.
        if (const auto node = findAdminNode(data.value.toLongLong(), false))
            _viewModel->selectLeaf(*node);
    };
    _adminTree->setConfig(std::move(config));
}

void FormDataEntryScreen::rebuildFormsTree()
{
    const FormDataEntryState &state = _viewModel->state();
    OrvantaTreeViewConfig config;
    config.selectionMode = OrvantaTreeSelectionMode::anyNode;
    config.selectedKey = _selectedFormsKey;
    QList<FormTablesTreeForm> forms;
    // Forms are listed only for a leaf; for a branch or no selection the list stays empty and the
    // message asks for a lower-level organisation.
    if (state.selectedLeaf && state.selectedLeaf->isLeaf()) {
        config.title = QStringLiteral("Формы: %1").arg(state.selectedLeaf->title);
        config.loading = state.loading && state.formsForLeaf.isEmpty();
        forms = enteredFormTablesTreeForms(state.formsForLeaf,
                                           [this](qint64 formId) -> std::optional<QList<FormDataTableSummary>> {
                                               const auto tables = _tablesByForm.constFind(formId);
                                               // No value means the tables have not been loaded
                                               // yet, which differs from a loaded form with an
                                               // empty list.
                                               if (tables == _tablesByForm.constEnd())
                                                   return std::nullopt;
                                               return *tables;
                                           });
        config.emptyMessage = QStringLiteral("Для типа выбранного учреждения не назначены отчётные формы для ввода "
                                             "(рассчитываемые формы открываются из раздела ф47).");
    } else {
        config.emptyMessage = QStringLiteral("Выберите медучреждение нижнего уровня слева.");
    }
    fillFormTablesTree(config, this, forms,
                       {[this](const QString &key) { highlightFormsTreeKey(key); },
                        [this](qint64 formId, std::function<void()> done) { ensureTablesLoaded(formId, std::move(done)); },
                        [this](qint64 tableId) { openTable(tableId); },
                        {}});
    _formsTree->setConfig(std::move(config));
}

// Runs done once the form's tables are cached, or once loading them has failed. If two callers ask
// for form 7 in turn, the first starts the load, the second only joins the waiting list, and both
// are called when it ends. A cached form calls done at once, before this method returns.
void FormDataEntryScreen::ensureTablesLoaded(qint64 formId, std::function<void()> done)
{
    if (_tablesByForm.contains(formId)) {
        if (done)
            done();
        return;
    }
    // Must be read before the lines below, since indexing creates the entry that marks a load as
    // running.
    const bool running = _loadsInFlight.contains(formId);
    if (done)
        _loadsInFlight[formId] << done;
    else
        _loadsInFlight[formId];
    if (running)
        return;
    orvanta::async::whenDone(
        _viewModel->loadTablesForForm(formId), this,
        [this, formId](QList<FormDataTableSummary> tables) {
            // The waiters are taken out and the tables cached before any waiter runs, so one that
            // asks for this form again finds the cache. The tree is rebuilt first so that a waiter
            // can highlight a table node in it.
            const auto waiters = _loadsInFlight.take(formId);
            _tablesByForm.insert(formId, tables);
            rebuildFormsTree();
            rebuildMenus();
            for (const auto &w : waiters)
                w();
            emit tablesLoaded(formId);
        },
        [this, formId](const QString &) {
            // The next expansion tries again.
            const auto waiters = _loadsInFlight.take(formId);
            for (const auto &w : waiters)
                w();
        });
}

void FormDataEntryScreen::openTable(qint64 tableId)
{
    const auto &state = _viewModel->state();
    if (!state.selectedLeaf)
        return;
    OrvantaRouter *router = _context->router();
    if (!router)
        return;
    QPointer<FormDataEntryScreen> self(this);
    router->push(QStringLiteral("/form-data-entry/table/%1/%2").arg(state.selectedLeaf->id).arg(tableId),
                 [self](const QVariant &result) {
                     // A page closed without a ticket gives a result that does not convert, and
                     // the selection is left alone.
                     if (self && result.canConvert<FormDataEntryTableReturn>())
                         self->applyReturnFromTable(result.value<FormDataEntryTableReturn>());
                 });
}

// Restores the selection for the table the user came from. If its organisation is still selected,
// the tables are ensured directly; otherwise the organisation is selected first and the rest waits
// in _afterFormsPublished.
void FormDataEntryScreen::applyReturnFromTable(const FormDataEntryTableReturn &ticket)
{
    // Cleared first, so that state changes caused below do not find the same ticket and apply it
    // again.
    _viewModel->clearPendingReturnFromTable();
    QPointer<FormDataEntryScreen> self(this);
    auto select = [self, ticket](qint64 formId) {
        if (!self)
            return;
        auto finish = [self, ticket, formId] {
            if (!self)
                return;
            self->ensureTablesLoaded(formId, [self, ticket, formId] {
                if (self)
                    self->highlightFormsTreeKey(tableTreeKey(formId, ticket.tableId));
            });
        };
        const auto &state = self->_viewModel->state();
        if (state.selectedLeaf && state.selectedLeaf->id == ticket.hospitalId) {
            finish();
            return;
        }
        // Only a leaf is accepted here; if the organisation is no longer in the tree, the return
        // ends without changing the selection.
        const auto node = self->findAdminNode(ticket.hospitalId, true);
        if (!node)
            return;
        // Stored before selectLeaf(), because the state change that consumes it may come from
        // within that call.
        self->_afterFormsPublished = finish;
        self->_viewModel->selectLeaf(*node);
    };
    if (ticket.formId) {
        select(*ticket.formId);
        return;
    }
    // A ticket without a form id needs a lookup by table first. If that fails or finds nothing, no
    // node is highlighted.
    orvanta::async::whenDone(
        _viewModel->loadFormIdForTable(ticket.tableId), this,
        [select](std::optional<qint64> formId) {
            if (formId)
                select(*formId);
        },
        [](const QString &) {});
}

// Turns the highlighted key into ids and names, checked against the current forms and loaded
// tables. A form key gives a selection without a table id. A table key gives nothing while its
// form's tables are not cached, rather than falling back to the form.
std::optional<FormDataEntryScreen::FormsTreeSelection> FormDataEntryScreen::resolveFormTreeSelection() const
{
    const std::optional<FormTreeKey> key = _selectedFormsKey ? parseFormTreeKey(*_selectedFormsKey) : std::nullopt;
    if (!key)
        return std::nullopt;
    const FormDataFormSummary *form = nullptr;
    for (const FormDataFormSummary &f : _viewModel->state().formsForLeaf) {
        if (f.id == key->formId) {
            form = &f;
            break;
        }
    }
    if (!form)
        return std::nullopt;
    if (!key->tableId)
        return FormsTreeSelection{form->id, form->formName, std::nullopt, QString()};
    // value() returns an empty list for a form that is not cached, so the loop is skipped and no
    // entry is added.
    for (const FormDataTableSummary &t : _tablesByForm.value(form->id))
        if (t.id == *key->tableId)
            return FormsTreeSelection{form->id, form->formName, t.id, t.tableName};
    return std::nullopt;
}

// A table's node can appear only after its form's tables are loaded, so a table key waits for
// them; a form key is highlighted at once.
void FormDataEntryScreen::selectFormsTreeKey(const QString &key)
{
    if (const std::optional<FormTreeKey> parsed = parseFormTreeKey(key); parsed && parsed->tableId) {
        QPointer<FormDataEntryScreen> self(this);
        ensureTablesLoaded(parsed->formId, [self, key] {
            if (self)
                self->highlightFormsTreeKey(key);
        });
        return;
    }
    highlightFormsTreeKey(key);
}

void FormDataEntryScreen::highlightFormsTreeKey(const QString &key)
{
    // Both menu rows are derived from the highlighted node, so they are
    // rebuilt each time it is set, even to the key it already had: a table
    // highlighted again on the way back from it must not keep the enabling
    // of what was highlighted before it was opened.
    _selectedFormsKey = key;
    // The key has to be set before this call, which passes it to the tree as the selected one.
    rebuildFormsTree();
    rebuildMenus();
}
