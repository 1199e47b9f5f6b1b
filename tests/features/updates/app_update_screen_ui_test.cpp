/*
 * Drives the real update screen and view model against manifests and packages served by a fake
 * server, while the steps that would change a year or the program are replaced by callbacks that
 * record into fixture members. A test publishes its files, adjusts the inputs, then opens the
 * screen, which waits for the first check to settle. Clicks and local archives start work that
 * ends later, so tests wait for a log line, a phase or a recorded call before asserting.
 * Publishing has to come before opening, because the offers are read during that first check. The
 * last test covers plain text builders and needs no fixture.
 */
#include "features/updates/data/remote_update_server.h"
#include "features/updates/data/year_pack_install_marker.h"
#include "features/updates/presentation/app_update_screen.h"
#include "features/updates/presentation/app_update_view_model.h"
#include "shared/api/orvanta_http_client.h"
#include "shared/app/app_context.h"
#include "shared/services/export/zip_bytes.h"
#include "support/fake_update_server.h"
#include "support/test_files.h"
#include "support/ui_wait.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// Gives the digest as lower-case hex, the form publishYearPack() writes into the manifest when a
// test supplies no digest of its own.
std::string hexSha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// The update road against the tests' own HTTPS update server: manifests,
// a year pack and a program package, with the year's side recorded.
class AppUpdateScreenTest : public ::testing::Test {
protected:
    // Builds a complete set of inputs that a test may alter before passing it to open(). Most
    // callbacks capture the fixture and read its members when they are called, not now, so a test
    // can still change _risk, _answer or _versions after the screen is open.
    AppUpdateInputs inputs()
    {
        AppUpdateInputs in;
        in.applicationRoot = _root.path();
        in.config.year = 2025;
        in.config.databases = {{QStringLiteral("Основная"), _root.filePath(QStringLiteral("db"))}};
        in.programVersion = QStringLiteral("1.3.14");
        in.programBuildNumber = QStringLiteral("7");
        const UpdateConstants constants(_server.root());
        const QString ca = FakeUpdateServer::caFile();
        // The lambdas below copy the shared pointer, the constants and the certificate path, so
        // they hold no reference to this function's locals after it returns, and the client lives
        // as long as any of them.
        auto http = _http;
        in.fetchBinManifest = [http, constants, ca] { return RemoteUpdateServer(*http, constants, ca).fetchBinManifest({}); };
        in.fetchYearManifest = [http, constants, ca](int year) {
            return RemoteUpdateServer(*http, constants, ca).fetchYearManifest(year, {});
        };
        in.downloadVerified = [http, constants, ca](const QString &location, const QString &target, const QString &sha) {
            RemoteUpdateServer(*http, constants, ca).downloadVerified(location, target, sha, {});
        };
        // Called on a worker thread.
        in.installProgramPackage = [this](const QString &zip, const QString &current, const QString &target) {
            std::lock_guard lock(_installedMutex);
            _installed = QStringList{zip, current, target};
        };
        YearPackInstallEnvironment &y = in.yearPack;
        y.summarizeFormDataRisk = [this](const QString &) { return _risk; };
        // A call is recorded as kind, file name and flag, with the bool printed as a digit:
        // importing Ф12.frs with wipe set gives "frs:Ф12.frs:1". Only the file name is kept, so
        // the expectations do not depend on the unpacking directory.
        y.importFrsFile = [this](const QString &path, bool wipe) { _calls << QStringLiteral("frs:%1:%2").arg(QFileInfo(path).fileName()).arg(wipe); };
        y.importCndFile = [this](const QString &form, const QString &) { _calls << QStringLiteral("cnd:") + form; };
        y.importControlsFile = [this](const QString &path, bool replaceAll, const std::optional<QString> &) {
            _calls << QStringLiteral("ovt:%1:%2").arg(QFileInfo(path).fileName()).arg(replaceAll);
            // A fixed outcome whatever the file holds: 3 controls inserted and 1 rejected. The
            // rejection is what leads to showRejectedControls, which stores the pair as "3/1".
            return YearPackControlsOutcome{std::nullopt, 3, 1, QStringLiteral("/r/Несогласованные контроли.ovt")};
        };
        // Nothing is really suspended here or in the next callback. The action runs at once,
        // inside the call, with a path under the temporary root that need not exist yet.
        y.withSchemaSuspended = [this](const std::function<void(const QString &)> &action) {
            action(_root.filePath(QStringLiteral("db/2025/main.db")));
        };
        y.withYearFilesSuspended = [this](const std::function<void(const QString &)> &action) {
            action(_root.filePath(QStringLiteral("db/2025")));
        };
        // _versions plays the part of the stored pack record: no value means that no pack is
        // installed, and what an installation writes is what the next read returns. That lets a
        // test see the offer disappear after a successful installation.
        y.readYearPackMeta = [this] { return _versions; };
        y.writeYearPackMeta = [this](const YearPersistedVersions &v) { _versions = v; };
        // Counts every question and answers with the current _answer, so one test can refuse first
        // and agree on the next click.
        in.confirmFormDataRisk = [this](const YearPackFormRiskSummary &) {
            ++_questions;
            return _answer;
        };
        in.showRejectedControls = [this](int inserted, int rejected, const std::optional<QString> &) {
            _rejectedShown = QStringLiteral("%1/%2").arg(inserted).arg(rejected);
        };
        return in;
    }

