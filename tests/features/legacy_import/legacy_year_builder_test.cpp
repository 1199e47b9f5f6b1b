/*
 * Builds whole years from small staging trees and reads the SQLite files back as text, then tests
 * the parts underneath: reading a staging file, numbers too large for a double, positions of
 * faults, messages and conversion rules. Catalogue files of the staging go into main.db, annual
 * values into data0.db and each level file into the data file of its number, while percentages and
 * stages are recorded on the way. Log checks go through the process-wide AppLogger, which has to
 * be switched off again after each logged build.
 */
#include "core/database/sqlite_local_database_factory.h"
#include "shared/data/json.h"
#include "core/database/user_form_data_database.h"
#include "core/database/year_sqlite_databases.h"
#include "core/utils/app_error.h"
#include "features/legacy_import/data/legacy_access_year_importer.h"
#include "features/legacy_import/domain/legacy_catalogue_rows.h"
#include "legacy_import_test_support.h"
#include "shared/services/logging/app_logger.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

using namespace legacytest;

namespace {

// Collects what an import reports. The callbacks hold this object's address, so it must stay in
// place until the import ends, and the lists go on growing over several builds until they are
// reset.
struct Recorded {
    QList<int> percents;
    QStringList stages;
    AccessDumpProgress progress()
    {
        return [this](int p) { percents << p; };
    }
    AccessDumpStage stage()
    {
        return [this](const QString &s) { stages << s; };
    }
};

// Rows of a query as texts joined by "|", null as "∅".
QStringList rowsOf(const QString &dbPath, const QString &sql, bool userData = false)
{
    // The flag has to match the file: data files go through the opener for user data, main.db
    // through the general factory.
    std::shared_ptr<LocalDatabase> db =
        userData ? openUserFormDataDatabase(dbPath, false) : SqliteLocalDatabaseFactory(dbPath).open();
    QStringList out;
    for (const SqlRow &row : db->rawQuery(sql)) {
        QStringList cells;
        // Doubles print in their shortest form, so a width of 60.0 appears as "60" and 80.5 as
        // "80.5" in the expected rows.
        for (const QVariant &v : row.values())
            cells << (v.isNull() ? QStringLiteral("∅") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    YearSqliteDatabases::checkpointThenClose(*db);
    return out;
}

class YearBuilder : public ::testing::Test {
protected:
    void build(const Files &files, bool withManifest = true)
    {
        // Clears the staging but not the year: files of an earlier build must not leak into the
        // next input, while the year's own databases stay for the importer to replace.
        QDir(staging()).removeRecursively();
        writeStaging(staging(), files, withManifest);
        // 2019 is the year given to cells that carry none of their own; the 2024 in the target
        // path has no part in that.
        LegacyAccessYearImporter(QString()).importFromStaging(2019, rec.progress(), rec.stage(), staging(), year());
    }
    QString staging() const { return _dir.filePath(QStringLiteral("staging")); }
    QString year() const { return _dir.filePath(QStringLiteral("storage/2024")); }
    QString mainDb() const { return QDir(year()).filePath(QStringLiteral("main.db")); }
    QString dataDb(int n) const { return QDir(year()).filePath(QStringLiteral("data%1.db").arg(n)); }

    // Builds the year from the files with the log on, and gives what it wrote.
    QString buildLogged(const Files &files)
    {
        QTemporaryDir logRoot;
        AppLogger::instance().init(LogConfig{}, logRoot.path());
        build(files);
        // The log is read back from disk, so entries the logger may still hold have to be written
        // out first.
        AppLogger::instance().flush();
        const QString log = QString::fromUtf8(readText(QDir(logRoot.path()).filePath(QStringLiteral("orvanta.log"))));
        LogConfig off;
        off.enabled = false;
        // The logger outlives this function but logRoot does not. Left on, it would still point at
        // a directory that is about to be removed, and later tests would log there.
        AppLogger::instance().init(off, QString());
        return log;
    }

    // A level file of 22 cells of organisation 5, table 10, column 1, rows
    // 1 to 22, each with the same value text: more than the log names one
    // by one.
    static QByteArray levelFileOf(const QByteArray &data)
    {
        QByteArray level = "[";
        // The value goes in as raw JSON, so the caller passes a literal such as null or 1e400, and
        // a text would need its own quotes. Rows are numbered from 1, and i in the last log line
        // named is therefore 20.
        for (int i = 1; i <= 22; ++i)
            level += QByteArray(i > 1 ? "," : "") + R"({"hospital":5,"table":10,"column":1,"row":)" + QByteArray::number(i)
                     + R"(,"data":)" + data + "}";
        return level + "]";
    }

    QTemporaryDir _dir;
    // Googletest makes a new fixture for each test, so both the directory and the record start out
    // empty; a second build within one test adds to the same record.
    Recorded rec;
};

} // namespace

TEST_F(YearBuilder, CatalogueOfARichYear)
{
    build(richLegacyYear());
    // " f12 " is trimmed and upper-cased, member names match in either case, and the third row is
    // dropped because it has no id.
    EXPECT_EQ(rowsOf(mainDb(), "SELECT id, form_name, title, sort, calculated FROM forms ORDER BY id"),
              (QStringList{"1|F12|Форма 12|2|0", "2|F30|Штаты|1|1"}));
    // Form id 0 and a table name of blanks become null. A missing cycl becomes an empty text, and
    // the third row is skipped because its relation is blank.
    EXPECT_EQ(rowsOf(mainDb(), "SELECT form_name, table_name, left_expression, right_expression, relation, cycl, "
                               "comment FROM controls ORDER BY id"),
              (QStringList{"F12|T1|[1,1]|[1,2]|>=||c1", "∅|∅|a|b|=|x|"}));
    EXPECT_EQ(rowsOf(mainDb(), "SELECT id, form_id, table_name, title, fixed_columns, fixed_rows, float_type, scan "
                               "FROM form_tables"),
              (QStringList{"10|1|T1|Таблица 1|2|1|1|0"}));
    // The width "80,5" is a text with a decimal comma and is stored as the number 80.5.
    EXPECT_EQ(rowsOf(mainDb(), "SELECT table_id, col_index, width FROM table_columns ORDER BY col_index"),
              (QStringList{"10|1|80.5", "10|2|60"}));
    EXPECT_EQ(rowsOf(mainDb(), "SELECT table_id, row_index, height FROM table_rows ORDER BY row_index"),
              (QStringList{"10|1|20", "10|2|18.5"}));
    // Without merge members a title ends at its own cell: row 0, column 1 merges to 0 and 1. The
    // second title shows the defaults, Arial 10 and C, C, and loses the U+0003 in its text. The
    // bold value -1 is stored as 1.
    EXPECT_EQ(rowsOf(mainDb(), "SELECT row_index, col_index, merge_to_row, merge_to_col, font_name, font_size, "
                               "font_bold, font_italic, align_vertical, align_horizontal, orientation, indent, text "
                               "FROM table_titles ORDER BY row_index"),
              (QStringList{"0|1|0|1|Times New Roman|12|1|0|T|L|9|0|Всего", "1|0|1|0|Arial|10|0|0|C|C|0|0|Строка 1"}));
    // Type false gives cnt and true gives sum. The factor 2.5 is rounded to 3 and a missing one is
    // 1. An empty types text stays empty, while a missing one becomes "*".
    EXPECT_EQ(rowsOf(mainDb(), "SELECT row_index, column_index, calc_type, formula, koeff, types FROM "
                               "calculation_conditions ORDER BY row_index"),
              (QStringList{"1|2|cnt|[1,1]*2|3|", "2|2|sum|x|1|*"}));
    // Dependence 0 means no parent and is stored as null, and a missing medical type becomes -1.
    // EXT-5 comes from the extension file, whose upper-case name is found as well; its row has a
    // blank type and so belongs to an organisation.
    EXPECT_EQ(rowsOf(mainDb(), "SELECT id, title, parent_id, medical_type, country, sort, orvanta_1_id FROM "
                               "administration ORDER BY id"),
              (QStringList{"1|Область|∅|-1|1|1|", "5|Больница|1|3|0|2|EXT-5"}));
    EXPECT_EQ(rowsOf(mainDb(), "SELECT id, title, deleted, sort FROM sub_reports"), (QStringList{"2|Квартал|0|2"}));
    // The list "12, 7, 12" is sorted and freed of duplicates. R-7 comes from the extension row
    // whose type is " Report ": the type decides whether adm_id means a summary report or an
    // organisation.
    EXPECT_EQ(rowsOf(mainDb(), "SELECT id, title, include_administration, sort, need_recalc, date_recalc, "
                               "orvanta_1_id, use_for_calculated_forms FROM summary_reports"),
              (QStringList{"7|Свод|[7,12]|7|0|∅|R-7|1"}));
}

TEST_F(YearBuilder, CellValuesKeepTheLegacyRows)
{
    build(richLegacyYear());
    // The second cell has no year and gets the import's 2019, and its text "1,5" becomes 1.5. The
    // null in the third is stored as 0, so the cell keeps its row.
    EXPECT_EQ(rowsOf(dataDb(0), "SELECT hospital_id, year, table_id, \"column\", \"row\", data FROM data ORDER BY "
                                "\"column\", \"row\"", true),
              (QStringList{"5|2019|10|1|1|12.5", "5|2019|10|2|1|1.5", "5|2019|10|2|2|0"}));
    // In the summary file the hospital member holds the id of the summary report, so 7 lands in
    // summary_report_id.
    EXPECT_EQ(rowsOf(dataDb(0), "SELECT summary_report_id, report_id, year, table_id, \"column\", \"row\", data FROM "
                                "summary_data", true),
              (QStringList{"7|0|2019|10|1|1|99"}));
    EXPECT_EQ(rowsOf(dataDb(2), "SELECT hospital_id, data FROM data", true), (QStringList{"5|3"}));
    // The steps up to 66 are the same for each year built here. A single level file then takes the
    // progress to 97.
    EXPECT_EQ(rec.percents, (QList<int>{43, 44, 45, 46, 52, 58, 62, 66, 97, 98}));
    EXPECT_EQ(rec.stages.first(), QStringLiteral("Импорт в SQLite: проверка staging..."));
    EXPECT_TRUE(rec.stages.contains(QStringLiteral("Импорт в SQLite: данные сводных отчётов 2...")));
}

TEST_F(YearBuilder, EmptyStagingGivesTheWholeSchema)
{
    build({});
    EXPECT_EQ(rowsOf(mainDb(), "SELECT COUNT(*) FROM forms"), QStringList{"0"});
    // user_version is the number SQLite keeps for an application's own schema version, so raising
    // the schema version means changing the 25 here too.
    EXPECT_EQ(rowsOf(mainDb(), "PRAGMA user_version"), QStringList{"25"});
    EXPECT_EQ(rowsOf(dataDb(0), "SELECT COUNT(*) FROM data", true), QStringList{"0"});
    // With no level files the step after 66 is 92, not 97.
    EXPECT_EQ(rec.percents, (QList<int>{43, 44, 45, 46, 52, 58, 62, 66, 92, 98}));
}

TEST_F(YearBuilder, LevelFilesInNumberOrderAndOnlyByTheirExactName)
{
    Files files;
    // Three names count: sub_10, sub_2 and sub_03, the last as level 3 despite its zero. A capital
    // S, an upper-case extension, a name without digits and level 0 are passed over, and rep_sub_6
    // alone does not create a data6.db.
    for (const char *name : {"sub_10.json", "sub_2.json", "sub_03.json", "Sub_4.json", "sub_5.JSON", "sub_x.json",
                             "sub_00.json", "rep_sub_6.json"})
        files.push_back({QStringLiteral("data/") + QString::fromLatin1(name),
                         R"([{"hospital":1,"table":1,"column":1,"row":1,"data":1}])"});
    files.push_back({"data/annual.json", R"([{"hospital":9,"table":1,"column":1,"row":1,"data":7}])"});
    build(files);
    // The eight fixed steps come first, so index 8 is the first level. Three levels divide the
    // stretch up to 97 into nearly equal steps.
    EXPECT_EQ(rec.percents.mid(8, 3), (QList<int>{78, 87, 97}));
    const QStringList stages = rec.stages.filter(QStringLiteral("данные сводных отчётов"));
    // Ordered by number: sorted as text, 03 and 10 would come before 2.
    EXPECT_EQ(stages, (QStringList{"Импорт в SQLite: данные сводных отчётов 2...",
                                   "Импорт в SQLite: данные сводных отчётов 3...",
                                   "Импорт в SQLite: данные сводных отчётов 10..."}));
    // Here the names are sorted as text by the directory listing, which is why data10.db stands
    // before data2.db.
    const QStringList dbs = QDir(year()).entryList({QStringLiteral("data*.db")}, QDir::Files, QDir::Name);
    EXPECT_EQ(dbs, (QStringList{"data0.db", "data10.db", "data2.db", "data3.db"}));
    // sub_00 would rebuild data0.db and throw the annual values away.
    EXPECT_EQ(rowsOf(dataDb(0), "SELECT hospital_id, data FROM data", true), (QStringList{"9|7"}));
}

TEST_F(YearBuilder, RebuildingReplacesTheYearsFiles)
{
    build(richLegacyYear());
    // Built into the same year directory from forms alone. If anything of the first build
    // survived, forms 1 and 2 or its controls would show up below.
    build({{"ovtmain/forms.json", R"([{"id":3,"formname":"a"},{"id":4,"formname":" A "}])"}});
    // Equal names after trimming and upper-casing: the later row stays.
    EXPECT_EQ(rowsOf(mainDb(), "SELECT id, form_name FROM forms"), (QStringList{"4|A"}));
    EXPECT_EQ(rowsOf(mainDb(), "SELECT COUNT(*) FROM controls"), QStringList{"0"});
}

TEST_F(YearBuilder, RefusedStagingTouchesNothing)
{
    struct Case { bool manifest; bool ovtmain; QString message; };
    // Each case meets one of the two conditions and lacks the other, so each refusal is seen by
    // itself.
    const Case cases[] = {
        {false, true, QStringLiteral("manifest.json не найден в ")},
        {true, false, QStringLiteral("Папка ovtmain не найдена")},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString staging = dir.filePath(QStringLiteral("s"));
        QDir().mkpath(staging);
        if (c.manifest)
            writeText(QDir(staging).filePath(QStringLiteral("manifest.json")), "{}");
        if (c.ovtmain)
            QDir().mkpath(QDir(staging).filePath(QStringLiteral("ovtmain")));
        try {
            // Empty callbacks are allowed: an import need not be watched.
            LegacyAccessYearImporter(QString()).importFromStaging(2019, {}, {}, staging, dir.filePath("y"));
            // Reached when nothing is thrown. By default FAIL records the failure and returns from
            // the test, so the handler below does not see it.
            FAIL() << c.message.toStdString();
        } catch (const AppError &e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << e.message().toStdString();
        }
        // Both conditions are checked before anything is written, so a refusal does not even leave
        // the year's directory behind.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("y")));
    }
}

TEST(LegacyStagingRows, LoadingKeepsObjectsAndRefusesBadText)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.json"));
    // A file that does not exist is a table without rows, which is what lets a staging tree omit
    // tables. A file that exists but is empty is a fault, as the cases below show.
    EXPECT_TRUE(LegacyAccessYearImporter::loadRows(path).empty());
    struct Case { QByteArray text; int rows; bool fails; };
    // Elements that are not objects are dropped, so the first list keeps 2 of its 4, and an object
    // whose member is null still counts. A well-formed text without a list gives no rows, while a
    // cut text or bytes that are not UTF-8 raise an error.
    const Case cases[] = {
        {R"([{"a":1},2,"x",{"b":null}])", 2, false},
        {R"({"a":1})", 0, false},
        {"[1,2,3]", 0, false},
        {"[]", 0, false},
        {"", 0, true},
        {"[{\"a\":", 0, true},
        {"[{\"a\":\"\xff\xfe\"}]", 0, true},
    };
    for (const Case &c : cases) {
        writeText(path, c.text);
        try {
            EXPECT_EQ(int(LegacyAccessYearImporter::loadRows(path).size()), c.rows) << c.text.toStdString();
            // Runs when loadRows returned normally, and so catches a text that should have been
            // refused; the handler covers the opposite case.
            EXPECT_FALSE(c.fails) << c.text.toStdString();
        } catch (const AppError &) {
            EXPECT_TRUE(c.fails) << c.text.toStdString();
        }
    }
}

// A number beyond the doubles (the dump writes the largest double with
// fifteen digits, which rounds past it) reads as the largest double of its
// sign and is noted with its row and member; the rest of the file reads as
// it stands, strings and nested values included.
TEST(LegacyStagingRows, NumbersBeyondTheDoublesReadAsTheLargestDouble)
{
    const double max = std::numeric_limits<double>::max();
    // A plain integer of 401 digits: a number can be too large without having an exponent.
    const QByteArray huge = "1" + QByteArray(400, '0');
    // The string in "b" contains numbers and an escaped quote and has to pass unchanged. The bare
    // 7e400 is no object, so it gives neither a row nor a note. 1.7976931348623158e308 still
    // rounds to the largest double, while the same number ending in 159 lies beyond it. A zero
    // with a huge exponent is still zero, and 1e-400 sinks to zero; neither is noted.
    const QByteArray text = R"([{"a":1.79769313486232E308,"b":"1e400 \" -1e999","c":-1.79769313486232E308},7e400,)"
                            R"({"d":[1e309,2],"e":1.7976931348623158e308,"f":-0.0e999999999999999999,"g":1e-400},)"
                            R"({"h":-1E+400,"i":)" + huge + R"(,"j":1.7976931348623159e308,"k":12}])";
    std::size_t errorAt = 0;
    const std::optional<legacyjson::Rows> rows = legacyjson::rowsFromText(text, errorAt);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 3u);
    const legacyjson::Rows &r = *rows;
    EXPECT_EQ(r[0]["a"].get<double>(), max);
    EXPECT_EQ(r[0]["b"].get<std::string>(), "1e400 \" -1e999");
    EXPECT_EQ(r[0]["c"].get<double>(), -max);
    EXPECT_EQ(r[1]["d"][0].get<double>(), max);
    EXPECT_EQ(r[1]["d"][1].get<int>(), 2);
    EXPECT_EQ(r[1]["e"].get<double>(), max); // rounds to the largest double itself
    EXPECT_EQ(r[1]["f"].get<double>(), 0.0);
    EXPECT_EQ(r[1]["g"].get<double>(), 0.0);
    EXPECT_EQ(r[2]["h"].get<double>(), -max);
    EXPECT_EQ(r[2]["i"].get<double>(), max);
    EXPECT_EQ(r[2]["j"].get<double>(), max);
    EXPECT_EQ(r[2]["k"].get<int>(), 12);

    QStringList noted;
    // Each note is put together as row, member, number as written and sign. The text is cut to 24
    // characters because of the integer of 401 digits.
    for (const legacyjson::OutOfRangeNumber &n : r.outOfRange())
        noted << QStringLiteral("%1 %2 %3 %4")
                     .arg(n.row)
                     .arg(QString::fromStdString(n.key), QString::fromStdString(n.text).left(24))
                     .arg(n.value > 0 ? '+' : '-');
    // Rows are counted from 0 among the objects kept: "d" is in row 1, although 7e400 stands
    // before its object in the list. A number inside a nested list is noted under the member that
    // holds the list.
    EXPECT_EQ(noted, (QStringList{"0 a 1.79769313486232E308 +", "0 c -1.79769313486232E308 -", "1 d 1e309 +",
                                  "2 h -1E+400 -", "2 i 100000000000000000000000 +", "2 j 1.7976931348623159e308 +"}));
    // Tells whether the noted number is the very value that a lookup by these names finds in the
    // row. "A" finds member "a" because case is ignored, while "c" finds another member.
    EXPECT_TRUE(legacyjson::isPickedNumber(r[0], r.outOfRange()[0], {QStringLiteral("A")}));
    EXPECT_FALSE(legacyjson::isPickedNumber(r[0], r.outOfRange()[0], {QStringLiteral("c")}));
    EXPECT_FALSE(legacyjson::isPickedNumber(r[1], r.outOfRange()[2], {QStringLiteral("d")})); // nested

    // A top level other than a list has no rows, and so nothing noted.
    const std::optional<legacyjson::Rows> object = legacyjson::rowsFromText(R"({"a":1e400})", errorAt);
    ASSERT_TRUE(object.has_value());
    EXPECT_TRUE(object->empty());
    EXPECT_TRUE(object->outOfRange().empty());
}

