/*
 * Builds a small report year as two SQLite files in one directory and fills them through thin
 * insert helpers. Structure such as forms, tables, titles, controls and users goes to the main
 * database, and cell values go to the user data database under the fixture's year. The insert
 * helpers return row ids that later calls take as arguments, so parents have to be added before
 * whatever refers to them. Cells use stored addresses, and setCellAt translates a formula address
 * by reading the table's header height from the main database first.
 */
#include "support/fixture_year.h"

#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"

#include <QDir>
#include <QStringList>

namespace {

// Turns an absent text into an invalid QVariant, which stays distinct from an empty string.
// addControl depends on this, because a missing form or table name tells the kinds of control
// apart.
QVariant optional(const std::optional<QString> &text)
{
    return text ? QVariant(*text) : QVariant();
}

} // namespace

FixtureYear::FixtureYear(QString directory, int year) : _directory(std::move(directory)), _year(year)
{
    // mkpath also succeeds when the directory already exists, so only a real failure throws,
    // before either database is opened.
    if (!QDir().mkpath(_directory))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(_directory));
    _databases.main = SqliteLocalDatabaseFactory(mainPath(), SqliteLocalDatabaseFactory::currentVersion, false).open();
    _databases.userFormData = openUserFormDataDatabase(userDataPath(), false);
}

FixtureYear::~FixtureYear()
{
    // A destructor is noexcept by default, so an exception leaving close() would terminate the
    // whole test run. A test that needs to see a closing error has to call close() itself.
    try {
        close();
    } catch (...) {
    }
}

FixtureYear FixtureYear::createEmpty(const QString &directory, int year)
{
    return FixtureYear(directory, year);
}

// If filling throws, the local fixture is destroyed on the way out and its destructor closes both
// files.
FixtureYear FixtureYear::create(const QString &directory, int year)
{
    FixtureYear fixture(directory, year);
    fixture.fillStandardContent();
    return fixture;
}

// The file name does not carry the year, so two fixtures in one directory would open the same
// files even with different years.
QString FixtureYear::mainPath() const
{
    return QDir(_directory).filePath(QStringLiteral("main.db"));
}

QString FixtureYear::userDataPath() const
{
    return QDir(_directory).filePath(QStringLiteral("data0.db"));
}

// The guard turns a call on an already closed pair into a no-op, so the destructor can follow an
// explicit close().
void FixtureYear::close()
{
    if (isOpen())
        _databases.closeBoth();
}

bool FixtureYear::isOpen() const
{
    // The pointer is tested first, so a fixture without a main database reports closed instead of
    // dereferencing null. Only the main database is asked; it stands for the pair.
    return _databases.main && _databases.main->isOpen();
}

qint64 FixtureYear::addMedicalType(const QString &name, int sort, std::optional<qint64> parentId,
                                   bool inheritFormsFromParent)
{
    return main().rawInsert(
        "INSERT INTO medical_types (type, sort, parent_id, inherit_forms_from_parent) VALUES (?, ?, ?, ?)",
        {name, sort, parentId ? QVariant(*parentId) : QVariant(), inheritFormsFromParent ? 1 : 0});
}

// A territory is a row with no parent and medical type 0, as fillStandardContent adds them; an
// organisation names its territory as parent and a real type id.
qint64 FixtureYear::addAdministration(const QString &title, std::optional<qint64> parentId, qint64 medicalType, int sort)
{
    return main().rawInsert("INSERT INTO administration (title, parent_id, medical_type, sort) VALUES (?, ?, ?, ?)",
                            {title, parentId ? QVariant(*parentId) : QVariant(), medicalType, sort});
}

qint64 FixtureYear::addForm(const QString &formName, const QString &title, int sort, bool calculated)
{
    return main().rawInsert("INSERT INTO forms (form_name, title, sort, calculated) VALUES (?, ?, ?, ?)",
                            {formName, title, sort, calculated ? 1 : 0});
}

