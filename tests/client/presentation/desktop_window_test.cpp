/*
 * Checks the main window's size, title and exit question, the texts the title controller composes,
 * and the notice about an update that was not applied. The title test drives one process-wide
 * controller through a whole session, so each step starts from the state the step before left, and
 * resets enclose them. The notice test blocks in a modal dialog, so a timer started beforehand
 * reads and dismisses it.
 */
#include "client/presentation/desktop_main_window.h"
#include "client/presentation/orvanta_window_title_controller.h"
#include "client/presentation/program_apply_notice_dialog.h"
#include "shared/app/orvanta_window_title_locations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

TEST(DesktopMainWindow, SizesAndTitle)
{
    DesktopMainWindow window;
    EXPECT_EQ(window.size(), QSize(1280, 720));
    EXPECT_EQ(window.minimumSize(), QSize(800, 600));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Орванта")) << "the program's own name, never the file name";
}

TEST(DesktopMainWindow, CloseAsksOnceAndOnlyYesCloses)
{
    DesktopMainWindow window;
    window.show();
    // Not armed: a close request just closes.
    EXPECT_TRUE(window.close());
    window.show();

    // Both are captured by reference: the count shows how often the question opened, the flag lets
    // the test change the answer without arming again.
    int asked = 0;
    bool answer = false;
    window.armExitConfirmation([&](QWidget *) {
        ++asked;
        // A second request while the question is up opens no second question.
        window.close();
        return answer;
    });
    // Were this handler to replace the first, the next close would succeed and leave the count at
    // 0.
    window.armExitConfirmation([](QWidget *) { return true; }); // a second arm changes nothing

    // The nested close() inside the handler must return without asking, so one request gives a
    // count of exactly 1.
    EXPECT_FALSE(window.close()) << "«Нет» keeps the program running";
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible());

    answer = true;
    EXPECT_TRUE(window.close()) << "a later request asks again";
    EXPECT_EQ(asked, 2);
}

TEST(OrvantaWindowTitleController, FormatsAndAppliesOnChange)
{
    EXPECT_EQ(OrvantaWindowTitleController::formatWindowTitle(QStringLiteral("Основная база"),
                                                              QStringLiteral(" Отчётные формы "),
                                                              QStringLiteral("Годовой"), 2024),
              QStringLiteral("2024 - Основная база - Годовой: Отчётные формы"));
    // A blank name trims to nothing: the colon stays, with no space after it.
    EXPECT_EQ(OrvantaWindowTitleController::formatWindowTitle(QStringLiteral("Б"), QStringLiteral("  "),
                                                              QStringLiteral("Подотчёт 3"), 2025),
              QStringLiteral("2025 - Б - Подотчёт 3:"));
    EXPECT_EQ(OrvantaWindowTitleController::formatHomeWindowTitle(QStringLiteral("Основная база"), 2024),
              QStringLiteral("Орванта - Основная база - 2024 г."));

    auto &controller = OrvantaWindowTitleController::instance();
    controller.reset();
    QWidget window;
    window.setWindowTitle(QStringLiteral("orvanta"));
    controller.setWindow(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("orvanta")) << "nothing before the session is known";

    // A session without a location takes the home format, which leaves out «Годовой».
    controller.updateSession(QStringLiteral("Основная база"), QStringLiteral("Годовой"), 2024);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Орванта - Основная база - 2024 г."));
    controller.updateRouteFallbackLocation(QStringLiteral("Отчётные формы"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("2024 - Основная база - Годовой: Отчётные формы"));

    // Only a changed text is set again.
    window.setWindowTitle(QStringLiteral("changed elsewhere"));
    // The new text is compared with the one last set, not with the window's current title, so the
    // foreign title stays until the composed text differs.
    controller.apply();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("changed elsewhere"));
    controller.updateRouteFallbackLocation(std::nullopt);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Орванта - Основная база - 2024 г."));

    // A location published by a screen wins over the route's name and is
    // followed as it changes.
    int owner = 0;
    controller.updateRouteFallbackLocation(QStringLiteral("Контроли"));
    // The address of owner is the key that pairs this entry with its later removal.
    upsertOrvantaWindowTitleLocation(&owner, QStringLiteral("Отчётные формы"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("2024 - Основная база - Годовой: Отчётные формы"));
    removeOrvantaWindowTitleLocation(&owner);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("2024 - Основная база - Годовой: Контроли"));
    // The window is a local and the controller outlives it, so its state is dropped here.
    controller.reset();
}

TEST(ProgramApplyNoticeDialog, ShowsMessageUntilOk)
{
    QString title;
    QString text;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            title = modal->windowTitle();
            text = modal->findChild<QLabel *>(QStringLiteral("noticeText"))->text();
            for (QPushButton *b : modal->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("OK"))
                    b->click();
        }
    });
    // Must run before the next call, which does not return until the dialog is closed.
    timer.start();
    showProgramApplyNoticeDialog(nullptr, QStringLiteral("Обновление до 2.0 не применилось"));
    EXPECT_EQ(title, QStringLiteral("Обновление не установлено"));
    EXPECT_EQ(text, QStringLiteral("Обновление до 2.0 не применилось"));
}
