#include "features/report_forms/domain/form_structure_hash.h"

#include "core/utils/app_error.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "report_forms_test_data.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

namespace {

QString sha256Of(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

TableTitleCell title(qint64 row, qint64 col, qint64 toRow, qint64 toCol, const QString &text)
{
    TableTitleCell t;
    t.rowIndex = row;
    t.colIndex = col;
    t.mergeToRow = toRow;
    t.mergeToCol = toCol;
    t.text = text;
    return t;
}

// A table with two side columns and two header rows; the first title in
// file order wins where titles overlap.
FrsTableData table(const QString &name)
{
    FrsTableData t;
    t.name = name;
    t.fixedColumns = 2;
    t.fixedRows = 2;
    for (qint64 r : {1, 2, 3, 4, 5})
        t.rows.append({r, 15.0, false, {}, {}});
    for (qint64 c : {1, 2, 3, 4})
        t.columns.append({c, 40.0, false, {}, {}});
    t.titles = {title(3, 1, 4, 1, QStringLiteral("Всего  ЁЖИКОВ")), title(3, 2, 3, 2, QStringLiteral("всего ёжиков")),
                title(4, 2, 4, 2, QStringLiteral("в т.ч.\r\nмальчиков")), title(1, 3, 2, 4, QStringLiteral("Графа")),
                title(1, 4, 1, 4, QStringLiteral("не видна: перекрыта")), title(2, 4, 2, 4, QStringLiteral("Б")),
                title(0, 3, 0, 3, QStringLiteral("Верх"))};
    return t;
}

} // namespace

// The hash is fed piece by piece; it must stay the SHA-256 of the canonical
// text, for every shape of table: repeated entries, overlaps, no titles,
// several tables in any order.
TEST(FormStructureHashTest, TheStreamedHashIsTheHashOfTheCanonicalText)
{
    FrsFormData repeated;
    repeated.tables = {table(QStringLiteral("(2000)"))};
    for (int i = 0; i < 5; ++i)
        repeated.tables[0].rows.append({4, 24.25, false, {}, {}});
    repeated.tables[0].columns.append({3, 1.0, false, {}, {}});
    FrsFormData twoTables;
    twoTables.tables = {table(QStringLiteral("(b)")), table(QStringLiteral("(A)")), FrsTableData{}};
    FrsFormData bare;
    bare.tables = {FrsTableData{}};
    bare.tables[0].name = QStringLiteral("(1)");
    bare.tables[0].rows = {{2, 1.0, false, {}, {}}, {2, 1.0, false, {}, {}}};
    const FrsFormData cases[] = {FrsFormData{}, sampleFrsForm(), repeated, twoTables, bare};
    for (const FrsFormData &form : cases) {
        const QString canonical = formStructureCanonicalString(formTableAxisSnapshotsFromFrs(form));
        EXPECT_EQ(hashFormStructureFromFrs(form), sha256Of(canonical)) << canonical.toStdString();
        EXPECT_EQ(hashFormStructure(formTableAxisSnapshotsFromFrs(form)), sha256Of(canonical));
    }
    const auto snapshots = formTableAxisSnapshotsFromFrs(repeated);
    EXPECT_EQ(snapshots[0].rowLabels.value(2), QStringLiteral("всего ежиков"));
    EXPECT_EQ(snapshots[0].rowLabels.value(3), QStringLiteral("всего ежиков -> в т.ч. мальчиков"));
    EXPECT_EQ(snapshots[0].columnLabels.value(2), QStringLiteral("верх -> графа"));
    EXPECT_EQ(snapshots[0].columnLabels.value(4), QStringLiteral("графа"));
    EXPECT_EQ(sha256Of(QString()), hashFormStructureFromFrs(FrsFormData{}));
}

// A row entry repeated thousands of times under a long title: the labels
// share the title's text, and a canonical text beyond the bound is refused
// instead of being hashed for minutes.
TEST(FormStructureHashTest, RepeatedEntriesShareTheirTitleAndTheTextIsBounded)
{
    FrsFormData form;
    form.tables = {table(QStringLiteral("(1)"))};
    form.tables[0].titles.prepend(title(4, 1, 4, 2, QString(FrsFileService::kMaxTitleLength, u'ж')));
    for (int i = 0; i < 3000; ++i)
        form.tables[0].rows.append({4, 24.25, false, {}, {}});
    const auto snapshots = formTableAxisSnapshotsFromFrs(form);
    ASSERT_EQ(snapshots[0].rowLabels.size(), 3005);
    EXPECT_TRUE(snapshots[0].rowLabels[3].isSharedWith(snapshots[0].rowLabels[3003]));
    EXPECT_EQ(hashFormStructureFromFrs(form), sha256Of(formStructureCanonicalString(snapshots)));

    const qint64 perRow = qint64(FrsFileService::kMaxTitleLength) * 2 + 1;
    const int rowsBeyond = int(kMaxFormStructureCanonicalBytes / perRow) + 10;
    for (int i = 0; i < rowsBeyond; ++i)
        form.tables[0].rows.append({4, 24.25, false, {}, {}});
    try {
        hashFormStructureFromFrs(form);
        ADD_FAILURE() << "hashed";
    } catch (const AppError &e) {
        EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Структура формы слишком велика"))) << e.message().toStdString();
    }
}