    // Publishes the zip and a manifest describing it. Without sha the manifest carries the zip's
    // true digest; passing one makes a deliberate mismatch. The package address is relative:
    // "2025/year.zip" must resolve against the update root to reach the path set on the line
    // below.
    void publishYearPack(const QByteArray &zip, const std::string &version, const std::string &sha = {})
    {
        _server.set("/update/2025/year.zip", zip.toStdString());
        _server.set("/update/2025/manifest.json",
                    R"({"year":2025,"version":")" + version + R"(","packageUrl":"2025/year.zip","sha256":")"
                        + (sha.empty() ? hexSha256(zip) : sha) + R"(","controlsVersion":"k1"})");
    }

    // Takes the inputs by value, so the caller's copy stays usable, and returns a screen whose
    // first check has ended. A timeout is only an EXPECT failure: the screen is returned all the
    // same and the test goes on.
    std::unique_ptr<AppUpdateScreen> open(AppUpdateInputs in)
    {
        auto vm = std::make_shared<AppUpdateViewModel>(std::move(in));
        auto screen = std::make_unique<AppUpdateScreen>(std::make_shared<AppContext>(), vm, _root.filePath(QStringLiteral("db/2025")));
        // The phase alone would not do, since it says nothing of the build label or the log. The
        // label must have left its "…" placeholder and at least three lines must be logged, or the
        // tests would read a half-filled state.
        EXPECT_TRUE(waitUntil([&] { return vm->state().phase != AppUpdatePhase::busy && vm->state().buildVersionLabel != QStringLiteral("…")
                                           && vm->state().logLines.size() >= 3; }));
        return screen;
    }

    // Matches a whole log line, not a part of one. The log keeps the ** markers of bold lines, so
    // they belong in the expected text.
    static bool hasLine(const AppUpdateViewModel &vm, const QString &line) { return vm.state().logLines.contains(line); }

    // Declared first and therefore destroyed last, after the server and the client, so the
    // directory is still there while they shut down.
    QTemporaryDir _root;
    FakeUpdateServer _server;
    std::shared_ptr<OrvantaHttpClient> _http = std::make_shared<OrvantaHttpClient>();
    YearPackFormRiskSummary _risk;
    bool _answer = true;
    int _questions = 0;
    QStringList _calls;
    // Returns a copy taken under the mutex, since the test thread polls this while a worker may be
    // writing the list. Read _installed through here, not directly.
    QStringList installed()
    {
        std::lock_guard lock(_installedMutex);
        return _installed;
    }

    std::mutex _installedMutex;
    QStringList _installed;
    QString _rejectedShown;
    std::optional<YearPersistedVersions> _versions;
};