// A syntax fault on or after a number beyond the doubles is placed where a
// parse of the text as written places it: the same byte as for a number of
// the same length within the doubles (1e300 for 1e400).
TEST(LegacyStagingRows, AFaultIsPlacedInTheTextAsWritten)
{
    // The position counts bytes up to the end of the piece that cannot be accepted. In "[1 1e400]"
    // three bytes precede the number and five belong to it, which gives 8; in "[tru1e400]" the
    // word breaks at its fifth byte, the digit 1.
    const struct {
        const char *text;
        std::size_t errorAt;
    } cases[] = {
        {"[1 1e400]", 8},                // the number itself is the fault
        {R"([{"a" 1e400}])", 11},
        {"[-1e400 -1e400]", 14},
        {"1e400 1", 7},
        {"[1e400 x]", 8},                // the fault after it
        {R"([{"a":1e400}{"b":2}])", 13},
        {"[1e400,1e400,]", 14},
        {"[tru1e400]", 5},               // the fault before it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Both numbers are five bytes long, so the same position must come out for each. The 1e300
        // round is the yardstick, as that number needs no special treatment.
        for (const QByteArray &number : {QByteArray("1e400"), QByteArray("1e300")}) {
            std::size_t errorAt = 0;
            const QByteArray text = QByteArray(c.text).replace("1e400", number);
            EXPECT_FALSE(legacyjson::rowsFromText(text, errorAt).has_value()) << number.constData();
            EXPECT_EQ(errorAt, c.errorAt) << number.constData();
        }
    }
}

