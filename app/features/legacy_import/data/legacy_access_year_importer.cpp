/*
 * Turns a legacy year directory into a finished year directory of SQLite files, in stages that
 * leave the live year alone until the last one. The dump tool writes JSON into a temporary staging
 * directory, importFromStaging builds main.db and then the data files from it in a hidden build
 * directory, and installBuiltYear swaps the result into place. main.db comes first because the
 * data files are checked against its list of whole-number tables. Rows go from loadRows through
 * the converters to the legacyyeardb writers; problems with single values are logged, while
 * damaged files end the import.
 */
#include "features/legacy_import/data/legacy_access_year_importer.h"

#include "core/database/local_database.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/database/user_form_data_database.h"
#include "core/database/year_sqlite_databases.h"
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "core/utils/number_text.h"
#include "features/legacy_import/data/legacy_import_work_folders.h"
#include "features/legacy_import/data/local_legacy_year_database.h"
#include "features/legacy_import/domain/legacy_catalogue_rows.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/file_copy.h"
#include "shared/services/storage/legacy_year_files.h"
#include "shared/services/storage/sqlite_file_deletion.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kTag = QStringLiteral("AccessImport");

using legacycatalogue::CatalogueTable;

// Wraps the caller's two callbacks, either of which may be empty. It keeps references only, so it
// must not outlive the callbacks passed to the method that makes it.
struct Reporter {
    const AccessDumpProgress &progress;
    const AccessDumpStage &stage;
    void report(int percent) const
    {
        if (progress)
            progress(std::clamp(percent, 0, 100));
    }
    void say(const QString &text) const
    {
        if (stage)
            stage(text);
    }
};

// Closes a database whatever happens in between; the close of a failed
// build must not hide the build's own error.
struct ClosingGuard {
    std::shared_ptr<LocalDatabase> database;
    ~ClosingGuard()
    {
        if (!database)
            return;
        try {
            YearSqliteDatabases::checkpointThenClose(*database);
        } catch (const std::exception &e) {
            AppLogger::instance().warning(QStringLiteral("Не удалось закрыть базу: ") + exceptionText(e), kTag);
        }
    }
    // The normal end of a build: an error of the checkpoint or close is thrown here and fails the
    // import, while the destructor would only log it. After a successful close the pointer is
    // dropped, so the destructor finds nothing left to do.
    void closeNow()
    {
        if (database)
            YearSqliteDatabases::checkpointThenClose(*database);
        database.reset();
    }
};

// What one staging file brought that the log must name: the first twenty
// lines are written, then how many there were in all.
class StagingFileNotes {
public:
    // The text comes as a callable, so it is built only when it will be written. The 20th note
    // still passes the test after the increment; the 21st is just counted, and finish then reports
    // the total.
    template <typename Line>
    void add(const Line &line)
    {
        if (++_count <= kNamed)
            AppLogger::instance().warning(line(), kTag);
    }
    // The total line, given the count.
    template <typename Total>
    void finish(const Total &total) const
    {
        if (_count > kNamed)
            AppLogger::instance().warning(total(_count), kTag);
    }

private:
    static constexpr int kNamed = 20;
    int _count = 0;
};

// The cell a data row fills: "(организация 5, таблица 10, строка 2, графа 3)".
QString cellOfRow(const legacyjson::Row &row, bool summary)
{
    // A field without an integer value shows as 0 rather than stopping the log line. Both kinds of
    // data row are read under the key hospital; summary changes just the word in front of the
    // number.
    const auto number = [&](const char *key) {
        return QString::number(legacyjson::pickInt(row, {QString::fromLatin1(key)}).value_or(0));
    };
    return QStringLiteral("(%1 %2, таблица %3, строка %4, графа %5)")
        .arg(summary ? QStringLiteral("сводный отчёт") : QStringLiteral("организация"), number("hospital"),
             number("table"), number("row"), number("column"));
}