// Both manifests are missing, yet they are told differently: the program's is a failure with its
// HTTP status and sets the error phase, the year's is an ordinary "nothing found" line. The error
// must not disable installing from a local archive.
TEST_F(AppUpdateScreenTest, NothingPublishedOffersOnlyTheArchive)
{
    auto screen = open(inputs());
    AppUpdateViewModel &vm = screen->viewModel();
    EXPECT_EQ(vm.state().phase, AppUpdatePhase::error) << "no manifest at all";
    EXPECT_TRUE(hasLine(vm, QStringLiteral("Manifest программы: manifest bin: HTTP 404")));
    EXPECT_TRUE(hasLine(vm, QStringLiteral("Обновлений справочников для 2025 года не найдено")));
    // open() does not show the screen, and isVisible() is false for every child of a hidden
    // window. isVisibleTo() answers whether the button would appear once the screen itself is
    // shown.
    EXPECT_FALSE(screen->programButton()->isVisibleTo(screen.get()));
    EXPECT_FALSE(screen->yearButton()->isVisibleTo(screen.get()));
    EXPECT_TRUE(screen->archiveButton()->isEnabled());
    EXPECT_EQ(vm.state().buildVersionLabel, QStringLiteral("1.3.14+7"));
    EXPECT_TRUE(screen->yearCaption()->text().contains(QStringLiteral("Отчётный год: 2025 · пакет: не установлен")));
    EXPECT_FALSE(screen->serverNotice()->isVisibleTo(screen.get()));
    EXPECT_FALSE(screen->programHint()->isVisibleTo(screen.get()));
}

TEST_F(AppUpdateScreenTest, OfferedUpdatesShowLinksButtonsAndDetails)
{
    // The test stops at the offer, so no package is published at this address. The spaces around
    // the release notes are deliberate: the details below must show them trimmed.
    _server.set("/update/bin/manifest.json",
                R"({"version":"1.4.0","packageUrl":"bin/p.zip","sha256":")" + std::string(64, '0') + R"(","releaseNotes":" Исправления "})");
    publishYearPack(buildZipBytes({{QStringLiteral("meta.json"), R"({"kind":"year"})"}}), "3");
    // Pack 2 is installed while 3 is published, which is what makes the year update available. The
    // forms are listed with Ф30 first, and the caption has to show Ф12 before it.
    _versions = YearPersistedVersions{QStringLiteral("2"), QStringLiteral("k0"),
                                      {{QStringLiteral("Ф30"), QStringLiteral("1")}, {QStringLiteral("Ф12"), QStringLiteral("2")}},
                                      std::nullopt};
    auto screen = open(inputs());
    AppUpdateViewModel &vm = screen->viewModel();
    EXPECT_EQ(vm.state().phase, AppUpdatePhase::idle);
    EXPECT_TRUE(vm.state().programUpdateAvailable);
    EXPECT_TRUE(vm.state().yearUpdateAvailable);
    EXPECT_TRUE(screen->programButton()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->programButton()->text(), QStringLiteral("Скачать и обновить программу"));
    EXPECT_TRUE(screen->programCaption()->text().contains(QStringLiteral("(доступно обновление: 1.4.0)")));
    EXPECT_TRUE(screen->yearCaption()->text().contains(QStringLiteral("Формы: Ф12 (2), Ф30 (1)")));

    vm.logProgramUpdateDetails();
    EXPECT_TRUE(hasLine(vm, QStringLiteral("— Сведения об обновлении программы —")));
    EXPECT_TRUE(hasLine(vm, QStringLiteral("Текущая версия: 1.3.14 (сборка 1.3.14+7)")));
    EXPECT_TRUE(hasLine(vm, QStringLiteral("Описание: Исправления")));
    vm.logYearUpdateDetails();
    EXPECT_TRUE(hasLine(vm, QStringLiteral("Локальный пакет: 2")));
}