// The totals include the header rows and side columns: 2 fixed rows and 3 data rows make totalRows
// 5. One transaction covers the table and its grid, so a failed batch does not leave a table
// without rows or columns. The new id is needed first, since every grid row refers to it.
qint64 FixtureYear::addTable(qint64 formId, const QString &tableName, const QString &title, int fixedColumns,
                             int fixedRows, int totalColumns, int totalRows, bool floatType, int scan)
{
    return main().transaction([&](LocalDatabase &tx) {
        const qint64 id = tx.rawInsert(
            "INSERT INTO form_tables (form_id, table_name, title, fixed_columns, fixed_rows, float_type, scan) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)",
            {formId, tableName, title, fixedColumns, fixedRows, floatType ? 1 : 0, scan});
        QList<QVariantList> rows;
        for (int r = 1; r <= totalRows; ++r)
            rows.append({id, r, 20.0});
        tx.executeBatch("INSERT INTO table_rows (table_id, row_index, height) VALUES (?, ?, ?)", rows);
        QList<QVariantList> columns;
        // Side columns are made twice as wide as data columns: fixedColumns 2 and totalColumns 5
        // give widths 120, 120, 60, 60, 60.
        for (int c = 1; c <= totalColumns; ++c)
            columns.append({id, c, c <= fixedColumns ? 120.0 : 60.0});
        tx.executeBatch("INSERT INTO table_columns (table_id, col_index, width) VALUES (?, ?, ?)", columns);
        return id;
    });
}

// Coordinates are grid positions from 1, headers and side columns included, and the merge end is
// inclusive. A title that is not merged passes its own position again: (3, 1, 3, 1) is one cell,
// while (1, 3, 1, 4) covers columns 3 and 4 of row 1.
void FixtureYear::addTitle(qint64 tableId, int row, int col, int mergeToRow, int mergeToCol, const QString &text)
{
    main().execute("INSERT INTO table_titles (table_id, row_index, col_index, merge_to_row, merge_to_col, font_name, "
                   "align_vertical, align_horizontal, text) VALUES (?, ?, ?, ?, ?, 'Times New Roman', 'C', 'C', ?)",
                   {tableId, row, col, mergeToRow, mergeToCol, text});
}

void FixtureYear::linkTypeToForm(qint64 typeId, qint64 formId)
{
    main().execute("INSERT INTO medical_type_forms (type_id, form_id) VALUES (?, ?)", {typeId, formId});
}

qint64 FixtureYear::addSummaryReport(const QString &title, const QList<qint64> &includeAdministration, int sort,
                                     bool useForCalculatedForms)
{
    // The administration ids are stored as one bracketed text: ids 1 and 4 become "[1,4]", and an
    // empty list becomes "[]".
    QStringList ids;
    for (qint64 id : includeAdministration)
        ids << QString::number(id);
    // The report starts with need_recalc set to 1. The update time is a constant, so the row does
    // not depend on the clock.
    return main().rawInsert("INSERT INTO summary_reports (title, include_administration, sort, need_recalc, "
                            "date_update, use_for_calculated_forms) VALUES (?, ?, ?, 1, ?, ?)",
                            {title, QStringLiteral("[%1]").arg(ids.join(QLatin1Char(','))), sort,
                             qint64(1735689600000), useForCalculatedForms ? 1 : 0});
}

qint64 FixtureYear::addControl(const std::optional<QString> &formName, const std::optional<QString> &tableName,
                               const QString &left, const QString &relation, const QString &right, const QString &cycl,
                               const QString &comment)
{
    // The parameters read left, relation, right, but the column list puts right_expression before
    // relation. The bound values follow the columns, so both lists have to change together.
    return main().rawInsert("INSERT INTO controls (form_name, table_name, left_expression, right_expression, relation, "
                            "cycl, comment, origin) VALUES (?, ?, ?, ?, ?, ?, ?, 'main')",
                            {optional(formName), optional(tableName), left, right, relation, cycl, comment});
}

// Row and column are counted from 0 within the data area, unlike the grid positions of addTitle.
// In a table with one header row and one side column, (1, 0) is grid row 3, column 2.
qint64 FixtureYear::addCalculationCondition(qint64 tableId, int rowIndex, int columnIndex, const QString &calcType,
                                            const QString &formula, const QString &conditionText, const QString &types)
{
    return main().rawInsert("INSERT INTO calculation_conditions (table_id, row_index, column_index, calc_type, formula, "
                            "condition_text, types) VALUES (?, ?, ?, ?, ?, ?, ?)",
                            {tableId, rowIndex, columnIndex, calcType, formula, conditionText, types});
}

