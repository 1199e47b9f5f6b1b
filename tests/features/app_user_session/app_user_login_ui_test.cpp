/*
 * Drives the login form from its view model down to the session service, with a fake backend and
 * an in-memory list of recent logins, then tests the name field as a widget. A submit sets the
 * busy state at once, and the answer arrives later, so the tests wait on the model's state before
 * they read it. The state is a variant: a ready form with its error, busy flag and recent logins,
 * or a success that carries the target address. The session service and its serial executor are
 * shared by the view models a test creates.
 */
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/app_user_session/presentation/app_user_login_name_field.h"
#include "features/app_user_session/presentation/app_user_login_view_model.h"

#include "core/async/serial_executor.h"
#include "support/fake_auth_backend.h"
#include "support/signal_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <QTemporaryDir>
#include <future>

namespace {

// Recent logins kept in memory. A test reads and presets the list through stored and makes save()
// fail through failSave.
class MemoryLogins : public RecentAppUserLoginsStorage {
public:
    QStringList stored;
    bool failSave = false;
    QStringList load() override { return stored; }
    void save(const QStringList &logins) override
    {
        // Thrown before the assignment, so a failed save leaves the earlier list as it was.
        if (failSave)
            throw std::runtime_error("disk full");
        stored = logins;
    }
};

// Gives each test an initialized session service, one known user and a view model whose recent
// logins have already been read.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        executor = std::make_shared<SerialExecutor>();
        session = std::make_unique<AppUserSessionService>(executor);
        backend = std::make_shared<FakeAuthBackend>();
        backend->users.insert(QStringLiteral("ivanov"),
                              {AppUserSession(7, QStringLiteral("Ivanov"), AppUserType::user), QStringLiteral("pw")});
        bool done = false;
        // The result comes through a callback, so SetUp waits for it; a submit made earlier would
        // meet a service that has not started.
        session->initialize(backend, [&](const std::optional<QString> &) { done = true; });
        EXPECT_TRUE(waitFor([&] { return done; }));
        logins = std::make_shared<MemoryLogins>();
        // "IVANOV" differs from the backend's "ivanov" only in case, which lets the tests see that
        // remembering a login replaces the entry and does not add a second one.
        logins->stored = {QStringLiteral("petrova"), QStringLiteral("IVANOV")};
        model = std::make_unique<AppUserLoginViewModel>(std::make_shared<RecentAppUserLoginsService>(logins),
                                                        session.get());
        model->loadRecentLogins();
        EXPECT_TRUE(waitFor([&] { return std::holds_alternative<AppUserLoginReady>(model->state()); }));
    }

    // Null while the state is another alternative. The pointer leads into the model's own state,
    // so fetch it again after each change and do not keep it.
    const AppUserLoginReady *ready() const { return std::get_if<AppUserLoginReady>(&model->state()); }

    // Members are destroyed in reverse order: the model goes before the session it holds as a raw
    // pointer, and the session before this test's handle to the executor.
    std::shared_ptr<SerialExecutor> executor;
    std::unique_ptr<AppUserSessionService> session;
    std::shared_ptr<FakeAuthBackend> backend;
    std::shared_ptr<MemoryLogins> logins;
    std::unique_ptr<AppUserLoginViewModel> model;
};

} // namespace

TEST_F(LoginTest, BlankRefusedAndFailingLogins)
{
    ASSERT_NE(ready(), nullptr);
    EXPECT_EQ(ready()->recentLogins, (QStringList{QStringLiteral("petrova"), QStringLiteral("IVANOV")}));

    // A blank name is refused inside submit() itself, so the error can be read without waiting and
    // the form never turns busy.
    model->submit(QStringLiteral("   "), QStringLiteral("pw"), std::nullopt);
    EXPECT_EQ(ready()->error, QStringLiteral("Укажите имя (логин)"));
    EXPECT_FALSE(ready()->busy);

    model->submit(QStringLiteral("ivanov"), QStringLiteral("PW"), std::nullopt);
    // Read straight after submit(): busy is set before the call returns, while the backend's
    // answer is still to come.
    EXPECT_TRUE(ready()->busy);
    ASSERT_TRUE(waitFor([&] { return ready() && !ready()->busy; }));
    EXPECT_EQ(ready()->error, QStringLiteral("Неверное имя или пароль"));

    // A failing store ends the busy state and says why.
    backend->failLoginWith = QStringLiteral("database is locked");
    // Name and password are right this time, so the error can only come from the failing store.
    model->submit(QStringLiteral("ivanov"), QStringLiteral("pw"), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return ready() && !ready()->busy; }));
    ASSERT_TRUE(ready()->error.has_value());
    EXPECT_TRUE(ready()->error->contains(QStringLiteral("database is locked")));
    EXPECT_FALSE(session->currentSession().has_value());
}

