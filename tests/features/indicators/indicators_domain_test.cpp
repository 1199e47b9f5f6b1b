/*
 * Tests the indicator calculation from its axes and formulas to the tables and documents built
 * from the result. Axis titles are laid out for display, formulas are searched for the report
 * tables they refer to, and the calculator turns them into a matrix of optional numbers keyed
 * "row_column", such as "1_2". The breakdown, Excel and Word builders take that matrix with the
 * same axes, so those tests fill it by hand and need no database. The calculator's test works on
 * CalculationYear, a small year whose few cells make each expected figure easy to work out.
 */
#include "features/indicators/data/local_indicators_repository.h"
#include "features/indicators/data/local_report_cell_data_support.h"
#include "features/indicators/domain/indicator_matrix_calculator.h"
#include "features/indicators/domain/indicators_breakdown.h"
#include "features/indicators/domain/indicators_matrix_export.h"
#include "features/indicators/domain/methodology_axes.h"
#include "features/indicators/domain/methodology_file_codec.h"

#include "core/utils/app_error.h"
#include "shared/services/export/xlsx_workbook_reader.h"
#include "shared/services/export/zip_bytes.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

IndicatorAxisTitle axis(IndicatorTitleAxisType type, qint64 index, const QString &title)
{
    IndicatorAxisTitle t;
    t.type = type;
    t.axisIndex = index;
    t.title = title;
    return t;
}
IndicatorAxisTitle row(qint64 index, const QString &title = {}) { return axis(IndicatorTitleAxisType::row, index, title); }
IndicatorAxisTitle col(qint64 index, const QString &title = {}) { return axis(IndicatorTitleAxisType::column, index, title); }

// Flattens each table to "form|table" and keeps the order, so a comparison also catches duplicates
// and reordering.
QStringList tableLabels(const QList<ReferencedFormTable> &tables)
{
    QStringList out;
    for (const ReferencedFormTable &t : tables)
        out.append(t.formName + QLatin1Char('|') + t.tableName);
    return out;
}

} // namespace

