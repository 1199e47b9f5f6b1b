#include "shared/presentation/dialogs/orvanta_delete_confirmation_dialog.h"

#include "shared/presentation/font_scale.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

OrvantaDeleteConfirmationDialog::OrvantaDeleteConfirmationDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Удалить запись?"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Удалить запись?"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont = scaledFont(headingFont, 1.15);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(QStringLiteral("Будут удалены эта запись и все вложенные (если есть)."), this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    _cancel = new QPushButton(QStringLiteral("Отмена"), this);
    _delete = new QPushButton(QStringLiteral("Удалить"), this);
    buttons->addWidget(_cancel);
    buttons->addWidget(_delete);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(_delete, &QPushButton::clicked, this, &QDialog::accept);
    _cancel->setFocus();
}

OrvantaDeleteConfirmationDialog *OrvantaDeleteConfirmationDialog::ask(QWidget *parent,
                                                                      std::function<void()> onConfirmed)
{
    auto *dialog = new OrvantaDeleteConfirmationDialog(parent);
    QPointer<QWidget> guard(parent);
    connect(dialog, &QDialog::accepted, dialog, [guard, onConfirmed]() {
        if (guard && onConfirmed)
            onConfirmed();
    });
    dialog->open();
    return dialog;
}