qint64 FixtureYear::addSubReport(const QString &title, int sort)
{
    return main().rawInsert("INSERT INTO sub_reports (title, sort) VALUES (?, ?)", {title, sort});
}

qint64 FixtureYear::addUser(const QString &login, const QString &userType, const std::optional<QString> &passwordHash,
                            const std::optional<QString> &passwordSalt)
{
    return main().rawInsert("INSERT INTO users (login, password_hash, password_salt, user_type) VALUES (?, ?, ?, ?)",
                            {login, optional(passwordHash), optional(passwordSalt), userType});
}

void FixtureYear::assignUserToAdministration(qint64 userId, qint64 administrationId)
{
    main().execute("INSERT INTO user_administration (user_id, administration_id) VALUES (?, ?)",
                   {userId, administrationId});
}

void FixtureYear::assignUserToSummaryReport(qint64 userId, qint64 summaryReportId)
{
    main().execute("INSERT INTO user_summary_reports (user_id, summary_report_id) VALUES (?, ?)",
                   {userId, summaryReportId});
}

void FixtureYear::setSchemaMeta(const QString &key, const QString &value)
{
    main().execute("INSERT OR REPLACE INTO _schema_meta (key, value) VALUES (?, ?)", {key, value});
}

void FixtureYear::setCell(qint64 hospitalId, qint64 tableId, int column, int row, double value)
{
    // "column" and "row" are SQL keywords, hence the quotes. The year comes from the fixture, so
    // cells of other years are left alone.
    userData().execute("INSERT OR REPLACE INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                       {hospitalId, _year, tableId, column, row, value});
}

// Takes the row before the column, the reverse of setCell. With 2 fixed rows, data row 1 and grid
// column 3 become stored column 4 and stored row 2 + 1 + 1 = 4, so the value is read back with
// cell(hospital, table, 4, 4).
void FixtureYear::setCellAt(qint64 hospitalId, qint64 tableId, int dataRow, int gridColumn, double value)
{
    const SqlRows rows = main().rawQuery("SELECT fixed_rows FROM form_tables WHERE id = ?", {tableId});
    // Without the table its header height is unknown, and guessing one would put the value at a
    // wrong address.
    if (rows.isEmpty())
        throw AppError::notFound(QStringLiteral("Нет таблицы %1").arg(tableId));
    setCell(hospitalId, tableId, storedColumn(gridColumn), storedRow(int(rows[0].toInt("fixed_rows")), dataRow), value);
}

// Takes a stored address like setCell, with no translation, and writes report_id as 0.
void FixtureYear::setSummaryCell(qint64 summaryReportId, qint64 tableId, int column, int row, double value)
{
    userData().execute("INSERT OR REPLACE INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", "
                       "\"row\", data) VALUES (?, 0, ?, ?, ?, ?, ?)",
                       {summaryReportId, _year, tableId, column, row, value});
}

std::optional<double> FixtureYear::cell(qint64 hospitalId, qint64 tableId, int column, int row) const
{
    const SqlRows rows = userData().rawQuery("SELECT data FROM \"data\" WHERE hospital_id = ? AND year = ? AND "
                                             "table_id = ? AND \"column\" = ? AND \"row\" = ?",
                                             {hospitalId, _year, tableId, column, row});
    // Keeps a cell that was never written apart from one that holds 0.
    if (rows.isEmpty())
        return std::nullopt;
    return rows[0].toDouble("data");
}

void FixtureYear::fillStandardContent()
{
    // A reference to the member, so each id is visible through ids() as soon as it is assigned.
    // The order below matters, because later calls read ids set by earlier ones; one still at 0
    // would be stored as a wrong reference.
    Ids &ids = _ids;
    ids.typeHospitals = addMedicalType(QStringLiteral("Больницы"), 1);
    ids.typeClinics = addMedicalType(QStringLiteral("Поликлиники"), 2);
    ids.typeChildHospitals = addMedicalType(QStringLiteral("Детские больницы"), 1, ids.typeHospitals, true);

    ids.territoryNorth = addAdministration(QStringLiteral("Северный район"), std::nullopt, 0, 1);
    ids.orgNorthHospital = addAdministration(QStringLiteral("ЦРБ Северная"), ids.territoryNorth, ids.typeHospitals, 1);
    ids.orgNorthClinic = addAdministration(QStringLiteral("Поликлиника №1"), ids.territoryNorth, ids.typeClinics, 2);
    ids.territorySouth = addAdministration(QStringLiteral("Южный район"), std::nullopt, 0, 2);
    ids.orgSouthHospital =
        addAdministration(QStringLiteral("Больница Южная"), ids.territorySouth, ids.typeChildHospitals, 1);

    ids.formF11 = addForm(QStringLiteral("Ф11"), QStringLiteral("Сведения о коечном фонде"), 1);
    ids.formF99 = addForm(QStringLiteral("Ф99"), QStringLiteral("Расчётная форма"), 2, true);

    // Ф11 (1000): grid rows 1-2 header, 3-5 data; columns 1-2 side, 3-5 data.
    ids.tableF11_1000 = addTable(ids.formF11, QStringLiteral("(1000)"), QStringLiteral("Коечный фонд"), 2, 2, 5, 5);
    const qint64 t1 = ids.tableF11_1000;
    // The header takes two rows: single titles such as this one span both, while «Число коек»
    // spans columns 3 and 4 in row 1 and leaves row 2 for its two subtitles.
    addTitle(t1, 1, 1, 2, 1, QStringLiteral("Наименование"));
    addTitle(t1, 1, 2, 2, 2, QStringLiteral("№ стр."));
    addTitle(t1, 1, 3, 1, 4, QStringLiteral("Число коек"));
    addTitle(t1, 1, 5, 2, 5, QStringLiteral("Прочие"));
    addTitle(t1, 2, 3, 2, 3, QStringLiteral("всего"));
    addTitle(t1, 2, 4, 2, 4, QStringLiteral("в т.ч. детских"));
    addTitle(t1, 3, 1, 3, 1, QStringLiteral("Всего"));
    addTitle(t1, 4, 1, 4, 1, QStringLiteral("в том числе: хирургия"));
    addTitle(t1, 5, 1, 5, 1, QStringLiteral("терапия"));
    addTitle(t1, 3, 2, 3, 2, QStringLiteral("1"));
    addTitle(t1, 4, 2, 4, 2, QStringLiteral("2"));
    addTitle(t1, 5, 2, 5, 2, QStringLiteral("3"));

    // Ф11 (2000): grid row 1 header, 2-3 data; column 1 side, 2-3 data.
    ids.tableF11_2000 = addTable(ids.formF11, QStringLiteral("(2000)"), QStringLiteral("Кадры"), 1, 1, 3, 3, true);
    // This is the one standard table with floatType set, and its cells below are the fractional
    // ones, 12.5 and 11.25.
    const qint64 t2 = ids.tableF11_2000;
    addTitle(t2, 1, 1, 1, 1, QStringLiteral("Должности"));
    addTitle(t2, 1, 2, 1, 2, QStringLiteral("штатные"));
    addTitle(t2, 1, 3, 1, 3, QStringLiteral("занятые"));
    addTitle(t2, 2, 1, 2, 1, QStringLiteral("Врачи"));
    addTitle(t2, 3, 1, 3, 1, QStringLiteral("Средний персонал"));

    // Ф99 (1000): calculated from Ф11.
    ids.tableF99_1000 = addTable(ids.formF99, QStringLiteral("(1000)"), QStringLiteral("Итоги"), 1, 1, 3, 3, false, 1);
    const qint64 t3 = ids.tableF99_1000;
    addTitle(t3, 1, 1, 1, 1, QStringLiteral("Показатель"));
    addTitle(t3, 1, 2, 1, 3, QStringLiteral("Значение"));
    addTitle(t3, 2, 1, 2, 1, QStringLiteral("Коек всего"));
    addTitle(t3, 3, 1, 3, 1, QStringLiteral("Организаций с коек"));
    // The two conditions fill the «Значение» column (data column 0) of its
    // two data rows, so that a computed table shows its figures.
    ids.conditionSum = addCalculationCondition(t3, 0, 0, QStringLiteral("sum"), QStringLiteral("Ф11Т[1000]СТР1ГР3"));
    // The types argument holds a single type id as text, while the sum above keeps the default
    // "*".
    ids.conditionCount = addCalculationCondition(t3, 1, 0, QStringLiteral("cnt"), QStringLiteral("Ф11Т[1000]СТР1ГР3"),
                                                 QStringLiteral(">0"), QString::number(ids.typeHospitals));

    // «Детские больницы» gets no link of its own; its row was added with the inherit flag and
    // «Больницы» as parent.
    linkTypeToForm(ids.typeHospitals, ids.formF11);
    linkTypeToForm(ids.typeHospitals, ids.formF99);
    linkTypeToForm(ids.typeClinics, ids.formF11);

    ids.summaryReport = addSummaryReport(QStringLiteral("Свод по области"), {ids.territoryNorth, ids.territorySouth}, 1);

    ids.controlIntraTable = addControl(QStringLiteral("Ф11"), QStringLiteral("(1000)"), QStringLiteral("СТР1ГР3"),
                                       QStringLiteral(">="), QStringLiteral("СТР2ГР3+СТР3ГР3"), QString(),
                                       QStringLiteral("Всего не меньше суммы строк"));
    // The expressions name rows only, and the cycle supplies the columns 3 and 4, so one control
    // stands for two comparisons.
    ids.controlIntraTableCycle = addControl(QStringLiteral("Ф11"), QStringLiteral("(1000)"), QStringLiteral("СТР1"),
                                            QStringLiteral("="), QStringLiteral("СТР2+СТР3"), QStringLiteral("ГР[3..4]"),
                                            QStringLiteral("Строка 1 равна сумме строк 2 и 3"));
    // With only the form given, each expression has to name its table. For ЦРБ Северная this
    // compares 10 with 12.5, so the relation does not hold there.
    ids.controlInterTable = addControl(QStringLiteral("Ф11"), std::nullopt, QStringLiteral("Т[1000]СТР1ГР3"),
                                       QStringLiteral(">="), QStringLiteral("Т[2000]СТР1ГР2"), QString(),
                                       QStringLiteral("Коек не меньше врачей"));
    ids.controlInterForm = addControl(std::nullopt, std::nullopt, QStringLiteral("Ф11Т[1000]СТР1ГР3"),
                                      QStringLiteral(">="), QStringLiteral("Ф99Т[1000]СТР1ГР2"), QString(),
                                      QStringLiteral("Ф11 и Ф99"));

    // ЦРБ Северная fills Ф11 (1000) consistently: 10 = 6 + 4, 3 = 2 + 1.
    const struct {
        // Addresses are written as formulas count them: dataRow skips the header rows, but
        // gridColumn includes the side columns, so 3 is the first data column of (1000).
        qint64 hospital;
        qint64 table;
        int dataRow;
        int gridColumn;
        double value;
    } cellValues[] = {
        {ids.orgNorthHospital, t1, 1, 3, 10}, {ids.orgNorthHospital, t1, 2, 3, 6}, {ids.orgNorthHospital, t1, 3, 3, 4},
        {ids.orgNorthHospital, t1, 1, 4, 3},  {ids.orgNorthHospital, t1, 2, 4, 2}, {ids.orgNorthHospital, t1, 3, 4, 1},
        {ids.orgNorthHospital, t2, 1, 2, 12.5}, {ids.orgNorthHospital, t2, 1, 3, 11.25},
        // Больница Южная breaks the cycle control in column 4 (5 <> 1 + 1).
        {ids.orgSouthHospital, t1, 1, 3, 8},  {ids.orgSouthHospital, t1, 2, 3, 8}, {ids.orgSouthHospital, t1, 1, 4, 5},
        {ids.orgSouthHospital, t1, 2, 4, 1},  {ids.orgSouthHospital, t1, 3, 4, 1},
    };
    // Has to run after the tables exist, because each call looks up the table's fixed rows.
    // Больница Южная gets no value in row 3, column 3, so cell() returns nothing there.
    for (const auto &c : cellValues)
        setCellAt(c.hospital, c.table, c.dataRow, c.gridColumn, c.value);
    // The summary figure is the sum of both hospitals' values for row 1, column 3: 10 + 8 = 18.
    // The 2 is the header height of (1000), passed by hand because setSummaryCell does not look it
    // up; change it along with the table.
    setSummaryCell(ids.summaryReport, t1, storedColumn(3), storedRow(2, 1), 18);
}
