/*
 * Exercises the home screen against a real session service, a fake login backend and a temporary
 * data folder. The fixture wires shared services into one context; a test sets the user with
 * start(), changes the mode, admin state or session data, and checks what a screen built on that
 * context shows. Levels and years load in the background, so tests wait for the choosers to stop
 * being busy before they compare. The tests of the first paint and of the modal password dialog
 * need shown windows and a running event loop.
 */
#include "client/deferred_start_work.h"
#include "client/presentation/app_style_sheet_gate.h"
#include "client/presentation/admin_mode_entry_dialog.h"
#include "client/presentation/database_dropdown.h"
#include "client/presentation/home_screen.h"
#include "client/presentation/home_session_user_line.h"
#include "shared/presentation/font_scale.h"
#include "client/presentation/home_version_corner.h"
#include "client/presentation/report_level_dropdown.h"
#include "client/presentation/report_year_selector.h"
#include "client/report_levels_source.h"
#include "core/async/serial_executor.h"
#include "core/theme/presentation/app_theme.h"
#include "core/utils/crypto_utils.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_data_source_mode.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "support/fake_auth_backend.h"
#include "support/signal_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// The full main column in display order, as a supervisor sees it. Tests for lesser users take a
// part of it: element 0 alone, or mid(0, 2) for the first two.
const QStringList kSupervisorColumn = {
    QStringLiteral("Заполнение и контроль отчётных форм"),
    QStringLiteral("Формирование и контроль сводных отчётов"),
    QStringLiteral("Формирование и контроль рассчитываемых форм (ф47)"),
    QStringLiteral("Методика расчета показателей"),
    QStringLiteral("Расчёт показателей"),
};

// Keeps its own pointers to the services it puts into the context, so a test can change the very
// objects a screen works with, even after the screen is built.
class HomeScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        executor = std::make_shared<SerialExecutor>();
        session = std::make_shared<AppUserSessionService>(executor);
        // The service gets a hash, not the password; the dialog test later enters the plain text
        // that matches it.
        admin = std::make_shared<AdminModeService>(crypto::hashSecret(QStringLiteral("admin-pw"), 1000));
        backend = std::make_shared<FakeAuthBackend>();
        context = std::make_shared<AppContext>();
        context->provide<SerialExecutor>(executor);
        context->provide<AppUserSessionService>(session);
        context->provide<AdminModeService>(admin);
        mode = std::make_shared<OrvantaDataSourceMode>();
        context->provide<OrvantaDataSourceMode>(mode);
        OrvantaSessionData data;
        data.applicationRoot = dir.path();
        data.config = AppRuntimeConfig::defaults();
        data.config.year = 2025;
        // The first storage is relative to applicationRoot and the second absolute, while the
        // active path below is absolute. Matching them therefore needs the root: "database" under
        // dir is the active one.
        data.config.databases = {{QStringLiteral("Основная база"), QStringLiteral("database")},
                                 {QStringLiteral("Вторая"), dir.filePath(QStringLiteral("b"))}};
        data.config.activeDatabasePath = dir.filePath(QStringLiteral("database"));
        // Notes the requested root and completes within the call; the callback may be empty, hence
        // the test before it is used.
        data.switchActive = [this](const QString &root, SessionOperationDone done) {
            switched.append(root);
            if (done)
                done(std::nullopt);
        };
        scope = std::make_shared<OrvantaSessionScope>(data);
        context->provide<OrvantaSessionScope>(scope);
    }

    // Sets what the backend will report, then initializes the session and waits for it. No user
    // together with hasUsers false is a database without users, where the session acts as the
    // implicit manager. It can be called again in one test to change the user.
    void start(std::optional<AppUserSession> who, bool hasUsers = true)
    {
        backend->startSession = who;
        backend->hasUsers = hasUsers;
        bool done = false;
        // The callback writes to a local by reference, so start() has to wait for it before
        // returning.
        session->initialize(backend, [&](const std::optional<QString> &) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    // Declared first and so destroyed last: the folder stays until the services holding paths in
    // it are released by the fixture.
    QTemporaryDir dir;
    std::shared_ptr<SerialExecutor> executor;
    std::shared_ptr<AppUserSessionService> session;
    std::shared_ptr<AdminModeService> admin;
    std::shared_ptr<FakeAuthBackend> backend;
    // Tests set its remote flag before they build the screen that should see it.
    std::shared_ptr<OrvantaDataSourceMode> mode;
    std::shared_ptr<OrvantaSessionScope> scope;
    std::shared_ptr<AppContext> context;
    QStringList switched;
};

} // namespace

