/*
 * Runs the importer of control files on a local fixture year, from text, bytes and files. Lines
 * that can be read and pass validation are stored; the rest are counted and collected in a report,
 * which goes to a file when a directory is known. The tests check the result structure and also
 * count the controls in the database, since a replacing import must not empty it when nothing was
 * accepted.
 */
#include "features/form_controls/data/controls_ovt_file_importer.h"

#include "core/utils/legacy_text.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "support/fixture_year.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

// Two lines are accepted, the first and the last. Three are rejected: an unclosed quote, a table
// Т[9000] that the form lacks, and the relation "=>". The blank line counts as neither, hence 2
// and 3 in the tests. The raw strings need the x delimiter because a field like "(1000)" contains
// the sequence that would end a plain one.
const char *kLines[] = {
    R"x("Ф11","(1000)","СТР1ГР3","=","СТР2ГР3+СТР3ГР3","","Принятая")x",
    R"x("Ф11","(1000)","СТР1","=","СТР2)x",
    R"x("Ф11","","Т[9000]СТР1ГР3","=","Т[1000]СТР1ГР3","",""   )x",
    "",
    R"x("Ф11","(1000)","СТР1","=>","СТР2","","x")x",
    R"x("","","Ф11Т[1000]СТР1ГР3","=","Ф11Т[2000]СТР1ГР2","","Межформенный","user","Статистик")x",
};

QString fileText(const char *lineEnd)
{
    QStringList lines;
    for (const char *l : kLines)
        lines.append(q(l));
    // The last line gets a line end too, which must not count as one more record.
    return lines.join(QString::fromLatin1(lineEnd)) + QString::fromLatin1(lineEnd);
}

class ControlsOvtFileImporterTest : public ::testing::Test {
protected:
    // The year can be created only once the temporary directory exists, hence the optional.
    void SetUp() override { year.emplace(FixtureYear::create(dir.filePath(QStringLiteral("year")))); }
    // Counts through a fresh repository on the same database, so the number does not depend on the
    // store given to the importer.
    int controlCount() { return int(repository().loadEntireControlsTable().size()); }
    LocalFormControlsRepository repository() { return LocalFormControlsRepository(year->main()); }

    // Declared before the year so that it is destroyed after it; the directory must outlive the
    // database files in use.
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
};

} // namespace

TEST_F(ControlsOvtFileImporterTest, AppendsTheAcceptedLinesAndReportsTheRest)
{
    const int before = controlCount();
    LocalFormControlsRepository store = repository();
    // Neither level of this directory exists yet; the importer has to create both.
    const QString reportDir = dir.filePath(QStringLiteral("отчёт/вложенный"));
    const ControlsImportResult result =
        ControlsOvtFileImporter(store).importFromText(fileText("\r\n"), ControlsImportMode::append, reportDir);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.inserted, 2);
    EXPECT_EQ(result.rejected, 3);
    const QByteArray golden = readText(QStringLiteral(FORM_CONTROLS_GOLDEN_DIR "/mismatched_report.ovt"));
    // The same report is checked twice, as decoded text in the result and as raw bytes on disk.
    EXPECT_EQ(result.mismatchedText, decodeBytes(golden));
    EXPECT_EQ(result.mismatchedFilePath, reportDir + q("/Несогласованные контроли.ovt"));
    EXPECT_EQ(readText(*result.mismatchedFilePath), golden);
    EXPECT_EQ(controlCount(), before + 2);
    const auto search = store.searchControlsByCommentSubstring(q("Межформенный"));
    ASSERT_EQ(search.size(), 1);
    // Origin and author given in the file survive the import, and the empty form field is stored
    // as no form.
    EXPECT_EQ(search[0].origin, FormControlOrigin::user);
    EXPECT_EQ(search[0].userName, q("Статистик"));
    EXPECT_FALSE(search[0].formName);
}

TEST_F(ControlsOvtFileImporterTest, EncodingsAndLineEndsReadAlike)
{
    const QString text = fileText("\n");
    // Three encodings, each with its own line end: UTF-8 with a byte order mark and CR LF, CP1251
    // with a lone CR, and plain UTF-8 with LF.
    const QList<QByteArray> variants = {
        QByteArray("\xEF\xBB\xBF") + fileText("\r\n").toUtf8(),
        encodeCp1251Bytes(fileText("\r")),
        text.toUtf8(),
    };
    for (const QByteArray &bytes : variants) {
        LocalFormControlsRepository store = repository();
        const ControlsImportResult r = ControlsOvtFileImporter(store).importFromBytes(bytes, std::nullopt,
                                                                                      ControlsImportMode::replace);
        EXPECT_EQ(r.inserted, 2);
        EXPECT_EQ(r.rejected, 3);
        // Without a report directory the rejected lines are still counted, but no file is written.
        EXPECT_FALSE(r.mismatchedFilePath);
        // Each round replaces the controls of the round before, so the count stays at 2 and does
        // not grow.
        EXPECT_EQ(controlCount(), 2);
    }
}

TEST_F(ControlsOvtFileImporterTest, ReplaceWithEveryLineRejectedKeepsTheControls)
{
    const int before = controlCount();
    // Without controls to begin with, the final comparison would prove nothing.
    ASSERT_GT(before, 0);
    LocalFormControlsRepository store = repository();
    const ControlsImportResult r = ControlsOvtFileImporter(store).importFromText(
        q(R"x("Ф11","(1000)","СТР1","=>","СТР2","","x")x") + q("\r\n"), ControlsImportMode::replace);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(r.inserted, 0);
    EXPECT_EQ(r.rejected, 1);
    // A rejected line is not an error of the import. The flag tells the caller that the
    // replacement was left out because there was nothing to put in place of the old controls.
    EXPECT_TRUE(r.replaceSkipped);
    EXPECT_TRUE(r.mismatchedText);
    EXPECT_EQ(controlCount(), before);
}

TEST_F(ControlsOvtFileImporterTest, BlankFileAndUnreadableFile)
{
    LocalFormControlsRepository store = repository();
    ControlsOvtFileImporter importer(store);
    // A file of white space alone is an error even in replace mode, and the count at the end shows
    // that the controls survived it.
    EXPECT_EQ(importer.importFromText(q(" \r\n\t\n"), ControlsImportMode::replace).error, q("В файле нет данных."));
    const QString missing = dir.filePath(QStringLiteral("нет.ovt"));
    const ControlsImportResult r = importer.importFromFile(missing);
    EXPECT_TRUE(r.error);
    EXPECT_EQ(r.inserted, 0);
    EXPECT_GT(controlCount(), 0);
}

TEST_F(ControlsOvtFileImporterTest, FileReportGoesBesideTheFile)
{
    const QString path = dir.filePath(QStringLiteral("контроли/controls.ovt"));
    writeText(path, encodeCp1251Bytes(fileText("\r\n")));
    LocalFormControlsRepository store = repository();
    const ControlsImportResult r = ControlsOvtFileImporter(store).importFromFile(path);
    EXPECT_EQ(r.mismatchedFilePath, dir.filePath(QStringLiteral("контроли/Несогласованные контроли.ovt")));
    // Backslashes count as separators too. A file directly under the root or a bare name gives no
    // directory, and so no place for a report.
    EXPECT_EQ(ControlsOvtFileImporter::mismatchedReportDirectory(q("C:\\data\\controls.ovt")), q("C:\\data"));
    EXPECT_EQ(ControlsOvtFileImporter::mismatchedReportDirectory(q("/controls.ovt")), std::nullopt);
    EXPECT_EQ(ControlsOvtFileImporter::mismatchedReportDirectory(q("controls.ovt")), std::nullopt);
}
