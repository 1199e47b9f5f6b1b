#pragma once

#include <QMainWindow>

#include <functional>

// The program's one top-level window: 1280 × 720 logical pixels at first,
// never smaller than 800 × 600. Once armed, a close request asks
// "Вы действительно хотите выйти из программы?" and closes only on "Да".
class DesktopMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Answers the exit question: true for "Да".
    using ExitQuestion = std::function<bool(QWidget *parent)>;

    explicit DesktopMainWindow(QWidget *parent = nullptr);

    // Switches the exit question on; a second call changes nothing.
    void armExitConfirmation(ExitQuestion question = {});
    bool isExitConfirmationArmed() const { return _armed; }

    // The question with "Нет" and "Да" (the default button).
    static bool askExitQuestion(QWidget *parent);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool _armed = false;
    bool _questionShowing = false;
    ExitQuestion _question;
};
