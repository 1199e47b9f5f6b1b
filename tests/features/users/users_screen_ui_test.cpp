/*
 * Drives the users screen through its own widgets over a year database created in a temporary
 * directory, and checks both what the widgets show and what the database holds. The fixture's
 * open() wires the view model to local repositories, shows the screen and waits for the first
 * load; each test then clicks, types and polls with waitUntil, because results do not arrive
 * within the click that asks for them. Users added through the repository stay unseen by the
 * screen until reload(). The session and the manager's ability to log in are read through
 * callbacks from fixture fields, so a test can change them under a living screen.
 */
#include "features/administration/data/local_administration_repository.h"
#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/users/data/app_user_password_codec.h"
#include "features/users/data/local_users_repository.h"
#include "features/users/presentation/summary_reports_check_list.h"
#include "features/users/presentation/user_edit_form.h"
#include "features/users/presentation/users_list_panel.h"
#include "features/users/presentation/users_screen.h"
#include "features/users/presentation/users_view_model.h"

#include "core/async/serial_executor.h"
#include "shared/app/app_context.h"
#include "shared/presentation/dropdown/orvanta_compact_value_menu.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/summary_admin_check_tree.h"
#include "shared/presentation/widgets/orvanta_compact_checkbox.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/ui_wait.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class UsersScreenTest : public ::testing::Test {
protected:
    // ASSERT_TRUE needs a function returning void, so open() and reload() report a failed wait
    // only as a test failure and hand nothing back to the caller.
    void open(std::optional<AppUserSession> actor = std::nullopt)
    {
        // The setter is static, so the count belongs to the codec and not to this fixture; it
        // comes before the first user with a password is saved.
        AppUserPasswordCodec::setIterations(1000);
        year = std::make_unique<FixtureYear>(FixtureYear::create(dir.path()));
        auto db = year->databases().main;
        auto userData = year->databases().userFormData;
        UsersViewModel::Sources sources;
        // Each call builds a new repository over the db handle captured by value, so the factory
        // stays usable after open() has returned.
        sources.users.build = [db]() { return std::make_shared<LocalUsersRepository>(db); };
        sources.administration.build = [db]() { return std::make_shared<LocalAdministrationRepository>(db); };
        sources.summaryReports = [db, userData]() {
            QList<SummaryReportPickerItem> items;
            for (const SummaryReport &r : LocalSummaryReportsRepository(db, userData).loadAll(true))
                items.append({r.id, r.title});
            return items;
        };
        // Captures the fixture and not the value: a later assignment to actorSession is what the
        // next call returns, without building a new screen.
        sources.currentSession = [this]() { return actorSession; };
        sources.serviceManagerCanLogIn = [this]() { return managerCanLogIn; };
        sources.executor = executor;
        actorSession = actor;
        // The fixture keeps a plain pointer and never deletes the view model; the tests use it
        // only while the screen is alive.
        viewModel = new UsersViewModel(sources);
        screen = std::make_unique<UsersScreen>(std::make_shared<AppContext>(), viewModel);
        screen->resize(1100, 760);
        screen->show();
        viewModel->load();
        // ready() is null until there is loaded state, so everything a test reads through it must
        // come after this wait.
        ASSERT_TRUE(waitUntil([this] { return viewModel->ready() != nullptr; }));
    }
    // A new repository on each call, reading the database past the view model: it tells what was
    // stored, not what the screen believes.
    LocalUsersRepository users() { return LocalUsersRepository(year->databases().main); }
    // An empty password leaves newPassword unset, which stores a user without a password. The
    // returned record carries the stored id, which tests use for later lookups.
    AppUserRecord addUser(const QString &login, AppUserType type, const QString &password = {})
    {
        AppUserDraft d;
        d.login = login;
        d.userType = type;
        if (!password.isEmpty())
            d.newPassword = password;
        return users().save(d);
    }
    void reload()
    {
        screen->refreshButton()->click();
        ASSERT_TRUE(waitUntil([this] { return viewModel->ready() != nullptr; }));
    }
    UsersListPanel *list() { return screen->listPanel(); }
    UserEditForm *form() { return screen->editForm(); }
    // Gives an empty string both when there is no notice and when it is no longer showing, so a
    // non-empty match means the text is on display now.
    QString notice() const
    {
        OrvantaNotice *n = OrvantaNotice::of(screen->window());
        return n && n->isShowing() ? n->text() : QString();
    }
    // A notice with the same text left from an earlier step satisfies this at once. After a second
    // save, wait for the changed state as well.
    void waitForNotice(const QString &text)
    {
        EXPECT_TRUE(waitUntil([&] { return notice() == text; })) << notice().toStdString();
    }
    // Joins the lines of an item with a slash to keep expectations on one line: a login line
    // "ivanov" over a type line "Пользователь" reads "ivanov/Пользователь".
    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < list()->list()->count(); ++i)
            out << list()->list()->item(i)->text().replace(QLatin1Char('\n'), QLatin1Char('/'));
        return out;
    }
    // Sends only the key press, with no release, so it works for boxes that toggle on the press
    // itself. sendEvent delivers before it returns and does not take the event over, which is why
    // the event may live on the stack.
    void press(QWidget *w)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &key);
    }

    // Members are destroyed in reverse order: the screen goes first, while the session fields its
    // callbacks read are still there, and the directory goes last, after the year whose files it
    // holds.
    QTemporaryDir dir;
    std::unique_ptr<FixtureYear> year;
    std::shared_ptr<SerialExecutor> executor = std::make_shared<SerialExecutor>();
    std::optional<AppUserSession> actorSession;
    bool managerCanLogIn = true;
    UsersViewModel *viewModel = nullptr;
    std::unique_ptr<UsersScreen> screen;
};

} // namespace

