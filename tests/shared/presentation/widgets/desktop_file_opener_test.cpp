/*
 * Checks that openWithDesktop hands over the path unchanged and reports the launcher's exit
 * status. A shell script named xdg-open stands in for the desktop's launcher as long as its
 * FakeLauncher lives.
 */
#include "shared/services/export/presentation/desktop_file_opener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A launcher of our own first on the path, answering with the given status.
class FakeLauncher {
public:
    explicit FakeLauncher(const QByteArray &body)
    {
        const QString script = _dir.filePath(QStringLiteral("xdg-open"));
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write("#!/bin/sh\n" + body);
        f.close();
        // Without the execute permission the search along PATH would pass the script over.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        _oldPath = qgetenv("PATH");
        // Put in front of the old path, not in its place: the script still has to find dirname.
        qputenv("PATH", QFile::encodeName(_dir.path()) + ":" + _oldPath);
    }
    ~FakeLauncher() { qputenv("PATH", _oldPath); }
    QString file(const QString &name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
    QByteArray _oldPath;
};

} // namespace

TEST(DesktopFileOpener, TheLaunchersExitStatusDecides)
{
    {
        FakeLauncher launcher("echo \"$1\" > \"$(dirname \"$0\")/got\"; exit 0\n");
        EXPECT_TRUE(openWithDesktop(QStringLiteral("/tmp/a b;$(x).docx")));
        // The script writes beside itself, so the file lies in the launcher's temporary folder and
        // must be read before the launcher goes out of scope.
        QFile got(launcher.file(QStringLiteral("got")));
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        EXPECT_EQ(got.readAll(), QByteArray("/tmp/a b;$(x).docx\n")) << "the path is one argument, not shell text";
    }
    {
        FakeLauncher launcher("exit 3\n");
        EXPECT_FALSE(openWithDesktop(QStringLiteral("/tmp/x.docx"))) << "no program took the file";
    }
}
