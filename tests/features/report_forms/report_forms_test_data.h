/*
 * Supplies the sample form structure and the golden file helpers for the report forms tests, and
 * lets GoogleTest print a QString as readable text. The sample is built afresh on each call, so a
 * test may change its copy freely.
 */
#pragma once

#include "features/report_forms/data/frs_form_data.h"
#include "support/golden_file.h"
#include "support/test_files.h"

#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <ostream>

// GoogleTest finds this overload by the argument's type when a comparison fails. It has to be
// declared before the assertions that use it.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// A small form with every kind of line the structure file holds: header
// and side titles, a merged block, a multi-line title, sizes with and
// without a fraction, a second table of a float type with a scan.
inline FrsFormData sampleFrsForm()
{
    FrsFormData form;
    form.formName = QStringLiteral("Ф30");
    form.title = QStringLiteral("Сведения о медицинской организации");
    form.calculated = false;
    FrsTableData t;
    t.name = QStringLiteral("(1000)");
    t.title = QStringLiteral("Штаты организации");
    t.fixedColumns = 2;
    t.fixedRows = 2;
    // Row numbers start at 1. The two fixed header rows are 20 high and the three data rows 15.
    for (int r = 1; r <= 5; ++r)
        t.rows.append({r, r <= 2 ? 20.0 : 15.0, false, QString(), QString()});
    for (int c = 1; c <= 4; ++c)
        t.columns.append({c, c <= 2 ? 120.5 : 40.0, false, QString(), QString()});
    // The merge end is inclusive and absolute, not a length: (1, 1, 2, 1) covers rows 1 and 2 of
    // column 1, while an end equal to the start leaves a single cell.
    auto title = [](qint64 row, qint64 col, qint64 toRow, qint64 toCol, const QString &text) {
        TableTitleCell d;
        d.rowIndex = row;
        d.colIndex = col;
        d.mergeToRow = toRow;
        d.mergeToCol = toCol;
        d.text = text;
        d.fontName = QStringLiteral("Times New Roman");
        d.fontSize = 9;
        d.alignVertical = QStringLiteral("C");
        d.alignHorizontal = QStringLiteral("C");
        return d;
    };
    t.titles.append(title(1, 1, 2, 1, QStringLiteral("Наименование")));
    t.titles.append(title(1, 2, 2, 2, QStringLiteral("№ стр.")));
    // This title spans columns 3 and 4 of the first row, and the two titles of row 2 sit beneath
    // it, which gives a header of two levels.
    t.titles.append(title(1, 3, 1, 4, QStringLiteral("Число должностей")));
    // The line break lies inside the cell text, so a writer must keep it apart from the breaks
    // between the lines of the file.
    TableTitleCell staff = title(2, 3, 2, 3, QStringLiteral("штатных\r\nвсего"));
    staff.fontBold = true;
    staff.orientation = 1;
    t.titles.append(staff);
    t.titles.append(title(2, 4, 2, 4, QStringLiteral("занятых")));
    TableTitleCell doctors = title(3, 1, 3, 1, QStringLiteral("Врачи"));
    doctors.alignHorizontal = QStringLiteral("L");
    doctors.indent = 2;
    doctors.fontItalic = true;
    t.titles.append(doctors);
    t.titles.append(title(3, 2, 3, 2, QStringLiteral("1")));
    t.titles.append(title(4, 1, 4, 1, QStringLiteral("из них хирурги")));
    t.titles.append(title(4, 2, 4, 2, QStringLiteral("2")));
    t.titles.append(title(5, 1, 5, 1, QStringLiteral("Средний персонал")));
    t.titles.append(title(5, 2, 5, 2, QStringLiteral("3")));
    form.tables.append(t);

    FrsTableData money;
    money.name = QStringLiteral("(2000)");
    money.title = QStringLiteral("Расходы, тыс. руб.");
    money.fixedColumns = 1;
    money.fixedRows = 1;
    money.floatType = true;
    money.scan = 1;
    money.rows = {{1, 18.0, false, {}, {}}, {2, 15.0, false, {}, {}}, {3, 15.0, false, {}, {}}};
    // A width of 60.25 needs two decimals, where the first table needs only one.
    money.columns = {{1, 200.0, false, {}, {}}, {2, 60.25, false, {}, {}}};
    money.titles.append(title(1, 1, 1, 1, QStringLiteral("Статья")));
    money.titles.append(title(1, 2, 1, 2, QStringLiteral("Сумма")));
    money.titles.append(title(2, 1, 2, 1, QStringLiteral("Медикаменты")));
    money.titles.append(title(3, 1, 3, 1, QStringLiteral("Питание")));
    form.tables.append(money);
    return form;
}

// Takes the bare file name. expectGolden() adds the same folder, so both refer to the same file.
inline QString goldenPath(const QString &name)
{
    return goldenFilePath(QStringLiteral("features/report_forms/golden/") + name);
}

inline void expectGolden(const QString &name, const QByteArray &bytes)
{
    expectGoldenFile(QStringLiteral("features/report_forms/golden/") + name, bytes);
}
