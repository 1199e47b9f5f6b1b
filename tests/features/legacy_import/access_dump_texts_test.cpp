/*
 * Checks the text and number rules behind the Access import: shortening log text, the progress
 * percent, the choice of one error line, finding a year in a directory path and showing elapsed
 * time. Most tests are tables of inputs and expected results with the limits on both sides. The
 * last one fixes which check results stop an import.
 */
#include "features/legacy_import/domain/access_dump_texts.h"
#include "features/legacy_import/domain/access_import_check.h"

#include <gtest/gtest.h>

using namespace accessdump;

TEST(AccessDumpTexts, TrimForLog)
{
    EXPECT_EQ(trimForLog(QStringLiteral("  abc \n")), QStringLiteral("abc"));
    // 1000 characters are cut to the first 400 and the full length is noted after them; exactly
    // 400 stay as they are.
    const QString long1000(1000, QLatin1Char('x'));
    EXPECT_EQ(trimForLog(long1000, 400), QString(400, QLatin1Char('x')) + QStringLiteral("… (1000 симв.)"));
    EXPECT_EQ(trimForLog(QString(400, QLatin1Char('y')), 400), QString(400, QLatin1Char('y')));
}

TEST(AccessDumpTexts, PercentRisesForTenMinutesThenStays)
{
    struct Case { qint64 ms; int percent; };
    // The values follow 6 + 35 * ms / 600000, rounded down: 300000 gives 23.5 and so 23, and
    // 599999 still gives 40. Below zero the result stays 6, and after ten minutes 41.
    const Case cases[] = {{0, 6}, {2000, 6}, {300000, 23}, {599999, 40}, {600000, 41}, {3600000, 41}, {-5, 6}};
    for (const Case &c : cases)
        EXPECT_EQ(percentForElapsed(c.ms), c.percent) << c.ms;
}

TEST(AccessDumpTexts, UserFacingErrorRules)
{
    struct Case { int code; QString err; QString out; QString expected; };
    const QString fatal = QStringLiteral("2026-01-02 10:00:00 [OrvantaMdbDump] CLI: FATAL Exception: сбой\r\nnext\n");
    // The first line of stdout wins over a fatal line on stderr, but blank stdout counts as none.
    // A fatal line loses its date and time, and an access violation is quoted from those words on.
    // Other stderr text is cut to 400 characters, and with no text the exit code is named.
    const Case cases[] = {
        {2, fatal, QStringLiteral("  Ошибка движка: файл занят\r\nвторая строка"), QStringLiteral("Ошибка движка: файл занят")},
        {2, fatal, QString(), QStringLiteral("[OrvantaMdbDump] CLI: FATAL Exception: сбой")},
        {2, QStringLiteral("x [orvantamdbdump] cli: fatal y\n"), QString(), QStringLiteral("x [orvantamdbdump] cli: fatal y")},
        {5, QStringLiteral("Exception: ACCESS VIOLATION at address 0040\r\nmore"), QStringLiteral("  \n "),
         QStringLiteral("ACCESS VIOLATION at address 0040")},
        {3, QString(), QString(), QStringLiteral("Ошибка выгрузки Access (код 3)")},
        {4, QString(1000, QLatin1Char('e')), QString(), QString(400, QLatin1Char('e')) + QStringLiteral("… (1000 симв.)")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(userFacingError(c.code, c.err, c.out), c.expected) << c.expected.toStdString();
}

TEST(AccessDumpTexts, NonAsciiPaths)
{
    EXPECT_FALSE(pathHasNonAscii(QStringLiteral("/tmp/legacy 2019/x")));
    EXPECT_TRUE(pathHasNonAscii(QStringLiteral("/tmp/Отчёт/x")));
    // An accented Latin letter counts as non-ASCII just as Cyrillic does.
    EXPECT_TRUE(pathHasNonAscii(QStringLiteral("/tmp/caf\u00e9")));
}

TEST(AccessDumpTexts, YearFromDirectoryName)
{
    struct Case { const char *path; std::optional<int> year; };
    // Years from 1900 to 2100 count, both ends included. A letter x before the digits or an
    // underscore after them spoils the match, while a Cyrillic letter after them does not.
    // Backslashes, a closing slash and outer spaces are all accepted.
    const Case cases[] = {
        {"/data/2019", 2019},
        {"/data/Отчёт 2018 (копия)", 2018},
        {"/data/2019_base", std::nullopt},
        {"/data/2101", std::nullopt},
        {"/data/3000", std::nullopt},
        {"/data/1900", 1900},
        {"/data/2100", 2100},
        {"/data/2018г", 2018},
        {"/data/x2018", std::nullopt},
        {"C:\\old\\base-2017", 2017},
        {"  /data/2016/  ", 2016},
        {"", std::nullopt},
        {"/data/base", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tryParseYearFromDirectoryPath(QString::fromUtf8(c.path)), c.year) << c.path;
}

TEST(AccessDumpTexts, ElapsedTime)
{
    EXPECT_EQ(formatImportElapsed(245000), QStringLiteral("4:05"));
    EXPECT_EQ(formatImportElapsed(0), QStringLiteral("0:00"));
    // Hours appear only from a full hour on: 3729 s is 1 h 2 min 9 s. Part seconds are dropped, so
    // 3599999 ms below is still 59:59.
    EXPECT_EQ(formatImportElapsed(3729000), QStringLiteral("1:02:09"));
    EXPECT_EQ(formatImportElapsed(3599999), QStringLiteral("59:59"));
}

TEST(AccessImportCheck, OnlyAnErrorBlocks)
{
    QList<AccessImportCheckResult> checks{{"os", "OS", AccessImportCheckStatus::ok, std::nullopt},
                                          {"dao", "DAO", AccessImportCheckStatus::warning, QStringLiteral("w")}};
    EXPECT_FALSE(accessImportHasBlockingFailures(checks));
    checks.append({"bde", "BDE", AccessImportCheckStatus::error, std::nullopt});
    EXPECT_TRUE(accessImportHasBlockingFailures(checks));
    // The text carries the type name in front, so a caller that wants the bare status has to cut
    // it at the dot.
    EXPECT_EQ(accessImportCheckStatusText(AccessImportCheckStatus::warning), QStringLiteral("AccessImportCheckStatus.warning"));
}
