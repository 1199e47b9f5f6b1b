/*
 * Checks the small rules around a session that need no user interface: reading it from a server's
 * JSON, keeping the recent logins, and switching the admin mode. JSON is parsed and turned into an
 * AppUserSession, or refused with an AppError. Recent logins go through a pure list function
 * first, then through a service that stores them in the settings file under the application root.
 * The admin mode is tested in two halves, the password comparison as a static function and the
 * change signal on an object.
 */
#include "features/app_user_session/data/app_user_session_wire.h"
#include "shared/data/json.h"
#include "features/app_user_session/data/recent_app_user_logins_service.h"
#include "features/app_user_session/domain/admin_mode_service.h"

#include "core/utils/app_error.h"
#include "core/utils/crypto_utils.h"
#include "shared/services/config/app_runtime_config.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(AppUserSessionWire, AuthUserReadsAsSession)
{
    const AppUserSession manager = appUserSessionFromAuthUser(json::parse(QStringLiteral(R"({"isServiceManager":true})")));
    EXPECT_TRUE(manager.isServiceManager());

    const AppUserSession user = appUserSessionFromAuthUser(json::parse(QStringLiteral(
        R"({"id":5,"login":"Петрова","userType":"supervisor","administrationIds":[3,1],"summaryReportIds":[9]})")));
    EXPECT_EQ(user.id(), 5);
    EXPECT_EQ(user.login(), QStringLiteral("Петрова"));
    EXPECT_TRUE(user.isSupervisor());
    EXPECT_EQ(user.summaryReportIds(), QList<qint64>{9});

    // A missing login is accepted and reads as empty, unlike a missing id below.
    const AppUserSession plain = appUserSessionFromAuthUser(json::parse(QStringLiteral(R"({"id":6,"userType":"admin"})")));
    EXPECT_EQ(plain.userType(), AppUserType::user) << "any other type is a plain user";
    EXPECT_TRUE(plain.login().isEmpty());

    // The id must be a whole JSON number: a missing one, a string, a fraction and an array in
    // place of the object all end in the same message. An exception of another type would leave
    // the loop and fail the test.
    for (const char *bad : {R"({"login":"x"})", R"({"id":"5"})", R"({"id":1.5})", R"([])"}) {
        try {
            appUserSessionFromAuthUser(json::parse(QString::fromUtf8(bad)));
            ADD_FAILURE() << bad;
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("auth user id missing")) << bad;
        }
    }
    EXPECT_TRUE(authAnswerUser(json::parse(QStringLiteral("{}"))).empty());
}

TEST(RecentAppUserLogins, NewestFirstFiveAtMostWithoutCaseRepeats)
{
    // The list is already at its limit of five. "Ivanov" replaces "IVANOV" and takes the front
    // with its new spelling, so nothing else falls out.
    EXPECT_EQ(RecentAppUserLoginsService::withLogin(
                  {QStringLiteral("petrova"), QStringLiteral("IVANOV"), QStringLiteral("sidorov"), QStringLiteral("a"),
                   QStringLiteral("b")},
                  QStringLiteral("Ivanov")),
              (QStringList{QStringLiteral("Ivanov"), QStringLiteral("petrova"), QStringLiteral("sidorov"),
                           QStringLiteral("a"), QStringLiteral("b")}));
    // The name is trimmed before it is added. Here nothing repeats, so six entries would result
    // and the last one, "e", is cut.
    EXPECT_EQ(RecentAppUserLoginsService::withLogin(
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                   QStringLiteral("e")},
                  QStringLiteral(" new ")),
              (QStringList{QStringLiteral("new"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("d")}))
        << "the oldest goes";
}

TEST(RecentAppUserLogins, SettingsFileKeepsOnlyTheListChanged)
{
    QTemporaryDir dir;
    AppRuntimeConfig settings = loadOrCreateAppRuntimeConfig(dir.path());
    // A value unrelated to the logins, written first. Reading it back at the end shows that
    // remembering a login rewrites the file without losing other settings.
    settings.year = 2031;
    saveAppRuntimeConfig(dir.path(), settings);
    const RecentAppUserLoginsService service = RecentAppUserLoginsService::forApplicationRoot(dir.path());
    service.rememberSuccessfulLogin(QStringLiteral("ivanov"));
    // A blank login is ignored: it neither enters the list nor clears it.
    service.rememberSuccessfulLogin(QStringLiteral("  "));
    service.rememberSuccessfulLogin(QStringLiteral("petrova"));
    EXPECT_EQ(service.loadRecentLogins(), (QStringList{QStringLiteral("petrova"), QStringLiteral("ivanov")}));
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(dir.path()).year, 2031);

    const RecentAppUserLoginsService none = RecentAppUserLoginsService::forApplicationRoot(QStringLiteral(" "));
    // A root of blanks counts as no root. Remembering must then do nothing quietly instead of
    // throwing.
    none.rememberSuccessfulLogin(QStringLiteral("x"));
    EXPECT_TRUE(none.loadRecentLogins().isEmpty()) << "no application root: nothing kept";
}

TEST(AdminModeService, PasswordOfTheInstallationSwitchesItOn)
{
    const QString hashed = crypto::hashSecret(QStringLiteral("tайна-1"), 1000);
    struct Case {
        QString stored;
        QString input;
        bool accepted;
    };
    // The stored password may be a hash or clear text, and both are accepted. The input is trimmed
    // before the comparison, but case counts. With nothing stored no input matches, not even an
    // empty one, so an installation without a password cannot enter the mode this way.
    const QList<Case> cases = {
        {QString(), QString(), false},
        {QString(), QStringLiteral("anything"), false},
        {hashed, QStringLiteral("tайна-1"), true},
        {hashed, QStringLiteral("  tайна-1 "), true},
        {hashed, QStringLiteral("Tайна-1"), false},
        {hashed, QString(), false},
        {QStringLiteral("clear"), QStringLiteral(" clear"), true},
        {QStringLiteral("clear"), QStringLiteral("clea"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AdminModeService::storedPasswordMatches(c.input, c.stored), c.accepted) << c.input.toStdString();
}

TEST(AdminModeService, NotifiesOnlyOnAFlip)
{
    AdminModeService service(QStringLiteral("x"));
    int notices = 0;
    QObject::connect(&service, &AdminModeService::changed, [&] { ++notices; });
    // The mode starts switched off, so switching it off again changes nothing and sends no signal.
    service.disableAdminMode();
    EXPECT_EQ(notices, 0);
    // Two calls make one change: the count goes from 0 to 1 here and reaches 2 only when the mode
    // is switched off.
    service.enable();
    service.enable();
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(service.isAdminMode());
    service.disableAdminMode();
    EXPECT_EQ(notices, 2);
}
