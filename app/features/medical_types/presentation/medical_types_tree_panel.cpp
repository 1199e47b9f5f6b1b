/*
 * Shows the type tree with its menus and turns user actions into view model calls, asking for a
 * name or a confirmation first where one is needed. The panel never changes the tree or the
 * selection itself: the view model publishes a new state, and setTree brings it back here. Menu
 * bar actions look up the selected record when they run, while the node menu works on the record
 * it was opened for.
 */
#include "features/medical_types/presentation/medical_types_tree_panel.h"

#include "shared/presentation/widgets/orvanta_icons.h"
#include "features/medical_types/presentation/medical_types_view_model.h"
#include "shared/presentation/dialogs/orvanta_delete_confirmation_dialog.h"
#include "shared/presentation/dialogs/orvanta_name_prompt_dialog.h"
#include "shared/presentation/master_detail/orvanta_master_detail_screen.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/menu/orvanta_menu_delete_action.h"
#include "shared/presentation/tree/orvanta_tree_view.h"

#include <QMenu>
#include <QVBoxLayout>

namespace {

// Given to the three add dialogs in the place where the rename dialog gets the current name.
const QString kNewType = QStringLiteral("Новый тип");

} // namespace

MedicalTypesTreePanel::MedicalTypesTreePanel(MedicalTypesViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _menu(new OrvantaMenuBarRow(this)),
      _delete(new OrvantaMenuDeleteAction(this)), _tree(new OrvantaTreeView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_menu);
    layout->addWidget(_tree, 1);
    // Set once, since the delete action outlives every menu rebuild; the selection is read at the
    // moment of the click.
    _delete->setOnDelete([this]() {
        if (const MedicalTypeRecord *record = selectedRecord())
            askDelete(record->id);
    });
    // Gives the bar its entries before the first setTree, with editing and deleting disabled.
    rebuildMenu();
}

// The id becomes the key as decimal text, and the callbacks in setTree turn it back with
// toLongLong: 42 becomes "42" and then 42 again. Both sides must change together. The recursion
// ends at nodes without children.
QList<OrvantaTreeNodeData> MedicalTypesTreePanel::medicalTypeNodesToOrvanta(const QList<MedicalTypeTreeNode> &nodes)
{
    QList<OrvantaTreeNodeData> out;
    out.reserve(nodes.size());
    for (const MedicalTypeTreeNode &node : nodes) {
        OrvantaTreeNodeData data;
        data.key = QString::number(node.record.id);
        data.title = node.record.type;
        data.value = QVariant::fromValue(node.record.id);
        data.children = medicalTypeNodesToOrvanta(node.children);
        out.append(std::move(data));
    }
    return out;
}

void MedicalTypesTreePanel::setTree(const QList<MedicalTypeTreeNode> &tree, std::optional<qint64> selectedTypeId)
{
    // Stored before rebuildMenu, which finds the selected record through these two. The callbacks
    // below also search _nodes when they fire, so they see the latest tree.
    _nodes = tree;
    _selectedId = selectedTypeId;
    OrvantaTreeViewConfig config;
    config.nodes = medicalTypeNodesToOrvanta(tree);
    if (selectedTypeId)
        config.selectedKey = QString::number(*selectedTypeId);
    config.selectionMode = OrvantaTreeSelectionMode::anyNode;
    config.emptyMessage = QStringLiteral("Справочник пуст. Меню «Добавить» → «На том же уровне» — новый корневой тип.");
    // Only asks for the selection; the highlighted key changes when the new state arrives through
    // setTree.
    config.onSelected = [this](const OrvantaTreeNodeData &node) { _viewModel->selectType(node.key.toLongLong()); };
    const auto rename = [this](const OrvantaTreeNodeData &node) {
        if (const MedicalTypeTreeNode *found = findMedicalTypeNode(_nodes, node.key.toLongLong()))
            askRename(found->record);
    };
    config.onNodeDoubleTap = rename;
    config.onLeafDoubleTap = rename;
    config.onNodeSecondaryTap = [this](const OrvantaTreeNodeData &node, const QPoint &pos) {
        openNodeMenu(node.key.toLongLong(), pos);
    };
    _tree->setConfig(std::move(config));
    rebuildMenu();
}