// Built before its session knows the user (under the shell's waiting view),
// the screen shows no entries, and those of the user once the session does.
TEST_F(HomeScreenTest, TheEntriesWaitForTheSessionsUser)
{
    // This one object has to pick up the user when the session settles; no second screen is built.
    HomeScreen home(context);
    EXPECT_TRUE(home.entryTexts().isEmpty());
    EXPECT_TRUE(home.sectionTitles().isEmpty());
    start(std::nullopt, false);
    EXPECT_EQ(home.sectionTitles(), QStringList{QStringLiteral("Настройка")});
    EXPECT_EQ(home.entryTexts(), kSupervisorColumn);
}

TEST_F(HomeScreenTest, WhatEachKindOfUserSees)
{
    const AppUserSession plain(7, QStringLiteral("ivanov"), AppUserType::user);
    // Differs in rights from the plain user by the last argument, {3}, and that brings the second
    // column entry.
    const AppUserSession withReport(8, QStringLiteral("petrova"), AppUserType::user, {}, {3});
    const AppUserSession boss(9, QStringLiteral("boss"), AppUserType::supervisor);
    struct Case {
        const char *name;
        std::optional<AppUserSession> who;
        bool hasUsers;
        bool remote;
        bool adminMode;
        QStringList sections;
        QStringList column;
    };
    // Admin mode adds a heading but no entry in the last row, because the section is still closed.
    // The row without a user has hasUsers false and expects the same as the supervisor.
    const QList<Case> cases = {
        {"ordinary user", plain, true, false, false, {}, {kSupervisorColumn[0]}},
        {"user with a summary report", withReport, true, false, false, {}, kSupervisorColumn.mid(0, 2)},
        {"supervisor", boss, true, false, false, {QStringLiteral("Настройка")}, kSupervisorColumn},
        {"service manager", std::nullopt, false, false, false, {QStringLiteral("Настройка")}, kSupervisorColumn},
        {"admin mode for a user", plain, true, false, true, {QStringLiteral("Для администратора")},
         {kSupervisorColumn[0]}},
    };
    for (const Case &c : cases) {
        // The session, the mode and the admin service live through the loop, so each row sets all
        // three again rather than inherit them from the row before.
        start(c.who, c.hasUsers);
        mode->remote = c.remote;
        c.adminMode ? admin->enable() : admin->disableAdminMode();
        HomeScreen home(context);
        EXPECT_EQ(home.sectionTitles(), c.sections) << c.name;
        EXPECT_EQ(home.entryTexts(), c.column) << c.name << " (sections closed)";
        // isHidden() tells whether the button itself was hidden, which works although the screen
        // is never shown; isVisible() would be false for every row.
        EXPECT_EQ(!home.levelsButton()->isHidden(), session->isSupervisor()) << c.name;
    }
}

TEST_F(HomeScreenTest, SectionsOpenOnAClickAndRemoteModeDropsLocalEntries)
{
    // An ordinary user with admin mode on: one main entry, plus what the opened admin section
    // adds.
    start(AppUserSession(7, QStringLiteral("ivanov"), AppUserType::user));
    admin->enable();
    mode->remote = true;
    HomeScreen home(context);
    EXPECT_TRUE(home.attachButton()->isHidden()) << "no storage attach through a server";
    home.toggleAdmin();
    // The entries need not be there as soon as toggleAdmin() returns, so their count is awaited.
    // Through a server it is 1 admin entry + 1 main entry = 2.
    ASSERT_TRUE(waitFor([&] { return home.entryTexts().size() == 2; }));
    EXPECT_EQ(home.entryTexts(), (QStringList{QStringLiteral("Сверка комментариев контролей"), kSupervisorColumn[0]}));

    mode->remote = false;
    HomeScreen local(context);
    EXPECT_FALSE(local.attachButton()->isHidden());
    local.toggleAdmin();
    // Locally it is 3 admin entries + 1 main entry = 4; mid(0, 3) cuts out the section's, which
    // come first.
    ASSERT_TRUE(waitFor([&] { return local.entryTexts().size() == 4; }));
    EXPECT_EQ(local.entryTexts().mid(0, 3),
              (QStringList{QStringLiteral("ИИ: проверка контролей"), QStringLiteral("Сверка комментариев контролей"),
                           QStringLiteral("Методички → Markdown (для AI)")}));
}

