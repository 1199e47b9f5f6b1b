/*
 * Runs year pack uploads and a full pack installation against an in-process HTTP server that owns
 * the 2025 year. The fixture starts the server, logs a client in and builds an installer
 * environment whose callbacks go through that client, except for the log, which is collected in
 * memory. The smaller tests call the remote exchange classes directly. The parameterised test
 * drives prepare() and then install() once for each kind of account, and compares the server's
 * files and database with the local folder, which must stay empty of year data.
 */
#include "core/utils/legacy_text.h"
#include "features/form_controls/data/controls_ovt_file_importer.h"
#include "features/form_controls/data/remote_form_controls_repository.h"
#include "features/form_controls/domain/controls_ovt_codec.h"
#include "features/report_forms/data/remote_report_forms_repository.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "features/updates/data/remote_year_pack_exchange.h"
#include "features/updates/data/year_pack_installer.h"
#include "shared/api/orvanta_api_client.h"
#include "server/server_context.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "support/test_files.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A year pack installed through a real server on 127.0.0.1: every change
// goes to the server's year, nothing is backed up or written locally.
class YearPackRemoteTest : public ::testing::Test {
protected:
    // Static because the initialiser of _server calls it while the fixture is still being
    // constructed. The year is built at database/2025 under the server's root, the path
    // serverYear() composes, and is closed before the callback returns.
    static HttpTestServer::Options options()
    {
        HttpTestServer::Options o;
        o.prepareRoot = [](const QString &root) {
            FixtureYear year = FixtureYear::create(root + QStringLiteral("/database/2025"), 2025);
            year.close();
        };
        return o;
    }

    // The client can only be made once _server has a port. It starts every test logged in as the
    // service manager; a derived fixture may log in again on top of this.
    void SetUp() override
    {
        _client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), _local.path());
        _client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }

    // With no argument this gives the year folder itself, without a trailing slash; otherwise the
    // path is relative to that folder.
    QString serverYear(const QString &relative = {}) const
    {
        return _server.appRoot() + QStringLiteral("/database/2025") + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }

    // The callbacks capture the fixture, so an installer made from this environment must not
    // outlive the test. Each one builds a short-lived repository around the shared client, and so
    // acts as whoever is logged in at the moment of the call, not when the environment was made.
    YearPackInstallEnvironment environment()
    {
        YearPackInstallEnvironment env;
        env.applicationRoot = _local.path();
        env.config.year = 2025;
        // A local database path is configured even though the installation is remote, so the
        // install test can check that db/2025 was not created under it.
        env.config.databases = {{QStringLiteral("Сервер"), _local.filePath(QStringLiteral("db"))}};
        env.useRemote = true;
        // The service walks the pack and asks the inner callback about each form file. The
        // callback gets a plan from the server for 2025 and reduces it to two modes: wipeRequired
        // stays as it is, and whatever else the plan says counts as structureOnly.
        env.summarizeFormDataRisk = [this](const QString &pack) {
            return YearPackApplyService::summarizeFormDataRisk(pack, [this](const QString &frs) {
                const FormFrsImportPlan plan = RemoteReportFormsRepository(*_client).planFrsImportFromFile(frs, 2025, {});
                return YearPackFormPlanRisk{plan.formName,
                                            plan.mode == FormFrsImportMode::wipeRequired ? YearPackFormPlanRisk::Mode::wipeRequired
                                                                                         : YearPackFormPlanRisk::Mode::structureOnly,
                                            plan.hasUserData};
            });
        };
        // The plan is worked out anew from the file at import time instead of being reused from
        // the risk summary. The wipe confirmation is passed through from the installer, not
        // decided here.
        env.importFrsFile = [this](const QString &frs, bool wipeConfirmed) {
            RemoteReportFormsRepository repository(*_client);
            const FormFrsImportPlan plan = repository.planFrsImportFromFile(frs);
            repository.applyFrsImport(plan, {}, wipeConfirmed, 2025, {});
        };
        // Does nothing, so .cnd files in a pack leave no trace in these tests.
        env.importCndFile = [](const QString &, const QString &) {};
        // The installer's replaceAll flag selects between replacing the existing controls and
        // appending to them. The importer's error and counts are handed back in the outcome for
        // the installer to judge.
        env.importControlsFile = [this](const QString &ovt, bool replaceAll, const std::optional<QString> &dir) {
            RemoteFormControlsRepository controls(*_client);
            const ControlsImportResult r = ControlsOvtFileImporter(controls).importFromFile(
                ovt, dir, replaceAll ? ControlsImportMode::replace : ControlsImportMode::append);
            return YearPackControlsOutcome{r.error, r.inserted, r.rejected, r.mismatchedFilePath};
        };
        env.uploadContentMigrations = [this](const QString &folder) { RemoteYearPackUploads(*_client).uploadContentMigrations(folder); };
        env.uploadYearFiles = [this](const QString &pack) { RemoteYearPackUploads(*_client).uploadYearFiles(pack); };
        env.readYearPackMeta = [this] { return RemoteYearPackMetaStore(*_client).read(); };
        env.writeYearPackMeta = [this](const YearPersistedVersions &v) { RemoteYearPackMetaStore(*_client).write(v); };
        // Lines are kept in order for later checks; the flag that comes with each line is dropped.
        env.log = [this](const QString &line, bool) { _log << line; };
        return env;
    }

    // Declared first, so the server is running before SetUp() asks for its port and is destroyed
    // last, after the client that talks to it.
    HttpTestServer _server{options()};
    QTemporaryDir _local;
    QTemporaryDir _pack;
    std::unique_ptr<OrvantaApiClient> _client;
    QStringList _log;
};

