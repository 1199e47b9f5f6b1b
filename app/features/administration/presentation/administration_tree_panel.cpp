/*
 * Turns the record tree into tree-view nodes and user commands into view model calls. setTree
 * stores the nodes and selection, then rebuilds both the view and the menu from them. Adding and
 * deleting first go through a dialog, and the panel doesn't change its own nodes afterwards: the
 * result comes back as a new setTree call.
 */
#include "features/administration/presentation/administration_tree_panel.h"

#include "features/administration/presentation/administration_view_model.h"
#include "shared/presentation/dialogs/orvanta_delete_confirmation_dialog.h"
#include "shared/presentation/dialogs/orvanta_name_prompt_dialog.h"
#include "shared/presentation/master_detail/orvanta_master_detail_screen.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/menu/orvanta_menu_delete_action.h"
#include "shared/presentation/tree/orvanta_tree_view.h"

#include <QMenu>
#include <QVBoxLayout>

namespace {

const QString kNewRecord = QStringLiteral("Новая запись");

} // namespace

AdministrationTreePanel::AdministrationTreePanel(AdministrationViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _menu(new OrvantaMenuBarRow(this)),
      _delete(new OrvantaMenuDeleteAction(this)), _tree(new OrvantaTreeView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_menu);
    layout->addWidget(_tree, 1);
    // The record is looked up when the action fires, so one setup serves later selections too.
    _delete->setOnDelete([this]() {
        if (const AdministrationRecord *record = selectedRecord())
            askDelete(record->id);
    });
    rebuildMenu();
}

// Converts depth first, keeping the order of siblings. The key is the id as decimal text, so id 42
// becomes "42" and toLongLong in the callbacks turns it back into 42.
QList<OrvantaTreeNodeData>
AdministrationTreePanel::administrationNodesToOrvanta(const QList<AdministrationTreeNode> &nodes)
{
    QList<OrvantaTreeNodeData> out;
    out.reserve(nodes.size());
    for (const AdministrationTreeNode &node : nodes) {
        OrvantaTreeNodeData data;
        data.key = QString::number(node.record.id);
        data.title = node.record.title;
        data.value = QVariant::fromValue(node.record.id);
        data.children = administrationNodesToOrvanta(node.children);
        out.append(std::move(data));
    }
    return out;
}

void AdministrationTreePanel::setTree(const QList<AdministrationTreeNode> &tree, std::optional<qint64> selectedId)
{
    // Both are set before rebuildMenu, which looks the selected record up in them to decide what
    // is enabled.
    _nodes = tree;
    _selectedId = selectedId;
    OrvantaTreeViewConfig config;
    config.nodes = administrationNodesToOrvanta(tree);
    // Written the same way as the node keys, or the selected node would not be matched.
    if (selectedId)
        config.selectedKey = QString::number(*selectedId);
    config.selectionMode = OrvantaTreeSelectionMode::anyNode;
    config.showSearch = true;
    config.emptyMessage = QStringLiteral("Справочник пуст. Меню Добавить - На том же уровне: новая корневая запись.");
    config.onSelected = [this](const OrvantaTreeNodeData &node) { _viewModel->select(node.key.toLongLong()); };
    config.onNodeSecondaryTap = [this](const OrvantaTreeNodeData &node, const QPoint &pos) {
        openNodeMenu(node.key.toLongLong(), pos);
    };
    _tree->setConfig(std::move(config));
    rebuildMenu();
}

// Null both without a selection and when the selected id is not in the tree. The pointer leads
// into _nodes and holds until the next setTree, so callers that wait for a dialog copy the record
// or its id.
const AdministrationRecord *AdministrationTreePanel::selectedRecord() const
{
    if (!_selectedId)
        return nullptr;
    const AdministrationTreeNode *node = findAdministrationNode(_nodes, *_selectedId);
    return node ? &node->record : nullptr;
}

void AdministrationTreePanel::rebuildMenu()
{
    // Decides what is enabled now; the callbacks below still look the record up again at the
    // click.
    const bool hasSelection = selectedRecord() != nullptr;
    OrvantaMenuEntry add = orvantaTreeAddMenu(
        QStringLiteral("administration"), hasSelection,
        [this]() {
            // With a record selected the new one goes beside it; with no selection at all it
            // becomes a root.
            if (const AdministrationRecord *record = selectedRecord()) {
                askAddSibling(*record);
                return;
            }
            if (_selectedId)
                return; // selected, but no longer in the tree
            OrvantaNamePromptDialog::ask(this, QStringLiteral("Новая корневая запись"), kNewRecord,
                                         [this](const QString &title) { _viewModel->addRoot(title); });
        },
        [this]() {
            if (const AdministrationRecord *record = selectedRecord())
                askAddChild(*record);
        });
    _delete->setEnabledState(hasSelection);
    _menu->setContent({}, {add}, {_delete});
}

void AdministrationTreePanel::askAddSibling(const AdministrationRecord &record)
{
    // The record is captured by value because a reload may replace _nodes while the dialog is
    // open.
    OrvantaNamePromptDialog::ask(this, QStringLiteral("Новая запись на том же уровне"), kNewRecord,
                                 [this, record](const QString &title) { _viewModel->addSibling(record, title); });
}

void AdministrationTreePanel::askAddChild(const AdministrationRecord &record)
{
    OrvantaNamePromptDialog::ask(this, QStringLiteral("Новая подчиненная запись"), kNewRecord,
                                 [this, record](const QString &title) { _viewModel->addChild(record, title); });
}

void AdministrationTreePanel::askDelete(qint64 id)
{
    // Just the id is captured; the deletion runs from the dialog's callback, not from this call.
    OrvantaDeleteConfirmationDialog::ask(this, [this, id]() { _viewModel->deleteNode(id); });
}

// Works on the node under the pointer, which need not be the selected one. Returns null for an id
// outside the tree; otherwise the menu deletes itself on closing, and the pointer is good until
// then.
QMenu *AdministrationTreePanel::openNodeMenu(qint64 id, const QPoint &globalPos)
{
    const AdministrationTreeNode *node = findAdministrationNode(_nodes, id);
    if (!node)
        return nullptr;
    // A copy, since the actions may fire after setTree has replaced the nodes.
    const AdministrationRecord record = node->record;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Удалить"), this, [this, id]() { askDelete(id); });
    menu->addAction(QStringLiteral("Добавить на этом уровне"), this, [this, record]() { askAddSibling(record); });
    menu->addAction(QStringLiteral("Добавить внутрь (подуровень)"), this, [this, record]() { askAddChild(record); });
    menu->popup(globalPos);
    return menu;
}