// A staging file that does not read names the legacy table or database it
// came from, in Russian, without the reader's own words or the staging path.
TEST(LegacyStagingRows, ADamagedFileIsNamedByItsLegacyOrigin)
{
    QTemporaryDir dir;
    // A text that breaks off is placed one past its end, hence position 10 of 9 bytes and 1 of 0.
    // The digits of a level file are carried over as written, so sub_07 is said to come from
    // data07.mdb, and annual.json from data0.mdb.
    const struct {
        const char *file;
        QByteArray text;
        const char *message;
    } cases[] = {
        {"ovtmain/forms.json", "[{\"id\":1,", "Выгрузка таблицы «forms» из ovtmain.mdb повреждена: текст не читается как JSON (позиция 10 из 9 байт)"},
        {"ovtmain/forms.json", "[{\"a\":\"\xff\"}]", "Выгрузка таблицы «forms» из ovtmain.mdb повреждена: текст не в кодировке UTF-8"},
        {"data/annual.json", "", "Выгрузка данных из data0.mdb повреждена: текст не читается как JSON (позиция 1 из 0 байт)"},
        {"data/sub_07.json", "[}", "Выгрузка данных из data07.mdb повреждена: текст не читается как JSON (позиция 2 из 2 байт)"},
        {"data/rep_sub_3.json", "x", "Выгрузка сводных данных из data3.mdb повреждена"},
        // A number beyond the doubles before the fault moves no position.
        {"data/sub_4.json", R"([{"a":1e400},{"b":}])", "Выгрузка данных из data4.mdb повреждена: текст не читается как JSON (позиция 19 из 20 байт)"},
        {"data/sub_5.json", "[1 1e400]", "Выгрузка данных из data5.mdb повреждена: текст не читается как JSON (позиция 8 из 9 байт)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        writeText(path, c.text);
        // Stays empty if nothing is thrown, and then the comparison with the expected beginning
        // fails.
        QString message;
        try {
            LegacyAccessYearImporter::loadRows(path);
        } catch (const AppError &e) {
            message = e.message();
        }
        // Only the beginning is compared, so an expected text may stop before the position, as the
        // one for rep_sub_3.json does.
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.message))) << message.toStdString();
        EXPECT_FALSE(message.contains(dir.path())) << message.toStdString();
        // The JSON library's own exception texts carry this prefix, so finding it would mean that
        // they leaked into the message.
        EXPECT_FALSE(message.contains(QLatin1String("json.exception"))) << message.toStdString();
    }
}

