#include "shared/platform/desktop_display.h"
#include "shared/platform/qt_translations.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QDate>
#include <QLocale>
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