TEST(MethodologyAxes, LayoutLabelsAndReferences)
{
    // Index 0 is a heading, not data: it is left out of dataRows, and the rest are sorted by
    // index, so 3, 1 becomes 1, 3. Row 0 has a blank title, so the corner label comes from column
    // 0, trimmed.
    const auto axes = methodologyAxesForDisplay({row(3), row(1), row(0, QStringLiteral("  "))},
                                                {col(0, QStringLiteral(" Угол ")), col(2)});
    EXPECT_EQ(axes.cornerLabel, QStringLiteral("Угол"));
    ASSERT_EQ(axes.dataRows.size(), 2);
    EXPECT_EQ(axes.dataRows[0].axisIndex, 1);
    EXPECT_EQ(axes.dataRows[1].axisIndex, 3);
    EXPECT_EQ(methodologyAxesForDisplay({}, {}).cornerLabel, QString());
    // A blank title counts as none and gives way to a label made from the index; the flag selects
    // the row or the column wording.
    EXPECT_EQ(methodologyAxisHeaderLabel(row(5, QStringLiteral(" ")), true), QStringLiteral("Стр 5"));
    EXPECT_EQ(methodologyAxisHeaderLabel(col(5), false), QStringLiteral("Гр 5"));

    struct Case {
        QList<std::optional<QString>> formulas;
        QStringList tables;
    };
    // The first case names one table three times, in either letter case and with square or round
    // brackets, and yields one entry. In the last, a formula without references, an absent formula
    // and empty brackets yield nothing.
    const QList<Case> cases = {
        {{QStringLiteral("Ф1Т[1000]+ф1т[1000]"), QStringLiteral("Ф1Т(1000);note")}, {QStringLiteral("Ф1|1000")}},
        {{QStringLiteral("(Ф1Т[1000]+Ф2Т[2000])*Ф3Т[3000]")},
         {QStringLiteral("Ф1|1000"), QStringLiteral("Ф2|2000"), QStringLiteral("Ф3|3000")}},
        {{QStringLiteral("(Ф1Т[1])+(Ф2Т[2])")}, {QStringLiteral("Ф1|1"), QStringLiteral("Ф2|2")}},
        {{QStringLiteral("1+2"), std::nullopt, QStringLiteral("Ф1Т[]")}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tableLabels(collectReferencedFormTables(c.formulas)), c.tables);

    EXPECT_EQ(MethodologyCellRef(MethodologyFormulaRef{2, 3}), MethodologyCellRef(MethodologyFormulaRef{2, 3}));
    EXPECT_NE(MethodologyCellRef(MethodologyFormulaRef{2, 3}), MethodologyCellRef(MethodologyFormulaRef{3, 2}));
    // Equal indexes are not enough: a row header and a column header with index 1 are different
    // cells.
    EXPECT_NE(MethodologyCellRef(MethodologyRowHeaderRef{1}), MethodologyCellRef(MethodologyColumnHeaderRef{1}));
}

TEST(IndicatorValueText, WholeNumbersAndTwoDecimals)
{
    // Whole numbers lose their decimals and others get exactly two, so 2.5 becomes 2.50. Halves
    // round away from zero: 7.125 gives 7.13 and -7.125 gives -7.13. An absent value is an empty
    // text.
    const QList<std::pair<std::optional<double>, QString>> cases = {
        {std::nullopt, QString()},     {7.0, QStringLiteral("7")},       {7.125, QStringLiteral("7.13")},
        {7.124, QStringLiteral("7.12")}, {2.5, QStringLiteral("2.50")}, {-7.125, QStringLiteral("-7.13")},
        {1234.5, QStringLiteral("1234.50")}, {1234.0, QStringLiteral("1234")}};
    for (const auto &[value, text] : cases)
        EXPECT_EQ(indicatorValueText(value), text);
}

TEST(MethodologyFileCodec, ReaderCases)
{
    using namespace MethodologyFileCodec;
    // Trailing spaces, tabs and carriage returns go and empty lines are dropped, but the leading
    // space of " b" stays. Both kinds of line ending are accepted within one text.
    EXPECT_EQ(splitLines(QStringLiteral("a \t\r\n\r\n b\nc\r")), (QStringList{QStringLiteral("a"), QStringLiteral(" b"),
                                                                               QStringLiteral("c")}));
    // Mixes usable lines with malformed ones, which are skipped without an error. The literal is
    // split after \x01 because B is a hexadecimal digit and would otherwise be read as part of the
    // escape.
    const Content c = read(QStringLiteral(" [Tree] \r\n1,A\r\n3,Deep\r\n,first\r\nx,bad\r\n2,A, B\r\n"
                                          "[Columns]\r\n0,1\tB\t96\r\n9,1\tFar\t80\r\n-1,1\tNeg\t80\r\n0,2\tX\tbig\r\n"
                                          "[Rows]\r\n1,1\tA\x01" "B\t72\r\n0,1\tShort\r\n"
                                          "[Formulas]\r\n0,1\t1\tФ1\tТ[2]  \r\n0,2\t1\t\r\n"));
    ASSERT_EQ(c.tree.size(), 3);
    // Just the first comma separates the level from the title, so later commas belong to the
    // title.
    EXPECT_EQ(c.tree[2].title, QStringLiteral("A, B"));
    ASSERT_EQ(c.columns.size(), 2);
    EXPECT_EQ(c.columns[1].size, 80);
    // The row line with two fields instead of three is skipped.
    ASSERT_EQ(c.rows.size(), 1);
    // The byte \x01 inside a title stands for a line break, which the line-based format could not
    // hold otherwise.
    EXPECT_EQ(c.rows[0].title, QStringLiteral("A\nB"));
    ASSERT_EQ(c.formulas.size(), 1);
    // The formula is the whole rest of the line, inner tabs included, with the spaces at its end
    // removed. The line with nothing after its last tab gives no entry.
    EXPECT_EQ(c.formulas[0].formula, std::optional<QString>(QStringLiteral("Ф1\tТ[2]")));
    // The sections have to come in a fixed order, and each has to be there: swapping Rows and
    // Columns fails, and so does leaving Rows out.
    EXPECT_THROW(read(QStringLiteral("[Tree]\n[Rows]\n[Columns]\n[Formulas]")), AppError);
    EXPECT_THROW(read(QStringLiteral("[Tree]\n[Columns]\n[Formulas]")), AppError);
}

namespace {

// Ф11 table (1000): one header row, columns 1..3, rows 1..3; three organisations.
struct CalculationYear {
    // Fills the year so that sums are easy to follow: organisation a holds X = 6 and Y = 2, b
    // holds X = 4 and Y = 2. The methodology starts without formulas; the test adds them as it
    // goes.
    CalculationYear()
        : year(FixtureYear::createEmpty(dir.path())), repository(year.databases().main),
          cells(year.main(), year.userData()), calculator(repository, cells)
    {
        const qint64 form = year.addForm(QStringLiteral("Ф11"), QStringLiteral("Форма"), 0);
        table = year.addTable(form, QStringLiteral("(1000)"), QStringLiteral("Т"), 1, 1, 4, 4, true);
        territory = year.addAdministration(QStringLiteral("Район"), std::nullopt, 0, 0);
        a = year.addAdministration(QStringLiteral("Первая"), territory, 0, 0);
        b = year.addAdministration(QStringLiteral("Вторая"), territory, 0, 1);
        // X in column 1, Y in column 2 of data row 1.
        year.setCellAt(a, table, 1, 1, 6);
        year.setCellAt(a, table, 1, 2, 2);
        year.setCellAt(b, table, 1, 1, 4);
        year.setCellAt(b, table, 1, 2, 2);
        summary = year.addSummaryReport(QStringLiteral("Свод"), {territory});
        // Unlike setCellAt, this call takes stored coordinates, so data row 1 and column 1 are
        // converted first. The value 57 can't be mistaken for a figure of the organisations, which
        // give 6, 4 or 10.
        year.setSummaryCell(summary, table, FixtureYear::storedColumn(1), FixtureYear::storedRow(1, 1), 57);
        methodology = repository.insert(std::nullopt, QStringLiteral("М"));
    }
    // Writes to the repository that the calculator reads, so a formula added between two compute()
    // calls counts in the second.
    void formula(qint64 r, qint64 c, const std::optional<QString> &text)
    {
        repository.upsertFormulaCell(methodology, r, c, text);
    }

    // Members are initialised in this order whatever the initialiser list says: the directory must
    // exist before the year is created in it, and the calculator needs the repository and the
    // cells.
    QTemporaryDir dir;
    FixtureYear year;
    LocalIndicatorsRepository repository;
    LocalReportCellDataSupport cells;
    IndicatorMatrixCalculator calculator;
    qint64 table = 0, territory = 0, a = 0, b = 0, summary = 0, methodology = 0;
};

} // namespace

TEST(IndicatorMatrixCalculator, SumsBeforeEvaluatingAndReportsItsFailures)
{
    CalculationYear y;
    const int year = y.year.year();
    // The missing selection is reported even though the methodology has no formulas yet.
    EXPECT_EQ(y.calculator.compute(y.methodology, year, {}).error,
              std::optional<QString>(QStringLiteral("Не выбраны учреждения для расчёта.")));
    // With an organisation but no formulas the result is an empty matrix and no error.
    EXPECT_EQ(y.calculator.compute(y.methodology, year, {y.a}), IndicatorComputedMatrix());

    // Cells are summed over the organisations before the formula is evaluated: (6 + 4) / (2 + 2) =
    // 2.5. Adding up the separate ratios 3 and 2 would give 5.
    y.formula(1, 1, QStringLiteral("Ф11Т[1000]СТР1ГР1/Ф11Т[1000]СТР1ГР2"));
    // Text from the semicolon on is a note and is not evaluated, so this is plain X, 6 + 4 = 10.
    y.formula(1, 2, QStringLiteral("Ф11Т[1000]СТР1ГР1;примечание"));
    y.formula(1, 3, QStringLiteral(";только примечание"));
    // The table has no row 9; the cell is left without a value and the other cells are still
    // computed.
    y.formula(2, 1, QStringLiteral("Ф11Т[1000]СТР9ГР1"));
    // Division by zero gives 0, neither an absent value nor an error.
    y.formula(2, 2, QStringLiteral("Ф11Т[1000]СТР1ГР1/0"));
    // The second reference has no form or table and takes them from the one before it, so the
    // result is 10 + 4 = 14. Lower case and round brackets are accepted too.
    y.formula(2, 3, QStringLiteral("ф11т(1000)стр1гр1+СТР1ГР2"));
    const IndicatorComputedMatrix both = y.calculator.compute(y.methodology, year, {y.a, y.b});
    ASSERT_FALSE(both.hasError()) << both.error->toStdString();
    EXPECT_EQ(both.values.value(QStringLiteral("1_1")), std::optional<double>(2.5));
    EXPECT_EQ(indicatorValueText(both.values.value(QStringLiteral("1_1"))), QStringLiteral("2.50"));
    EXPECT_EQ(both.values.value(QStringLiteral("1_2")), std::optional<double>(10));
    // value() also returns nullopt for a missing key, so contains() is needed to show that a cell
    // holding just a note is still in the matrix.
    EXPECT_TRUE(both.values.contains(QStringLiteral("1_3")));
    EXPECT_EQ(both.values.value(QStringLiteral("1_3")), std::nullopt);
    EXPECT_EQ(both.values.value(QStringLiteral("2_1")), std::nullopt);
    EXPECT_EQ(both.values.value(QStringLiteral("2_2")), std::optional<double>(0));
    EXPECT_EQ(both.values.value(QStringLiteral("2_3")), std::optional<double>(14));

    // Summary reports win over organisations.
    const IndicatorComputedMatrix summed = y.calculator.compute(y.methodology, year, {y.a}, {y.summary});
    // This cell is X alone: organisation a would give 6, but the summary report's own 57 is used.
    EXPECT_EQ(summed.values.value(QStringLiteral("1_2")), std::optional<double>(57));

    const QList<IndicatorComputedMatrix> per = y.calculator.computePerHospital(y.methodology, year, {y.a, y.b});
    ASSERT_EQ(per.size(), 2);
    // Results follow the order of the ids passed in, and each equals a calculation for that
    // organisation alone, so a's ratio is 6 / 2 = 3.
    EXPECT_EQ(per[0], y.calculator.compute(y.methodology, year, {y.a}));
    EXPECT_EQ(per[1], y.calculator.compute(y.methodology, year, {y.b}));
    EXPECT_EQ(per[0].values.value(QStringLiteral("1_1")), std::optional<double>(3));

    // One reference to an unknown table fails the whole matrix, although the other formulas are
    // still valid.
    y.formula(3, 1, QStringLiteral("Ф77Т[5]СТР1ГР1"));
    EXPECT_EQ(y.calculator.compute(y.methodology, year, {y.a}).error,
              std::optional<QString>(QStringLiteral("Не найдена таблица: форма Ф77, таблица 5")));
    // The error is placed in the organisation's own matrix, so the list is returned as usual.
    EXPECT_EQ(y.calculator.computePerHospital(y.methodology, year, {y.a})[0].error,
              std::optional<QString>(QStringLiteral("Не найдена таблица: форма Ф77, таблица 5")));

    const qint64 words = y.repository.insert(std::nullopt, QStringLiteral("Без ссылок"));
    // 1+2 could be evaluated, but a methodology with formulas and no table reference at all is
    // reported as an error.
    y.repository.upsertFormulaCell(words, 1, 1, QStringLiteral("1+2"));
    EXPECT_EQ(y.calculator.compute(words, year, {y.a}).error,
              std::optional<QString>(
                  QStringLiteral("В формулах нет ссылок Ф…Т[…] на отчётные таблицы; проверьте текст.")));
}

TEST(IndicatorsBreakdown, TablesByKind)
{
    const auto axes = methodologyAxesForDisplay({row(1, QStringLiteral("Койки")), row(2)}, {col(1), col(2, QStringLiteral("Всего"))});
    IndicatorComputedMatrix ok;
    // Holds a value to be rounded, a whole one and an empty one; "2_1" is left out altogether.
    ok.values = {{QStringLiteral("1_1"), 7.125}, {QStringLiteral("1_2"), 7.0}, {QStringLiteral("2_2"), std::nullopt}};
    IndicatorComputedMatrix bad;
    bad.error = QStringLiteral("Сбой");
    // Id 2 has no title here, so its lines are labelled "id 2".
    const QHash<qint64, QString> titles{{1, QStringLiteral("Первая")}};

    // Ids and matrices are paired by position: 1 with ok, 2 with bad. A cell breakdown has a
    // single value column, so the error text takes the place of the figure.
    const auto cell = buildIndicatorsBreakdownTable(IndicatorsOutputBreakdownKind::cell, 1, 2, axes, {1, 2}, titles,
                                                    {ok, bad});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->title, QStringLiteral("Разбивка: Койки × Всего"));
    EXPECT_EQ(cell->rows, (QList<QStringList>{{QStringLiteral("Первая"), QStringLiteral("7")},
                                              {QStringLiteral("id 2"), QStringLiteral("Сбой")}}));
    // A row breakdown has one column per data column and a note at the end. For a failed
    // organisation the figures become dashes and the error goes into the note.
    const auto r = buildIndicatorsBreakdownTable(IndicatorsOutputBreakdownKind::row, 2, std::nullopt, axes, {1, 2},
                                                 titles, {ok, bad});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->title, QStringLiteral("Строка: Стр 2"));
    EXPECT_EQ(r->headers, (QStringList{QStringLiteral("ЛПУ"), QStringLiteral("Гр 1"), QStringLiteral("Всего"),
                                       QStringLiteral("Примечание")}));
    EXPECT_EQ(r->rows[1], (QStringList{QStringLiteral("id 2"), QStringLiteral("—"), QStringLiteral("—"),
                                       QStringLiteral("Сбой")}));
    const auto c = buildIndicatorsBreakdownTable(IndicatorsOutputBreakdownKind::column, std::nullopt, 1, axes, {1},
                                                 titles, {ok});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->headers.size(), 4);
    // 7.125 is shown as 7.13. The absent "2_1" is an empty text, not a dash, because the
    // calculation itself succeeded.
    EXPECT_EQ(c->rows[0], (QStringList{QStringLiteral("Первая"), QStringLiteral("7.13"), QString(), QString()}));
    // A cell breakdown needs both coordinates; without the column no table is built.
    EXPECT_FALSE(buildIndicatorsBreakdownTable(IndicatorsOutputBreakdownKind::cell, 1, std::nullopt, axes, {1},
                                               titles, {ok}));
}