// Follows one user from a blank draft through two refusals to a stored record, then checks that
// nothing of it leaks into the next draft.
TEST_F(UsersScreenTest, ANewUserWithOrganisationsAndSummaryReports)
{
    open();
    EXPECT_TRUE(list()->showsEmptyText());
    EXPECT_TRUE(form()->showsHint());
    EXPECT_FALSE(list()->deleteButton()->isEnabled());

    list()->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->isNewDraft; }));
    // The draft's row is the placeholder alone, without a type line, hence no slash.
    EXPECT_EQ(rows(), QStringList{QStringLiteral("(новая запись)")});
    EXPECT_TRUE(form()->loginField()->isEnabled());
    EXPECT_EQ(form()->passwordLabel()->text(), QStringLiteral("Пароль (необязательно)"));
    EXPECT_TRUE(form()->passwordHint()->text().startsWith(QStringLiteral("Пустой пароль — вход без пароля")));
    EXPECT_TRUE(form()->passwordHint()->text().contains(UserEditForm::kServerLoginNote));
    EXPECT_TRUE(form()->clearPasswordBox()->isHidden());

    // Refusals before anything is sent.
    form()->loginField()->setText(QStringLiteral("   "));
    // Spaces alone count as no login at all.
    form()->save();
    waitForNotice(QStringLiteral("Укажите имя (логин)"));
    // Trimmed and compared without regard to case, so " MANAGER " still hits the reserved name
    // "manager".
    form()->loginField()->setText(QStringLiteral(" MANAGER "));
    form()->save();
    waitForNotice(QStringLiteral("Имя «manager» зарезервировано"));

    const auto &ids = year->ids();
    form()->loginField()->setText(QStringLiteral(" Иванов "));
    form()->passwordField()->setText(QStringLiteral("секрет"));
    // One click on the territory also takes the two organisations under it, which is why three ids
    // are expected after the save.
    form()->administrationTree()->clickBox(ids.territoryNorth);
    press(form()->summaryReportsList()->boxFor(ids.summaryReport));
    // Menu entries go by position: 1 is the supervisor, 0 the plain user.
    form()->typeField()->openMenu()->choose(1);
    EXPECT_EQ(form()->userType(), AppUserType::supervisor);
    form()->save();
    waitForNotice(QStringLiteral("Сохранено"));
    // The notice alone does not prove that the list has been loaded again, so the new user is
    // awaited separately.
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->users.size() == 1; }));
    // A copy, so the checks below do not depend on state that a later load may replace.
    const AppUserRecord saved = viewModel->ready()->users.first();
    EXPECT_EQ(saved.login, QStringLiteral("Иванов"));
    EXPECT_EQ(saved.userType, AppUserType::supervisor);
    EXPECT_TRUE(saved.hasPassword);
    EXPECT_EQ(saved.administrationIds, (QList<qint64>{ids.territoryNorth, ids.orgNorthHospital, ids.orgNorthClinic}));
    EXPECT_EQ(saved.summaryReportIds, QList<qint64>{ids.summaryReport});

    // The saved user is shown as saved: a draft left holding its login,
    // type and organisations would hand them to the next user typed over it.
    EXPECT_FALSE(viewModel->ready()->isNewDraft);
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Иванов/Управляющий")});
    ASSERT_NE(viewModel->ready()->selectedUser(), nullptr);
    EXPECT_EQ(viewModel->ready()->selectedUser()->login, QStringLiteral("Иванов"));
    EXPECT_EQ(form()->loginField()->text(), QStringLiteral("Иванов"));
    EXPECT_FALSE(form()->loginField()->isEnabled());
    EXPECT_TRUE(form()->passwordField()->text().isEmpty());

    // «Добавить» starts from an empty form with the least rights, every time.
    const auto expectEmptyDraft = [&](const char *when) {
        EXPECT_TRUE(viewModel->ready()->isNewDraft) << when;
        EXPECT_TRUE(form()->loginField()->text().isEmpty()) << when;
        EXPECT_TRUE(form()->loginField()->isEnabled()) << when;
        EXPECT_EQ(form()->userType(), AppUserType::user) << when;
        EXPECT_TRUE(form()->administrationIds().isEmpty()) << when;
        EXPECT_TRUE(form()->summaryReportIds().isEmpty()) << when;
    };
    list()->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->isNewDraft; }));
    expectEmptyDraft("after a saved user");
    form()->loginField()->setText(QStringLiteral("Петров"));
    form()->administrationTree()->clickBox(ids.territoryNorth);
    form()->typeField()->openMenu()->choose(1);
    // No wait follows this click: isNewDraft is already true from the draft before, so waiting on
    // it would prove nothing. The form must be blank as soon as the click returns.
    list()->addButton()->click();
    expectEmptyDraft("over a typed draft");

    // The login is already stored, and the form is a new draft, so this save is a clash and not an
    // edit of the existing user.
    form()->loginField()->setText(QStringLiteral("Иванов"));
    form()->save();
    waitForNotice(QStringLiteral("login already exists"));
}