TEST(LegacyCatalogueRows, SmallRules)
{
    using namespace legacycatalogue;
    // Commas and semicolons both separate, and the result is sorted without duplicates. A minus
    // sign is not part of a number, so "-4" gives 4, and a number too long to hold is left out
    // while the rest of the list stays.
    EXPECT_EQ(parseIncludeAdministration(QStringLiteral("1;5;3;5")), QStringLiteral("[1,3,5]"));
    EXPECT_EQ(parseIncludeAdministration(QStringLiteral("  ")), QStringLiteral("[]"));
    EXPECT_EQ(parseIncludeAdministration(QStringLiteral("-4")), QStringLiteral("[4]"));
    EXPECT_EQ(parseIncludeAdministration(QStringLiteral("99999999999999999999999,2")), QStringLiteral("[2]"));
    struct TypeCase { const char *json; const char *type; };
    // False, 0 and the word count, in either case and with blanks around it, give cnt. The other
    // values here give sum, including null and -1.
    for (const TypeCase &c : {TypeCase{"null", "sum"}, TypeCase{"false", "cnt"}, TypeCase{"\" Count \"", "cnt"},
                              TypeCase{"0", "cnt"}, TypeCase{"-1", "sum"}, TypeCase{"\"sum\"", "sum"},
                              TypeCase{"true", "sum"}}) {
        const Json v = Json::parse(c.json);
        EXPECT_EQ(calcTypeFromLegacy(&v), QString::fromLatin1(c.type)) << c.json;
    }
    EXPECT_EQ(calcTypeFromLegacy(nullptr), QStringLiteral("sum"));
    // A leading zero is fine, but digits must follow the underscore directly: no digits or a minus
    // sign means that the file is not a level file.
    EXPECT_EQ(levelFileNumber(QStringLiteral("sub_02.json")), 2);
    EXPECT_EQ(levelFileNumber(QStringLiteral("sub_.json")), std::nullopt);
    EXPECT_EQ(levelFileNumber(QStringLiteral("sub_-1.json")), std::nullopt);
    const Json indicator = Json::parse(R"({"ident":4,"part":"x","depend":0})");
    // This indicator has no sort order of its own, so its position in the file, 3, is used as the
    // last value. Its depend of 0 becomes null, as a parent of 0 does for organisations.
    RowContext at3;
    at3.position = 3;
    EXPECT_EQ(catalogueTable("indicators").convert(indicator, at3),
              (QVariantList{QVariant::fromValue<qint64>(4), "x", QVariant(), QVariant::fromValue<qint64>(3)}));
    const Json formula = Json::parse(R"({"term":1,"row":1,"column":-1,"formula":"x"})");
    // A formula with a negative column converts to nothing, so no row comes of it.
    EXPECT_EQ(catalogueTable("indicators_formulas").convert(formula, {}), std::nullopt);
}

