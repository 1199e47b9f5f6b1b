/*
 * Shows either a hint or an edit page for one record, and hands an edited copy to a callback set
 * from outside. The owner pushes the record, leaf flag and type options in through setInputs,
 * which refills the fields when the node changes or a refill is asked for, so typed text survives
 * other updates. save reads the fields back, marks the form as saving and waits for the answer,
 * which ends that state on success and failure alike.
 */
#include "features/administration/presentation/administration_edit_form.h"

#include "core/theme/presentation/app_theme.h"
#include "features/administration/presentation/administration_medical_type_field.h"
#include "shared/presentation/notice/orvanta_notice.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

AdministrationEditForm::AdministrationEditForm(QWidget *parent)
    : QWidget(parent), _stack(new QStackedWidget(this)),
      _hint(new QLabel(QStringLiteral("Выберите запись в дереве слева"))), _title(new QLineEdit),
      _leafFields(new QWidget), _type(new AdministrationMedicalTypeField),
      _rural(new QCheckBox(QStringLiteral("Сельская местность"))), _externalId(new QLineEdit),
      _saveButton(new QPushButton(QStringLiteral("Сохранить"))), _savingIndicator(new QProgressBar)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);

    _hint->setAlignment(Qt::AlignCenter);
    _hint->setWordWrap(true);
    // The hint must be added first: showsHint and setInputs count on it having index 0 and the
    // edit page index 1.
    _stack->addWidget(_hint);

    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto *heading = new QLabel(QStringLiteral("Редактирование выбранной записи"));
    heading->setFont(orvantaFont(OrvantaTextStyle::titleLarge));
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Наименование")));
    layout->addWidget(_title);

    auto *leaf = new QVBoxLayout(_leafFields);
    leaf->setContentsMargins(0, 8, 0, 0);
    leaf->setSpacing(8);
    leaf->addWidget(new QLabel(QStringLiteral("Тип мед. учреждения")));
    leaf->addWidget(_type);
    leaf->addWidget(_rural);
    leaf->addWidget(new QLabel(QStringLiteral("Orvanta 1 ID")));
    leaf->addWidget(_externalId);
    layout->addWidget(_leafFields);

    layout->addSpacing(12);
    auto *saveRow = new QHBoxLayout;
    // An empty range makes QProgressBar show a busy animation instead of a percentage.
    _savingIndicator->setRange(0, 0);
    _savingIndicator->setTextVisible(false);
    _savingIndicator->setFixedSize(96, 8);
    _savingIndicator->hide();
    saveRow->addWidget(_saveButton);
    saveRow->addWidget(_savingIndicator);
    saveRow->addStretch(1);
    layout->addLayout(saveRow);
    layout->addStretch(1);
    _stack->addWidget(page);

    connect(_saveButton, &QPushButton::clicked, this, &AdministrationEditForm::save);
    _stack->setCurrentIndex(0);
}

bool AdministrationEditForm::showsHint() const
{
    return _stack->currentIndex() == 0;
}

void AdministrationEditForm::setInputs(const std::optional<AdministrationRecord> &record, bool isLeaf,
                                       const QList<MedicalTypeDropdownRow> &options, bool refill)
{
    // Worked out before _record and _isLeaf are overwritten, or no difference would be seen. If
    // node 7 is shown and comes again with refill false, the typed text stays; node 8 or another
    // leaf flag refills the fields.
    const bool changed = refill || record.has_value() != _record.has_value()
                         || (record && _record && record->id != _record->id) || isLeaf != _isLeaf;
    _record = record;
    _isLeaf = isLeaf;
    _type->setOptions(options);
    _stack->setCurrentIndex(record ? 1 : 0);
    _leafFields->setVisible(isLeaf);
    if (changed)
        fill();
}

void AdministrationEditForm::fill()
{
    // Without a record the hint page is in front, so old values may stay in the fields.
    if (!_record)
        return;
    _title->setText(_record->title);
    _type->setTypeId(_record->medicalType);
    _rural->setChecked(_record->country);
    _externalId->setText(_record->orvanta1Id);
}

void AdministrationEditForm::setSaving(bool saving)
{
    _saving = saving;
    _saveButton->setEnabled(!saving);
    _saveButton->setText(saving ? QString() : QStringLiteral("Сохранить"));
    _savingIndicator->setVisible(saving);
}

void AdministrationEditForm::save()
{
    if (!_record || _saving || !_save)
        return;
    const QString title = _title->text().trimmed();
    if (title.isEmpty()) {
        OrvantaNotice::show(this, QStringLiteral("Укажите наименование"));
        return;
    }
    // Starting from the stored record keeps what the form doesn't edit; a node with children also
    // keeps its type, rural flag and external id, whatever the hidden widgets hold.
    AdministrationRecord next = *_record;
    next.title = title;
    if (_isLeaf) {
        next.medicalType = _type->typeId();
        next.country = _rural->isChecked();
        next.orvanta1Id = _externalId->text().trimmed();
    }
    // Must precede _save: the callback may answer at once, as the view model does when it isn't
    // ready, and the button would then stay disabled.
    setSaving(true);
    QPointer<AdministrationEditForm> guard(this);
    _save(next, [guard](const std::optional<QString> &error) {
        // The answer may come after the form is destroyed; the QPointer is null then.
        if (!guard)
            return;
        if (error)
            OrvantaNotice::show(guard, QStringLiteral("Ошибка сохранения: %1").arg(*error));
        guard->setSaving(false);
    });
}