TEST_F(AppUpdateScreenTest, ServerBehindNoticeInRemoteMode)
{
    // The server reports 1.2.0 and this program is 1.3.14, so the server is the older side. The
    // notice must name both versions, the client's with its build number.
    AppUpdateInputs in = inputs();
    in.useRemote = true;
    // The callback is left empty, so the opening check must reach the notice without relying on
    // it.
    in.yearPack.withYearFilesSuspended = {};
    in.serverProgramStatus = [] {
        ProgramUpdateStatus s;
        s.appVersion = QStringLiteral("1.2.0");
        return s;
    };
    auto screen = open(in);
    EXPECT_TRUE(screen->serverNotice()->isVisibleTo(screen.get()));
    EXPECT_EQ(screen->serverNotice()->text(),
              QStringLiteral("Сервер Орванта старше этой программы (сервер: 1.2.0, клиент: 1.3.14+7). Обновить сервер может "
                             "только manager («Обновить сервер и этот клиент» или локальный zip)."));
    EXPECT_FALSE(screen->programHint()->isVisibleTo(screen.get()));
}

TEST_F(AppUpdateScreenTest, LogKeepsEightyLinesAndShowsBoldLines)
{
    auto screen = open(inputs());
    AppUpdateViewModel &vm = screen->viewModel();
    // Each call appends to the log, so a hundred of them push it past its cap. The size must then
    // equal the cap exactly, and the panel must hold one item per kept line, having dropped the
    // old ones too.
    for (int i = 0; i < 100; ++i)
        vm.logYearUpdateDetails();
    EXPECT_EQ(vm.state().logLines.size(), AppUpdateViewModel::kMaxLogLines);
    EXPECT_TRUE(AppUpdateScreen::isBoldLine(QStringLiteral("**ok**")));
    // Markers with nothing between them do not make a bold line.
    EXPECT_FALSE(AppUpdateScreen::isBoldLine(QStringLiteral("****")));
    EXPECT_EQ(screen->logPanel()->count(), AppUpdateViewModel::kMaxLogLines);
}

TEST_F(AppUpdateScreenTest, OnlineYearPackAsksThenInstallsAndHidesItsButton)
{
    // The content sits in a "pack" folder instead of at the top of the zip, so the installer has
    // to find the root itself; the log line "Корень пакета: pack" checked below shows that it did.
    const QByteArray pack = buildZipBytes({{QStringLiteral("pack/meta.json"), R"({"kind":"year","year":2025})"},
                                           {QStringLiteral("pack/forms/Ф12/Ф12.frs"), "frs"},
                                           {QStringLiteral("pack/controls/a.ovt"), "ovt"}});
    publishYearPack(pack, "2");
    // Ф12 both needs a wipe and holds data, which is the case the user must be asked about. The
    // same form is then imported with the wipe flag set.
    _risk.wipeWithData << QStringLiteral("Ф12");
    _risk.wipeRequired << QStringLiteral("Ф12");
    auto screen = open(inputs());
    AppUpdateViewModel &vm = screen->viewModel();
    ASSERT_TRUE(screen->yearButton()->isVisibleTo(screen.get()));

    _answer = false;
    screen->yearButton()->click();
    ASSERT_TRUE(waitUntil([&] { return hasLine(vm, QStringLiteral("Установка справочников отменена пользователем.")); }));
    // A refusal is not an error: the phase returns to idle, nothing has been imported and no
    // version is recorded, so the same button can be clicked again.
    EXPECT_EQ(vm.state().phase, AppUpdatePhase::idle);
    EXPECT_TRUE(_calls.isEmpty());
    EXPECT_FALSE(_versions);

    _answer = true;
    screen->yearButton()->click();
    ASSERT_TRUE(waitUntil([&] { return hasLine(vm, QStringLiteral("**Справочники 2025 успешно обновлены: 2**")); }));
    // The success line does not prove that the rejected controls have been shown, since that
    // arrives through a separate callback. Both are awaited before the recorded values are
    // compared.
    ASSERT_TRUE(waitUntil([&] { return !_rejectedShown.isEmpty(); }));
    // One question for each click: the earlier refusal is not remembered, and neither is any
    // consent.
    EXPECT_EQ(_questions, 2);
    EXPECT_TRUE(hasLine(vm, QStringLiteral("Корень пакета: pack")));
    // The order matters as well as the content: forms are imported before the controls. The pack
    // has no file for importCndFile, so no "cnd:" entry may appear.
    EXPECT_EQ(_calls, (QStringList{QStringLiteral("frs:Ф12.frs:1"), QStringLiteral("ovt:a.ovt:1")}));
    EXPECT_EQ(_rejectedShown, QStringLiteral("3/1"));
    ASSERT_TRUE(_versions);
    EXPECT_EQ(_versions->packVersion, QStringLiteral("2"));
    EXPECT_EQ(_versions->controlsVersion, QStringLiteral("k1"));
    EXPECT_FALSE(vm.state().yearUpdateAvailable);
    EXPECT_FALSE(screen->yearButton()->isVisibleTo(screen.get()));
    // The panel shows the text without the ** markers that the log keeps, and turns them into a
    // bold font instead.
    EXPECT_EQ(screen->logPanel()->item(screen->logPanel()->count() - 1)->text(),
              QStringLiteral("Справочники 2025 успешно обновлены: 2"));
    EXPECT_TRUE(screen->logPanel()->item(screen->logPanel()->count() - 1)->font().bold());
}

