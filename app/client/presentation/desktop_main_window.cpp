#include "client/presentation/desktop_main_window.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

DesktopMainWindow::DesktopMainWindow(QWidget *parent) : QMainWindow(parent)
{
    // The program's own name until the session gives the title its storage
    // and year (before a login, or while the first storage is asked for).
    setWindowTitle(QStringLiteral("Орванта"));
    resize(1280, 720);
    setMinimumSize(800, 600);
    move(10, 10);
}

void DesktopMainWindow::armExitConfirmation(ExitQuestion question)
{
    if (_armed)
        return;
    _armed = true;
    _question = question ? std::move(question) : ExitQuestion(&DesktopMainWindow::askExitQuestion);
}

bool DesktopMainWindow::askExitQuestion(QWidget *parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Орванта"));
    box.setText(QStringLiteral("Вы действительно хотите выйти из программы?"));
    box.setIcon(QMessageBox::Question);
    box.addButton(QStringLiteral("Нет"), QMessageBox::RejectRole);
    QPushButton *yes = box.addButton(QStringLiteral("Да"), QMessageBox::AcceptRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

void DesktopMainWindow::closeEvent(QCloseEvent *event)
{
    if (!_armed) {
        event->accept();
        return;
    }
    // A second request while the question is up opens no second question.
    if (_questionShowing) {
        event->ignore();
        return;
    }
    _questionShowing = true;
    bool yes = false;
    try {
        yes = _question(this);
    } catch (...) {
        yes = false;
    }
    _questionShowing = false;
    if (yes)
        event->accept();
    else
        event->ignore();
}