TEST_F(HomeScreenTest, StorageChooserSelectsTheActiveRootInAnyForm)
{
    start(std::nullopt, false);
    HomeScreen home(context);
    EXPECT_EQ(home.databaseDropdown()->selectedIndex(), 0) << "relative 'database' names the absolute active root";
    EXPECT_TRUE(home.databaseDropdown()->canOpen());

    // This is a copy. selectedEntryIndex() takes the config as an argument and needs no setData(),
    // while the dropdown of the screen sees a change once the copy is put back.
    OrvantaSessionData data = scope->data();
    data.config.activeDatabasePath = QStringLiteral("/nowhere");
    EXPECT_EQ(DatabaseDropdown::selectedEntryIndex(data.config, dir.path()), 0) << "no match: the first";
    // The trailing slash must not matter: "b/" still names the second storage, index 1.
    data.config.activeDatabasePath = dir.filePath(QStringLiteral("b/"));
    EXPECT_EQ(DatabaseDropdown::selectedEntryIndex(data.config, dir.path()), 1);
    // From two storages to one: the screen already built follows setData().
    data.config.databases.removeLast();
    scope->setData(data);
    EXPECT_FALSE(home.databaseDropdown()->canOpen()) << "one storage: shown, not opened";
    data.config.databases.clear();
    scope->setData(data);
    EXPECT_EQ(home.databaseDropdown()->shownText(), QStringLiteral("Нет хранилищ"));
}

