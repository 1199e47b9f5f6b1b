/*
 * Checks how export bytes reach the user: written to a temporary file and handed to the system's
 * opener, or saved through a file dialog when nothing opens them. The fixture replaces the opener
 * with a recorder whose answer a test can change, and redirects temporary files to its own folder.
 * Opener, folder and the list of temporary files are process-wide, so the fixture resets the first
 * two after each test, and tests that compare the list empty it first. Failures come back as
 * false, as an outcome or as a message text, and only reading a missing file throws.
 */
#include "shared/services/export/export_file_service.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class ExportFileServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs without a usable folder.
        ASSERT_TRUE(_dir.isValid());
        setExportTempDirectoryForTesting(_dir.path());
        // The path is recorded before the answer is given, so _opened also lists files that were
        // refused. The answer is read at call time, which lets a test set _openerAnswer later than
        // SetUp.
        setOsFileOpener([this](const QString &path) {
            _opened.append(path);
            return _openerAnswer;
        });
    }
    void TearDown() override
    {
        // The installed lambda holds a pointer to this fixture, so it must be dropped before the
        // fixture is destroyed.
        setOsFileOpener({});
        setExportTempDirectoryForTesting(QString());
    }
    QString path(const QString &name) const { return QDir(_dir.path()).filePath(name); }

    QTemporaryDir _dir;
    QStringList _opened;
    bool _openerAnswer = true;
};

TEST_F(ExportFileServiceTest, TempFilesKeepTheirPrefixAndAreUnique)
{
    // The label " a/b " is trimmed and its slash becomes an underscore, giving a_b before the
    // number 17. An empty or null label falls back to a fixed word, "errors" for documents and
    // "table" for workbooks.
    EXPECT_EQ(xlsxTempExportFileName(QStringLiteral(" a/b "), 17), QStringLiteral("orvanta_table_excel_a_b_17.xlsx"));
    EXPECT_EQ(docxTempExportFileName(QStringLiteral(""), 5), QStringLiteral("orvanta_control_errors_errors_5.docx"));
    EXPECT_EQ(xlsxTempExportFileName(QString(), 5), QStringLiteral("orvanta_table_excel_table_5.xlsx"));

    ASSERT_TRUE(tryOpenXlsxWithOsAssociation("PK-one", QStringLiteral("Свод")));
    // The same label twice must lead to two files, otherwise the second export would overwrite one
    // that may still be open in another program.
    ASSERT_TRUE(tryOpenXlsxWithOsAssociation("PK-two", QStringLiteral("Свод")));
    ASSERT_EQ(_opened.size(), 2);
    EXPECT_NE(_opened[0], _opened[1]);
    for (const QString &p : _opened) {
        const QFileInfo info(p);
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("orvanta_table_excel_Свод_"))) << p.toStdString();
        EXPECT_EQ(info.suffix(), QStringLiteral("xlsx"));
        EXPECT_EQ(info.absolutePath(), QFileInfo(_dir.path()).absoluteFilePath());
    }
    EXPECT_EQ(readFileBytes(_opened[1]), QByteArray("PK-two"));

    ASSERT_TRUE(tryOpenDocxWithOsAssociation("doc", QStringLiteral("x")));
    EXPECT_TRUE(QFileInfo(_opened.last()).fileName().startsWith(QStringLiteral("orvanta_control_errors_x_")));
}

// The documents opened from the temporary folder were left there for good
// («В Word…» of the violations window): the program removes its own when it
// ends, and nobody else's.
TEST_F(ExportFileServiceTest, TemporaryExportsAreRemovedWhenTheProgramEnds)
{
    // The list of temporary files outlives a single test. It is emptied here because it is
    // compared as a whole with _opened further down.
    removeTemporaryExportFiles();
    // Carries the same prefix as the program's own documents but is written directly, so it is not
    // on the list. Its survival shows that removal goes by the list and not by a name pattern.
    const QString foreign = path(QStringLiteral("orvanta_control_errors_foreign_1.docx"));
    ASSERT_TRUE(writeExportBytesToPath("other", foreign) == std::nullopt);
    ASSERT_TRUE(tryOpenDocxWithOsAssociation("doc", QStringLiteral("Ф11")));
    ASSERT_TRUE(tryOpenXlsxWithOsAssociation("PK", QStringLiteral("Ф11")));
    ASSERT_EQ(temporaryExportFiles(), _opened);
    for (const QString &p : _opened)
        EXPECT_TRUE(QFile::exists(p));
    removeTemporaryExportFiles();
    for (const QString &p : _opened)
        EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(temporaryExportFiles().isEmpty());
}

