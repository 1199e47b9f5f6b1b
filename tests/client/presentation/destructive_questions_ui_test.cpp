// Every question of the program whose "yes" deletes or replaces stored
// figures: Enter, Escape and closing the window answer no; only a click on
// the accept button answers yes.
#include "features/form_controls/presentation/form_controls_screen_services.h"
#include "features/form_data_entry/presentation/form_data_entry_screen.h"
#include "features/report_forms/presentation/report_forms_screen.h"
#include "features/report_levels/presentation/report_levels_screen.h"
#include "features/summary_reports/presentation/summary_reports_screen.h"
#include "shared/presentation/dialogs/orvanta_delete_confirmation_dialog.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Sends press and release straight to w, whatever has the focus, and returns after both are
// handled. The dialog itself reacts to the keys: Return presses its default button, Escape rejects
// it.
void keyClick(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Runs the event loop for ms milliseconds, so that timers and window events go on while a test
// waits.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The four ways to end a question; clickAccept is the one expected to give true.
enum class Answer { enter, escape, closeWindow, clickAccept };

struct QuestionCase {
    const char *name;
    // The text the default button must carry, the one Enter presses.
    QString safeLabel;
    QString acceptLabel;
    // False leaves the question out of the Escape and close runs; Enter and the accept click are
    // checked for it all the same.
    bool escapeAnswersNo;
    // Opens the question modally and answers whether it was accepted.
    std::function<bool(QWidget *)> ask;
};

// Polls for the next message box (the modal loop keeps running) and answers it.
void answerNextBox(Answer answer, QString *defaultLabel)
{
    // Set up before the modal call that blocks the test, so the polling runs from inside that
    // dialog's loop. The timer has no parent and deletes itself on either way out.
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, answer, defaultLabel] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (++*tries > 1000) { // ~10 s: give up, the test then fails on the answer
                timer->deleteLater();
            }
            return;
        }
        // Stopped before the answer is sent, so no later tick touches another box. Deletion is
        // deferred because this runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        *defaultLabel = box->defaultButton() ? box->defaultButton()->text() : QString();
        switch (answer) {
        case Answer::enter:
            keyClick(box, Qt::Key_Return);
            break;
        case Answer::escape:
            keyClick(box, Qt::Key_Escape);
            break;
        case Answer::closeWindow:
            box->close();
            break;
        case Answer::clickAccept:
            // The accept button is known by its object name or, failing that, by being neither the
            // default nor the escape button: with «Отмена» as both, «Удалить» is what remains. The
            // loop stops at the first click, since the click may already close the box.
            for (QAbstractButton *b : box->buttons()) {
                if (b->objectName() == QStringLiteral("acceptButton")
                    || (b != box->defaultButton() && b != box->escapeButton())) {
                    b->click();
                    break;
                }
            }
            break;
        }
    });
    timer->start(10);
}

QList<QuestionCase> questionCases()
{
    // The first two sets come ready made, the controls one is filled in place. The lambdas copy
    // them, so the cases stay usable after this function returns.
    const FormDataEntryScreen::FileDialogs entry = FormDataEntryScreen::defaultFileDialogs();
    const ReportFormsScreenDialogs forms = ReportFormsScreenDialogs::standard();
    FormControlsScreenServices controls;
    fillPlatformDialogs(controls);
    return {
        {"form entry clearing", QStringLiteral("Нет"), QStringLiteral("Да"), true,
         [entry](QWidget *p) {
             return entry.confirm(p, QStringLiteral("Очистить ЛПУ?"),
                                  QStringLiteral("Вы действительно желаете удалить ВСЮ информацию по ЦРБ?"));
         }},
        {"summary report deletion", QStringLiteral("Отмена"), QStringLiteral("Удалить"), true,
         [](QWidget *p) {
             return SummaryReportsScreenDialogs::showConfirm(p, QStringLiteral("Удалить сводные отчёты"),
                                                             QStringLiteral("Удалить?"), QStringLiteral("Отмена"),
                                                             QStringLiteral("Удалить"));
         }},
        {"report form deletion", QStringLiteral("Отмена"), QStringLiteral("Удалить"), true,
         [forms](QWidget *p) {
             return forms.confirm(p, QStringLiteral("Удалить форму?"), QStringLiteral("Ф17"),
                                  QStringLiteral("Отмена"), QStringLiteral("Удалить"));
         }},
        {"report level deletion", QStringLiteral("Отмена"), QStringLiteral("Удалить"), true,
         [](QWidget *p) {
             return ReportLevelsScreenDialogs::askDelete(p, QStringLiteral("Удалить уровень?"),
                                                         QStringLiteral("Квартал"));
         }},
        {"controls deletion", QStringLiteral("Отмена"), QStringLiteral("Удалить"), false,
         [controls](QWidget *p) {
             // The answer is a position in the button list, so 1 means «Удалить» and 0 «Отмена».
             return controls.ask(p, QStringLiteral("Удаление"), QStringLiteral("Удалить отмеченные записи?"),
                                 {QStringLiteral("Отмена"), QStringLiteral("Удалить")})
                 == 1;
         }},
        {"shared question, modal", QStringLiteral("Отмена"), QStringLiteral("Заменить"), true,
         [](QWidget *p) {
             return askOrvantaDestructiveQuestion(p, {QStringLiteral("База года уже есть"), QStringLiteral("?"),
                                                      QStringLiteral("Отмена"), QStringLiteral("Заменить"),
                                                      QMessageBox::Warning});
         }},
        {"shared question, window-modal", QStringLiteral("Отмена"), QStringLiteral("Выбрать файл"), true,
         [](QWidget *p) {
             // The box is still open when openOrvantaDestructiveQuestion() returns, and the
             // callback runs on yes. The flag starts false, so a refusal needs no callback of its
             // own.
             bool yes = false;
             QMessageBox *box = openOrvantaDestructiveQuestion(
                 p, {QStringLiteral("Загрузить из файла?"), QStringLiteral("?"), QStringLiteral("Отмена"),
                     QStringLiteral("Выбрать файл")},
                 [&yes] { yes = true; });
             // The box may be gone once answered; the guarded pointer then turns null instead of
             // dangling.
             QPointer<QMessageBox> guard(box);
             // At most 1000 turns of 10 ms, about 10 s. A box nobody answers ends the wait as a
             // no.
             for (int i = 0; i < 1000 && guard && guard->isVisible(); ++i)
                 spin(10);
             return yes;
         }},
    };
}

