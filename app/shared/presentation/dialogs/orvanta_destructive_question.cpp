#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QPointer>
#include <QPushButton>

#include <memory>

QMessageBox *createOrvantaDestructiveQuestionBox(QWidget *parent, const OrvantaDestructiveQuestion &question,
                                                 QPushButton **accept)
{
    auto *box = new QMessageBox(question.icon, question.title, question.text, QMessageBox::NoButton, parent);
    box->setObjectName(QStringLiteral("orvantaDestructiveQuestion"));
    // ActionRole for both keeps the given order on every platform layout;
    // the roles of the answers are set explicitly below.
    QPushButton *reject = box->addButton(question.rejectLabel, QMessageBox::ActionRole);
    QPushButton *yes = box->addButton(question.acceptLabel, QMessageBox::ActionRole);
    reject->setObjectName(QStringLiteral("rejectButton"));
    yes->setObjectName(QStringLiteral("acceptButton"));
    box->setDefaultButton(reject);
    box->setEscapeButton(reject);
    yes->setAutoDefault(false);
    if (accept)
        *accept = yes;
    return box;
}

bool askOrvantaDestructiveQuestion(QWidget *parent, const OrvantaDestructiveQuestion &question)
{
    QPushButton *yes = nullptr;
    std::unique_ptr<QMessageBox> box(createOrvantaDestructiveQuestionBox(parent, question, &yes));
    box->exec();
    return box->clickedButton() == yes;
}

QMessageBox *openOrvantaDestructiveQuestion(QWidget *parent, const OrvantaDestructiveQuestion &question,
                                            std::function<void()> onYes)
{
    QPushButton *yes = nullptr;
    QMessageBox *box = createOrvantaDestructiveQuestionBox(parent, question, &yes);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> guard(parent);
    QObject::connect(box, &QMessageBox::finished, box, [guard, box, yes, onYes = std::move(onYes)](int) {
        if (guard && box->clickedButton() == yes && onYes)
            onYes();
    });
    box->open();
    return box;
}