TEST_F(HomeScreenTest, YearChooserOffersYearsWithDatabasesAndTheCurrentOne)
{
    const QString storage = dir.filePath(QStringLiteral("database"));
    // All three get a main.db, yet 1899 is absent from the expected list: the file alone does not
    // make a folder a year on offer.
    for (const char *year : {"2023", "2025", "1899"}) {
        QDir().mkpath(storage + QLatin1Char('/') + QLatin1String(year));
        QFile f(storage + QLatin1Char('/') + QLatin1String(year) + QStringLiteral("/main.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // 2024 gets a folder and no database. It is offered because it is the configured year, which
    // gives 2023, 2024, 2025 in ascending order.
    QDir().mkpath(storage + QStringLiteral("/2024"));
    OrvantaSessionData data = scope->data();
    data.config.year = 2024;
    scope->setData(data);
    start(AppUserSession(7, QStringLiteral("ivanov"), AppUserType::user));
    HomeScreen home(context);
    ReportYearSelector *years = home.yearSelector();
    ASSERT_TRUE(waitFor([&] { return !years->isBusy(); }));
    EXPECT_EQ(years->offeredYears(), (QList<int>{2023, 2024, 2025}));
    EXPECT_TRUE(years->previousButton()->isHidden()) << "arrows are a supervisor's";
    EXPECT_TRUE(years->deleteButton()->isHidden()) << "deleting a year is a supervisor's";

    mode->remote = true;
    // Through a server the local folders do not count: of the same three years the configured one
    // remains.
    HomeScreen remote(context);
    ASSERT_TRUE(waitFor([&] { return !remote.yearSelector()->isBusy(); }));
    EXPECT_EQ(remote.yearSelector()->offeredYears(), QList<int>{2024});
}

TEST_F(HomeScreenTest, UserLineAndChangeOfUser)
{
    start(std::nullopt, false);
    {
        // The block destroys this screen before the next user is set.
        HomeScreen home(context);
        EXPECT_TRUE(home.userLine()->isHidden()) << "the implicit manager of a database without users";
        EXPECT_EQ(home.userLine()->findChild<QLabel *>(QStringLiteral("homeChangeUser")), nullptr)
            << "a line never shown lays out no link";
    }
    start(AppUserSession(7, QStringLiteral("ivanov"), AppUserType::user));
    HomeScreen home(context);
    EXPECT_EQ(home.userLine()->loginText(), QStringLiteral("ivanov"));
    const auto *link = home.userLine()->findChild<QLabel *>(QStringLiteral("homeChangeUser"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("<a href=\"#\">сменить</a>"));
    EXPECT_EQ(link->font(), scaledFont(home.userLine()->font(), 0.85))
        << "the link is in the line's small text";
    // Checked right after the call, with no wait: the session has lost its user and asks for a
    // login by the time changeUser() returns.
    home.userLine()->changeUser();
    EXPECT_FALSE(session->currentSession().has_value());
    EXPECT_TRUE(session->loginRequired());
}

// The user line's icon is a person, not one of the style's folders: the
// figure of head and shoulders is the same mirrored, a folder is not.
TEST_F(HomeScreenTest, TheUserLineDrawsAPerson)
{
    start(AppUserSession(7, QStringLiteral("ivanov"), AppUserType::user));
    HomeScreen home(context);
    QImage icon;
    // The label that has a pixmap is taken for the icon. ARGB32 makes its pixels comparable with
    // the style icons, which are converted the same way below.
    for (const QLabel *label : home.userLine()->findChildren<QLabel *>())
        if (!label->pixmap().isNull())
            icon = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    for (const QStyle::StandardPixmap folder : {QStyle::SP_DirHomeIcon, QStyle::SP_DirIcon, QStyle::SP_DirOpenIcon}) {
        // Requested at the icon's own size, since images of different sizes would differ whatever
        // they show.
        const QImage drawn =
            home.style()->standardIcon(folder).pixmap(icon.size()).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_NE(drawn, icon) << "style icon " << int(folder);
    }
    int opaque = 0, asymmetric = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const int alpha = qAlpha(icon.pixel(x, y));
            opaque += alpha > 128;
            // Compares each pixel's alpha with its mirror: in a row of 16 pixels x = 3 pairs with
            // 16 - 1 - 3 = 12. A difference of up to 16 is let pass.
            asymmetric += std::abs(alpha - qAlpha(icon.pixel(icon.width() - 1 - x, y))) > 16;
        }
    // A blank image would be symmetric too, so more than a fifth must be covered: at 16 by 16 that
    // is 256 / 5 = 51, hence at least 52 pixels.
    EXPECT_GT(opaque, icon.width() * icon.height() / 5) << "something is drawn";
    EXPECT_EQ(asymmetric, 0);
    // The head stands apart from the shoulders down the middle column.
    QList<bool> middle;
    // Reduces the middle column to drawn or not, from the top down. The pattern sought is drawn,
    // empty, drawn.
    for (int y = 0; y < icon.height(); ++y)
        middle.append(qAlpha(icon.pixel(icon.width() / 2, y)) > 128);
    const qsizetype headTop = middle.indexOf(true);
    ASSERT_GE(headTop, 0);
    // indexOf() gives -1 when nothing is found, so a column solid to the bottom fails here, and
    // missing shoulders fail in the last check.
    const qsizetype gap = middle.indexOf(false, headTop);
    ASSERT_GT(gap, headTop);
    EXPECT_GT(middle.indexOf(true, gap), gap) << "shoulders below the head";
}

// The start's housekeeping waits for the home screen on the screen: a
// screen built but not shown releases none of it, its first paint all of it,
// and what is added later runs at once.
TEST_F(HomeScreenTest, StartHousekeepingWaitsForTheFirstPaint)
{
    // Put into the context before the screen is built, so that the screen can find it there.
    auto deferred = std::make_shared<DeferredStartWork>();
    context->provide<DeferredStartWork>(deferred);
    QStringList ran;
    deferred->whenHomeShown([&] { ran.append(QStringLiteral("sweep")); });
    start(std::nullopt, false);
    HomeScreen home(context);
    // By now the choosers have finished loading, so the empty list below shows that loading alone
    // releases nothing.
    ASSERT_TRUE(waitFor([&] { return !home.levelDropdown()->isBusy() && !home.yearSelector()->isBusy(); }));
    EXPECT_TRUE(ran.isEmpty()) << "released before the screen was shown";
    EXPECT_FALSE(deferred->isHomeShown());

    home.resize(1000, 700);
    home.show();
    ASSERT_TRUE(waitFor([&] { return !ran.isEmpty(); }));
    EXPECT_EQ(ran, QStringList{QStringLiteral("sweep")});
    EXPECT_TRUE(deferred->isHomeShown());
    // After the release the work runs inside this call, which is why the next line compares
    // without waiting.
    deferred->whenHomeShown([&] { ran.append(QStringLiteral("later")); });
    EXPECT_EQ(ran, (QStringList{QStringLiteral("sweep"), QStringLiteral("later")}));
    // Showing the screen again must not run the two entries a second time.
    home.hide();
    home.show();
    ASSERT_TRUE(waitFor([&] { return !home.versionCorner()->isBusy(); }));
    EXPECT_EQ(ran.size(), 2) << "released once";
}

// The home screen's widgets are none the style sheet names: shown in the
// main window they leave the sheet waiting, and its first paint sets it.
TEST_F(HomeScreenTest, TheStyleSheetWaitsForTheHomeScreensFirstPaint)
{
    // The style sheet belongs to the whole application, so the old one is kept and put back after
    // the inner block has destroyed the window.
    const QString previousSheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    start(std::nullopt, false);
    {
        QMainWindow window;
        window.resize(1000, 700);
        // The window owns the screen from setCentralWidget() on and deletes it with itself.
        auto *home = new HomeScreen(context);
        window.setCentralWidget(home);
        AppStyleSheetGate::install(*qApp, &window);
        ASSERT_TRUE(waitFor([&] { return !home->levelDropdown()->isBusy() && !home->yearSelector()->isBusy(); }));
        window.show();
        // Checked before the event loop is run again; the wait below then lets the first paint
        // through.
        EXPECT_TRUE(AppStyleSheetGate::isHolding()) << "a widget of the home screen took the sheet";
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        ASSERT_TRUE(waitFor([&] { return !AppStyleSheetGate::isHolding(); }));
        EXPECT_EQ(qApp->styleSheet(), appTheme().styleSheet);
        ASSERT_TRUE(waitFor([&] { return !home->versionCorner()->isBusy(); }));
    }
    qApp->setStyleSheet(previousSheet);
}

// The heading's face holds every letter of it, so it is drawn without the
// search for fallback fonts, and it draws exactly as the font with them.
TEST_F(HomeScreenTest, TheHeadingDrawsAsWithFallbackFonts)
{
    start(std::nullopt, false);
    HomeScreen home(context);
    auto *heading = home.findChild<QLabel *>(QStringLiteral("homeHeading"));
    ASSERT_NE(heading, nullptr);
    const QFont font = heading->font();
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.styleStrategy() & QFont::NoFontMerging);
    // Size and picture are taken before the font changes, as the values to compare with.
    const QSize hint = heading->sizeHint();
    const QImage single = heading->grab().toImage();
    QFont merging = font;
    // Clears one flag and keeps the rest of the strategy, so fallback fonts are the one difference
    // between the two pictures.
    merging.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::NoFontMerging));
    heading->setFont(merging);
    EXPECT_EQ(heading->sizeHint(), hint);
    EXPECT_TRUE(heading->grab().toImage() == single);
}