// Covers the meanings of the password controls for a stored user: an empty field keeps the
// password, the ticked box removes it, and the box is offered only where there is a password to
// remove.
TEST_F(UsersScreenTest, AnExistingUserKeepsOrLosesItsPassword)
{
    open();
    // Added in reverse on purpose of the order check: petrov goes in first, yet ivanov must be
    // listed first.
    addUser(QStringLiteral("petrov"), AppUserType::user, QStringLiteral("pw"));
    addUser(QStringLiteral("ivanov"), AppUserType::user);
    reload();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("ivanov/Пользователь"), QStringLiteral("petrov/Пользователь")}));
    // The first user is selected; it has no password.
    EXPECT_EQ(form()->loginField()->text(), QStringLiteral("ivanov"));
    EXPECT_FALSE(form()->loginField()->isEnabled());
    EXPECT_EQ(form()->passwordLabel()->text(), QStringLiteral("Новый пароль"));
    EXPECT_EQ(form()->passwordHint()->text(), QStringLiteral("Оставьте пустым, чтобы не менять"));
    EXPECT_TRUE(form()->clearPasswordBox()->isHidden());

    list()->clickRow(1);
    ASSERT_TRUE(waitUntil([&] { return form()->loginField()->text() == QStringLiteral("petrov"); }));
    EXPECT_FALSE(form()->clearPasswordBox()->isHidden());
    // An empty password field keeps the password.
    form()->save();
    waitForNotice(QStringLiteral("Сохранено"));
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready(); }));
    EXPECT_TRUE(users().findByLogin(QStringLiteral("petrov"))->hasPassword);

    form()->clearPasswordBox()->setChecked(true);
    form()->save();
    waitForNotice(QStringLiteral("Сохранено"));
    // The first save showed the same notice text, so the lost password is the real sign that the
    // second save went through.
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && !viewModel->ready()->selectedUser()->hasPassword; }));
    EXPECT_TRUE(form()->clearPasswordBox()->isHidden());
    // Saving keeps the selection on the edited user; it does not jump back to the first row.
    EXPECT_EQ(viewModel->ready()->selectedUser()->login, QStringLiteral("petrov"));

    // Deleting the selected user selects the first remaining one.
    list()->deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->users.size() == 1; }));
    EXPECT_EQ(viewModel->ready()->selectedUser()->login, QStringLiteral("ivanov"));
}