TEST(LegacySqliteFiles, PrimaryPathOfEachKindOfFile)
{
    // The endings that SQLite adds for its side files, -wal, -shm and -journal, are taken off in
    // either letter case, and the rest of the path keeps its own. A file that is not one of the
    // year's databases gives nothing.
    EXPECT_EQ(sqlitePrimaryPath(QStringLiteral("/y/main.db")), QStringLiteral("/y/main.db"));
    EXPECT_EQ(sqlitePrimaryPath(QStringLiteral("/y/Data2.DB-WAL")), QStringLiteral("/y/Data2.DB"));
    EXPECT_EQ(sqlitePrimaryPath(QStringLiteral("/y/data0.db-shm")), QStringLiteral("/y/data0.db"));
    EXPECT_EQ(sqlitePrimaryPath(QStringLiteral("/y/main.db-journal")), QStringLiteral("/y/main.db"));
    EXPECT_EQ(sqlitePrimaryPath(QStringLiteral("/y/links.mdb")), std::nullopt);
}

// A past year keeps the values it had, fractions of whole-number tables
// too; how many there are is said.
TEST_F(YearBuilder, FractionsOfWholeNumberTablesAreKeptAndCounted)
{
    // A copy of the rich year whose single table is switched to whole numbers, so that its values
    // 12.5 and 1.5 become the fractions to be counted.
    Files files = richLegacyYear();
    for (auto &[name, text] : files)
        if (name == QLatin1String("ovtmain/tables.json"))
            text.replace("\"floattype\":true", "\"floattype\":false");
    build(files);
    EXPECT_EQ(rowsOf(dataDb(0), "SELECT data FROM data ORDER BY \"column\", \"row\"", true),
              (QStringList{"12.5", "1.5", "0"}));
    // The 2 counts 12.5 and 1.5. The empty cell stored as 0 and the whole values 99 and 3 do not
    // count.
    EXPECT_TRUE(rec.stages.contains(
        QStringLiteral("Импорт в SQLite: Дробных значений в таблицах целых чисел: 2 (сохранены как есть)")))
        << rec.stages.join(QLatin1Char('\n')).toStdString();

    // Without this reset the first build's message would still be among the stages and the check
    // below would fail.
    rec = {};
    build(richLegacyYear());
    for (const QString &stage : rec.stages)
        EXPECT_FALSE(stage.contains(QStringLiteral("Дробных"))) << stage.toStdString();
}