// The recent logins are read beside the first login: read after a refusal
// came back (a busy machine), they leave the refusal on the form, and read
// while a login runs, they leave it busy.
TEST_F(LoginTest, RecentLoginsReadLateKeepTheLoginsAnswer)
{
    // Runs both orders with a fresh view model: true lets the refusal arrive before the recent
    // logins are read, false reads them while the login is still waiting.
    for (const bool answeredFirst : {true, false}) {
        AppUserLoginViewModel late(std::make_shared<RecentAppUserLoginsService>(logins), session.get());
        const auto state = [&] { return std::get_if<AppUserLoginReady>(&late.state()); };
        std::promise<void> release;
        auto gate = release.get_future().share();
        // The waiting job occupies the serial executor, so the login queued behind it cannot
        // finish until release is set. Should an assertion leave the loop early, destroying the
        // promise makes the future ready and frees the job.
        if (!answeredFirst)
            executor->submit([gate] { gate.wait(); });
        late.submit(QStringLiteral("ivanov"), QStringLiteral("PW"), std::nullopt);
        if (answeredFirst) {
            ASSERT_TRUE(waitFor([&] { return state() && !state()->busy; }));
        }
        late.loadRecentLogins();
        // With the gate closed this can only pass if the recent logins are read without going
        // through the blocked executor.
        ASSERT_TRUE(waitFor([&] { return state() && !state()->recentLogins.isEmpty(); })) << answeredFirst;
        EXPECT_EQ(state()->busy, !answeredFirst);
        if (!answeredFirst) {
            release.set_value();
            ASSERT_TRUE(waitFor([&] { return state() && !state()->busy; }));
        }
        // Holds in both orders: loading the list must change recentLogins alone and keep the
        // error.
        EXPECT_EQ(state()->error, QStringLiteral("Неверное имя или пароль")) << answeredFirst;
        EXPECT_EQ(state()->recentLogins, (QStringList{QStringLiteral("petrova"), QStringLiteral("IVANOV")}));
    }
}

TEST_F(LoginTest, AcceptedLoginIsRememberedAndLeadsToFrom)
{
    model->submit(QStringLiteral("  ivanov "), QStringLiteral("pw"), QStringLiteral("/report-forms?x=1"));
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<AppUserLoginSucceeded>(model->state()); }));
    EXPECT_EQ(std::get<AppUserLoginSucceeded>(model->state()).from, QStringLiteral("/report-forms?x=1"));
    // The name is stored trimmed and moves to the front. The old "IVANOV" is dropped as the same
    // login, so petrova comes second and the list stays at two.
    EXPECT_EQ(logins->stored, (QStringList{QStringLiteral("ivanov"), QStringLiteral("petrova")}));
    EXPECT_FALSE(session->loginRequired());
}

TEST_F(LoginTest, FailedRememberingKeepsTheLogin)
{
    // Writing the list throws after the login was accepted. That must not turn the success into an
    // error or drop the session.
    logins->failSave = true;
    model->submit(QStringLiteral("ivanov"), QStringLiteral("pw"), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<AppUserLoginSucceeded>(model->state()); }));
    EXPECT_TRUE(session->currentSession().has_value());
}