// A package whose SHA-256 is not the manifest's is refused before anything is unpacked.
TEST_F(AppUpdateScreenTest, WrongChecksumRefusesThePackWhole)
{
    // The digest has the right length and alphabet for SHA-256 but does not belong to this zip, so
    // the refusal comes from the comparison and not from a malformed manifest.
    publishYearPack(buildZipBytes({{QStringLiteral("forms/Ф12/Ф12.frs"), "frs"}}), "2", std::string(64, 'a'));
    auto screen = open(inputs());
    AppUpdateViewModel &vm = screen->viewModel();
    screen->yearButton()->click();
    ASSERT_TRUE(waitUntil([&] { return vm.state().phase == AppUpdatePhase::error; }));
    EXPECT_TRUE(_calls.isEmpty());
    EXPECT_FALSE(_versions);
    // The staging path ends in the year and the pack version. Its absence shows that the refusal
    // came before unpacking, not after a cleanup of imported data.
    EXPECT_FALSE(QFileInfo::exists(_root.filePath(QStringLiteral("updates/staging/year/2025/2"))));
}

TEST_F(AppUpdateScreenTest, LocalArchiveIsInspectedConfirmedAndInstalled)
{
    const QString zip = _root.filePath(QStringLiteral("local.zip"));
    // The meta names no year, only the kind and the version L1, which must end up as the recorded
    // pack version.
    writeText(zip, buildZipBytes({{QStringLiteral("meta.json"), R"({"kind":"year","yearPackVersion":"L1"})"},
                                  {QStringLiteral("migrations/1.sql"), "SELECT 1;"}}));
    auto screen = open(inputs());
    AppUpdateViewModel &vm = screen->viewModel();
    std::optional<LocalUpdateArchiveInspection> shown;
    // These two replace the file picker and the confirmation dialog, which would otherwise wait
    // for a user. The second keeps the inspection it was given, proving that the user is asked
    // about the archive's real kind.
    screen->setPickZip([&](QWidget *) { return zip; });
    screen->setConfirmArchive([&](QWidget *, const LocalUpdateArchiveInspection &inspection) {
        shown = inspection;
        return true;
    });
    screen->pickLocalZip();
    ASSERT_TRUE(waitUntil([&] { return hasLine(vm, QStringLiteral("**Справочники 2025 успешно обновлены: L1**")); }));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->kind, LocalUpdateArchiveKind::year);
    EXPECT_TRUE(hasLine(vm, QStringLiteral("Пакет методологии года: local.zip")));
    EXPECT_EQ(_versions->packVersion, QStringLiteral("L1"));

    // A program archive goes to the installer with its version; a refused one says why.
    const QString program = _root.filePath(QStringLiteral("program.zip"));
    writeText(program, buildZipBytes({{QStringLiteral("meta.json"), R"({"kind":"program","programVersion":"2.0.0"})"},
                                      {QStringLiteral("orvanta"), "elf"}}));
    // Inspects the file directly and hands over the result, bypassing the picker and the
    // confirmation. The installation runs on a worker, hence the wait for its record.
    vm.applyInspectedLocalZip(LocalUpdateArchiveInspector().inspectFile(2025, program));
    ASSERT_TRUE(waitUntil([&] { return !installed().isEmpty(); }));
    // The installer receives the archive path, the running version without its build number, and
    // the target version taken from the archive's meta.
    EXPECT_EQ(installed(), (QStringList{program, QStringLiteral("1.3.14"), QStringLiteral("2.0.0")}));
    // An inspection made by hand, with no file behind it. No wait follows the call below, so the
    // reason must already be the last log line when it returns.
    LocalUpdateArchiveInspection refused;
    refused.canInstall = false;
    refused.blockReason = QStringLiteral("Пакет предназначен для 2023 года, в конфигурации выбран 2025.");
    vm.applyInspectedLocalZip(refused);
    EXPECT_EQ(vm.state().logLines.last(), *refused.blockReason);
}