class DestructiveQuestionsTest : public ::testing::TestWithParam<Answer> {};

// Runs once for each answer and puts the questions to it one after another, so a failure is told
// apart by the trace and not by the test's name.
TEST_P(DestructiveQuestionsTest, OnlyTheAcceptClickAnswersYes)
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    const Answer answer = GetParam();
    for (const QuestionCase &c : questionCases()) {
        SCOPED_TRACE(c.name);
        if (!c.escapeAnswersNo && (answer == Answer::escape || answer == Answer::closeWindow))
            continue;
        QString defaultLabel;
        if (QString(c.name) == QStringLiteral("shared question, window-modal")) {
            // Answered through its own box: find it among the parent's children.
            QTimer::singleShot(0, &parent, [&parent, answer, &defaultLabel] {
                // The zero timer fires in the first spin() of the question's wait, when the box
                // already exists.
                auto *box = parent.findChild<QMessageBox *>(QStringLiteral("orvantaDestructiveQuestion"));
                ASSERT_NE(box, nullptr);
                defaultLabel = box->defaultButton() ? box->defaultButton()->text() : QString();
                if (answer == Answer::enter)
                    keyClick(box, Qt::Key_Return);
                else if (answer == Answer::escape)
                    keyClick(box, Qt::Key_Escape);
                else if (answer == Answer::closeWindow)
                    box->close();
                else
                    box->findChild<QPushButton *>(QStringLiteral("acceptButton"))->click();
            });
        } else {
            // Armed first, because ask() below blocks until the answer is in.
            answerNextBox(answer, &defaultLabel);
        }
        const bool accepted = c.ask(&parent);
        // Enter, for instance, must give false here, and the default label compared next shows
        // which button it pressed.
        EXPECT_EQ(accepted, answer == Answer::clickAccept);
        EXPECT_EQ(defaultLabel, c.safeLabel);
    }
}

// The last argument gives each test a readable suffix, such as OnlyTheAcceptClickAnswersYes/Enter.
INSTANTIATE_TEST_SUITE_P(Answers, DestructiveQuestionsTest,
                         ::testing::Values(Answer::enter, Answer::escape, Answer::closeWindow, Answer::clickAccept),
                         [](const ::testing::TestParamInfo<Answer> &info) {
                             switch (info.param) {
                             case Answer::enter:
                                 return "Enter";
                             case Answer::escape:
                                 return "Escape";
                             case Answer::closeWindow:
                                 return "CloseWindow";
                             case Answer::clickAccept:
                                 return "ClickAccept";
                             }
                             return "Unknown";
                         });

} // namespace

// The record deletion question of the trees: Enter on the freshly opened
// dialog cancels; only «Удалить» deletes.
TEST(DestructiveQuestions, RecordDeletionAnswersNoOnEnter)
{
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    // A fresh dialog for each round: the first is answered with Enter, the second with a click on
    // the delete button.
    for (const bool clickDelete : {false, true}) {
        bool deleted = false;
        OrvantaDeleteConfirmationDialog *dialog =
            OrvantaDeleteConfirmationDialog::ask(&parent, [&deleted] { deleted = true; });
        QPointer<OrvantaDeleteConfirmationDialog> guard(dialog);
        // Up to 1000 waits of 5 ms, as the dialog need not be visible yet when ask() returns.
        for (int i = 0; i < 1000 && !dialog->isVisible(); ++i)
            spin(5);
        ASSERT_TRUE(dialog->isVisible());
        if (clickDelete) {
            dialog->deleteButton()->click();
        } else {
            // The key goes where a real keystroke would: to the focused widget, or to the dialog
            // when nothing has the focus.
            QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            keyClick(target, Qt::Key_Return);
        }
        for (int i = 0; i < 1000 && guard && guard->isVisible(); ++i)
            spin(5);
        // Deleted and merely hidden both count as closed.
        EXPECT_FALSE(guard && guard->isVisible());
        EXPECT_EQ(deleted, clickDelete);
    }
}