TEST_F(LoginTest, SessionRules)
{
    // The implicit manager of a database without users cannot log out.
    backend->hasUsers = false;
    bool done = false;
    // Initializing the same service again replaces the session state from SetUp, so one test can
    // walk through several kinds of start.
    session->initialize(backend, [&](const std::optional<QString> &) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(session->isServiceManager());
    EXPECT_FALSE(session->showSessionUserLine());
    session->logout();
    EXPECT_TRUE(session->isServiceManager());

    // Through a server a lost login always asks for a new one.
    backend->alwaysRequired = true;
    backend->startSession = AppUserSession(7, QStringLiteral("Ivanov"), AppUserType::user);
    done = false;
    session->initialize(backend, [&](const std::optional<QString> &) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The backend still offers startSession, yet the lost login must leave no session behind and
    // ask for a new one.
    session->markUnauthorized();
    EXPECT_TRUE(session->loginRequired());
    EXPECT_FALSE(session->currentSession().has_value());

    // A start that fails leaves the service waiting and reports it.
    backend->failStartWith = QStringLiteral("connection refused");
    std::optional<QString> error;
    done = false;
    session->initialize(backend, [&](const std::optional<QString> &e) {
        error = e;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(error.has_value());
    EXPECT_FALSE(session->isInitialized());
}

// Suggestions match anywhere in the login and ignore case: "OV" is found in petrova, Ivanov and
// sidorov, while "iva" leaves only Ivanov.
TEST(LoginNameField, SuggestsRecentLoginsContainingTheText)
{
    AppUserLoginNameField field;
    EXPECT_FALSE(field.hasArrowMark()) << "no recent logins, no mark";
    field.setRecentLogins({QStringLiteral("petrova"), QStringLiteral("Ivanov"), QStringLiteral("sidorov")});
    EXPECT_TRUE(field.hasArrowMark());
    EXPECT_EQ(field.suggestions().size(), 3) << "all of them while blank";
    field.setText(QStringLiteral("OV"));
    EXPECT_EQ(field.suggestions(), (QStringList{QStringLiteral("petrova"), QStringLiteral("Ivanov"),
                                                QStringLiteral("sidorov")}));
    field.setText(QStringLiteral("iva"));
    EXPECT_EQ(field.suggestions(), QStringList{QStringLiteral("Ivanov")});
    bool finished = false;
    QObject::connect(&field, &AppUserLoginNameField::finished, [&] { finished = true; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns and does not take ownership, so the event can
    // live on the stack and the flag can be checked at once.
    QApplication::sendEvent(&field, &enter);
    EXPECT_TRUE(finished) << "Enter moves on to the password";
}

// Keys through the window, as the platform delivers them: a popup that
// grabs the keyboard sees them first.
void typeInto(QWindow *window, const char *text)
{
    // Keys go to the window and not to a widget, so the focus decides who receives them and the
    // field texts show where the typing landed.
    for (const char *c = text; *c; ++c)
        QTest::keyClick(window, *c);
}

// The suggestions under the login field must not take a click meant for the
// password field: the password then went into the login field in clear.
TEST(LoginNameField, AClickOnThePasswordFieldReachesItWhileSuggestionsAreShown)
{
    // The window lives on the stack and owns the widgets created below as its children, so they
    // are not deleted by hand.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new AppUserLoginNameField(&window);
    auto *password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(field);
    layout->addSpacing(40);
    layout->addWidget(password);
    layout->addStretch(1);
    window.resize(400, 300);
    window.show();
    // The window must be on screen before input is sent through its handle.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setRecentLogins({QStringLiteral("manager2"), QStringLiteral("petrova")});
    field->setFocus();
    // "man" matches manager2 but not petrova, so there is a suggestion to show while the next
    // click is made.
    typeInto(window.windowHandle(), "man");
    ASSERT_TRUE(waitFor([&] { return field->suggestionsShown(); }));
    EXPECT_EQ(field->text(), QStringLiteral("man"));

    // The click is sent to the window, so the centre of the password field has to be translated
    // into window coordinates.
    const QPoint at = password->mapTo(&window, password->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    typeInto(window.windowHandle(), "secret");

    EXPECT_EQ(field->text(), QStringLiteral("man")) << "nothing typed into the login field";
    EXPECT_EQ(password->text(), QStringLiteral("secret"));
    EXPECT_TRUE(password->hasFocus());
    EXPECT_FALSE(field->suggestionsShown()) << "the list goes with the focus";
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(password->displayText().contains(QStringLiteral("secret"))) << "masked";
}