TEST_F(AppUpdateScreenTest, RemoteNonManagerInstallsOnlyTheClient)
{
    AppUpdateInputs in = inputs();
    in.useRemote = true;
    // Atomic because the upload callback may run off the test thread. It must stay at zero:
    // without manager rights the archive is installed on this client and not sent to the server.
    std::atomic_int pushed{0};
    in.pushProgramPackageToServer = [&](const QByteArray &, const QString &) { ++pushed; };
    auto screen = open(in);
    AppUpdateViewModel &vm = screen->viewModel();
    const QString program = _root.filePath(QStringLiteral("p.zip"));
    // The archive has no meta.json and so states no version; the installer is then given "local"
    // as the target.
    writeText(program, buildZipBytes({{QStringLiteral("orvanta"), "elf"}}));
    vm.applyInspectedLocalZip(LocalUpdateArchiveInspector().inspectFile(2025, program));
    // The line is posted from the worker before the installation starts.
    ASSERT_TRUE(waitUntil([&] {
        return !installed().isEmpty()
               && std::any_of(vm.state().logLines.begin(), vm.state().logLines.end(),
                              [](const QString &l) { return l.startsWith(QStringLiteral("Вы не manager")); });
    }));
    EXPECT_EQ(pushed.load(), 0);
    EXPECT_EQ(installed().value(2), QStringLiteral("local"));
}

// What goes wrong below, in the transport or in an archive, reaches the
// screen in Russian; the libraries' own English words stay in the log.
TEST_F(AppUpdateScreenTest, TransportAndArchiveFailuresAreToldInRussian)
{
    AppUpdateInputs in = inputs();
    // The .invalid top-level domain is reserved and never resolves, so this fails at name lookup.
    // The year manifest below goes to port 1 on the loopback address, where the connection is
    // refused. Two different transport errors are thus produced without leaving the machine for a
    // real host.
    const UpdateConstants unreachable(QStringLiteral("https://orvanta-updates.invalid/update/"));
    auto http = _http;
    in.fetchBinManifest = [http, unreachable] { return RemoteUpdateServer(*http, unreachable).fetchBinManifest({}); };
    in.fetchYearManifest = [http](int year) {
        return RemoteUpdateServer(*http, UpdateConstants(QStringLiteral("https://127.0.0.1:1/update/"))).fetchYearManifest(year, {});
    };
    auto screen = open(in);
    AppUpdateViewModel &vm = screen->viewModel();
    const QString notZip = _root.filePath(QStringLiteral("notes.zip"));
    writeText(notZip, "these are notes, not an archive");
    screen->setPickZip([&](QWidget *) { return notZip; });
    screen->pickLocalZip();
    // The phase may already be error from the failed manifests, so it cannot show that the archive
    // was looked at. Asking for five lines, more than the three open() waits for, makes the wait
    // cover the archive's message too.
    ASSERT_TRUE(waitUntil([&] { return vm.state().phase == AppUpdatePhase::error && vm.state().logLines.size() >= 5; }));
    const QString log = vm.state().logLines.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("Manifest программы: Ошибка соединения с сервером "
                                            "(https://orvanta-updates.invalid/update/bin/manifest.json): не удалось найти "
                                            "адрес сервера")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("сервер не принимает соединения"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("это не zip-архив"))) << log.toStdString();
    // Fragments typical of the libraries' messages. The search covers the whole log, addresses
    // included, so a fragment added here must not occur in the addresses used above.
    for (const char *english : {"Could not", "Couldn't", "Failed to", "Not a zip", "resolve"})
        EXPECT_FALSE(log.contains(QLatin1String(english))) << english << "\n" << log.toStdString();
}

