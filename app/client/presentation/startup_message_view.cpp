/*
 * Builds its whole layout once, in the constructor: stretches above, below and on both sides keep
 * the text and the optional button row in the middle. No widget is kept in a member, so the text
 * is read back by finding the label through its object name.
 */
#include "client/presentation/startup_message_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StartupMessageView::StartupMessageView(const QString &text, const QString &buttonText, std::function<void()> onButton,
                                       QWidget *parent)
    : QWidget(parent)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("startupText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMaximumWidth(720);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // A stretch of 4 against 1 on each side gives the label about two thirds of the width, until
    // its maximum of 720 stops it.
    row->addWidget(label, 4);
    row->addStretch(1);
    outer->addLayout(row);
    // With an empty button text no button is built, and onButton is then dropped without being
    // called.
    if (!buttonText.isEmpty()) {
        auto *button = new QPushButton(buttonText, this);
        button->setObjectName(QStringLiteral("startupButton"));
        connect(button, &QPushButton::clicked, this, [onButton = std::move(onButton)] {
            if (onButton)
                onButton();
        });
        auto *buttonRow = new QHBoxLayout;
        buttonRow->addStretch(1);
        buttonRow->addWidget(button);
        buttonRow->addStretch(1);
        outer->addSpacing(16);
        outer->addLayout(buttonRow);
    }
    outer->addStretch(1);
}

QString StartupMessageView::text() const
{
    // The name must stay equal to the one set in the constructor, since findChild gives null when
    // nothing matches.
    return findChild<QLabel *>(QStringLiteral("startupText"))->text();
}