// The pointer leads into _nodes and is valid only until the next setTree. Null without a
// selection, and also when the selected id is not in the tree.
const MedicalTypeRecord *MedicalTypesTreePanel::selectedRecord() const
{
    if (!_selectedId)
        return nullptr;
    const MedicalTypeTreeNode *node = findMedicalTypeNode(_nodes, *_selectedId);
    return node ? &node->record : nullptr;
}

void MedicalTypesTreePanel::rebuildMenu()
{
    const bool hasSelection = selectedRecord() != nullptr;
    OrvantaMenuEntry add = orvantaTreeAddMenu(
        QStringLiteral("medical_types"), hasSelection,
        [this]() {
            if (const MedicalTypeRecord *record = selectedRecord()) {
                askAddSibling(*record);
                return;
            }
            // An id without a record means the selected type could not be found; stopping here
            // keeps a request for a sibling from creating a top-level type. Only with no selection
            // at all is a root added.
            if (_selectedId)
                return;
            OrvantaNamePromptDialog::ask(this, QStringLiteral("Новый корневой тип"), kNewType,
                                         [this](const QString &name) { _viewModel->addRoot(name); });
        },
        [this]() {
            if (const MedicalTypeRecord *record = selectedRecord())
                askAddChild(*record);
        });
    OrvantaMenuEntry edit = OrvantaMenuEntry::item(
        QStringLiteral("Корректировать"), QStringLiteral("medical_types_edit"),
        [this]() {
            if (const MedicalTypeRecord *record = selectedRecord())
                askRename(*record);
        },
        hasSelection);
    edit.icon = OrvantaIcons::edit();
    _delete->setEnabledState(hasSelection);
    // The add and edit entries are made anew each time because their enabled state is fixed on
    // creation, while _delete is reused.
    _menu->setContent({}, {add, edit}, {_delete});
}

void MedicalTypesTreePanel::askRename(const MedicalTypeRecord &record)
{
    // The callback keeps the id alone, so it does not depend on `record`, which may lie in _nodes,
    // outliving the dialog.
    const qint64 id = record.id;
    OrvantaNamePromptDialog::ask(this, QStringLiteral("Корректировать тип"), record.type,
                                 [this, id](const QString &name) { _viewModel->rename(id, name); });
}

void MedicalTypesTreePanel::askAddSibling(const MedicalTypeRecord &record)
{
    // The record is captured by value for the same reason; addSibling takes the parent id from it.
    OrvantaNamePromptDialog::ask(this, QStringLiteral("Новый тип на том же уровне"), kNewType,
                                 [this, record](const QString &name) { _viewModel->addSibling(record, name); });
}

void MedicalTypesTreePanel::askAddChild(const MedicalTypeRecord &record)
{
    // Here the record itself becomes the parent of the new type.
    OrvantaNamePromptDialog::ask(this, QStringLiteral("Новый подчинённый тип"), kNewType,
                                 [this, record](const QString &name) { _viewModel->addChild(record, name); });
}

void MedicalTypesTreePanel::askDelete(qint64 typeId)
{
    OrvantaDeleteConfirmationDialog::ask(this, [this, typeId]() { _viewModel->deleteType(typeId); });
}

// Selects the type as well, but the actions do not wait for that: they carry the id or record of
// the clicked node, so they hit the right type even while the selection is still being loaded.
QMenu *MedicalTypesTreePanel::openNodeMenu(qint64 typeId, const QPoint &globalPos)
{
    const MedicalTypeTreeNode *node = findMedicalTypeNode(_nodes, typeId);
    if (!node)
        return nullptr;
    // A copy, because popup returns at once and setTree may replace _nodes before an action is
    // chosen.
    const MedicalTypeRecord record = node->record;
    _viewModel->selectType(typeId);
    auto *menu = new QMenu(this);
    // The menu deletes itself on closing, so a caller must not hold on to the returned pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Корректировать"), this, [this, record]() { askRename(record); });
    menu->addAction(QStringLiteral("Удалить"), this, [this, typeId]() { askDelete(typeId); });
    menu->addAction(QStringLiteral("Добавить на этом уровне"), this, [this, record]() { askAddSibling(record); });
    menu->addAction(QStringLiteral("Добавить внутрь (подуровень)"), this, [this, record]() { askAddChild(record); });
    menu->popup(globalPos);
    return menu;
}
