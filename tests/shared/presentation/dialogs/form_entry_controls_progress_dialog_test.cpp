/*
 * Drives the progress dialog from its start without a known total, through a counted step and a
 * refused Escape, to cancelling. The second test sends progress from a worker thread and shows
 * that it reaches the widgets only when the dialog's own thread handles its events.
 */
#include "shared/presentation/dialogs/form_entry_controls_progress_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>
#include <thread>

TEST(FormEntryControlsProgressDialog, ShowsTheStepAndCancelsAtOnce)
{
    bool cancelled = false;
    FormEntryControlsProgressDialog dialog(QStringLiteral("Сплошной контроль"), [&] { cancelled = true; });
    dialog.open();
    EXPECT_EQ(dialog.textLine()->text(), QStringLiteral("Подготовка…"));
    EXPECT_EQ(dialog.bar()->maximum(), 0) << "an unknown total shows a running bar";
    EXPECT_TRUE(dialog.countLine()->isHidden());

    dialog.setProgress({QStringLiteral("Загрузка данных таблиц…"), 3, 4});
    // 3 of 4 gives 750: the bar counts in thousandths, whatever the job's own total is.
    EXPECT_EQ(dialog.bar()->value(), 750);
    EXPECT_EQ(dialog.countLine()->text(), QStringLiteral("3 / 4"));
    EXPECT_FALSE(dialog.countLine()->isHidden());

    // Escape does not end the job; «Прервать» does, and closes the dialog.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());
    dialog.cancelButton()->click();
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(FormEntryControlsProgressDialog, ProgressFromAWorkerArrivesOnTheDialogsThread)
{
    FormEntryControlsProgressDialog dialog(QStringLiteral("Печать"), {});
    const auto post = FormEntryControlsProgressDialog::poster(&dialog);
    std::thread worker([post] { post({QStringLiteral("Заполнение таблиц…"), 0, 8}); });
    worker.join();
    // The post was made before join returned, yet the old text stays until events run here.
    EXPECT_EQ(dialog.textLine()->text(), QStringLiteral("Подготовка…"));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.textLine()->text(), QStringLiteral("Заполнение таблиц…"));
    // A zero total gives 0.0 instead of a division, and 9 of 4 is held at 1.0.
    EXPECT_EQ(FormEntryControlsCheckProgress({QString(), 5, 0}).fraction(), 0.0);
    EXPECT_EQ(FormEntryControlsCheckProgress({QString(), 9, 4}).fraction(), 1.0);
}