// A value the dump tool could not write as a number (NaN, an infinity)
// arrives as null: the file's other cells are imported, that cell is stored
// empty (0) and the log names the file, its row and the cell.
TEST_F(YearBuilder, ValuesWithoutANumberAreImportedEmptyAndLogged)
{
    // The third annual row has no data member at all: it is stored as 0 like a null, but the log
    // does not mention it. The member DATA in the summary file shows that the null is recognised
    // under a name in capitals too.
    const QString log = buildLogged({{"data/annual.json",
            R"([{"hospital":5,"year":2019,"table":10,"column":1,"row":1,"data":12.5},)"
            R"({"hospital":5,"year":2019,"table":10,"column":3,"row":2,"data":null},)"
            R"({"hospital":6,"table":10,"column":1,"row":2}])"},
           {"data/rep_annual.json", R"([{"hospital":7,"table":10,"column":4,"row":1,"DATA":null}])"},
           {"data/sub_2.json", levelFileOf("null")}});

    EXPECT_EQ(rowsOf(dataDb(0),
                     "SELECT hospital_id, table_id, \"column\", \"row\", data FROM data ORDER BY hospital_id, \"column\"",
                     true),
              (QStringList{"5|10|1|1|12.5", "5|10|3|2|0", "6|10|1|2|0"}));
    EXPECT_EQ(rowsOf(dataDb(0), "SELECT summary_report_id, \"column\", data FROM summary_data", true),
              (QStringList{"7|4|0"}));
    // All 22 cells are stored, including the two that the log does not name.
    EXPECT_EQ(rowsOf(dataDb(2), "SELECT count(*), sum(data) FROM data", true), (QStringList{"22|0"}));

    // Counts how often a text occurs in the whole log, so a piece shared by several lines gives
    // the number of those lines.
    const auto lines = [&](const QString &text) { return log.count(text); };
    EXPECT_EQ(lines(QStringLiteral("Строка 2 выгрузки данных из data0.mdb без значения (null): ячейка (организация 5, "
                                   "таблица 10, строка 2, графа 3) импортирована пустой")),
              1)
        << log.toStdString();
    EXPECT_EQ(lines(QStringLiteral("Строка 1 выгрузки сводных данных из data0.mdb без значения (null): ячейка (сводный "
                                   "отчёт 7, таблица 10, строка 1, графа 4) импортирована пустой")),
              1);
    // A missing value is not a value without a number.
    EXPECT_EQ(lines(QStringLiteral("Строка 3 выгрузки данных из data0.mdb")), 0);
    // The first twenty of a file are named, then their number is said.
    EXPECT_EQ(lines(QStringLiteral("выгрузки данных из data2.mdb без значения (null)")), 20);
    EXPECT_EQ(lines(QStringLiteral("Строка 20 выгрузки данных из data2.mdb без значения (null): ячейка (организация 5, "
                                   "таблица 10, строка 20, графа 1) импортирована пустой")),
              1);
    EXPECT_EQ(lines(QStringLiteral("Всего строк без значения (null) в выгрузке данных из data2.mdb: 22, все эти ячейки "
                                   "импортированы пустыми")),
              1);
}