TEST_F(HomeScreenTest, LevelChooserWithoutStoreOffersTheAnnualLevel)
{
    start(std::nullopt, false);
    HomeScreen home(context);
    // The context holds no ReportLevelsSource here; loading still has to end and fall back to the
    // annual level.
    ASSERT_TRUE(waitFor([&] { return !home.levelDropdown()->isBusy(); }));
    EXPECT_EQ(home.levelDropdown()->dropdown()->shownText(), QStringLiteral("Годовой"));
}

TEST_F(HomeScreenTest, LevelChooserReadsTheLevelsStoreAndResetsAGoneLevel)
{
    // The ids run 4, 2, so the comparison with levels() below also shows that the store's order is
    // kept.
    const QList<ReportLevelsSource::Level> stored = {{4, QStringLiteral("Первый")}, {2, QStringLiteral("второй")}};
    auto source = std::make_shared<ReportLevelsSource>();
    source->listActiveOrderedBySort = [stored] { return stored; };
    source->loadActiveTitleById = [](qint64) { return std::optional<QString>(); };
    context->provide<ReportLevelsSource>(source);
    QList<std::optional<qint64>> resets;
    // No active level and the listed id 2 need no reset; id 9 is missing from the store and must
    // cause one, to std::nullopt.
    const struct {
        std::optional<qint64> active;
        QString shown;
        int resets;
    } cases[] = {
        {std::nullopt, QStringLiteral("Годовой"), 0},
        {2, QStringLiteral("второй"), 0},
        {9, QStringLiteral("Годовой"), 1},
    };
    start(std::nullopt, false);
    for (const auto &c : cases) {
        resets.clear();
        OrvantaSessionData data = scope->data();
        data.config.activeSubReportId = c.active;
        // Records the request and leaves the id in the scope as it was. The shown text is compared
        // just for the cases without a reset.
        data.switchActiveSubReport = [&resets](std::optional<qint64> id, SessionOperationDone done) {
            resets.append(id);
            if (done)
                done(std::nullopt);
        };
        scope->setData(data);
        HomeScreen home(context);
        ASSERT_TRUE(waitFor([&] { return !home.levelDropdown()->isBusy(); }));
        EXPECT_EQ(home.levelDropdown()->levels(), stored);
        if (c.resets == 0) {
            EXPECT_EQ(home.levelDropdown()->dropdown()->shownText(), c.shown) << c.active.value_or(0);
        }
        // Asserted rather than expected, because first() below needs an element.
        ASSERT_EQ(resets.size(), c.resets) << "a level the store no longer lists is reset to the annual one";
        if (c.resets) {
            EXPECT_EQ(resets.first(), std::nullopt);
        }
    }
}

