#include "client/presentation/home_version_corner.h"

#include "client/orvanta_repository_factory.h"
#include "client/presentation/home_screen.h"
#include "client/update_server_home_version_source.h"
#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "features/updates/data/local_year_pack_meta_store.h"
#include "features/updates/data/year_pack_meta_store.h"
#include "server/server_context.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/api/orvanta_http_client.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_data_source_mode.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/year_pair_holder.h"
#include "shared/presentation/widgets/orvanta_busy_mark.h"
#include "support/fake_update_server.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"
#include "support/signal_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProxyStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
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
    PublishedManifests fetchManifests(int) override
    {
        ++_asked;
        const Answer answer = held();
        if (!answer.program)
            throw AppError::state(QStringLiteral("Сервер обновлений не отвечает"));
        return {*answer.program, answer.year};
    }
    bool isPublishedVersionNewer(const QString &published, const QString &current) override
    {
        return _machine->isPublishedVersionNewer(published, current);
    }

    bool isFetching() const { return _fetching; }
    // How many checks have asked the update server so far.
    int asked() const { return _asked; }
    // The next checks wait again until the next release.
    void hold()
    {
        std::lock_guard lock(_mutex);
        _released = false;
    }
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
    std::atomic_int _asked = 0;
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

    OrvantaSessionData sessionData(int year = 2025) const
    {
        OrvantaSessionData data;
        data.applicationRoot = _local.path();
        data.config = AppRuntimeConfig::defaults();
        data.config.year = year;
        return data;
    }

    // A corner on the screen over the source, on its own.
    std::unique_ptr<HomeVersionCorner> showCorner(std::shared_ptr<HomeVersionSource> source)
    {
        auto context = std::make_shared<AppContext>();
        context->provide<HomeVersionSource>(std::move(source));
        auto corner = std::make_unique<HomeVersionCorner>(context);
        corner->setInputs(sessionData(), 0);
        corner->show();
        return corner;
    }

    // The home screen on the screen with the corner over the source, in
    // the mode's session; _scope switches its year.
    std::unique_ptr<HomeScreen> showHome(std::shared_ptr<HomeVersionSource> source, bool remote)
    {
        auto context = std::make_shared<AppContext>();
        context->provide<HomeVersionSource>(std::move(source));
        auto mode = std::make_shared<OrvantaDataSourceMode>();
        mode->remote = remote;
        context->provide<OrvantaDataSourceMode>(mode);
        _scope = std::make_shared<OrvantaSessionScope>(sessionData());
        context->provide<OrvantaSessionScope>(_scope);
        auto home = std::make_unique<HomeScreen>(context);
        home->resize(1000, 700);
        home->show();
        return home;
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
    std::shared_ptr<OrvantaSessionScope> _scope;
};

// The HTTP clients the corner's checks open, followed to their end; one
// may be held open, as a check that waits for the update server.
class OpenedClients {
public:
    std::shared_ptr<OrvantaHttpClient> open()
    {
        auto client = std::make_shared<OrvantaHttpClient>();
        std::unique_lock lock(_mutex);
        _opened.push_back(client);
        _changed.notify_all();
        // The limit only ends a test that never lets go.
        _changed.wait_for(lock, std::chrono::minutes(1), [this] { return !_holding; });
        return client;
    }
    int opened() const
    {
        std::lock_guard lock(_mutex);
        return int(_opened.size());
    }
    int stillOpen() const
    {
        std::lock_guard lock(_mutex);
        return int(std::count_if(_opened.begin(), _opened.end(), [](const auto &c) { return !c.expired(); }));
    }
    void hold(bool holding)
    {
        {
            std::lock_guard lock(_mutex);
            _holding = holding;
        }
        _changed.notify_all();
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::weak_ptr<OrvantaHttpClient>> _opened;
    bool _holding = false;
};

// The corner's line that reads the text; null when none does.
QLabel *lineOf(const HomeVersionCorner &corner, const QString &text)
{
    for (QLabel *label : corner.findChildren<QLabel *>())
        if (label->isVisible() && label->text() == text)
            return label;
    return nullptr;
}

// A click of the left button where the widget's middle is on the screen:
// the window finds what is there and hands it the click.
void clickOver(QWidget *widget)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

// What of the widget its ancestors up to the screen leave visible, in its
// own coordinates.
QRect visiblePart(const QWidget *widget, const QWidget *screen)
{
    QRect part = widget->rect();
    for (const QWidget *w = widget; w != screen; w = w->parentWidget())
        part = part.translated(w->pos()) & w->parentWidget()->rect();
    QPoint offset;
    for (const QWidget *w = widget; w != screen; w = w->parentWidget())
        offset += w->pos();
    return part.translated(-offset);
}

// Why the corner on the home screen does not show all of itself; empty when it does.
QString cutOf(const HomeScreen &home)
{
    const HomeVersionCorner *corner = home.versionCorner();
    QStringList cuts;
    for (const QWidget *part : corner->findChildren<QWidget *>()) {
        if (!part->isVisible())
            continue;
        if (visiblePart(part, &home) != part->rect())
            cuts << QStringLiteral("%1 shows %2 of %3 px")
                        .arg(part->metaObject()->className())
                        .arg(visiblePart(part, &home).width())
                        .arg(part->width());
        if (const auto *label = qobject_cast<const QLabel *>(part)) {
            const int text = label->fontMetrics().horizontalAdvance(label->text());
            if (label->contentsRect().width() < text)
                cuts << QStringLiteral("«%1» in %2 of its %3 px").arg(label->text()).arg(label->contentsRect().width()).arg(text);
        }
    }
    return cuts.join(QStringLiteral("; "));
}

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

