/*
 * Pins the checksum an official printout carries: its constants, the step that mixes in one
 * figure, the result for a form, and the pack that lists the form and its tables. Literals are
 * used where a change of the algorithm must show; the pack is compared with formPrintFormCrc
 * itself, since there the order of tables matters.
 */
#include "features/form_printing/domain/form_print_checksum.h"

#include <gtest/gtest.h>

// Every official printout already handed in carries a checksum made with
// these constants: a change would make all of them read as changed.
TEST(FormPrintChecksum, ConstantsAndAKnownSequenceArePinned)
{
    EXPECT_EQ(kFormPrintCrcStart, 0x811C9DC5u);
    EXPECT_EQ(kFormPrintCrcShift, 5);
    EXPECT_EQ(formPrintMixCrc(0, 1.0), 0x3F800000u);
    // 1 shifted left by 5 is 32, and with the 1 itself that makes 33; the bits of 0.0 are all zero
    // and change nothing.
    EXPECT_EQ(formPrintMixCrc(1, 0.0), 33u);
    EXPECT_EQ(formPrintFormCrc({{10, 6, 4}, {12.5, 11.25}}), 2227381605u);
    EXPECT_EQ(formPrintFormCrc({}), kFormPrintCrcStart);
}

TEST(FormPrintChecksum, ValuesCountInSinglePrecision)
{
    // The two sides are different doubles that round to the same float.
    EXPECT_EQ(formPrintFormCrc({{0.1}}), formPrintFormCrc({{0.1 + 1e-17}}));
    EXPECT_EQ(formPrintFormCrc({{0.1 * 3}}), formPrintFormCrc({{0.3}}));
    EXPECT_NE(formPrintFormCrc({{1, 2}}), formPrintFormCrc({{2, 1}}));
}

TEST(FormPrintChecksum, PackRunsOverTablesByIdAndListsThemByName)
{
    const QList<FormPrintTableMeta> tables{{5, QStringLiteral("Т2"), 0, false},
                                           {3, QStringLiteral("Т10"), 0, false},
                                           {4, QStringLiteral("т1"), 0, false}};
    const QMap<qint64, QList<FormPrintCellRecord>> cells{{5, {{1, 1, 2.0}}}, {3, {{1, 1, 1.0}, {1, 2, 7.0}}}};
    const FormPrintCrcPack pack = formPrintCrcPackFromCells(tables, cells);
    // By id the tables run 3, 4, 5, so 1 and 7 come first, then nothing, then 2.
    EXPECT_EQ(pack.formCrc, formPrintFormCrc({{1, 7}, {}, {2}}));
    ASSERT_EQ(pack.lines.size(), 4);
    EXPECT_EQ(pack.lines[0], (FormPrintCrcLine{QString::number(pack.formCrc), QStringLiteral("Форма в целом")}));
    EXPECT_EQ(pack.lines[1].label, QStringLiteral("Т10"));
    EXPECT_EQ(pack.lines[1].crc, QString::number(formPrintFormCrc({{1, 7}})));
    EXPECT_EQ(pack.lines[2].label, QStringLiteral("Т2"));
    // A table without cells shows 0, not the start value that a form without figures gets.
    EXPECT_EQ(pack.lines[3], (FormPrintCrcLine{QStringLiteral("0"), QStringLiteral("т1")}));

    const FormPrintCrcPack empty = formPrintCrcPackFromCells(tables, {});
    EXPECT_EQ(empty.formCrc, kFormPrintCrcStart);
    for (qsizetype i = 1; i < empty.lines.size(); ++i)
        EXPECT_EQ(empty.lines[i].crc, QStringLiteral("0"));
}

TEST(FormPrintChecksum, StampDateTime)
{
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    EXPECT_EQ(formatFormPrintStampDateTime(moment), QStringLiteral("04.03.2026 05:06:07"));
}
