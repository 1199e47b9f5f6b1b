#include "shared/presentation/widgets/file_dialog_adjustments.h"

#include "core/database/user_form_data_database.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTextStream>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "support/signal_wait.h"

namespace {

// The rows of the dialog's file list, every column asked for what it shows.
QModelIndex listedFile(QFileDialog &dialog, const QString &name, int column)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return {};
    QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r)
        if (model->index(r, 0, root).data().toString() == name)
            return model->index(r, column, root);
    return {};
}

// Whether this process holds a POSIX lock on the file (Linux lists them all
// in /proc/locks as "… <pid> <major>:<minor>:<inode> …").
bool holdsLockOn(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return false;
    const QString inode = QStringLiteral(":%1 ").arg(qulonglong(st.st_ino));
    const QString pid = QStringLiteral(" %1 ").arg(::getpid());
    QTextStream in(&locks);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine())
        if (line.contains(pid) && line.contains(inode))
            return true;
    return false;
}

// The dates of Qt's file dialog follow the program's locale, not the
// desktop's ("27 Dec" was shown among Russian texts).
TEST(FileDialogDates, FollowTheProgramsLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    installFileDialogAdjustments(*qApp);
    QTemporaryDir dir;
    QFile file(QDir(dir.path()).filePath(QStringLiteral("форма.frs")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    const QDateTime modified = QFileInfo(file.fileName()).lastModified();

    QFileDialog dialog(nullptr, QString(), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    const auto row = [&] { return listedFile(dialog, QStringLiteral("форма.frs"), 3); };
    ASSERT_TRUE(waitFor([&] { return row().isValid(); }));
    EXPECT_EQ(row().data().toString(), QLocale().toString(modified, QLocale::ShortFormat));
    EXPECT_NE(row().data().toString(), QLocale::c().toString(modified, QLocale::ShortFormat));
    dialog.close();
    QLocale::setDefault(previous);
}

// A file dialog shown on the folder of an open year must not read the
// year's files: closing what it opened would drop our SQLite locks, and
// another program closing the database would then delete the journal we
// still write to.
TEST(FileDialogTypes, AreToldByNameWithoutOpeningTheFiles)
{
    installFileDialogAdjustments(*qApp);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("data0.db"));
    auto database = openUserFormDataDatabase(path, false);
    database->execute(QStringLiteral("INSERT INTO \"data\" VALUES (1, 2025, 1, 3, 1, 42)"));
    ASSERT_TRUE(holdsLockOn(path));

    QFileDialog dialog(nullptr, QString(), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return listedFile(dialog, QStringLiteral("data0.db"), 0).isValid(); }));
    for (const QString &name : {QStringLiteral("data0.db"), QStringLiteral("data0.db-wal"), QStringLiteral("data0.db-shm")})
        for (int column = 0; column < 4; ++column) {
            const QModelIndex cell = listedFile(dialog, name, column);
            cell.data(Qt::DisplayRole);
            cell.data(Qt::DecorationRole);
        }
    dialog.grab();
    QCoreApplication::processEvents();

    EXPECT_TRUE(holdsLockOn(path));
    EXPECT_FALSE(listedFile(dialog, QStringLiteral("data0.db"), 2).data().toString().isEmpty());
    dialog.close();
    database->close();
}

} // namespace
