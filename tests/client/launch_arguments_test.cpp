/*
 * Checks how a start reads its command line and which texts it derives from the settings: the
 * server switch, the decoded arguments, the start line of the log and the titles of the report
 * level and the storage.
 */
#include "client/desktop_preparation.h"
#include "client/launch_arguments.h"

#include <gtest/gtest.h>

// The switch may stand at any position but must match in full: case, extra letters and a leading
// space all make it a different argument.
TEST(LaunchArguments, ServerModeOnlyForExactSwitches)
{
    const struct {
        QStringList arguments;
        bool server;
    } cases[] = {
        {{QStringLiteral("--serv")}, true},
        {{QStringLiteral("-serv")}, true},
        {{QStringLiteral("x"), QStringLiteral("-serv")}, true},
        {{QStringLiteral("--SERV")}, false},
        {{QStringLiteral("-Serv")}, false},
        {{QStringLiteral("-servx")}, false},
        {{QStringLiteral("--serve")}, false},
        {{QStringLiteral(" -serv")}, false},
        {{}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isServerModeRequested(c.arguments), c.server) << c.arguments.join(QLatin1Char('|')).toStdString();
}

TEST(LaunchArguments, ProgramNameIsNotAnArgument)
{
    char program[] = "orvanta";
    char serv[] = "-serv";
    char other[] = "Отчёт";
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // escape. The byte C0 cannot occur in UTF-8, so this argument does not decode.
    char broken[] = "a\xC0" "b";
    char *argv[] = {program, serv, broken, other, nullptr};
    // Four entries give three arguments, since the program name is dropped. The undecodable one
    // becomes an empty string and keeps its place, so the arguments after it do not shift.
    EXPECT_EQ(resolveLaunchArguments(4, argv),
              (QStringList{QStringLiteral("-serv"), QString(), QStringLiteral("Отчёт")}));
}

TEST(DesktopPreparationTexts, StartLineAndTitles)
{
    AppRuntimeConfig settings = AppRuntimeConfig::defaults();
    settings.year = 2026;
    const QString local = desktopStartLogLine(settings, QStringLiteral("/opt/orvanta"));
    EXPECT_TRUE(local.startsWith(QStringLiteral("Приложение запущено (local), версия=1.3.14+"))) << local.toStdString();
    EXPECT_TRUE(local.endsWith(QStringLiteral(", год=2026, root=/opt/orvanta"))) << local.toStdString();

    // The spaces around the address do not matter, and an address of spaces alone counts as none:
    // the first setting starts online, the second local.
    settings.serverClient.url = QStringLiteral(" http://10.0.0.1:17890 ");
    EXPECT_TRUE(desktopStartLogLine(settings, QStringLiteral("/r")).startsWith(QStringLiteral("Приложение запущено (online)")));
    settings.serverClient.url = QStringLiteral("   ");
    EXPECT_TRUE(desktopStartLogLine(settings, QStringLiteral("/r")).startsWith(QStringLiteral("Приложение запущено (local)")));

    EXPECT_EQ(reportLevelTitleForId(std::nullopt), QStringLiteral("Годовой"));
    EXPECT_EQ(reportLevelTitleForId(7), QStringLiteral("Подотчёт 7"));
    EXPECT_EQ(storageTitleForWindow({QStringLiteral("  Основная база "), QStringLiteral("/d")}), QStringLiteral("Основная база"));
    // A title that is blank after trimming falls back to the general one.
    EXPECT_EQ(storageTitleForWindow({QStringLiteral("   "), QStringLiteral("/d")}), QStringLiteral("База данных"));
}