// Numbers beyond the range of a double were read as the largest double of
// their sign (the dump writes that double with fifteen digits, which round
// past it); the log names them as it names the values without a number: a
// cell value with its cell, a number of another field with the field.
// `summary` says which cells a data file holds; none for a catalogue file.
void logNumbersBeyondDoubles(const QString &file, const legacyjson::Rows &rows, std::optional<bool> summary)
{
    StagingFileNotes notes;
    for (const legacyjson::OutOfRangeNumber &n : rows.outOfRange()) {
        const legacyjson::Row &row = rows[n.row];
        // Rows of a catalogue file have no cell, so summary is empty for them and the field name
        // is logged instead. In a data file that happens too when the number stands in a field
        // other than the one read as the value.
        const bool isCell = summary && legacyjson::isPickedNumber(row, n, {QStringLiteral("data")});
        notes.add([&] {
            const QString head = QStringLiteral("Строка %1 выгрузки %2 с числом за пределами double (%3)")
                                     .arg(QString::number(n.row + 1), stagingFileOrigin(file),
                                          QString::fromStdString(n.text));
            if (isCell)
                return head
                    + QStringLiteral(": ячейка %1 импортирована значением %2")
                          .arg(cellOfRow(row, *summary), numtext::shortest(n.value));
            return head
                + QStringLiteral(" в поле «%1»: прочитано как %2")
                      .arg(QString::fromStdString(n.key), numtext::shortest(n.value));
        });
    }
    notes.finish([&](int count) {
        return QStringLiteral("Всего чисел за пределами double в выгрузке %1: %2, все они прочитаны как наибольшее по "
                              "модулю значение double")
            .arg(stagingFileOrigin(file))
            .arg(count);
    });
}

QString ovtMainFile(const QString &ovtmain, const QString &name)
{
    return QDir(ovtmain).filePath(name);
}

std::optional<QString> findOvtMainJson(const QString &ovtmain, const QString &name)
{
    const QString exact = ovtMainFile(ovtmain, name);
    if (QFileInfo(exact).isFile())
        return exact;
    // The exact name wins; otherwise names are compared in lower case and the first match in name
    // order is taken, so files that differ only in case give the same choice on each run.
    const QString wanted = name.toLower();
    for (const QFileInfo &f : QDir(ovtmain).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (f.fileName().toLower() == wanted)
            return f.absoluteFilePath();
    }
    return std::nullopt;
}

void importCatalogueFile(LocalDatabase &database, const QString &ovtmain, const CatalogueTable &table,
                         legacycatalogue::RowContext context = {})
{
    const QString file = ovtMainFile(ovtmain, table.file);
    const legacyjson::Rows rows = LegacyAccessYearImporter::loadRows(file);
    // A missing file and an empty one both give no rows, and the table is then left as the new
    // database has it.
    if (rows.empty())
        return;
    logNumbersBeyondDoubles(file, rows, std::nullopt);
    QHash<qint64, QString> formNames;
    if (table.table == QLatin1String("controls")) {
        // Controls are converted with the form names read back from the database, so the forms
        // must be stored before them. The hash is declared outside this block because context
        // keeps only a pointer to it.
        formNames = legacyyeardb::readFormNames(database);
        context.formNames = &formNames;
    }
    if (table.table == QLatin1String("summary_reports"))
        context.nowMs = QDateTime::currentMSecsSinceEpoch();
    QList<QVariantList> values;
    values.reserve(qsizetype(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The position counts from 0 over the rows of the file, including those the converter
        // leaves out, so skipping row 2 does not shift the position of row 3.
        context.position = int(i);
        if (std::optional<QVariantList> v = table.convert(rows[i], context))
            values.append(std::move(*v));
    }
    legacyyeardb::writeCatalogueRows(database, table, values);
}

void applyAdministrationExt(LocalDatabase &database, const QString &ovtmain)
{
    auto &log = AppLogger::instance();
    const std::optional<QString> file = findOvtMainJson(ovtmain, QStringLiteral("administrationExt.json"));
    if (!file) {
        log.info(QStringLiteral("administrationExt.json не найден — orvanta_1_id из расширений не применён"), kTag);
        return;
    }
    qint64 administration = 0;
    qint64 reports = 0;
    const legacyjson::Rows rows = LegacyAccessYearImporter::loadRows(*file);
    logNumbersBeyondDoubles(*file, rows, std::nullopt);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto update = legacycatalogue::externalIdUpdate(rows[i]);
        if (!update)
            continue;
        const qint64 changed = legacyyeardb::applyExternalId(database, *update);
        (update->summaryReport ? reports : administration) += changed;
    }
    log.info(QStringLiteral("administrationExt: orvanta_1_id → administration=%1, summary_reports=%2")
                 .arg(administration)
                 .arg(reports),
             kTag);
}

