#include "shared/platform/desktop_display.h"
#include "shared/platform/qt_translations.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QDate>
#include <QLocale>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnvironment {
public:
    void set(const char *name, const QByteArray &value)
    {
        remember(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        remember(name);
        qunsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto &[name, value] : _saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    void remember(const char *name)
    {
        _saved.emplace_back(QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> _saved;
};

// A display number no server listens on.
const QByteArray kDeadDisplay = ":97";

} // namespace

TEST(DesktopDisplayTest, ADisplayNobodyServesIsNoDisplay)
{
    struct Case {
        const char *platform; // nullptr: unset
        const char *display;
        const char *wayland;
        bool available;
    };
    const Case cases[] = {
        {"offscreen", nullptr, nullptr, true},
        {"minimal", nullptr, nullptr, true},
        {nullptr, nullptr, nullptr, false},
        {nullptr, kDeadDisplay.constData(), nullptr, false},
        {"xcb", kDeadDisplay.constData(), nullptr, false},
        {"wayland", nullptr, "orvanta-no-such-wayland-0", false},
        {"wayland", nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        ScopedEnvironment env;
        c.platform ? env.set("QT_QPA_PLATFORM", c.platform) : env.unset("QT_QPA_PLATFORM");
        c.display ? env.set("DISPLAY", c.display) : env.unset("DISPLAY");
        c.wayland ? env.set("WAYLAND_DISPLAY", c.wayland) : env.unset("WAYLAND_DISPLAY");
        EXPECT_EQ(desktopDisplayAvailable(), c.available)
            << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-");
    }
}

// Over ssh DISPLAY often names a display nobody serves: the program says so
// in Russian and ends with exit code 1 instead of Qt's abort.
TEST(DesktopDisplayTest, TheProgramEndsWithCodeOneWithoutAServedDisplay)
{
    const QString exe = QStringLiteral(ORVANTA_BINARY_DIR "/bin/orvanta");
    if (!QFile::exists(exe))
        GTEST_SKIP() << "the program is not built";
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(kDeadDisplay));
    env.insert(QStringLiteral("HOME"), home.path());
    p.setProcessEnvironment(env);
    p.start(exe, {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(p.readAllStandardError()).contains(QStringLiteral("Нет дисплея")));
}

// Xvfb resets itself when its last client leaves: a probe that closed its
// connection before the program's own was made left that one to meet the
// reset about one start in ten. The probe now holds its connection until
// the program has connected, so the next connection always finds the server.
TEST(DesktopDisplayTest, TheConnectionAfterTheProbeFindsTheServer)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    void *lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!lib)
        GTEST_SKIP() << "libxcb is not installed";
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(dlsym(lib, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(lib, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "xcb_disconnect"));
    ASSERT_TRUE(connect && hasError && disconnect);

    // The server says its display number on a pipe once it listens.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    QProcess xvfb;
    xvfb.setChildProcessModifier([fd = ready[1]] { ::fcntl(fd, F_SETFD, 0); });
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QString::number(ready[1]), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("64x64x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    ::close(ready[1]);
    ASSERT_TRUE(xvfb.waitForStarted());
    QByteArray number;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(ready[0]);
    ASSERT_FALSE(number.isEmpty());
    const QByteArray display = ':' + number;

    ScopedEnvironment env;
    env.unset("QT_QPA_PLATFORM");
    env.unset("WAYLAND_DISPLAY");
    env.set("DISPLAY", display);
    int failures = 0;
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(desktopDisplayAvailable()) << "start " << i;
        // What the application object does next.
        void *own = connect(display.constData(), nullptr);
        if (!own || hasError(own) != 0)
            ++failures;
        releaseDesktopDisplayProbe();
        if (own)
            disconnect(own);
    }
    EXPECT_EQ(failures, 0);
    dlclose(lib);
    xvfb.terminate();
    xvfb.waitForFinished();
}

TEST(QtTranslationsTest, QtsOwnDialogsSpeakRussian)
{
    ASSERT_TRUE(installRussianQtTranslations(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    // The file dialog's type column and dates: "Folder" and "27 Dec" were shown.
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms"),
              QStringLiteral("Папка"));
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "%1 File").arg(QStringLiteral("ovt")),
              QStringLiteral("Файл ovt"));
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 27), QStringLiteral("d MMM")), QStringLiteral("27 дек."));
}
