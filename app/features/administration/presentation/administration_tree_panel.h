#pragma once

#include "shared/data/administration_record.h"
#include "shared/presentation/tree/orvanta_tree_node_data.h"

#include <QWidget>

#include <optional>

class AdministrationViewModel;
class OrvantaMenuBarRow;
class OrvantaMenuDeleteAction;
class OrvantaTreeView;
class QMenu;

// The tree of territories and organisations with the menu "Добавить", the
// delete action and the right-click menu of a node. Every command goes to
// the view model; the panel keeps only the tree view's own state.
class AdministrationTreePanel : public QWidget {
    Q_OBJECT
public:
    AdministrationTreePanel(AdministrationViewModel *viewModel, QWidget *parent = nullptr);

    void setTree(const QList<AdministrationTreeNode> &tree, std::optional<qint64> selectedId);

    static QList<OrvantaTreeNodeData> administrationNodesToOrvanta(const QList<AdministrationTreeNode> &nodes);

    OrvantaMenuBarRow *menuBar() const { return _menu; }
    OrvantaMenuDeleteAction *deleteAction() const { return _delete; }
    OrvantaTreeView *treeView() const { return _tree; }
    // The right-click menu of a node as the pointer opens it.
    QMenu *openNodeMenu(qint64 id, const QPoint &globalPos);

private:
    void rebuildMenu();
    const AdministrationRecord *selectedRecord() const;
    void askAddSibling(const AdministrationRecord &record);
    void askAddChild(const AdministrationRecord &record);
    void askDelete(qint64 id);

    AdministrationViewModel *_viewModel;
    QList<AdministrationTreeNode> _nodes;
    std::optional<qint64> _selectedId;
    OrvantaMenuBarRow *_menu;
    OrvantaMenuDeleteAction *_delete;
    OrvantaTreeView *_tree;
};