void importMainData(LocalDatabase &database, const QString &ovtmain, const Reporter &r)
{
    using legacycatalogue::catalogueTable;
    // Takes a table name and looks up its file and converter. The order of the calls below counts:
    // controls read the stored forms, and applyAdministrationExt updates rows of administration
    // and summary_reports, so it comes after both.
    auto file = [&](const char *table) { importCatalogueFile(database, ovtmain, catalogueTable(QString::fromLatin1(table))); };
    r.report(46);
    r.say(QStringLiteral("Импорт в SQLite: формы..."));
    file("forms");
    r.say(QStringLiteral("Импорт в SQLite: контроли..."));
    file("controls");
    r.say(QStringLiteral("Импорт в SQLite: показатели..."));
    file("indicators");
    // More than one entry has this table name, so a lookup by name, which gives one entry, is not
    // enough; the loop takes them in catalogue order.
    for (const CatalogueTable &t : legacycatalogue::catalogueTables()) {
        if (t.table == QLatin1String("indicators_titles"))
            importCatalogueFile(database, ovtmain, t); // row titles, then column titles
    }
    file("indicators_formulas");
    r.say(QStringLiteral("Импорт в SQLite: медицинские типы..."));
    file("medical_types");
    file("medical_type_forms");
    r.report(52);
    r.say(QStringLiteral("Импорт в SQLite: таблицы форм..."));
    file("form_tables");
    file("table_columns");
    file("table_rows");
    file("table_titles");
    r.say(QStringLiteral("Импорт в SQLite: формулы для рассчитываемых форм..."));
    file("calculation_conditions");
    r.report(58);
    r.say(QStringLiteral("Импорт в SQLite: административная структура..."));
    file("administration");
    r.say(QStringLiteral("Импорт в SQLite: подотчёты..."));
    file("sub_reports");
    r.say(QStringLiteral("Импорт в SQLite: сводные отчёты..."));
    file("summary_reports");
    applyAdministrationExt(database, ovtmain);
    r.report(62);
}

// The year's stored values are kept as read, fractions of whole-number
// tables too (the entry roads refuse them now, a past year is not changed
// after the fact); how many there are is said, so that they can be found.
int fractionsInWholeNumberTables(const QList<QVariantList> &rows, qsizetype tableAt, qsizetype valueAt,
                                 const QSet<qint64> &wholeNumberTables)
{
    // 2.5 is 0.5 away from its rounded value and counts; 2.0000000001 is about 1e-10 away, below
    // the limit, and passes as whole. The finite test leaves out infinities and NaN, for which the
    // distance says nothing. The two positions name the columns of the table id and the value in a
    // row.
    int n = 0;
    for (const QVariantList &row : rows) {
        const double v = row.value(valueAt).toDouble();
        if (wholeNumberTables.contains(row.value(tableAt).toLongLong()) && std::isfinite(v)
            && std::fabs(v - std::round(v)) >= 1e-9)
            ++n;
    }
    return n;
}

