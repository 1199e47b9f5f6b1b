#include "features/report_forms/presentation/form_table_edit_dialog.h"

#include "shared/presentation/notice/orvanta_notice.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FormTableEditDialog::FormTableEditDialog(const std::optional<FormTableRecord> &table, QWidget *parent)
    : QDialog(parent), _scan(table ? table->scan : 0)
{
    setWindowTitle(table ? QStringLiteral("Редактирование таблицы") : QStringLiteral("Новая таблица"));
    setModal(true);
    auto *content = new QWidget(this);
    content->setFixedWidth(400);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Имя таблицы (table_name)"), content));
    _name = new QLineEdit(table ? table->tableName : QString(), content);
    column->addWidget(_name);
    column->addWidget(new QLabel(QStringLiteral("Заголовок"), content));
    _title = new QLineEdit(table ? table->title : QString(), content);
    column->addWidget(_title);
    _float = new QCheckBox(QStringLiteral("Нецелые значения"), content);
    _float->setChecked(table && table->floatType);
    column->addWidget(_float);
    _scanBox = new QCheckBox(QStringLiteral("Инвертировать (порядок расчёта)"), content);
    _scanBox->setChecked(_scan != 0);
    column->addWidget(_scanBox);
    auto *hint = new QLabel(QStringLiteral("По умолчанию не выбрано: строки -> затем столбцы"), content);
    hint->setEnabled(false);
    column->addWidget(hint);
    connect(_scanBox, &QCheckBox::toggled, this, [this](bool on) { _scan = on ? 1 : 0; });

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    auto *saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    saveButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &FormTableEditDialog::save);
    connect(_name, &QLineEdit::returnPressed, this, &FormTableEditDialog::save);
    connect(_title, &QLineEdit::returnPressed, this, &FormTableEditDialog::save);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(content);
    layout->addLayout(buttons);
    _name->setFocus();
}

void FormTableEditDialog::save()
{
    const QString name = _name->text().trimmed();
    const QString title = _title->text().trimmed();
    if (name.isEmpty() || title.isEmpty()) {
        OrvantaNotice::show(this, QStringLiteral("Заполните обязательные поля"));
        return;
    }
    _result = FormTableEditResult{_float->isChecked(), _scan, name, title};
    accept();
}
