/*
 * Builds the bar that shows the chosen forms with the clearing mode, and the modal dialog in which
 * those forms are picked. The bar decides nothing itself: setState pushes the state in, and a
 * choice of mode goes out through the callback. The dialog keeps its sorted forms and its list
 * rows in the same order, so row i stands for form i when the choice is read back. Form names are
 * compared trimmed and upper-cased. An empty set means all forms, both as the current choice going
 * in and as the result coming out.
 */
#include "features/form_transfer/presentation/hospital_import_options.h"

#include "shared/presentation/dropdown/orvanta_dropdown_button.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

HospitalImportOptionsBar::HospitalImportOptionsBar(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->addWidget(new QLabel(QStringLiteral("Выбранные формы"), this));
    _forms = new QLabel(this);
    _forms->setMinimumWidth(80);
    // The ignored width hint keeps a long list of names from widening the bar; the stretch factor
    // gives the label the space left over.
    _forms->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(_forms, 1);
    row->addWidget(new QLabel(QStringLiteral("При подгрузке очищать:"), this));
    _mode = new OrvantaDropdownButtonBase(this);
    _mode->setFixedWidth(160);
    row->addWidget(_mode);
    _mode->setOnIndexChosen([this](int index) {
        // Index 1 is «Выбранные формы», so true means that only the chosen forms are cleared. The
        // number depends on the order of the labels in setState.
        if (_onChanged)
            _onChanged(index == 1);
    });
    setFixedHeight(34);
}

void HospitalImportOptionsBar::setState(const QString &chosenFormsText, bool clearChosenFormsOnly, bool hasChosenForms)
{
    _forms->setToolTip(chosenFormsText);
    // The text is cut to the label's width at the time of this call, taken as at least the minimum
    // of 80; the tooltip keeps the full text.
    _forms->setText(_forms->fontMetrics().elidedText(chosenFormsText, Qt::ElideRight, std::max(_forms->width(), 80)));
    // Without chosen forms the flag is overridden: clearChosenFormsOnly = true with hasChosenForms
    // = false still shows index 0, «ЛПУ», and the button is disabled.
    _mode->setLabels({QStringLiteral("ЛПУ"), QStringLiteral("Выбранные формы")},
                     hasChosenForms && clearChosenFormsOnly ? 1 : 0);
    _mode->setEnabled(hasChosenForms);
}

void HospitalImportOptionsBar::setOnClearModeChanged(std::function<void(bool)> onChanged)
{
    _onChanged = std::move(onChanged);
}

HospitalImportFormsDialog::HospitalImportFormsDialog(const QList<FormDataFormSummary> &forms,
                                                     const QSet<QString> &currentChoiceUpper, QWidget *parent)
    : QDialog(parent), _forms(forms)
{
    // The sort must come before the rows are added, because choice() looks up a row's form by its
    // index in _forms.
    std::stable_sort(_forms.begin(), _forms.end(), [](const FormDataFormSummary &a, const FormDataFormSummary &b) {
        return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
    });
    setWindowTitle(QStringLiteral("Выбор форм для групповой загрузки"));
    auto *layout = new QVBoxLayout(this);
    _list = new QListWidget(this);
    _list->setFixedSize(420, 420);
    for (const FormDataFormSummary &f : _forms) {
        auto *item = new QListWidgetItem(QStringLiteral("%1 - %2").arg(f.formName, f.title), _list);
        // Not user-checkable: the view would toggle the box itself on a click
        // on it, and the row's click handler would then toggle it back. The
        // dialog alone toggles, on a click anywhere on the row and on Space.
        item->setFlags(Qt::ItemIsEnabled);
        const bool checked = currentChoiceUpper.isEmpty() || currentChoiceUpper.contains(f.formName.trimmed().toUpper());
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    }
    // Chosen names that this year does not offer stay chosen.
    _unoffered = currentChoiceUpper;
    // With a current choice of {"A", "B"} and only form A on offer, "B" is left here and choice()
    // can hand it back.
    for (const FormDataFormSummary &f : _forms)
        _unoffered.remove(f.formName.trimmed().toUpper());
    layout->addWidget(_list);
    _all = new QCheckBox(QStringLiteral("Выбрать все"), this);
    layout->addWidget(_all);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_list, &QListWidget::itemClicked, this, &HospitalImportFormsDialog::toggle);
    _list->installEventFilter(this);
    connect(_list, &QListWidget::itemChanged, this, [this] { syncSelectAll(); });
    // The signal is clicked, not toggled, because it comes from the user's action only: setChecked
    // in syncSelectAll does not start this handler again.
    connect(_all, &QCheckBox::clicked, this, [this] {
        // The rows decide, not the box, which has already flipped when clicked arrives. With 2 of
        // 3 rows checked all become checked; with 3 of 3 all are cleared.
        bool every = _list->count() > 0;
        for (int i = 0; i < _list->count(); ++i)
            every = every && _list->item(i)->checkState() == Qt::Checked;
        // Without the blocker every changed row would emit itemChanged and rescan the whole list;
        // one syncSelectAll at the end does the same work.
        const QSignalBlocker block(_list);
        for (int i = 0; i < _list->count(); ++i)
            _list->item(i)->setCheckState(every ? Qt::Unchecked : Qt::Checked);
        syncSelectAll();
    });
    // The rows got their states before itemChanged was connected, so the first state of the box
    // has to be set by hand.
    syncSelectAll();
}

void HospitalImportFormsDialog::toggle(QListWidgetItem *item)
{
    // The new state makes the list emit itemChanged, and that brings «Выбрать все» up to date.
    if (item)
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool HospitalImportFormsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Space || key == Qt::Key_Select) && _list->currentItem()) {
            toggle(_list->currentItem());
            // The key ends here, so the list does not handle it a second time.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void HospitalImportFormsDialog::syncSelectAll()
{
    // An empty list counts as not fully checked, which leaves the box clear.
    bool every = _list->count() > 0;
    for (int i = 0; i < _list->count(); ++i)
        every = every && _list->item(i)->checkState() == Qt::Checked;
    _all->setChecked(every);
}

QSet<QString> HospitalImportFormsDialog::choice() const
{
    QSet<QString> checked;
    for (int i = 0; i < _list->count(); ++i)
        if (_list->item(i)->checkState() == Qt::Checked)
            checked.insert(_forms[i].formName.trimmed().toUpper());
    // Names not on offer are dropped here too, since the empty set already covers all forms. With
    // A and B offered and C unoffered, checking A alone gives {A, C}; checking both or neither
    // gives {}.
    if (checked.isEmpty() || checked.size() == _list->count())
        return {};
    return checked.unite(_unoffered);
}

std::optional<QSet<QString>> showHospitalImportFormsDialog(QWidget *parent, const QList<FormDataFormSummary> &forms,
                                                          const QSet<QString> &currentChoiceUpper)
{
    HospitalImportFormsDialog dialog(forms, currentChoiceUpper, parent);
    // The caller must tell nullopt from an empty set: the first is a cancelled dialog, the second
    // an accepted choice of all forms.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}