// The outcome depends on how many supervisors exist and on who is acting: a lone supervisor can
// neither delete nor demote itself, one of two may step down, and the service manager may delete
// even the last one.
TEST_F(UsersScreenTest, TheLastSupervisorCannotBeDeletedOrDemoted)
{
    open();
    const AppUserRecord boss = addUser(QStringLiteral("boss"), AppUserType::supervisor, QStringLiteral("pw"));
    addUser(QStringLiteral("clerk"), AppUserType::user);
    // Set after open(), because the session needs the stored record; the callback picks it up from
    // here on.
    actorSession = appUserSessionOf(boss);
    reload();
    ASSERT_EQ(viewModel->ready()->selectedUser()->login, QStringLiteral("boss"));

    list()->deleteButton()->click();
    waitForNotice(UsersViewModel::kLastSupervisorDelete);
    form()->typeField()->openMenu()->choose(0);
    form()->save();
    waitForNotice(UsersViewModel::kLastSupervisorDemote);
    // Read from the database, since the form still shows the type that was refused.
    EXPECT_EQ(users().findById(boss.id)->userType, AppUserType::supervisor);

    // With a second supervisor the first may step down.
    const AppUserRecord deputy = addUser(QStringLiteral("deputy"), AppUserType::supervisor);
    reload();
    form()->typeField()->openMenu()->choose(0);
    form()->save();
    waitForNotice(QStringLiteral("Сохранено"));
    ASSERT_TRUE(waitUntil([&] { return users().findById(boss.id)->userType == AppUserType::user; }));

    // The service manager can always get back in: it may remove the last one.
    actorSession = AppUserSession::serviceManager();
    reload();
    // Rows go by login: boss is 0, clerk 1 and deputy 2.
    list()->clickRow(2);
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->selectedId == deputy.id; }));
    // This passes although only plain users remain, because managerCanLogIn is still true here;
    // the next test covers the opposite case.
    list()->deleteButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !users().findById(deputy.id); }));
}

// Without a manager password "manager" cannot log in: the first user saved
// would close the year to everybody but itself, so it must be a supervisor,
// and the last supervisor cannot go while plain users stay.
TEST_F(UsersScreenTest, WithoutAManagerPasswordTheFirstUserMustBeASupervisor)
{
    // Set before open(), so that the very first load already sees it.
    managerCanLogIn = false;
    open(AppUserSession::serviceManager());
    QTest::mouseClick(list()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->isNewDraft; }));
    // isVisibleTo(form) asks whether the note would be seen if the form were, so the answer does
    // not hang on the state of the window around it.
    EXPECT_TRUE(form()->supervisorFirstNote()->isVisibleTo(form())) << "says why before the first save";
    EXPECT_EQ(form()->supervisorFirstNote()->text(), UsersViewModel::kSupervisorFirst);

    QTest::keyClicks(form()->loginField(), QStringLiteral("clerk"));
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    waitForNotice(UsersViewModel::kSupervisorFirst);
    EXPECT_FALSE(users().hasAnyUsers()) << "nothing stored";

    // The refused draft keeps its typed login, and keyClicks adds to the text in the field, so
    // without clearing it the login would not be "boss".
    form()->loginField()->clear();
    QTest::keyClicks(form()->loginField(), QStringLiteral("boss"));
    form()->typeField()->openMenu()->choose(1);
    QTest::keyClicks(form()->passwordField(), QStringLiteral("pw"));
    QTest::mouseClick(form()->saveButton(), Qt::LeftButton);
    waitForNotice(QStringLiteral("Сохранено"));
    ASSERT_TRUE(waitUntil([&] { return viewModel->ready() && viewModel->ready()->users.size() == 1; }));
    EXPECT_FALSE(form()->supervisorFirstNote()->isVisibleTo(form()));

    // A plain user beside the supervisor is fine; removing the supervisor then is not.
    addUser(QStringLiteral("clerk"), AppUserType::user);
    reload();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("boss/Управляющий"), QStringLiteral("clerk/Пользователь")}));
    list()->clickRow(0);
    // The selection is checked for null before use, because the condition is polled while the
    // click is still being worked off.
    ASSERT_TRUE(waitUntil([&] {
        return viewModel->ready() && viewModel->ready()->selectedUser()
               && viewModel->ready()->selectedUser()->login == QStringLiteral("boss");
    }));
    QTest::mouseClick(list()->deleteButton(), Qt::LeftButton);
    waitForNotice(UsersViewModel::kSupervisorFirst);
    EXPECT_EQ(users().listUsers().size(), 2);

    // With a manager password the service manager keeps a way in of its own.
    managerCanLogIn = true;
    // No reload in between: the same click on the same row now succeeds, so the manager's ability
    // to log in is asked for at the time of deletion.
    QTest::mouseClick(list()->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return users().listUsers().size() == 1; }));
}