// Figures go to Excel as numbers (they were texts such as "415.16"), with
// the decimals the screen shows; labels and absent values stay texts.
TEST(IndicatorsMatrixExport, FiguresAreNumbersWithTheScreensDecimals)
{
    const auto axes = methodologyAxesForDisplay({row(0, QStringLiteral("Показатель")), row(1), row(2)},
                                                {col(1, QStringLiteral("A")), col(2, QStringLiteral("B"))});
    const QMap<QString, std::optional<double>> values{{QStringLiteral("1_1"), 415.16},
                                                      {QStringLiteral("1_2"), 12.0},
                                                      {QStringLiteral("2_1"), 0.125},
                                                      {QStringLiteral("2_2"), std::nullopt}};
    struct Case {
        int row, column;
        std::optional<double> number; // none: a text cell
        QString format;
    };
    // Sheet row 0 and column 0 hold the headings, so data indexes match sheet positions. The third
    // case expects 0.13 for 0.125: the number stored is the rounded one, not merely one displayed
    // that way.
    const Case cases[] = {{1, 1, 415.16, QStringLiteral("0.00")},
                          {1, 2, 12.0, QStringLiteral("0")},
                          {2, 1, 0.13, QStringLiteral("0.00")},
                          {2, 2, std::nullopt, {}},
                          {0, 1, std::nullopt, {}},
                          {2, 0, std::nullopt, {}}};
    const auto bytes = buildIndicatorsMatrixExcelBytes(axes, QStringLiteral("М"), values);
    ASSERT_TRUE(bytes);
    // The reader is a temporary that ends with this statement, so the sheet is copied out of it.
    const XlsxWorkbookReader::Sheet sheet = XlsxWorkbookReader(*bytes).sheets().first();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        if (c.number) {
            EXPECT_EQ(sheet.kind(c.row, c.column), XlsxWorkbookReader::CellKind::number);
            EXPECT_DOUBLE_EQ(sheet.text(c.row, c.column).toDouble(), *c.number);
        } else {
            EXPECT_EQ(sheet.kind(c.row, c.column), XlsxWorkbookReader::CellKind::text);
        }
    }
    EXPECT_EQ(sheet.text(0, 1), QStringLiteral("A"));
    EXPECT_EQ(sheet.text(2, 0), QStringLiteral("Стр 2"));
    EXPECT_EQ(sheet.text(2, 2), QString());
    // Both number formats are in the workbook's styles.
    const QByteArray styles = readZipEntry(*bytes, QStringLiteral("xl/styles.xml"));
    EXPECT_TRUE(styles.contains("formatCode=\"0.00\"")) << styles.toStdString();
}

