#pragma once

#include "core/database/local_database.h"
#include "core/database/year_sqlite_databases.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// A small report year on disk for tests: main.db built by the real factory
// (schema version 25) and data0.db, both open through their own connections.
//
// FixtureYear::create fills it with the standard content below; createEmpty
// gives the bare schema, and the add… helpers put in what a test needs.
//
// Standard content (names as stored):
// - institution types: "Больницы" (root), "Поликлиники" (root),
//   "Детские больницы" (child of "Больницы", inherits its forms);
// - administration: territories "Северный район" with organisations
//   "ЦРБ Северная" (Больницы) and "Поликлиника №1" (Поликлиники), and
//   "Южный район" with "Больница Южная" (Детские больницы);
// - form "Ф11" (entered) with tables "(1000)" (2 header rows, 2 side
//   columns, 3 data rows, data columns 3..5, merged header titles) and
//   "(2000)" (1 header row, 1 side column, 2 data rows, data columns 2..3);
// - form "Ф99" (calculated) with table "(1000)" (1 header row, 1 side column,
//   2 data rows, data columns 2..3) and two calculation conditions;
// - type–form links: Больницы → Ф11, Ф99; Поликлиники → Ф11;
// - summary report "Свод по области" over both territories;
// - controls: two intra-table of Ф11 (1000) (one with a column cycle), one
//   inter-table of Ф11, one inter-form between Ф11 and Ф99;
// - cells of data0.db, year 2025 by default, see cellValues in the .cpp.
class FixtureYear {
public:
    struct Ids {
        qint64 typeHospitals = 0;
        qint64 typeClinics = 0;
        qint64 typeChildHospitals = 0;
        qint64 territoryNorth = 0;
        qint64 territorySouth = 0;
        qint64 orgNorthHospital = 0;
        qint64 orgNorthClinic = 0;
        qint64 orgSouthHospital = 0;
        qint64 formF11 = 0;
        qint64 formF99 = 0;          // calculated
        qint64 tableF11_1000 = 0;
        qint64 tableF11_2000 = 0;
        qint64 tableF99_1000 = 0;
        qint64 summaryReport = 0;
        qint64 controlIntraTable = 0;
        qint64 controlIntraTableCycle = 0;
        qint64 controlInterTable = 0;
        qint64 controlInterForm = 0;
        qint64 conditionSum = 0;
        qint64 conditionCount = 0;
    };

    // The standard year in `directory` (created when missing).
    static FixtureYear create(const QString &directory, int year = 2025);
    // Only the schema: empty main.db at version 25 and an empty data0.db.
    static FixtureYear createEmpty(const QString &directory, int year = 2025);

    FixtureYear(FixtureYear &&) noexcept = default;
    FixtureYear &operator=(FixtureYear &&) noexcept = default;
    FixtureYear(const FixtureYear &) = delete;
    FixtureYear &operator=(const FixtureYear &) = delete;
    ~FixtureYear();

    int year() const { return _year; }
    const QString &directory() const { return _directory; }
    QString mainPath() const;
    QString userDataPath() const;
    const Ids &ids() const { return _ids; }

    LocalDatabase &main() const { return *_databases.main; }
    LocalDatabase &userData() const { return *_databases.userFormData; }
    // The open pair; the fixture still owns it and closes it at the end.
    const YearSqliteDatabases &databases() const { return _databases; }
    // Closes both files the way the program does (checkpoint, journal
    // mode DELETE), so their paths can be copied, opened or replaced.
    void close();
    bool isOpen() const;

    // Builders. Names are stored as given (form names: upper-case them
    // yourself when a test needs the stored form).
    qint64 addMedicalType(const QString &name, int sort, std::optional<qint64> parentId = std::nullopt,
                          bool inheritFormsFromParent = false);
    qint64 addAdministration(const QString &title, std::optional<qint64> parentId, qint64 medicalType, int sort);
    qint64 addForm(const QString &formName, const QString &title, int sort, bool calculated = false);
    // Adds the table with its grid rows 1..totalRows and columns
    // 1..totalColumns in table_rows and table_columns.
    qint64 addTable(qint64 formId, const QString &tableName, const QString &title, int fixedColumns, int fixedRows,
                    int totalColumns, int totalRows, bool floatType = false, int scan = 0);
    // A title cell anchored at (row, col) and merged through (mergeToRow, mergeToCol).
    void addTitle(qint64 tableId, int row, int col, int mergeToRow, int mergeToCol, const QString &text);
    void linkTypeToForm(qint64 typeId, qint64 formId);
    qint64 addSummaryReport(const QString &title, const QList<qint64> &includeAdministration, int sort = 0,
                            bool useForCalculatedForms = false);
    // formName and tableName as the control store writes them: both for an
    // intra-table control, only the form for an inter-table one, neither for
    // an inter-form one.
    qint64 addControl(const std::optional<QString> &formName, const std::optional<QString> &tableName,
                      const QString &left, const QString &relation, const QString &right, const QString &cycl = {},
                      const QString &comment = {});
    qint64 addCalculationCondition(qint64 tableId, int rowIndex, int columnIndex, const QString &calcType,
                                   const QString &formula, const QString &conditionText = {},
                                   const QString &types = QStringLiteral("*"));
    qint64 addSubReport(const QString &title, int sort = 0);
    // A user row as the users store writes it; no password when the hash
    // is not given. userType: "user" or "supervisor".
    qint64 addUser(const QString &login, const QString &userType = QStringLiteral("user"),
                   const std::optional<QString> &passwordHash = std::nullopt,
                   const std::optional<QString> &passwordSalt = std::nullopt);
    void assignUserToAdministration(qint64 userId, qint64 administrationId);
    void assignUserToSummaryReport(qint64 userId, qint64 summaryReportId);
    void setSchemaMeta(const QString &key, const QString &value);

    // A cell of data0.db at its stored address (column, row), for this year.
    void setCell(qint64 hospitalId, qint64 tableId, int column, int row, double value);
    // The cell a formula names «СТР<dataRow>ГР<gridColumn>» in the table:
    // stored column gridColumn + 1, stored row fixedRows + dataRow + 1.
    void setCellAt(qint64 hospitalId, qint64 tableId, int dataRow, int gridColumn, double value);
    void setSummaryCell(qint64 summaryReportId, qint64 tableId, int column, int row, double value);
    // Stored value of a cell; none when the cell has no row.
    std::optional<double> cell(qint64 hospitalId, qint64 tableId, int column, int row) const;

    static int storedColumn(int gridColumn) { return gridColumn + 1; }
    static int storedRow(int fixedRows, int dataRow) { return fixedRows + dataRow + 1; }

private:
    FixtureYear(QString directory, int year);
    void fillStandardContent();

    QString _directory;
    int _year = 0;
    YearSqliteDatabases _databases;
    Ids _ids;
};