// The dump writes the largest double with fifteen digits, beyond the range
// of a double: such a value is imported as the largest double of its sign,
// the file's other cells as they stand, and the log names each cell as it
// names the values without a number.
TEST_F(YearBuilder, ValuesBeyondTheDoublesAreImportedAsTheLargestDoubleAndLogged)
{
    // Covers the four kinds of file apart: a catalogue table, annual values, summary values and a
    // level with more cells than the log names.
    const QString log = buildLogged({{"ovtmain/rows.json", R"([{"table":10,"row":1,"height":18},{"table":10,"row":2,"height":1e400}])"},
           {"data/annual.json",
            R"([{"hospital":5,"year":2019,"table":10,"column":1,"row":1,"data":12.5},)"
            R"({"hospital":5,"year":2019,"table":10,"column":2,"row":1,"data":1.79769313486232E308},)"
            R"({"hospital":5,"year":2019,"table":10,"column":3,"row":1,"data":-1.79769313486232E308},)"
            R"({"hospital":6,"table":10,"column":1,"row":2,"data":"3"}])"},
           {"data/rep_annual.json", R"([{"hospital":7,"table":10,"column":4,"row":1,"DATA":-1.79769313486232E308}])"},
           {"data/sub_2.json", levelFileOf("1e400")}});

    // Two extra columns that let SQLite compare the stored value itself, so the check does not
    // rest on how a double is printed.
    const char *const largest = "data = 1.7976931348623157e308, data = -1.7976931348623157e308";
    EXPECT_EQ(rowsOf(dataDb(0),
                     QStringLiteral("SELECT hospital_id, \"column\", \"row\", data, %1 FROM data ORDER BY hospital_id, "
                                    "\"column\"")
                         .arg(QLatin1String(largest)),
                     true),
              (QStringList{"5|1|1|12.5|0|0", "5|2|1|1.7976931348623157e+308|1|0",
                           "5|3|1|-1.7976931348623157e+308|0|1", "6|1|2|3|0|0"}));
    EXPECT_EQ(rowsOf(dataDb(0), QStringLiteral("SELECT summary_report_id, \"column\", %1 FROM summary_data").arg(QLatin1String(largest)), true),
              (QStringList{"7|4|0|1"}));
    EXPECT_EQ(rowsOf(dataDb(2), "SELECT count(*) FROM data WHERE data = 1.7976931348623157e308", true), (QStringList{"22"}));

    const auto lines = [&](const QString &text) { return log.count(text); };
    EXPECT_EQ(lines(QStringLiteral("Строка 2 выгрузки данных из data0.mdb с числом за пределами double "
                                   "(1.79769313486232E308): ячейка (организация 5, таблица 10, строка 1, графа 2) "
                                   "импортирована значением 1.7976931348623157e+308")),
              1)
        << log.toStdString();
    EXPECT_EQ(lines(QStringLiteral("Строка 3 выгрузки данных из data0.mdb с числом за пределами double "
                                   "(-1.79769313486232E308): ячейка (организация 5, таблица 10, строка 1, графа 3) "
                                   "импортирована значением -1.7976931348623157e+308")),
              1);
    EXPECT_EQ(lines(QStringLiteral("Строка 1 выгрузки сводных данных из data0.mdb с числом за пределами double "
                                   "(-1.79769313486232E308): ячейка (сводный отчёт 7, таблица 10, строка 1, графа 4) "
                                   "импортирована значением -1.7976931348623157e+308")),
              1);
    // A catalogue row has no cell to point to, so the log names the table and the member instead.
    EXPECT_EQ(lines(QStringLiteral("Строка 2 выгрузки таблицы «rows» из ovtmain.mdb с числом за пределами double "
                                   "(1e400) в поле «height»: прочитано как 1.7976931348623157e+308")),
              1);
    // Two from annual.json, one from rep_annual.json, one from rows.json and twenty from the level
    // file. The line with the total is worded differently and is not counted here.
    EXPECT_EQ(lines(QStringLiteral("с числом за пределами double")), 24);
    // The first twenty of a file are named, then their number is said.
    EXPECT_EQ(lines(QStringLiteral("выгрузки данных из data2.mdb с числом за пределами double (1e400)")), 20);
    EXPECT_EQ(lines(QStringLiteral("Всего чисел за пределами double в выгрузке данных из data2.mdb: 22, все они "
                                   "прочитаны как наибольшее по модулю значение double")),
              1);
    // A total is written just for the file that goes past twenty; the other files have each of
    // their numbers named.
    EXPECT_EQ(lines(QStringLiteral("Всего чисел за пределами double")), 1);
}