// A value the dump could not write as a number (NaN, an infinity) arrives
// as null and is stored as 0, which shows as an empty cell; the log names
// the first cells so, and how many there were.
void logValuesWithoutNumber(const QString &file, const legacyjson::Rows &rows, bool summary)
{
    StagingFileNotes notes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!legacyjson::hasNullValue(rows[i], {QStringLiteral("data")}))
            continue;
        notes.add([&] {
            return QStringLiteral("Строка %1 выгрузки %2 без значения (null): ячейка %3 импортирована пустой")
                .arg(QString::number(i + 1), stagingFileOrigin(file), cellOfRow(rows[i], summary));
        });
    }
    notes.finish([&](int count) {
        return QStringLiteral("Всего строк без значения (null) в выгрузке %1: %2, все эти ячейки импортированы пустыми")
            .arg(stagingFileOrigin(file))
            .arg(count);
    });
}

// Answers the fractions found in whole-number tables.
int rebuildDataFile(const QString &target, const QString &valuesFile, const QString &summaryFile, int dataYear,
                    const QSet<qint64> &wholeNumberTables)
{
    // The target starts from nothing, so a second build of the same number replaces the first
    // instead of adding to it. Values are written first, then summaries, and the guard closes the
    // file if anything in between throws.
    resetSqliteDatabaseFile(target);
    ClosingGuard guard{openUserFormDataDatabase(target, false)};
    QList<QVariantList> values;
    const legacyjson::Rows valueRows = LegacyAccessYearImporter::loadRows(valuesFile);
    values.reserve(qsizetype(valueRows.size()));
    for (std::size_t i = 0; i < valueRows.size(); ++i)
        values.append(legacycatalogue::dataRowValues(valueRows[i], dataYear));
    legacyyeardb::writeCellValues(*guard.database, values);
    logValuesWithoutNumber(valuesFile, valueRows, false);
    logNumbersBeyondDoubles(valuesFile, valueRows, false);
    QList<QVariantList> summary;
    const legacyjson::Rows summaryRows = LegacyAccessYearImporter::loadRows(summaryFile);
    summary.reserve(qsizetype(summaryRows.size()));
    for (std::size_t i = 0; i < summaryRows.size(); ++i)
        summary.append(legacycatalogue::summaryRowValues(summaryRows[i], dataYear));
    legacyyeardb::writeSummaryValues(*guard.database, summary);
    logValuesWithoutNumber(summaryFile, summaryRows, true);
    logNumbersBeyondDoubles(summaryFile, summaryRows, true);
    guard.closeNow();
    // Position 2 is the table and 5 the value in a data row; in a summary row they stand at 3 and
    // 6. A change to the order in the converters must be followed here. The lists are still in
    // memory, so this works after the database is closed.
    return fractionsInWholeNumberTables(values, 2, 5, wholeNumberTables)
        + fractionsInWholeNumberTables(summary, 3, 6, wholeNumberTables);
}

void removeTree(const QString &path, const QString &what)
{
    // The path is empty as long as no build directory has been made, and QDir reads an empty path
    // as the working directory. After a build was renamed into place the path no longer exists and
    // there is nothing to remove.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    if (!QDir(path).removeRecursively())
        AppLogger::instance().warning(QStringLiteral("Не удалось удалить %1: %2").arg(what, path), kTag);
}

// Hidden, and not a year number: the year list never shows it. Made with
// the ordinary permissions of a new folder, because it becomes the year
// directory itself when the year did not exist.
QString makeBuildDirectory(const QString &storageRoot, int targetYear)
{
    // mkdir fails if the name is taken, and each attempt draws a new random number of 16
    // hexadecimal digits. It also fails when the storage root cannot be written; the limit of 16
    // attempts then ends the loop with an error.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral(".orvanta_import_%1_%2")
                                 .arg(targetYear)
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        if (QDir(storageRoot).mkdir(name))
            return QDir(storageRoot).filePath(name);
    }
    throw AppError::io(QStringLiteral("Не удалось создать каталог сборки года в ") + storageRoot);
}