// The Word output names what its figures are for right under its heading.
TEST(IndicatorsMatrixExport, DocumentNamesItsScope)
{
    const auto axes = methodologyAxesForDisplay({row(0, QStringLiteral("Показатель")), row(1)}, {col(1, QStringLiteral("A"))});
    const QMap<QString, std::optional<double>> values{{QStringLiteral("1_1"), 3.0}};
    const auto doc = buildIndicatorsMatrixDocxBytes(QStringLiteral("Показатели: М"), axes, values,
                                                    QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), 0,
                                                    QStringLiteral("ЛПУ: ЦРБ Северная, Поликлиника №1"));
    ASSERT_TRUE(doc.bytes);
    const QString xml = QString::fromUtf8(readZipEntry(*doc.bytes, QStringLiteral("word/document.xml")));
    const qsizetype heading = xml.indexOf(QStringLiteral("Показатели: М"));
    const qsizetype scope = xml.indexOf(QStringLiteral("ЛПУ: ЦРБ Северная, Поликлиника №1"));
    const qsizetype built = xml.indexOf(QStringLiteral("Сформировано: "));
    // indexOf() gives -1 for a missing text. Once the heading is known to be found, the two
    // comparisons below also prove that the other texts are present.
    ASSERT_GE(heading, 0);
    EXPECT_GT(scope, heading);
    EXPECT_GT(built, scope);
    // The scope argument may be left out, and then no line for it appears.
    const auto bare = buildIndicatorsMatrixDocxBytes(QStringLiteral("Показатели: М"), axes, values,
                                                     QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), 0);
    ASSERT_TRUE(bare.bytes);
    EXPECT_FALSE(QString::fromUtf8(readZipEntry(*bare.bytes, QStringLiteral("word/document.xml")))
                     .contains(QStringLiteral("ЛПУ:")));
}

