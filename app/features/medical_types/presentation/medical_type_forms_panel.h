#pragma once

#include "features/medical_types/presentation/medical_types_state.h"

#include <QWidget>

class MedicalTypesViewModel;
class QCheckBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The report forms of the selected type: one check box per form, and for
// a subtype the choice to inherit the parent's forms instead (the list then
// shows the parent's forms, greyed and inert).
class MedicalTypeFormsPanel : public QWidget {
    Q_OBJECT
public:
    MedicalTypeFormsPanel(MedicalTypesViewModel *viewModel, QWidget *parent = nullptr);

    void setState(const MedicalTypesReady &state);

    // The name of the type whose forms an inheriting type takes: up from the
    // parent while the type reached inherits and has a parent in the tree;
    // "—" when the parent is not in the tree.
    static QString effectiveInheritFormSourceTitle(const QList<MedicalTypeTreeNode> &tree,
                                                   const MedicalTypeRecord &record);

    bool showsHint() const;
    // Null without an inheritance row.
    QCheckBox *inheritBox() const { return _inherit; }
    QList<QCheckBox *> formBoxes() const { return _formBoxes; }
    QWidget *formsList() const { return _list; }
    QLabel *noFormsLabel() const { return _noForms; }

private:
    MedicalTypesViewModel *_viewModel;
    QStackedWidget *_stack;
    QWidget *_page;
    QVBoxLayout *_pageLayout;
    QCheckBox *_inherit = nullptr;
    QWidget *_list = nullptr;
    QLabel *_noForms = nullptr;
    QList<QCheckBox *> _formBoxes;
    QWidget *_content = nullptr;
};
