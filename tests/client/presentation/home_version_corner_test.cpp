#include "client/presentation/home_version_corner.h"

#include "client/orvanta_repository_factory.h"
#include "client/update_server_home_version_source.h"
#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/year_pack_meta_store.h"
#include "server/server_context.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/app/app_context.h"
#include "shared/app/year_pair_holder.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"
#include "support/signal_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProxyStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

YearPersistedVersions packVersion(const QString &version)
{
    YearPersistedVersions versions;
    versions.packVersion = version;
    return versions;
}

// The versions and the installed pack come from the mode's real source;
// the update server's manifests wait until the test lets them go, as a
// server that does not answer holds them until the connect timeout.
class HeldManifestSource : public HomeVersionSource {
public:
    // What the update server answers once let go; no program manifest:
    // it fails.
    struct Answer {
        std::optional<PublishedVersion> program;
        std::optional<PublishedVersion> year;
        // The program's version can no longer be read after that.
        bool versionLost = false;
    };

    explicit HeldManifestSource(std::shared_ptr<HomeVersionSource> machine) : _machine(std::move(machine)) {}

    QString programVersion() override
    {
        if (_versionLost)
            throw AppError::state(QStringLiteral("версия программы недоступна"));
        return _machine->programVersion();
    }
    QString programBuildNumber() override { return _machine->programBuildNumber(); }
    std::optional<QString> installedPackVersion(int year) override { return _machine->installedPackVersion(year); }
    PublishedVersion fetchProgramManifest() override
    {
        const Answer answer = held();
        if (!answer.program)
            throw AppError::state(QStringLiteral("Сервер обновлений не отвечает"));
        return *answer.program;
    }
    std::optional<PublishedVersion> fetchYearManifest(int) override { return held().year; }
    bool isPublishedVersionNewer(const QString &published, const QString &current) override
    {
        return _machine->isPublishedVersionNewer(published, current);
    }

    bool isFetching() const { return _fetching; }
    void release(Answer answer)
    {
        {
            std::lock_guard lock(_mutex);
            _versionLost = answer.versionLost;
            _answer = std::move(answer);
            _released = true;
        }
        _releasedChanged.notify_all();
    }

private:
    Answer held()
    {
        _fetching = true;
        std::unique_lock lock(_mutex);
        // The limit only ends a test that never lets go.
        if (!_releasedChanged.wait_for(lock, std::chrono::minutes(1), [this] { return _released; }))
            throw AppError::state(QStringLiteral("the test never let the manifests go"));
        return _answer;
    }

    std::shared_ptr<HomeVersionSource> _machine;
    std::atomic_bool _fetching = false;
    std::atomic_bool _versionLost = false;
    std::mutex _mutex;
    std::condition_variable _releasedChanged;
    bool _released = false;
    Answer _answer;
};

// The corner of the home screen over the installed pack of each mode: in
// this machine's open year, or on the server a remote client works with.
class HomeVersionCornerTest : public ::testing::Test {
protected:
    // The open year here, with pack "3.1" installed.
    std::shared_ptr<HomeVersionSource> localSource()
    {
        if (!_year) {
            _year = std::make_unique<FixtureYear>(FixtureYear::createEmpty(_local.filePath(QStringLiteral("storage/2025"))));
            LocalYearPackMetaStore(*_year->databases().main).write(packVersion(QStringLiteral("3.1")));
        }
        return UpdateServerHomeVersionSource::overLocalYear(_local.path(), QStringLiteral("key"),
                                                            std::make_shared<YearPairHolder>(_year->databases()),
                                                            _executor);
    }

    // The caller's year on a real server, with pack "2025.4" installed
    // there, through the stores the repository factory provides.
    std::shared_ptr<HomeVersionSource> serverSource()
    {
        if (!_server) {
            HttpTestServer::Options options;
            options.prepareRoot = [](const QString &root) {
                FixtureYear year = FixtureYear::createEmpty(QDir(root).filePath(QStringLiteral("database/2025")));
                year.close();
            };
            _server = std::make_unique<HttpTestServer>(options);
            _server->addUser(QStringLiteral("plain"), QStringLiteral("pw"));
            LocalYearPackMetaStore(*_server->context().databases().main).write(packVersion(QStringLiteral("2025.4")));
            auto client = std::make_shared<OrvantaApiClient>(
                QStringLiteral("http://127.0.0.1:%1").arg(_server->port()), _local.path());
            client->loginValue(QStringLiteral("plain"), QStringLiteral("pw"));
            OrvantaRepositorySources sources;
            sources.mode.remote = true;
            sources.apiClient = std::move(client);
            sources.applicationRoot = _local.path();
            OrvantaRepositoryFactory::provideBuilders(_stores, sources);
        }
        return UpdateServerHomeVersionSource::overServer(QStringLiteral("key"),
                                                         _stores.get<RepositoryBuilder<YearPackMetaStore>>());
    }