    // From off the icon: a pointer that an earlier test left where the
    // icon now shows brings it no enter.
    QTest::mouseMove(corner.get(), QPoint(0, 0));
    QElapsedTimer hovered;
    hovered.start();
    QTest::mouseMove(icon, icon->rect().center());
    ASSERT_TRUE(waitFor([&] { return QToolTip::isVisible() && QToolTip::text() == text; }));
    // Qt's coarse timers may fire up to 5 % early, and the whole
    // milliseconds of this clock and of Qt's timers may part by one.
    EXPECT_GE(hovered.elapsed(), 379) << "not before the hover has lasted";
}

// A click on any line of the text block checks again, also where the
// update icon, never shown, has its default place; a click while a check
// is busy starts none.
TEST_F(HomeVersionCornerTest, AClickOnTheTextBlockChecksAgain)
{
    const struct {
        const char *name;
        HeldManifestSource::Answer answer;
        bool icon;
        bool status;
    } answers[] = {
        {"a newer program published", {PublishedVersion{QStringLiteral("999.0.0"), std::nullopt}, std::nullopt}, true,
         false},
        {"nothing newer", {PublishedVersion{QStringLiteral("0.0.1"), std::nullopt}, std::nullopt}, false, false},
        {"no answer", {std::nullopt, std::nullopt}, false, true},
    };
    for (const auto &answer : answers) {
        SCOPED_TRACE(answer.name);
        auto held = std::make_shared<HeldManifestSource>(localSource());
        held->release(answer.answer);
        const auto corner = showCorner(held);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(corner.get()));
        ASSERT_TRUE(waitFor([&] { return held->asked() == 1 && !corner->isBusy(); }));
        ASSERT_EQ(corner->showsUpdateIcon(), answer.icon);
        QStringList lines = {corner->programLine(), corner->packLine()};
        if (answer.status)
            lines << corner->statusLine();
        ASSERT_EQ(lines.size(), answer.status ? 3 : 2);
        for (const QString &line : lines) {
            SCOPED_TRACE(line.toStdString());
            QLabel *label = lineOf(*corner, line);
            ASSERT_NE(label, nullptr);
            const int before = held->asked();
            clickOver(label);
            EXPECT_TRUE(waitFor([&] { return held->asked() == before + 1 && !corner->isBusy(); }))
                << "the click started no check";
        }

        held->hold();
        const int before = held->asked();
        clickOver(lineOf(*corner, corner->programLine()));
        ASSERT_TRUE(waitFor([&] { return held->asked() == before + 1; }));
        clickOver(lineOf(*corner, corner->packLine()));
        held->release(answer.answer);
        ASSERT_TRUE(waitFor([&] { return !corner->isBusy(); }));
        EXPECT_EQ(held->asked(), before + 1) << "a click while busy started a check";
    }
}

