/*
 * Declares the left pane of the screen. It keeps its own copy of the last tree and selection,
 * which only setTree replaces, and reports user actions to the view model.
 */
#pragma once

#include "shared/data/medical_type_record.h"
#include "shared/presentation/tree/orvanta_tree_node_data.h"

#include <QWidget>

#include <optional>

class MedicalTypesViewModel;
class OrvantaMenuBarRow;
class OrvantaMenuDeleteAction;
class OrvantaTreeView;
class QMenu;

// The tree of institution types with its menu bar ("Добавить",
// "Корректировать", "Удалить"), double click to rename and a right-click menu.
class MedicalTypesTreePanel : public QWidget {
    Q_OBJECT
public:
    MedicalTypesTreePanel(MedicalTypesViewModel *viewModel, QWidget *parent = nullptr);

    void setTree(const QList<MedicalTypeTreeNode> &tree, std::optional<qint64> selectedTypeId);

    // Static and free of panel state, so the conversion can be used without a widget.
    static QList<OrvantaTreeNodeData> medicalTypeNodesToOrvanta(const QList<MedicalTypeTreeNode> &nodes);

    OrvantaMenuBarRow *menuBar() const { return _menu; }
    OrvantaMenuDeleteAction *deleteAction() const { return _delete; }
    OrvantaTreeView *treeView() const { return _tree; }
    // Returns the menu already shown, or null when no type has the id.
    QMenu *openNodeMenu(qint64 typeId, const QPoint &globalPos);
    void askRename(const MedicalTypeRecord &record);

private:
    void rebuildMenu();
    const MedicalTypeRecord *selectedRecord() const;
    void askAddSibling(const MedicalTypeRecord &record);
    void askAddChild(const MedicalTypeRecord &record);
    void askDelete(qint64 typeId);

    MedicalTypesViewModel *_viewModel;
    // Records handed out by selectedRecord live in this list.
    QList<MedicalTypeTreeNode> _nodes;
    // Can hold an id that _nodes lacks; selectedRecord is then null.
    std::optional<qint64> _selectedId;
    OrvantaMenuBarRow *_menu;
    OrvantaMenuDeleteAction *_delete;
    OrvantaTreeView *_tree;
};