// A file that nothing opened is removed at once: the caller offers a save
// dialog instead, and a cancelled save left it behind until the end.
TEST_F(ExportFileServiceTest, AFileNothingOpenedIsRemovedAtOnce)
{
    removeTemporaryExportFiles();
    _openerAnswer = false;
    EXPECT_FALSE(tryOpenDocxWithOsAssociation("doc", QStringLiteral("Ф11")));
    EXPECT_FALSE(tryOpenXlsxWithOsAssociation("PK", QStringLiteral("Ф11")));
    // The opener was called both times, so the files did exist and were removed only after its
    // refusal.
    ASSERT_EQ(_opened.size(), 2);
    for (const QString &p : _opened)
        EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
    EXPECT_TRUE(QDir(_dir.path()).isEmpty());
    EXPECT_TRUE(temporaryExportFiles().isEmpty());
}

// Without a test's folder, temporary exports go to the program's own
// per-user folder of mode 0700 under the system's temporary folder, never
// into the shared folder itself; a folder left readable by others is closed.
TEST_F(ExportFileServiceTest, TemporaryExportsLiveInThePrivateFolder)
{
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // On Unix Qt takes the temporary folder from this variable, so the default location now falls
    // inside the test's folder. Clearing the override in the next step is what makes the default
    // apply.
    qputenv("TMPDIR", QFile::encodeName(_dir.path()));
    setExportTempDirectoryForTesting(QString());
    const QString expected = QDir(_dir.path()).filePath(QStringLiteral("orvanta-%1").arg(::getuid()));
    ASSERT_TRUE(QDir().mkpath(expected));
    // Sets mode 0705, open for reading by others, so that the permission check below has something
    // to detect.
    ASSERT_TRUE(QFile::setPermissions(expected, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                    | QFileDevice::ReadOther | QFileDevice::ExeOther));
    // This call does more than return a path: it also tightens the permissions, so it has to come
    // before they are checked.
    EXPECT_EQ(exportTempDirectory(), expected);
    // Masks out the owner's bits and expects nothing to remain, so no access is left for the group
    // or for others.
    EXPECT_EQ(QFileInfo(expected).permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther
                                                   | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                   | QFileDevice::ExeGroup),
              QFileDevice::Permissions());
    ASSERT_TRUE(tryOpenDocxWithOsAssociation("doc", QStringLiteral("Ф11")));
    EXPECT_EQ(QFileInfo(_opened.last()).absolutePath(), expected);
    EXPECT_TRUE(privateScratchTemplate(QStringLiteral("orvanta_xlsx")).startsWith(expected + u'/'));
    removeTemporaryExportFiles();
    // Cleaning up removes the files but keeps the folder itself.
    EXPECT_TRUE(QDir(expected).isEmpty());
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing, so isNull restores both cases correctly.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

TEST_F(ExportFileServiceTest, EmptyPayloadOrMissingOpenerAnswersFalse)
{
    // An empty payload is refused before anything is written, hence no opener call and an empty
    // folder.
    EXPECT_FALSE(runTempExportOpenWithOs(QByteArray(), QStringLiteral("a.xlsx")));
    EXPECT_TRUE(_opened.isEmpty());
    EXPECT_TRUE(QDir(_dir.path()).isEmpty());
    setOsFileOpener({});
    EXPECT_FALSE(runTempExportOpenWithOs("x", QStringLiteral("a.xlsx")));
    setExportTempDirectoryForTesting(path(QStringLiteral("missing")));
    // This opener would accept any file, so the false below can only come from the failed write
    // into the missing folder.
    setOsFileOpener([](const QString &) { return true; });
    EXPECT_FALSE(runTempExportOpenWithOs("x", QStringLiteral("a.xlsx")));
}