void renameOrThrow(const QString &from, const QString &to)
{
    // QFile::rename does not overwrite: an existing target makes it fail. Whatever holds the
    // wanted name must therefore be moved away first.
    if (!QFile::rename(from, to))
        throw AppError::io(QStringLiteral("Не удалось переместить %1 в %2").arg(from, to));
}

// Moves the finished build into the year directory. The year's old
// database files are first moved aside (same file system, so every move is
// a rename), then the new ones moved in; a failure puts the old files back,
// so the year is either the old one or the new one, never a mixture.
void installBuiltYear(const QString &built, const QString &yearDirectory, bool replaceExistingYear)
{
    // A new year needs no merging: the build directory, with forms and links.mdb if it has them,
    // becomes the year directory in one rename.
    if (!QFileInfo::exists(yearDirectory)) {
        renameOrThrow(built, yearDirectory);
        return;
    }
    const QString formsSource = QDir(built).filePath(QStringLiteral("forms"));
    // copyDirectoryRecursive takes the destination first and the source second, the reverse of
    // copyFileReplacing below.
    if (QFileInfo(formsSource).isDir())
        copyDirectoryRecursive(QDir(yearDirectory).filePath(QStringLiteral("forms")), formsSource);
    const QString linksSource = QDir(built).filePath(QStringLiteral("links.mdb"));
    if (QFileInfo(linksSource).isFile())
        copyFileReplacing(linksSource, QDir(yearDirectory).filePath(QStringLiteral("links.mdb")));

    const QStringList newDatabases = QDir(built).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    QStringList aside;
    for (const QFileInfo &f : QDir(yearDirectory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const std::optional<QString> primary = sqlitePrimaryPath(f.absoluteFilePath());
        if (!primary)
            continue;
        // Side files are judged by their database: with data3.db in the build, an old data3.db and
        // data3.db-wal both go aside, since SQLite could take an old log for part of the new file.
        // An old data7.db without a successor goes only when the year is replaced, and otherwise
        // stays.
        if (replaceExistingYear || newDatabases.contains(QFileInfo(*primary).fileName()))
            aside << f.fileName();
    }
    // The parking directory lies inside the year directory, which keeps the moves on one file
    // system. It removes itself when the function ends, and on success the old databases go with
    // it.
    QTemporaryDir parking(QDir(yearDirectory).filePath(QStringLiteral(".orvanta_replaced_XXXXXX")));
    if (!parking.isValid())
        throw AppError::io(QStringLiteral("Не удалось создать временный каталог в ") + yearDirectory);
    QStringList parked;
    QStringList installed;
    try {
        for (const QString &name : aside) {
            const QString path = QDir(yearDirectory).filePath(name);
            if (isFileLocked(path))
                throw AppError::state(QStringLiteral("Не удалось заменить «%1»: файл занят другим процессом. Закройте "
                                                     "другие копии программы.")
                                          .arg(name));
            renameOrThrow(path, parking.filePath(name));
            parked << name;
        }
        for (const QString &name : newDatabases) {
            renameOrThrow(QDir(built).filePath(name), QDir(yearDirectory).filePath(name));
            installed << name;
        }
    } catch (...) {
        // The new files leave first, because an old file cannot be renamed back while a new one
        // has its name. The lists hold only completed moves, so files not reached yet are left
        // where they are.
        for (const QString &name : installed)
            QFile::rename(QDir(yearDirectory).filePath(name), QDir(built).filePath(name));
        for (const QString &name : parked)
            QFile::rename(parking.filePath(name), QDir(yearDirectory).filePath(name));
        throw;
    }
}

} // namespace

