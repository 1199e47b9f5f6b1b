/*
 * Lays out a simple edit dialog as a fixed-width column of labelled fields above a cancel and save
 * row. Fields are added first, and finish is then called once, because it installs the dialog's
 * own layout and a widget can have only one.
 */
#include "features/report_forms/presentation/edit_dialog_column.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

EditDialogColumn::EditDialogColumn(QDialog *dialog)
    : _dialog(dialog), _content(new QWidget(dialog)), _column(new QVBoxLayout(_content))
{
    _content->setFixedWidth(400);
    _column->setContentsMargins(0, 0, 0, 0);
}

// The returned edit belongs to the content widget, so callers must not delete it or use it after
// the dialog is gone.
QLineEdit *EditDialogColumn::addLabelledLineEdit(const QString &label, const QString &text)
{
    _column->addWidget(new QLabel(label, _content));
    auto *edit = new QLineEdit(text, _content);
    _column->addWidget(edit);
    return edit;
}

void EditDialogColumn::finish(const QList<QLineEdit *> &savingFields, const std::function<void()> &save)
{
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(QStringLiteral("Отмена"), _dialog);
    auto *saveButton = new QPushButton(QStringLiteral("Сохранить"), _dialog);
    saveButton->setDefault(true);
    buttons->addWidget(cancelButton);
    buttons->addWidget(saveButton);
    QObject::connect(cancelButton, &QPushButton::clicked, _dialog, &QDialog::reject);
    // The callback is captured by value because it runs long after finish has returned. Saving
    // does not close the dialog here; that is left to the callback.
    QObject::connect(saveButton, &QPushButton::clicked, _dialog, [save] { save(); });
    for (QLineEdit *field : savingFields)
        QObject::connect(field, &QLineEdit::returnPressed, _dialog, [save] { save(); });
    auto *layout = new QVBoxLayout(_dialog);
    layout->addWidget(_content);
    layout->addLayout(buttons);
}