TEST_F(ExportFileServiceTest, WorkbookFlowOutcomes)
{
    QStringList asked;
    auto picker = [&](std::optional<QString> answer) {
        // The answer is captured by value because the parameter ends when the outer lambda
        // returns, while asked is shared by reference to collect every request as "title|file
        // name".
        return [&asked, answer](const QString &title, const QString &fileName) {
            asked.append(title + QStringLiteral("|") + fileName);
            return answer;
        };
    };

    // The opener accepts the file, so the picker must not be called at all, and its nullopt answer
    // would otherwise count as a cancellation.
    auto opened = runXlsxBytesExportFlow(QStringLiteral("t.xlsx"), QStringLiteral("t"), picker(std::nullopt), "bytes");
    EXPECT_EQ(opened.first, XlsxBytesExportFlowOutcome::openedWithOsAssociation);
    EXPECT_TRUE(asked.isEmpty());

    // An empty payload is never opened: the dialog comes and an empty file is written.
    const QString chosen = path(QStringLiteral("out"));
    auto saved = runXlsxBytesExportFlow(QStringLiteral("t.xlsx"), QStringLiteral("t"), picker(chosen), QByteArray());
    EXPECT_EQ(saved.first, XlsxBytesExportFlowOutcome::savedToPath);
    // The second part of the result depends on the outcome: the final path after a save, here with
    // .xlsx added to "out", nothing after a cancellation, and a message after a failure.
    EXPECT_EQ(saved.second, chosen + QStringLiteral(".xlsx"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Выгрузить таблицу в Excel|t.xlsx")});
    EXPECT_TRUE(QFileInfo::exists(chosen + QStringLiteral(".xlsx")));
    EXPECT_EQ(QFileInfo(chosen + QStringLiteral(".xlsx")).size(), 0);

    // From here on the opener refuses, so a non-empty payload reaches the dialog as well.
    _openerAnswer = false;
    auto cancelled = runXlsxBytesExportFlow(QStringLiteral("t.xlsx"), QStringLiteral("t"), picker(std::nullopt), "b",
                                            QStringLiteral("Печать таблицы в Excel"));
    EXPECT_EQ(cancelled.first, XlsxBytesExportFlowOutcome::cancelled);
    EXPECT_FALSE(cancelled.second.has_value());
    EXPECT_EQ(asked.last(), QStringLiteral("Печать таблицы в Excel|t.xlsx"));

    auto failed = runXlsxBytesExportFlow(QStringLiteral("t.xlsx"), QStringLiteral("t"),
                                         picker(path(QStringLiteral("no/such/dir/f.xlsx"))), "b");
    EXPECT_EQ(failed.first, XlsxBytesExportFlowOutcome::saveFailed);
    ASSERT_TRUE(failed.second.has_value());
    EXPECT_TRUE(failed.second->startsWith(QStringLiteral("Не удалось сохранить файл: ")));
}

TEST(ExportFileSuffix, RequiredSuffixCases)
{
    const QString x = QStringLiteral(".xlsx");
    // The comparison ignores case and leaves the name as typed. A shorter relative such as .xls
    // does not count, so b.xls becomes b.xls.xlsx.
    EXPECT_EQ(withRequiredSuffix(QStringLiteral("/a/b.XLSX"), x), QStringLiteral("/a/b.XLSX"));
    EXPECT_EQ(withRequiredSuffix(QStringLiteral("/a/b"), x), QStringLiteral("/a/b.xlsx"));
    EXPECT_EQ(withRequiredSuffix(QStringLiteral("/a/b.xls"), x), QStringLiteral("/a/b.xls.xlsx"));
    EXPECT_EQ(withRequiredSuffix(QStringLiteral("abc"), x), QStringLiteral("abc.xlsx"));
}

TEST_F(ExportFileServiceTest, WritesReadsAndDirectories)
{
    const QString file = path(QStringLiteral("a.docx"));
    EXPECT_FALSE(writeDocxBytesToPath("first", file).has_value());
    // An empty result means success, and writing again replaces the earlier content instead of
    // appending to it or refusing.
    EXPECT_FALSE(writeDocxBytesToPath("second", file).has_value());
    EXPECT_EQ(readFileBytes(file), QByteArray("second"));
    const auto failure = writeDocxBytesToPath("x", path(QStringLiteral("missing/a.docx")));
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(QStringLiteral("Не удалось сохранить документ: ")));

    EXPECT_FALSE(ensureExportDirectory(path(QStringLiteral("x/y/z"))).has_value());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("x/y/z"))).isDir());
    // Asking for a folder that already exists is a success too, so callers need not check first.
    EXPECT_FALSE(ensureExportDirectory(path(QStringLiteral("x/y/z"))).has_value());
    // The parent here is the regular file a.docx, under which no folder can be created.
    const auto dirFailure = ensureExportDirectory(file + QStringLiteral("/sub"));
    ASSERT_TRUE(dirFailure.has_value());
    EXPECT_TRUE(dirFailure->startsWith(QStringLiteral("Не удалось создать каталог: ")));

    EXPECT_THROW(readFileBytes(path(QStringLiteral("nope"))), AppError);
}

} // namespace
