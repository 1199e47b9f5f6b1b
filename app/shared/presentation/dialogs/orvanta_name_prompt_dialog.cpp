#include "shared/presentation/dialogs/orvanta_name_prompt_dialog.h"

#include "shared/presentation/font_scale.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

OrvantaNamePromptDialog::OrvantaNamePromptDialog(QWidget *parent, const QString &title, const QString &initialText)
    : QDialog(parent)
{
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont = scaledFont(headingFont, 1.15);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    auto *label = new QLabel(QStringLiteral("Название"), this);
    layout->addWidget(label);
    _field = new QLineEdit(initialText, this);
    _field->selectAll();
    label->setBuddy(_field);
    layout->addWidget(_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancel = new QPushButton(QStringLiteral("Отмена"), this);
    _save = new QPushButton(QStringLiteral("Сохранить"), this);
    _save->setDefault(true);
    buttons->addWidget(_cancel);
    buttons->addWidget(_save);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_save, &QPushButton::clicked, this, &QDialog::accept);
    connect(_field, &QLineEdit::returnPressed, this, &QDialog::accept);
    _field->setFocus();
}

OrvantaNamePromptDialog *OrvantaNamePromptDialog::ask(QWidget *parent, const QString &title, const QString &initialText,
                                                      std::function<void(const QString &)> onResult)
{
    auto *dialog = new OrvantaNamePromptDialog(parent, title, initialText);
    QPointer<QWidget> guard(parent);
    connect(dialog, &QDialog::accepted, dialog, [dialog, guard, onResult]() {
        const QString text = dialog->_field->text().trimmed();
        if (guard && !text.isEmpty() && onResult)
            onResult(text);
    });
    dialog->open();
    dialog->_field->setFocus();
    return dialog;
}
