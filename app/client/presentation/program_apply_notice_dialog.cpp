/*
 * Builds a modal dialog on the stack and blocks in exec() until it is closed; the layout, label
 * and buttons are its children and are destroyed with it.
 */
#include "client/presentation/program_apply_notice_dialog.h"

#include "core/theme/presentation/app_theme.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void showProgramApplyNoticeDialog(QWidget *parent, const QString &message)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("programApplyNoticeDialog"));
    dialog.setWindowTitle(QStringLiteral("Обновление не установлено"));
    dialog.setModal(true);
    auto *layout = new QVBoxLayout(&dialog);
    auto *text = new QLabel(message, &dialog);
    text->setObjectName(QStringLiteral("noticeText"));
    text->setWordWrap(true);
    // Together with word wrap, this makes a long message grow downwards instead of widening the
    // dialog.
    text->setMaximumWidth(480);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    // The button box only emits accepted(); without this connection OK would not close the dialog.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}