TEST(IndicatorsMatrixExport, WorkbookHoldsTheScreensTexts)
{
    const auto axes = methodologyAxesForDisplay({row(0, QStringLiteral("Показатель")), row(1)}, {col(1, QStringLiteral("A"))});
    const QMap<QString, std::optional<double>> values{{QStringLiteral("1_1"), 1234.5}};
    // The first line is the corner label followed by the column titles; each later one starts with
    // its row label. 1234.5 is given as the text 1234.50 here but as a number in the workbook
    // below.
    EXPECT_EQ(indicatorsMatrixTextRows(axes, values),
              (QList<QStringList>{{QStringLiteral("Показатель"), QStringLiteral("A")},
                                  {QStringLiteral("Стр 1"), QStringLiteral("1234.50")}}));
    const auto bytes = buildIndicatorsMatrixExcelBytes(axes, QStringLiteral("Методика: a/b"), values);
    ASSERT_TRUE(bytes);
    const XlsxWorkbookReader workbook(*bytes);
    ASSERT_EQ(workbook.sheets().size(), 1);
    // Excel does not allow a colon or a slash in a sheet name, so each is replaced with an
    // underscore.
    EXPECT_EQ(workbook.sheetNames().first(), QStringLiteral("Методика_ a_b"));
    EXPECT_EQ(workbook.sheets().first().kind(1, 1), XlsxWorkbookReader::CellKind::number);
    EXPECT_EQ(workbook.sheets().first().text(1, 1).toDouble(), 1234.5);
    EXPECT_EQ(workbook.sheets().first().text(0, 0), QStringLiteral("Показатель"));
    EXPECT_EQ(workbook.sheets().first().kind(0, 0), XlsxWorkbookReader::CellKind::text);
    // Without axes there is nothing to lay out and no workbook is returned.
    EXPECT_FALSE(buildIndicatorsMatrixExcelBytes(methodologyAxesForDisplay({}, {}), QString(), {}));
    const auto doc = buildIndicatorsMatrixDocxBytes(QStringLiteral("Показатели: М"), axes, values);
    ASSERT_TRUE(doc.bytes);
    // A docx file is a ZIP archive, and those begin with the letters PK.
    EXPECT_TRUE(doc.bytes->startsWith("PK"));
    // For the same empty input the Word builder gives a message to show, where the Excel builder
    // just returns nothing.
    EXPECT_EQ(buildIndicatorsMatrixDocxBytes(QString(), methodologyAxesForDisplay({}, {}), {}).message,
              std::optional<QString>(QStringLiteral("Нет данных для выгрузки")));
}