std::optional<QString> sqlitePrimaryPath(const QString &filePath)
{
    // Lower case is used for the test alone and the suffix is cut from the path as given:
    // Data3.DB-WAL gives Data3.DB, with its case kept. A .db file is its own primary; other files
    // give nothing.
    const QString name = QFileInfo(filePath).fileName().toLower();
    if (name.endsWith(QLatin1String(".db")))
        return filePath;
    if (name.endsWith(QLatin1String(".db-wal")) || name.endsWith(QLatin1String(".db-shm")))
        return filePath.left(filePath.size() - 4);
    if (name.endsWith(QLatin1String(".db-journal")))
        return filePath.left(filePath.size() - 8);
    return std::nullopt;
}

LegacyAccessYearImporter::LegacyAccessYearImporter(QString dumpToolPath) : _dumpToolPath(std::move(dumpToolPath)) {}

QString stagingFileOrigin(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.dir().dirName();
    const QString name = info.fileName();
    // Splits a level file into kind and number: rep_sub_3.json in the data folder gives the
    // summary data of data3.mdb, sub_3.json the plain data. Names that fit no pattern fall through
    // to the bare file name. The comparison is case-sensitive.
    static const QRegularExpression level(QStringLiteral("^(rep_)?sub_(.+)\\.json$"));
    if (folder == QLatin1String("ovtmain") && name.endsWith(QLatin1String(".json")))
        return QStringLiteral("таблицы «%1» из ovtmain.mdb").arg(name.chopped(5));
    if (folder == QLatin1String("data")) {
        if (name == QLatin1String("annual.json"))
            return QStringLiteral("данных из data0.mdb");
        if (name == QLatin1String("rep_annual.json"))
            return QStringLiteral("сводных данных из data0.mdb");
        if (const auto m = level.match(name); m.hasMatch())
            return QStringLiteral("%1 из data%2.mdb")
                .arg(m.captured(1).isEmpty() ? QStringLiteral("данных") : QStringLiteral("сводных данных"), m.captured(2));
    }
    return QStringLiteral("файла %1").arg(name);
}

namespace {

AppError damagedStaging(const QString &path, const QString &what)
{
    return AppError::state(QStringLiteral("Выгрузка %1 повреждена: %2. Повторите импорт; если ошибка повторится, "
                                          "проверьте исходную базу.")
                               .arg(stagingFileOrigin(path), what));
}

} // namespace

legacyjson::Rows LegacyAccessYearImporter::loadRows(const QString &path)
{
    // An absent file counts as an empty table, while a file that exists but cannot be read or
    // parsed ends the import, so damaged data is not taken for missing data.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw damagedStaging(path, QStringLiteral("файл выгрузки не открывается"));
    const QByteArray bytes = file.readAll();
    if (!isWellFormedUtf8(bytes.constData(), bytes.size()))
        throw damagedStaging(path, QStringLiteral("текст не в кодировке UTF-8"));
    std::size_t errorAt = 0;
    std::optional<legacyjson::Rows> rows = legacyjson::rowsFromText(bytes, errorAt);
    if (!rows)
        throw damagedStaging(path, QStringLiteral("текст не читается как JSON (позиция %1 из %2 байт)")
                                       .arg(errorAt)
                                       .arg(bytes.size()));
    return std::move(*rows);
}

