/*
 * Shows the forms of the selected type in a two-page stack: a hint while nothing is selected,
 * otherwise a page whose content is built anew on each setState. The check boxes only report
 * clicks to the view model; what they show comes from the state passed in, so a stored change
 * returns through setState. The widget pointers kept as members point into the current content and
 * are reset together with it.
 */
#include "features/medical_types/presentation/medical_type_forms_panel.h"

#include "core/theme/presentation/app_theme.h"
#include "core/utils/record_order.h"
#include "features/medical_types/presentation/medical_types_view_model.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

// The stack order is fixed here: the hint is page 0 and the forms page is page 1, and showsHint
// and setState rely on these indexes. _page must be initialized before _pageLayout, which is
// installed on it.
MedicalTypeFormsPanel::MedicalTypeFormsPanel(MedicalTypesViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _stack(new QStackedWidget(this)), _page(new QWidget),
      _pageLayout(new QVBoxLayout(_page))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);
    auto *hint = new QLabel(QStringLiteral("Выберите тип учреждения слева, чтобы привязать отчётные формы."));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    _stack->addWidget(hint);
    _pageLayout->setContentsMargins(16, 16, 16, 16);
    _pageLayout->setSpacing(8);
    _stack->addWidget(_page);
}

bool MedicalTypeFormsPanel::showsHint() const
{
    return _stack->currentIndex() == 0;
}

// The record's own inherit flag is not consulted, so the title is also right for a box that is
// still unchecked. Example: C has parent B, and B inherits from the root A. The walk starts at B,
// moves up to A, stops there because A has no parent, and returns "A". If B did not inherit, it
// would stop at once and return "B".
QString MedicalTypeFormsPanel::effectiveInheritFormSourceTitle(const QList<MedicalTypeTreeNode> &tree,
                                                               const MedicalTypeRecord &record)
{
    if (!record.parentId)
        return QStringLiteral("—");
    const MedicalTypeTreeNode *reached = findMedicalTypeNode(tree, *record.parentId);
    if (!reached)
        return QStringLiteral("—");
    // A loop of parents cannot be reached from the roots, but stay safe.
    for (int guard = 0; guard < 10000; ++guard) {
        const MedicalTypeRecord &r = reached->record;
        if (!r.inheritFormsFromParent || !r.parentId)
            break;
        const MedicalTypeTreeNode *up = findMedicalTypeNode(tree, *r.parentId);
        if (!up)
            break;
        reached = up;
    }
    return reached->record.type;
}

void MedicalTypeFormsPanel::setState(const MedicalTypesReady &state)
{
    const MedicalTypeTreeNode *selected =
        state.selectedTypeId ? findMedicalTypeNode(state.tree, *state.selectedTypeId) : nullptr;
    if (!state.selectedTypeId) {
        _stack->setCurrentIndex(0);
        return;
    }
    // Deletion waits for the event loop, so a check box of the old content that is still
    // delivering its signal is not destroyed underneath it. The pointers below would dangle after
    // that, hence the reset before anything new is built.
    if (_content)
        _content->deleteLater();
    _inherit = nullptr;
    _list = nullptr;
    _noForms = nullptr;
    _formBoxes.clear();

    _content = new QWidget;
    auto *layout = new QVBoxLayout(_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *heading = new QLabel(QStringLiteral("Формы для выбранного типа"));
    heading->setFont(orvantaFont(OrvantaTextStyle::titleLarge));
    layout->addWidget(heading);

    // A top-level type has no parent to inherit from, so it gets no such row and _inherit stays
    // null.
    if (selected && selected->record.parentId) {
        const qint64 typeId = selected->record.id;
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(QStringLiteral("Наследовать формы от родительского типа (")
                                 + effectiveInheritFormSourceTitle(state.tree, selected->record) + QStringLiteral(")"));
        label->setWordWrap(true);
        _inherit = new QCheckBox;
        // Set before the connect below: otherwise filling in the stored value would fire toggled
        // and send a write and a reload back to the view model.
        _inherit->setChecked(selected->record.inheritFormsFromParent);
        h->addWidget(label, 1);
        h->addWidget(_inherit);
        connect(_inherit, &QCheckBox::toggled, this,
                [this, typeId](bool on) { _viewModel->setInheritFormsFromParent(typeId, on); });
        layout->addWidget(row);
    }

    if (state.forms.isEmpty()) {
        _noForms = new QLabel(QStringLiteral("В базе нет форм. Добавьте их в разделе «Формы»."));
        _noForms->setAlignment(Qt::AlignCenter);
        _noForms->setWordWrap(true);
        layout->addWidget(_noForms, 1);
    } else {
        // The state is const, so a copy is sorted; the comparison result is negative when `a`
        // belongs before `b`.
        QList<MedicalTypeFormListItem> forms = state.forms;
        std::stable_sort(forms.begin(), forms.end(),
                         [](const MedicalTypeFormListItem &a, const MedicalTypeFormListItem &b) {
                             return compareBySortThenId(a.sort, a.id, b.sort, b.id) < 0;
                         });
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        _list = new QWidget;
        auto *v = new QVBoxLayout(_list);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        for (const MedicalTypeFormListItem &form : forms) {
            auto *box = new QCheckBox(form.formName + QStringLiteral(" - ") + form.title);
            box->setChecked(state.effectiveFormIds.contains(form.id));
            // Copied because `form` refers to an element of the local list, which is gone by the
            // time the box is clicked.
            const qint64 formId = form.id;
            connect(box, &QCheckBox::toggled, this,
                    [this, formId](bool on) { _viewModel->toggleFormLinkForSelectedType(formId, on); });
            v->addWidget(box);
            _formBoxes.append(box);
        }
        v->addStretch(1);
        scroll->setWidget(_list);
        // The boxes still show which forms apply, but must not be changed here. Mouse events are
        // blocked for the list and its children in one go, while the focus policy is not inherited
        // and has to be cleared on each box, or the keyboard could still toggle it.
        if (state.selectedInheritsForms) {
            // The list paints its own background, so the effect's picture of it
            // holds nothing of what was drawn there before.
            _list->setAutoFillBackground(true);
            auto *effect = new QGraphicsOpacityEffect(_list);
            effect->setOpacity(0.45);
            _list->setGraphicsEffect(effect);
            _list->setAttribute(Qt::WA_TransparentForMouseEvents);
            _list->setFocusPolicy(Qt::NoFocus);
            for (QCheckBox *box : _formBoxes)
                box->setFocusPolicy(Qt::NoFocus);
        }
        layout->addWidget(scroll, 1);
    }
    _pageLayout->addWidget(_content);
    _stack->setCurrentIndex(1);
}