// The corner on the home screen grows with its text and its busy mark:
// the program's line with its build and the mark that come while the
// update server is asked used to be cut at the left until the answer.
TEST_F(HomeVersionCornerTest, TheCornerShowsAllOfItsTextWhileAndAfterTheServerIsAsked)
{
    const struct {
        const char *mode;
        std::function<std::shared_ptr<HomeVersionSource>()> source;
        bool remote;
        bool switchYear;
    } modes[] = {
        {"local", [this] { return localSource(); }, false, false},
        {"local, after a year switch", [this] { return localSource(); }, false, true},
        {"remote client", [this] { return serverSource(); }, true, false},
    };
    const HeldManifestSource::Answer newer{PublishedVersion{QStringLiteral("999.0.0"), std::nullopt}, std::nullopt};
    // The program's line without its build, as a check that failed leaves it.
    const HeldManifestSource::Answer none{std::nullopt, std::nullopt};
    for (const auto &mode : modes) {
        SCOPED_TRACE(mode.mode);
        auto held = std::make_shared<HeldManifestSource>(mode.source());
        const auto home = showHome(held, mode.remote);
        HomeVersionCorner *corner = home->versionCorner();
        ASSERT_TRUE(waitFor([&] { return held->asked() == 1; }));
        if (mode.switchYear) {
            held->release(none);
            ASSERT_TRUE(waitFor([&] { return !corner->isBusy() && cutOf(*home).isEmpty(); })) << cutOf(*home).toStdString();
            held->hold();
            _scope->setData(sessionData(2024));
            ASSERT_TRUE(waitFor([&] { return held->asked() == 2; }));
        }
        ASSERT_TRUE(corner->isBusy());
        EXPECT_EQ(corner->programLine(), QStringLiteral("Программа: %1+%2").arg(_version, _build));
        EXPECT_TRUE(waitFor([&] { return cutOf(*home).isEmpty(); })) << "while asked: " << cutOf(*home).toStdString();
        EXPECT_TRUE(corner->findChild<OrvantaBusyMark *>()->isVisible());
        EXPECT_TRUE(corner->findChild<OrvantaBusyMark *>()->isTurning());

        held->release(newer);
        ASSERT_TRUE(waitFor([&] { return !corner->isBusy(); }));
        EXPECT_TRUE(corner->showsUpdateIcon());
        EXPECT_FALSE(corner->findChild<OrvantaBusyMark *>()->isVisible());
        EXPECT_TRUE(waitFor([&] { return cutOf(*home).isEmpty(); })) << "after: " << cutOf(*home).toStdString();
    }
}

// Each check asks the update server through an HTTP client of its own,
// closed by the time the check ends; a check whose corner went away ends
// and closes its client on its own. One client used to serve every check.
TEST_F(HomeVersionCornerTest, EachCheckHasAnHttpClientOfItsOwnClosedWhenItEnds)
{
    FakeUpdateServer updates;
    updates.set("/update/bin/manifest.json",
                R"({"version":"999.0.0","packageUrl":"bin/p.zip","sha256":")" + std::string(64, '0') + R"("})");
    auto clients = std::make_shared<OpenedClients>();
    localSource(); // the open year
    const auto source = UpdateServerHomeVersionSource::overLocalYear(
        _local.path(), QStringLiteral("key"), std::make_shared<YearPairHolder>(_year->databases()), _executor,
        {UpdateConstants(updates.root()), FakeUpdateServer::caFile(), [clients] { return clients->open(); }});
    auto corner = showCorner(source);
    QList<int> openAtTheEnd;
    QObject::connect(corner.get(), &HomeVersionCorner::checked, [&] { openAtTheEnd.append(clients->stillOpen()); });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(corner.get()));
    ASSERT_TRUE(waitFor([&] { return openAtTheEnd.size() == 1; }));
    EXPECT_TRUE(corner->showsUpdateIcon()) << "the manifests came through the check's client";
    clickOver(lineOf(*corner, corner->programLine()));
    ASSERT_TRUE(waitFor([&] { return openAtTheEnd.size() == 2; }));
    EXPECT_EQ(clients->opened(), 2) << "one client for each check";
    EXPECT_EQ(openAtTheEnd, (QList<int>{0, 0})) << "a check's client still open when it ended";
    // Both manifests of a check through its one client.
    EXPECT_EQ(updates.paths(), (std::vector<std::string>{"/update/bin/manifest.json", "/update/2025/manifest.json",
                                                         "/update/bin/manifest.json", "/update/2025/manifest.json"}));

    clients->hold(true);
    clickOver(lineOf(*corner, corner->programLine()));
    ASSERT_TRUE(waitFor([&] { return clients->opened() == 3; }));
    corner.reset();
    clients->hold(false);
    EXPECT_TRUE(waitFor([&] { return clients->stillOpen() == 0; })) << "the check of a corner gone kept its client";
    EXPECT_EQ(updates.paths().size(), 6u);
}

} // namespace