void LegacyAccessYearImporter::importFromStaging(int dataYear, const AccessDumpProgress &progress,
                                                 const AccessDumpStage &stage, const QString &stagingDirectory,
                                                 const QString &yearDirectory) const
{
    const Reporter r{progress, stage};
    QElapsedTimer stopwatch;
    stopwatch.start();
    r.report(43);
    r.say(QStringLiteral("Импорт в SQLite: проверка staging..."));
    const QDir staging(stagingDirectory);
    // Without the manifest the staging directory is not accepted as a dump, and nothing is written
    // to the year directory.
    if (!QFileInfo(staging.filePath(QStringLiteral("manifest.json"))).isFile())
        throw AppError::state(QStringLiteral("manifest.json не найден в ") + stagingDirectory);
    const QString ovtmain = staging.filePath(QStringLiteral("ovtmain"));
    if (!QFileInfo(ovtmain).isDir())
        throw AppError::state(QStringLiteral("Папка ovtmain не найдена"));

    r.report(44);
    r.say(QStringLiteral("Импорт в SQLite: подготовка main.db..."));
    if (!QDir().mkpath(yearDirectory))
        throw AppError::io(QStringLiteral("Не удалось создать каталог ") + yearDirectory);
    const QString mainPath = QDir(yearDirectory).filePath(QStringLiteral("main.db"));
    resetSqliteDatabaseFile(mainPath);
    QSet<qint64> wholeNumberTables;
    {
        ClosingGuard main{SqliteLocalDatabaseFactory(mainPath, SqliteLocalDatabaseFactory::currentVersion, false).open()};
        r.report(45);
        r.say(QStringLiteral("Импорт в SQLite: структура и справочники из ovtmain..."));
        // Enforcement is off during the load, so a row can be stored before the row it refers to;
        // it is turned on again once the tables are filled.
        legacyyeardb::setForeignKeys(*main.database, false);
        importMainData(*main.database, ovtmain, r);
        legacyyeardb::setForeignKeys(*main.database, true);
        // Read before main.db closes: each data file built below is compared with this set to
        // count fractions where whole numbers belong.
        for (const SqlRow &row : main.database->rawQuery(QStringLiteral("SELECT id FROM form_tables WHERE float_type = 0")))
            wholeNumberTables.insert(row.toInt("id"));
        main.closeNow();
    }

    const QString data = staging.filePath(QStringLiteral("data"));
    r.report(66);
    r.say(QStringLiteral("Импорт в SQLite: годовые данные data0..."));
    // data0.db is built even if the staging has no annual files; it then gets no values.
    int fractions = rebuildDataFile(QDir(yearDirectory).filePath(QStringLiteral("data0.db")),
                                    QDir(data).filePath(QStringLiteral("annual.json")),
                                    QDir(data).filePath(QStringLiteral("rep_annual.json")), dataYear, wholeNumberTables);

    std::vector<std::pair<int, QString>> levels;
    if (QFileInfo(data).isDir()) {
        for (const QFileInfo &f : QDir(data).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            const std::optional<int> n = legacycatalogue::levelFileNumber(f.fileName());
            if (!n)
                continue;
            if (*n == 0) {
                // Level 0 is the annual report, already built from
                // annual.json; rebuilding data0.db from this file would
                // throw the annual values away.
                AppLogger::instance().warning(
                    QStringLiteral("Файл %1 не импортирован: номер 0 — это годовой отчёт").arg(f.fileName()), kTag);
                continue;
            }
            levels.emplace_back(*n, f.fileName());
        }
    }
    // The listing is by name, which puts 10 before 2; sorting by number gives 2, 10. Files with
    // the same number keep their name order.
    std::stable_sort(levels.begin(), levels.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    if (levels.empty())
        r.report(92);
    for (std::size_t k = 1; k <= levels.size(); ++k) {
        const auto &[n, name] = levels[k - 1];
        // Levels share the range from 68 to 97: with two of them the first shows lround(82.5),
        // which is 83, and the second 97. The figure is reported before the level is built, so a
        // single level shows 97 while it runs.
        r.report(std::clamp(int(std::lround(68.0 + 29.0 * double(k) / double(levels.size()))), 68, 97));
        r.say(QStringLiteral("Импорт в SQLite: данные сводных отчётов %1...").arg(n));
        // For number 3 and sub_3.json this builds data3.db from sub_3.json and rep_sub_3.json; a
        // missing summary file just adds no summary rows.
        fractions += rebuildDataFile(QDir(yearDirectory).filePath(QStringLiteral("data%1.db").arg(n)),
                                     QDir(data).filePath(name), QDir(data).filePath(QStringLiteral("rep_") + name),
                                     dataYear, wholeNumberTables);
    }
    if (fractions > 0) {
        const QString found =
            QStringLiteral("Дробных значений в таблицах целых чисел: %1 (сохранены как есть)").arg(fractions);
        AppLogger::instance().warning(found, kTag);
        r.say(QStringLiteral("Импорт в SQLite: ") + found);
    }
    AppLogger::instance().info(QStringLiteral("importFromStaging завершён за %1 ms").arg(stopwatch.elapsed()), kTag);
    r.report(98);
    r.say(QStringLiteral("Импорт в SQLite: завершение..."));
}

void LegacyAccessYearImporter::importLegacyYearDirectory(const std::function<void()> &beforeReplace, int dataYear,
                                                         const QString &legacyDirectory,
                                                         const AccessDumpProgress &progress,
                                                         const AccessDumpStage &stage, const QString &storageRoot,
                                                         int targetYear, bool replaceExistingYear) const
{
    auto &log = AppLogger::instance();
    const Reporter r{progress, stage};
    QTemporaryDir staging(QDir(QDir::tempPath()).filePath(QStringLiteral("orvanta_access_staging_XXXXXX")));
    // cleanUp removes the directory instead, so that a failure is logged and the removal happens
    // before the lock is let go.
    staging.setAutoRemove(false);
    if (!staging.isValid())
        throw AppError::io(QStringLiteral("Не удалось создать временный каталог выгрузки: ") + staging.errorString());
    // Held while the import runs: a later start that finds the folders with
    // their locks free knows they are left over and removes them.
    std::optional<ImportWorkLock> stagingLock;
    std::optional<ImportWorkLock> buildLock;
    QString building;
    auto cleanUp = [&] {
        if (!QDir(staging.path()).removeRecursively())
            log.warning(QStringLiteral("Не удалось удалить временный staging: ") + staging.path(), kTag);
        removeTree(building, QStringLiteral("незавершённую сборку года"));
        // The locks go after the folders: freed earlier, they would let another start take a
        // folder still being deleted for a leftover.
        stagingLock.reset();
        buildLock.reset();
    };
    try {
        stagingLock.emplace(staging.path());
        runAccessDump(_dumpToolPath, legacyDirectory, progress, stage, staging.path());
        step(QStringLiteral("dumped"));
        if (!QDir().mkpath(storageRoot))
            throw AppError::io(QStringLiteral("Не удалось создать каталог хранилища ") + storageRoot);
        // The build directory lies in the storage root, next to the year directories, so that the
        // final step can be done by renames on one file system.
        building = makeBuildDirectory(storageRoot, targetYear);
        buildLock.emplace(building);
        importFromStaging(dataYear, progress, stage, staging.path(), building);
        step(QStringLiteral("built"));
        r.say(QStringLiteral("Копирование каталога печатных форм..."));
        // Both copies go into the build directory, and the install carries them over; the log
        // already names their final place under the year number.
        if (const auto forms = copyLegacyFormsDirectory(legacyDirectory, building))
            log.info(QStringLiteral("Скопирован каталог forms → %1")
                         .arg(QDir(storageRoot).filePath(QStringLiteral("%1/forms").arg(targetYear))),
                     kTag);
        r.say(QStringLiteral("Копирование links.mdb..."));
        if (const auto links = copyLegacyLinksMdb(legacyDirectory, building))
            log.info(QStringLiteral("Скопирован links.mdb → %1")
                         .arg(QDir(storageRoot).filePath(QStringLiteral("%1/links.mdb").arg(targetYear))),
                     kTag);
        // Called only when the build is complete, so an earlier failure leaves the caller's
        // databases open. It must come before the install, which moves the files they may be
        // using.
        if (beforeReplace)
            beforeReplace();
        if (replaceExistingYear)
            r.say(QStringLiteral("Удаление старых файлов БД выбранного года..."));
        installBuiltYear(building, QDir(storageRoot).filePath(QString::number(targetYear)), replaceExistingYear);
    } catch (...) {
        cleanUp();
        throw;
    }
    cleanUp();
}