    // A corner on the screen over the source, as the home screen places it.
    std::unique_ptr<HomeVersionCorner> showCorner(std::shared_ptr<HomeVersionSource> source)
    {
        auto context = std::make_shared<AppContext>();
        context->provide<HomeVersionSource>(std::move(source));
        auto corner = std::make_unique<HomeVersionCorner>(context);
        OrvantaSessionData data;
        data.applicationRoot = _local.path();
        data.config = AppRuntimeConfig::defaults();
        data.config.year = 2025;
        corner->setInputs(data, 0);
        corner->show();
        return corner;
    }

    void TearDown() override
    {
        QToolTip::hideText();
        // A check a destroyed corner no longer waits for may still read.
        orvanta::async::workerPool()->waitForDone();
        _executor->drain();
    }

    const QString _version = BuiltInHomeVersionSource().programVersion();
    const QString _build = BuiltInHomeVersionSource().programBuildNumber();
    QTemporaryDir _local;
    std::shared_ptr<SerialExecutor> _executor = std::make_shared<SerialExecutor>();
    std::unique_ptr<FixtureYear> _year;
    std::unique_ptr<HttpTestServer> _server;
    AppContext _stores;
};

// While the update server is being asked, the corner already shows this
// machine's program with its build and the installed pack; it used to
// show "…" and "1.0.0" until the answer, up to the connect timeout.
TEST_F(HomeVersionCornerTest, ShowsTheLocalVersionsWhileTheUpdateServerIsAsked)
{
    const struct {
        const char *mode;
        std::function<std::shared_ptr<HomeVersionSource>()> source;
        QString pack;
    } modes[] = {
        {"local", [this] { return localSource(); }, QStringLiteral("3.1")},
        {"server", [this] { return serverSource(); }, QStringLiteral("2025.4")},
    };
    const struct {
        const char *name;
        HeldManifestSource::Answer answer;
        bool build; // the program line with the build number
        QString status;
        bool icon;
    } answers[] = {
        {"a newer program published", {PublishedVersion{QStringLiteral("999.0.0"), std::nullopt}, std::nullopt}, true,
         QString(), true},
        {"no answer", {std::nullopt, std::nullopt}, false, QStringLiteral("нет обновлений"), false},
        // Nothing to read the lines again from: they stay as they were.
        {"no answer, then no version", {std::nullopt, std::nullopt, true}, true, QStringLiteral("нет обновлений"),
         false},
    };
    for (const auto &mode : modes) {
        for (const auto &answer : answers) {
            SCOPED_TRACE(std::string(mode.mode) + ", " + answer.name);
            auto held = std::make_shared<HeldManifestSource>(mode.source());
            const auto corner = showCorner(held);
            ASSERT_TRUE(waitFor([&] { return held->isFetching(); })) << "the first paint starts a check";
            EXPECT_TRUE(corner->isBusy());
            EXPECT_EQ(corner->programLine(), QStringLiteral("Программа: %1+%2").arg(_version, _build));
            EXPECT_EQ(corner->packLine(), QStringLiteral("База: ") + mode.pack);
            EXPECT_EQ(corner->statusLine(), QString());

            held->release(answer.answer);
            ASSERT_TRUE(waitFor([&] { return !corner->isBusy(); }));
            EXPECT_EQ(corner->programLine(),
                      QStringLiteral("Программа: ") + (answer.build ? _version + QLatin1Char('+') + _build : _version));
            EXPECT_EQ(corner->packLine(), QStringLiteral("База: ") + mode.pack);
            EXPECT_EQ(corner->statusLine(), answer.status);
            EXPECT_EQ(corner->showsUpdateIcon(), answer.icon);
        }
    }
}

// Qt shows a tooltip after its style's delay, for the whole program.
class SlowToolTipStyle : public QProxyStyle {
public:
    SlowToolTipStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return 60000;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Hovering the update icon shows its text after 400 ms, sooner than the
// 700 ms after which Qt shows the other tooltips.
TEST_F(HomeVersionCornerTest, TheUpdateIconsTextShowsAfter400MsOfHover)
{
    auto held = std::make_shared<HeldManifestSource>(localSource());
    held->release({PublishedVersion{QStringLiteral("999.0.0"), QStringLiteral("Исправления")}, std::nullopt});
    const auto corner = showCorner(held);
    ASSERT_TRUE(waitFor([&] { return corner->showsUpdateIcon() && !corner->isBusy(); }));
    QToolButton *icon = corner->updateIcon();
    const QString text = QStringLiteral("Доступно обновление программы: 999.0.0 (текущая версия: %1).\n\nИсправления")
                             .arg(_version);
    EXPECT_EQ(icon->toolTip(), text);
    // Qt's delay made far longer than any wait here: the text that shows
    // is the corner's own.
    auto *slow = new SlowToolTipStyle;
    slow->setParent(icon);
    icon->setStyle(slow);

    QElapsedTimer hovered;
    hovered.start();
    QTest::mouseMove(icon, icon->rect().center());
    ASSERT_TRUE(waitFor([&] { return QToolTip::isVisible() && QToolTip::text() == text; }));
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(hovered.elapsed(), 380) << "not before the hover has lasted";
}

} // namespace
