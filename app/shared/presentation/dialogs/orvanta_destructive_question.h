#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QPushButton;
class QWidget;

// A question whose "yes" deletes or replaces stored figures. Such a question
// must never be answered by a stray Enter: the safe button is the default
// and the escape button, so Enter, Escape and closing the window all answer
// no. Buttons stay in the given order: reject, then accept.
struct OrvantaDestructiveQuestion {
    QString title;
    QString text;
    QString rejectLabel = QStringLiteral("Нет");
    QString acceptLabel = QStringLiteral("Да");
    QMessageBox::Icon icon = QMessageBox::Question;
};

// Builds the box; *accept (when given) receives its accept button.
QMessageBox *createOrvantaDestructiveQuestionBox(QWidget *parent, const OrvantaDestructiveQuestion &question,
                                                 QPushButton **accept = nullptr);

// Modal; true only when the accept button was clicked.
bool askOrvantaDestructiveQuestion(QWidget *parent, const OrvantaDestructiveQuestion &question);

// Non-blocking (window-modal); onYes runs only after the accept button and
// only while the parent still exists. Returns the open box.
QMessageBox *openOrvantaDestructiveQuestion(QWidget *parent, const OrvantaDestructiveQuestion &question,
                                            std::function<void()> onYes);