// A year pack installation that the last run did not finish is settled at
// the start; the update screen tells what was done, once.
TEST_F(AppUpdateScreenTest, TheScreenTellsOfAnInstallationCutShort)
{
    // Sets up a year caught halfway: the backup holds the old main.db, the file on disk is already
    // overwritten, and a form exists that the backup does not know.
    const QString year = _root.filePath(QStringLiteral("db/2025"));
    writeText(year + QStringLiteral("/main.db"), "old");
    const QString backup = _root.filePath(QStringLiteral("backups/database/y_update.zip"));
    writeText(backup, buildZipBytes({{QStringLiteral("main.db"), "old"}}));
    writeText(year + QStringLiteral("/main.db"), "half new");
    writeText(year + QStringLiteral("/forms/new.docx"), "new");
    YearPackInstallMarker marker;
    marker.storageRoot = _root.filePath(QStringLiteral("db"));
    marker.year = 2025;
    marker.yearDirectory = year;
    marker.backupZip = backup;
    marker.packVersion = QStringLiteral("2025.4");
    // Saved under the same root that is passed to reconcileYearPackInstallOnStartup(), which has
    // nothing but that root to find the marker by.
    marker.save(UpdatePaths(_root.path()));

    // Has to run before the screen opens, as it does at program start: it settles the files and
    // leaves the message for the screen to pick up.
    const YearPackInstallStartupResult startup = reconcileYearPackInstallOnStartup(_root.path());
    ASSERT_TRUE(startup.restored);
    EXPECT_EQ(readText(year + QStringLiteral("/main.db")), QByteArray("old"));
    // Restoring means more than putting the saved files back: a file the new pack added and the
    // backup lacks must be gone as well.
    EXPECT_FALSE(QFile::exists(year + QStringLiteral("/forms/new.docx")));

    auto screen = open(inputs());
    AppUpdateViewModel &vm = screen->viewModel();
    EXPECT_TRUE(hasLine(vm, QStringLiteral("**") + *startup.message + QStringLiteral("**"))) << vm.state().logLines.join('\n').toStdString();
    // Only the beginning is compared, because the message goes on with the time the installation
    // began.
    EXPECT_TRUE(startup.message->startsWith(QStringLiteral("Установка справочников 2025 года (пакет 2025.4, начата ")));
    // A second screen over the same root must stay silent, so showing the message once has to use
    // it up on disk and not merely in the first view model.
    auto again = open(inputs());
    EXPECT_FALSE(hasLine(again->viewModel(), QStringLiteral("**") + *startup.message + QStringLiteral("**")));
}

// The report's full path is printed on its own line, while the advice at the end names just the
// file.
TEST(AppUpdateDialogs, RejectedControlsText)
{
    EXPECT_EQ(app_update_dialogs::rejectedControlsText(5, 2, QStringLiteral("/y/Несогласованные контроли.ovt")),
              QStringLiteral("Загружено: 5\nОтклонено: 2\n\nОтчёт об отклонённых контролях:\n/y/Несогласованные контроли.ovt\n\n"
                             "Проверьте файл «Несогласованные контроли.ovt» и размеры таблиц в справочнике форм."));
    // The pack version is trimmed from " 3 " to "3". The blank third argument and the absent last
    // one yield no line at all, so two lines remain, not four.
    EXPECT_EQ(AppUpdateScreen::yearPackLines(2025, QStringLiteral(" 3 "), QStringLiteral(" "), QStringLiteral("i"), {}),
              (QStringList{QStringLiteral("Отчётный год: 2025 · пакет: 3"), QStringLiteral("Показатели: i")}));
}

} // namespace
