/*
 * Checks that the date column of Qt's own file dialog is written in the program's default locale,
 * by listing one fresh file and comparing its cell with the date formatted directly.
 */
#include "shared/presentation/widgets/russian_file_dialog_dates.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include "support/signal_wait.h"

namespace {

// The dates of Qt's file dialog follow the program's locale, not the
// desktop's ("27 Dec" was shown among Russian texts).
TEST(FileDialogDates, FollowTheProgramsLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept for putting it back at
    // the end.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    installRussianFileDialogDates(*qApp);
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(QStringLiteral("форма.frs")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QDateTime modified = QFileInfo(file.fileName()).lastModified();

    QFileDialog dialog(nullptr, QString(), dir.path());
    // A native dialog would have no tree view to find and read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel *model = view->model();
    // Looked up anew on each call, since the model fills in the background and an index kept from
    // before may no longer hold. Column 3 is the date of change.
    const auto row = [&]() -> QModelIndex {
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            if (model->index(r, 0, root).data().toString() == QStringLiteral("форма.frs"))
                return model->index(r, 3, root);
        return {};
    };
    ASSERT_TRUE(waitFor([&] { return row().isValid(); }));
    EXPECT_EQ(row().data().toString(), QLocale().toString(modified, QLocale::ShortFormat));
    // Guards the check above: if both locales wrote the date alike, it would prove nothing.
    EXPECT_NE(row().data().toString(), QLocale::c().toString(modified, QLocale::ShortFormat));
    dialog.close();
    QLocale::setDefault(previous);
}

} // namespace