// A fresh year has no stored versions, so the first read is empty. The round trip includes a
// Cyrillic form name as a key, which must come back unchanged.
TEST_F(YearPackRemoteTest, VersionsAreKeptInTheServersYear)
{
    RemoteYearPackMetaStore store(*_client);
    EXPECT_FALSE(store.read());
    YearPersistedVersions versions;
    versions.packVersion = QStringLiteral("2025.2");
    versions.formVersions = {{QStringLiteral("Ф11"), QStringLiteral("4")}};
    store.write(versions);
    const auto back = store.read();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->packVersion, versions.packVersion);
    EXPECT_EQ(back->formVersions, versions.formVersions);
}

TEST_F(YearPackRemoteTest, YearFilesGoInBatchesToTheirPlaces)
{
    // 45 files: three requests of 20, 20 and 5.
    for (int i = 0; i < 30; ++i)
        writeText(_pack.filePath(QStringLiteral("forms/Ф30/Forms/sub/шаблон%1.docx").arg(i)), QByteArray::number(i));
    // These 14 files, the 30 templates above and the one text file below make up the 45.
    for (int i = 0; i < 14; ++i)
        writeText(_pack.filePath(QStringLiteral("indicators/%1.stt").arg(i)), "stt");
    writeText(_pack.filePath(QStringLiteral("indicators/2024/a.txt")), "txt");
    // A form's .cnd file lies outside the Forms subfolder and must stay out of the upload.
    writeText(_pack.filePath(QStringLiteral("forms/Ф30/Ф30.cnd")), "not sent");
    RemoteYearPackUploads(*_client).uploadYearFiles(_pack.path());
    // The form's own folder and its Forms level are dropped on the way:
    // forms/Ф30/Forms/sub/шаблон29.docx arrives as forms/sub/шаблон29.docx. Indicator files keep
    // their relative path.
    EXPECT_EQ(readText(serverYear(QStringLiteral("forms/sub/шаблон29.docx"))), "29");
    EXPECT_EQ(readText(serverYear(QStringLiteral("indicators/2024/a.txt"))), "txt");
    EXPECT_FALSE(QFile::exists(serverYear(QStringLiteral("forms/Ф30.cnd"))));
    // Counts what arrived anywhere in the year folder, so a file lost between batches or stored
    // twice would show. This relies on the fixture year holding no files with these extensions.
    int count = 0;
    for (QDirIterator it(serverYear(), {QStringLiteral("*.docx"), QStringLiteral("*.stt"), QStringLiteral("*.txt")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++count;
    EXPECT_EQ(count, 45);

    // A pack without such folders sends nothing.
    QTemporaryDir empty;
    // Both calls pass simply by not throwing; the migrations folder given to the second one does
    // not exist.
    RemoteYearPackUploads(*_client).uploadYearFiles(empty.path());
    RemoteYearPackUploads(*_client).uploadContentMigrations(empty.filePath(QStringLiteral("migrations")));
}

// The pack is installed by whoever may install it on a server: the service
// manager or a supervisor, whose content SQL the server runs confined to the
// year's content.
class YearPackRemoteInstallTest : public YearPackRemoteTest, public ::testing::WithParamInterface<bool> {
protected:
    // The base login comes first. For the supervisor case the account is added on the running
    // server, and the second login makes the same client act as that user.
    void SetUp() override
    {
        YearPackRemoteTest::SetUp();
        if (!GetParam())
            return;
        _server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        _client->loginValue(QStringLiteral("boss"), QStringLiteral("pw"));
    }
};

// The flag is true for the supervisor. The names returned here become the suffixes of the test
// names.
INSTANTIATE_TEST_SUITE_P(Installer, YearPackRemoteInstallTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Supervisor") : std::string("ServiceManager");
                         });

// The pack is made from the server's own data: form Ф11 is exported, changed and written back as a
// pack file. Installing it must therefore touch an existing form that holds user data, which is
// the case where a wipe has to be confirmed.
TEST_P(YearPackRemoteInstallTest, InstallsThroughTheServerWithTheWipeConfirmedThere)
{
    RemoteReportFormsRepository forms(*_client);
    // Dereferenced without a check, so the fixture year must contain Ф11.
    const qint64 f11 = *forms.formIdByName(QStringLiteral("Ф11"));
    FrsFormData form = forms.exportForm(f11);
    // Dropping a table makes the pack's structure differ from the server's, which is what puts Ф11
    // on the wipe list below. The new title is what later shows that the import really took place.
    form.tables.removeLast();
    form.title = QStringLiteral("Форма из пакета");
    writeText(_pack.filePath(QStringLiteral("forms/Ф11/Ф11.frs")), encodeCp1251Bytes(FrsFileService().buildFileContent(form)));
    writeText(_pack.filePath(QStringLiteral("forms/Ф11/forms/ф11.docx")), "template");
    RemoteFormControlsRepository controls(*_client);
    // The controls are the form's own, exported and re-encoded, so the import has valid rows and
    // the inserted count at the end can be above zero.
    writeText(_pack.filePath(QStringLiteral("controls/a.ovt")),
              encodeCp1251Bytes(ControlsOvtCodec::encode(controls.loadAllControlsForForm(QStringLiteral("Ф11")))));
    // The numbers in the names matter: 002.sql inserts into the table that 001.sql creates, so the
    // scripts have to run in that order.
    writeText(_pack.filePath(QStringLiteral("migrations/001.sql")), "CREATE TABLE pack_marker(x);");
    // Setting title to itself changes no data, so this script cannot be the source of the title
    // checked below. The last insert gives no id and leaves the key to the engine.
    writeText(_pack.filePath(QStringLiteral("migrations/002.sql")),
              "INSERT INTO pack_marker VALUES (1);\nUPDATE forms SET title = title WHERE form_name = 'Ф11';\n"
              "INSERT INTO medical_types (type, sort) VALUES ('Тип из пакета', 99);");
    writeText(_pack.filePath(QStringLiteral("indicators/a.stt")), "stt");

    const YearPackInstaller installer(environment());
    YearManifest manifest;
    manifest.year = 2025;
    manifest.version = QStringLiteral("2025.3");
    const YearPackInstaller::Prepared prepared = installer.prepare(_pack.path(), manifest);
    // The list names forms that need a wipe and also hold user data, and it is ready before
    // anything is installed.
    EXPECT_EQ(prepared.risk.wipeWithData, QStringList{QStringLiteral("Ф11")});
    const YearPackInstaller::Result result = installer.install(prepared);

    EXPECT_EQ(forms.exportForm(f11).title, QStringLiteral("Форма из пакета"));
    EXPECT_EQ(readText(serverYear(QStringLiteral("forms/ф11.docx"))), "template");
    EXPECT_EQ(readText(serverYear(QStringLiteral("indicators/a.stt"))), "stt");
    EXPECT_EQ(RemoteYearPackMetaStore(*_client).read()->packVersion, QStringLiteral("2025.3"));
    // The list compares whole strings, so these two checks depend on the exact wording of the
    // installer's messages.
    EXPECT_TRUE(_log.contains(QStringLiteral("Remote: локальный бэкап каталога года пропущен (данные на сервере)")));
    EXPECT_TRUE(_log.contains(QStringLiteral("Контентные SQL применены на сервере")));
    // One row means that 002.sql ran exactly once; a second run would have added another.
    EXPECT_EQ(_server.context().databases().main->rawQuery(QStringLiteral("SELECT x FROM pack_marker")).size(), 1);
    // A key the engine counts in sqlite_sequence, closed to the script itself.
    EXPECT_EQ(_server.context().databases().main->rawQuery(
                  QStringLiteral("SELECT id FROM medical_types WHERE type = 'Тип из пакета'")).size(), 1);
    // One record for each of the two scripts.
    EXPECT_EQ(_server.context().databases().main->rawQuery(QStringLiteral("SELECT name FROM applied_content_migrations")).size(), 2);
    // Nothing of the year on this machine, and no backup.
    EXPECT_FALSE(QFileInfo::exists(_local.filePath(QStringLiteral("db/2025"))));
    EXPECT_FALSE(QFileInfo::exists(_local.filePath(QStringLiteral("backups"))));
    EXPECT_GT(result.controlsInserted, 0);
}

} // namespace