TEST_F(HomeScreenTest, CtrlAltGIsTheOnlyShortcut)
{
    // Both modifiers and a press are needed: leaving out either modifier, or releasing the key
    // instead of pressing it, must not count.
    const struct {
        Qt::KeyboardModifiers mods;
        QEvent::Type type;
        bool opens;
    } cases[] = {
        {Qt::ControlModifier | Qt::AltModifier, QEvent::KeyPress, true},
        {Qt::ControlModifier, QEvent::KeyPress, false},
        {Qt::AltModifier, QEvent::KeyPress, false},
        {Qt::ControlModifier | Qt::AltModifier, QEvent::KeyRelease, false},
    };
    for (const auto &c : cases) {
        QKeyEvent event(c.type, Qt::Key_G, c.mods);
        EXPECT_EQ(HomeScreen::isAdminModeShortcut(&event), c.opens);
    }
}

TEST_F(HomeScreenTest, AdminDialogWrongThenRightPasswordThenSwitchOff)
{
    start(std::nullopt, false);
    QWidget window;
    window.resize(800, 600);
    // Owned by window, on which the notice is looked up later.
    auto *home = new HomeScreen(context, &window);
    home->resize(800, 600);
    window.show();

    QStringList seen;
    int step = 0;
    // Drives the modal dialog from inside its own loop.
    std::function<void()> drive = [&] {
        // Null until the dialog opens; until then the callback queues itself again every 10 ms.
        AdminModeEntryDialog *dialog = openAdminModeEntryDialog();
        if (!dialog) {
            QTimer::singleShot(10, drive);
            return;
        }
        if (step == 0) {
            ASSERT_TRUE(dialog->isPasswordDialog());
            // A second request while the dialog is open opens nothing.
            QKeyEvent again(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
            QApplication::sendEvent(dialog->passwordField(), &again);
            dialog->passwordField()->setText(QStringLiteral("wrong"));
            dialog->submit();
            step = 1;
            QTimer::singleShot(10, drive);
        } else if (step == 1) {
            // While the password is still being checked the failure line is not final, so the step
            // is tried again later.
            if (dialog->isChecking()) {
                QTimer::singleShot(10, drive);
                return;
            }
            // Three texts are collected: the failure, the field still holding the wrong entry, and
            // the failure line once more after an edit, by then empty.
            seen << dialog->failureLine()->text() << dialog->passwordField()->text();
            // The spaces around the password must not keep it from matching.
            dialog->passwordField()->setText(QStringLiteral(" admin-pw "));
            seen << dialog->failureLine()->text();
            dialog->submit();
            // Nothing is queued any more: the right password is expected to close the dialog.
            step = 2;
        }
    };
    // Queued ahead of the shortcut, as sendEvent() may not return until the dialog is closed.
    QTimer::singleShot(0, drive);
    QKeyEvent shortcut(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(home, &shortcut);
    ASSERT_TRUE(waitFor([&] { return admin->isAdminMode() && !openAdminModeEntryDialog(); }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Неверный пароль"), QStringLiteral("wrong"), QString()}));
    // The screen already built gains the admin heading by itself once the mode is on.
    ASSERT_TRUE(waitFor([&] { return home->sectionTitles().contains(QStringLiteral("Для администратора")); }));
    ASSERT_TRUE(waitFor([&] {
        return OrvantaNotice::of(&window) && OrvantaNotice::of(&window)->text() == QStringLiteral("Административный режим включён.");
    }));

    // With admin mode on the shortcut offers to switch it off.
    bool offered = false;
    QTimer::singleShot(0, [&] {
        std::function<void()> off = [&] {
            AdminModeEntryDialog *dialog = openAdminModeEntryDialog();
            if (!dialog) {
                QTimer::singleShot(10, off);
                return;
            }
            // Noted before the click, which closes the dialog: this time it must be the one that
            // asks for no password.
            offered = !dialog->isPasswordDialog();
            dialog->disableButton()->click();
        };
        off();
    });
    // The same key event serves again; admin mode at the moment it arrives decides which dialog
    // opens.
    QApplication::sendEvent(home, &shortcut);
    ASSERT_TRUE(waitFor([&] { return !admin->isAdminMode() && !openAdminModeEntryDialog(); }));
    EXPECT_TRUE(offered);
}
