/*
 * Checks how free text is made fit for file names, worksheet names and Office XML by comparing
 * results with fixed expectations. The stem and sheet name tests run tables of cases, and a
 * failing case prints its input. The unique name test passes one set from call to call, so its
 * expectations depend on the order of the calls.
 */
#include "shared/services/export/export_text_cleaners.h"

#include <gtest/gtest.h>

namespace {

struct StemCase {
    QString input;
    int maxLength;
    QString expected;
};

TEST(ExportTextCleaners, FileStemCases)
{
    const QString fallback = QStringLiteral("fb");
    // A run of bad characters becomes one underscore and underscores at the ends go, so "<<>>"
    // leaves nothing and yields the fallback. Blanks are trimmed before the cut, not after it: "ab
    // cd" cut to 3 keeps its trailing blank.
    const QList<StemCase> cases = {
        {QStringLiteral("  a/b:c  "), 80, QStringLiteral("a_b_c")},
        {QStringLiteral("<<>>"), 80, fallback},
        {QStringLiteral("    "), 80, fallback},
        {QString(), 80, fallback},
        {QStringLiteral("__слово__"), 80, QStringLiteral("слово")},
        {QString(100, u'я'), 40, QString(40, u'я')},
        {QStringLiteral("a") + QChar(0x01) + QChar(0x02) + QStringLiteral("b"), 80, QStringLiteral("a_b")},
        {QStringLiteral("Форма 1.2 - итог"), 80, QStringLiteral("Форма 1.2 - итог")},
        {QStringLiteral("ab cd"), 3, QStringLiteral("ab ")},
        {QStringLiteral("a|b?c*d\"e"), 80, QStringLiteral("a_b_c_d_e")},
    };
    for (const StemCase &c : cases)
        EXPECT_EQ(sanitizeExportFileStem(c.input, fallback, c.maxLength), c.expected) << c.input.toStdString();
    // The fallback itself is not cleaned.
    EXPECT_EQ(sanitizeExportFileStem(QStringLiteral("::"), QStringLiteral("a:b")), QStringLiteral("a:b"));
}

TEST(ExportTextCleaners, WorksheetNameCases)
{
    // Here bad characters are replaced one for one, so "a::b" gets two underscores. The cut is at
    // 31, Excel's limit for a sheet name.
    const QList<std::pair<QString, QString>> cases = {
        {QString(), QStringLiteral("Sheet1")},
        {QStringLiteral("   "), QStringLiteral("Sheet1")},
        {QStringLiteral("Форма 12 [итог]"), QStringLiteral("Форма 12 _итог_")},
        {QString(40, u'Ж'), QString(31, u'Ж')},
        {QStringLiteral("a::b"), QStringLiteral("a__b")},
        {QStringLiteral("\x01"), QStringLiteral("Sheet1")},
        {QStringLiteral(" x "), QStringLiteral("x")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(sanitizeExcelWorksheetName(in), out) << in.toStdString();
}

TEST(ExportTextCleaners, UniqueWorksheetNames)
{
    // The set holds lower-case names, so names that differ only in case collide.
    QSet<QString> used{QStringLiteral("таблица")};
    EXPECT_EQ(allocateUniqueExcelWorksheetName(QStringLiteral("Таблица"), used), QStringLiteral("Таблица_2"));
    EXPECT_TRUE(used.contains(QStringLiteral("таблица_2")));
    EXPECT_EQ(allocateUniqueExcelWorksheetName(QStringLiteral("Таблица"), used), QStringLiteral("Таблица_3"));

    // The suffix counts towards the 31 characters: "_2" leaves room for 29 letters.
    const QString longName = QString(31, u'Б');
    QSet<QString> taken{longName.toLower()};
    EXPECT_EQ(allocateUniqueExcelWorksheetName(longName, taken), QString(29, u'Б') + QStringLiteral("_2"));
    // Takes "_3" to "_9" just for their effect on the set, so that the next suffix has three
    // characters and leaves 28 letters.
    for (int n = 3; n <= 9; ++n)
        allocateUniqueExcelWorksheetName(longName, taken);
    EXPECT_EQ(allocateUniqueExcelWorksheetName(longName, taken), QString(28, u'Б') + QStringLiteral("_10"));

    QSet<QString> empty;
    EXPECT_EQ(allocateUniqueExcelWorksheetName(QStringLiteral("Лист"), empty), QStringLiteral("Лист"));
    EXPECT_TRUE(empty.contains(QStringLiteral("лист")));
}

TEST(ExportTextCleaners, OfficeXmlText)
{
    const QString kept = QStringLiteral("a\tb\nc\rd") + QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(sanitizeOfficeOpenXmlText(kept), kept);
    EXPECT_EQ(sanitizeOfficeOpenXmlText(QStringLiteral("x") + QChar(0x01) + QChar(0x0B) + QChar(0xFFFF) + QChar(0x02) + QStringLiteral("y")),
              QStringLiteral("xy"));
    // The z keeps the two surrogate halves apart, so neither forms a pair and both are dropped.
    QString lone;
    lone.append(QChar(0xD800));
    lone.append(u'z');
    lone.append(QChar(0xDC00));
    EXPECT_EQ(sanitizeOfficeOpenXmlText(lone), QStringLiteral("z"));
    EXPECT_EQ(sanitizeOfficeOpenXmlText(QString()), QString());
}

} // namespace
