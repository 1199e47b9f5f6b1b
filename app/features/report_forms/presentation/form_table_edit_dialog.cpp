/*
 * Builds the modal dialog for a table's name, title, number format and calculation order. _scan
 * carries the order from the record to the result; the check box only shows it, and overwrites it
 * when toggled. save refuses blank fields, otherwise fills _result and accepts, so an empty
 * result() means nothing was saved.
 */
#include "features/report_forms/presentation/form_table_edit_dialog.h"

#include "features/report_forms/presentation/edit_dialog_column.h"

#include "shared/presentation/notice/orvanta_notice.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

FormTableEditDialog::FormTableEditDialog(const std::optional<FormTableRecord> &table, QWidget *parent)
    : QDialog(parent), _scan(table ? table->scan : 0)
{
    setWindowTitle(table ? QStringLiteral("Редактирование таблицы") : QStringLiteral("Новая таблица"));
    setModal(true);
    EditDialogColumn frame(this);
    QWidget *content = frame.content();
    QVBoxLayout *column = frame.column();
    _name = frame.addLabelledLineEdit(QStringLiteral("Имя таблицы (table_name)"), table ? table->tableName : QString());
    _title = frame.addLabelledLineEdit(QStringLiteral("Заголовок"), table ? table->title : QString());
    _float = new QCheckBox(QStringLiteral("Нецелые значения"), content);
    _float->setChecked(table && table->floatType);
    column->addWidget(_float);
    _scanBox = new QCheckBox(QStringLiteral("Инвертировать (порядок расчёта)"), content);
    // Set before toggled is connected, so filling the box leaves _scan alone: a stored 5 shows as
    // checked and is saved as 5, while switching the box off and on again turns it into 1.
    _scanBox->setChecked(_scan != 0);
    column->addWidget(_scanBox);
    auto *hint = new QLabel(QStringLiteral("По умолчанию не выбрано: строки -> затем столбцы"), content);
    hint->setEnabled(false);
    column->addWidget(hint);
    connect(_scanBox, &QCheckBox::toggled, this, [this](bool on) { _scan = on ? 1 : 0; });

    frame.finish({_name, _title}, [this] { save(); });
    _name->setFocus();
}

void FormTableEditDialog::save()
{
    // Unlike a form name, the table name keeps its letter case.
    const QString name = _name->text().trimmed();
    const QString title = _title->text().trimmed();
    if (name.isEmpty() || title.isEmpty()) {
        OrvantaNotice::show(this, QStringLiteral("Заполните обязательные поля"));
        return;
    }
    _result = FormTableEditResult{_float->isChecked(), _scan, name, title};
    accept();
}
