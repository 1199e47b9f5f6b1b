/*
 * Checks how the settings file is created, read, tidied and saved, comparing the bytes on disk as
 * well as the loaded values. Loading may rewrite the file: defaults are filled in, old layouts are
 * converted and clear passwords are hashed. Several tests therefore load twice, to show that the
 * first result is stable. Tests of parsing alone start from a JSON string through fromText. Each
 * test works in its own temporary directory, which serves as the program root and as the base for
 * relative storage paths.
 */
#include "shared/services/config/app_runtime_config.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "core/utils/crypto_utils.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <thread>
#include <gtest/gtest.h>

namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    QString root() const { return _dir.path(); }
    QString file() const { return appRuntimeConfigFilePath(root()); }

    // A failed ASSERT_TRUE leaves this helper but not the calling test. QFile flushes and closes
    // when it goes out of scope, so the bytes are on disk before the caller loads them.
    void writeFile(const QByteArray &bytes) const
    {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readFile() const
    {
        QFile f(file());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // The root is passed along because relative storage paths are resolved against it.
    AppRuntimeConfig fromText(const char *text) const { return AppRuntimeConfig::fromJson(Json::parse(text), root()); }

    QTemporaryDir _dir;
};

// The default year is the current one, so the expected text has to be built at run time.
QByteArray yearText()
{
    return QByteArray::number(QDate::currentDate().year());
}

// Starts with its indentation and ends with a comma because it is pasted between "logs" and "nsi";
// the comparison is byte for byte, so spaces count. Keys without a default value, such as "model"
// and "maxTokens", do not appear in a default file.
const char *kControlAiDefaults = R"(  "controlAi": {
    "enabled": false,
    "timeoutSeconds": 120,
    "maxUserCharsPerBatch": 28000,
    "allowInsecureTls": false,
    "streamResponses": true,
    "temperature": 0.2,
    "maxRetries": 1,
    "retryBackoffMs": 1500,
    "requestJsonResponseFormat": true,
    "disableThinking": false,
    "includeAxisNeighbors": true,
    "axisNeighborRadius": 3,
    "maxAxisNeighborsPerTable": 80
  },)";

// The exact default file: two spaces of indentation, empty containers on one line and no newline
// after the last brace. A new default key has to be added here at its place in the fixed order.
QByteArray firstStartBytes()
{
    return QByteArray("{\n  \"year\": ") + yearText() + R"(,
  "database": [],
  "logs": {
    "enabled": true,
    "filePath": "orvanta.log",
    "maxFileSizeKb": 1024,
    "remoteUrl": ""
  },
)" + kControlAiDefaults + R"(
  "nsi": {},
  "server": {
    "port": 17890,
    "bindHost": "0.0.0.0"
  },
  "serverClient": {}
})";
}

} // namespace

TEST_F(SettingsFileTest, FirstStartWritesTheDefaultFileByteForByte)
{
    const AppRuntimeConfig c = loadOrCreateAppRuntimeConfig(root());
    EXPECT_EQ(readFile(), firstStartBytes());
    EXPECT_EQ(c, AppRuntimeConfig::defaults());
    EXPECT_TRUE(c.databases.isEmpty());
    // With no storages there is nothing to point at, so the active path is unset and its key is
    // missing from the file.
    EXPECT_FALSE(c.activeDatabasePath.has_value());
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    // The mask drops the file type bits, leaving the permissions. The file can hold password
    // hashes and the token secret, so only its owner may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second load reads the same value and leaves the file alone.
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(root()), c);
    EXPECT_EQ(readFile(), firstStartBytes());
    EXPECT_EQ(QDir(root()).entryList(QDir::Files), QStringList{"orvanta.config.json"});
}

TEST_F(SettingsFileTest, FullFileIsWrittenInTheFixedOrder)
{
    // Loading replaces clear passwords with hashes, so the input already holds hashes, which pass
    // through unchanged and can be placed in the expected text.
    const QString hash = crypto::hashSecret("секрет", 1000);
    const QString admin = crypto::hashSecret("admin", 1000);
    // Keys out of order, an unknown key and the old name of the token secret.
    writeFile(QString(R"({
  "zzz": 1,
  "managerPassword": "%1",
  "adminModePassword": "%2",
  "updateKey": "  key-1  ",
  "userUi": {"manager": {"worksheetFreezeHeaders": false, "worksheetZoom": 1}},
  "recentAppUserLogins": ["ivanov", "petrov"],
  "serverClient": {"url": " http://srv:17890 "},
  "server": {"authToken": "tok", "webRoot": "site", "corsAllowedOrigins": [" http://a ", ""], "bindHost": "127.0.0.1", "port": 8080},
  "nsi": {"caFile": " /etc/ca.pem ", "baseUrl": " https://nsi.example/ ", "userKey": " nsi "},
  "controlAi": {"enabled": true, "model": "m", "chatCompletionsUrl": "http://ai", "apiKeyFile": "k.txt",
                "methodologyFile": "met.md", "temperature": 1, "maxTokens": 500, "streamResponses": false},
  "logs": {"enabled": false, "filePath": "x.log", "maxFileSizeKb": 10, "remoteUrl": "http://log"},
  "activeSubReportId": 3,
  "activeDatabasePath": "db2",
  "database": [{"path": "db1", "title": "Первая"}, {"title": "Вторая", "path": "/data/db2"}],
  "year": 2024
})")
                  .arg(hash, admin)
                  .toUtf8());
    const AppRuntimeConfig c = loadOrCreateAppRuntimeConfig(root());
    // Saved explicitly, so the bytes compared below come from the save whether or not the load
    // rewrote the file.
    saveAppRuntimeConfig(root(), c);
    // Besides the order, this shows what reading changes. "db1" becomes an absolute path under the
    // root, the address, key and login texts lose their outer spaces, "authToken" turns into
    // "jwtSecret", the empty CORS entry and "zzz" disappear, and the preferences under "manager"
    // move up into "userUi". Whole numbers in fractional fields are written as 1.0. The active
    // path "db2" resolves to the root's own db2, not to /data/db2, and is kept although it matches
    // no storage.
    const QByteArray expected = QString(R"({
  "year": 2024,
  "database": [
    {
      "title": "Первая",
      "path": "%1/db1"
    },
    {
      "title": "Вторая",
      "path": "/data/db2"
    }
  ],
  "activeDatabasePath": "%1/db2",
  "activeSubReportId": 3,
  "logs": {
    "enabled": false,
    "filePath": "x.log",
    "maxFileSizeKb": 10,
    "remoteUrl": "http://log"
  },
  "controlAi": {
    "enabled": true,
    "chatCompletionsUrl": "http://ai",
    "model": "m",
    "apiKeyFile": "k.txt",
    "methodologyFile": "met.md",
    "timeoutSeconds": 120,
    "maxUserCharsPerBatch": 28000,
    "allowInsecureTls": false,
    "streamResponses": false,
    "temperature": 1.0,
    "maxTokens": 500,
    "maxRetries": 1,
    "retryBackoffMs": 1500,
    "requestJsonResponseFormat": true,
    "disableThinking": false,
    "includeAxisNeighbors": true,
    "axisNeighborRadius": 3,
    "maxAxisNeighborsPerTable": 80
  },
  "nsi": {
    "userKey": "nsi",
    "baseUrl": "https://nsi.example/",
    "caFile": "/etc/ca.pem"
  },
  "server": {
    "port": 8080,
    "bindHost": "127.0.0.1",
    "jwtSecret": "tok",
    "webRoot": "site",
    "corsAllowedOrigins": [
      "http://a"
    ]
  },
  "serverClient": {
    "url": "http://srv:17890"
  },
  "recentAppUserLogins": [
    "ivanov",
    "petrov"
  ],
  "userUi": {
    "worksheetZoom": 1.0,
    "worksheetFreezeHeaders": false
  },
  "updateKey": "key-1",
  "managerPassword": "%2",
  "adminModePassword": "%3"
})")
                                  .arg(QDir(root()).absolutePath(), hash, admin)
                                  .toUtf8();
    EXPECT_EQ(readFile(), expected);
    // What is written reads back as the same value.
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(root()), c);
}

TEST_F(SettingsFileTest, OlderLayoutsAreRewrittenOnLoad)
{
    // Loading alone must drop the unknown key and add the missing sections; nothing is saved
    // explicitly here.
    writeFile(R"({"year": 2023, "database": [], "extra": true})");
    AppRuntimeConfig c = loadOrCreateAppRuntimeConfig(root());
    QByteArray expected = firstStartBytes();
    // Apart from the year, the rewritten file equals a default one, so the default text is reused
    // with that one value swapped.
    expected.replace("\"year\": " + yearText(), "\"year\": 2023");
    EXPECT_EQ(readFile(), expected);

    // The three leading bytes are a UTF-8 byte order mark, which the reader has to accept.
    // "databaseName" marks the old layout with a single database.
    writeFile("\xEF\xBB\xBF{\"databaseName\": \"old\", \"logs\": {}, \"activeDatabasePath\": \"/x\"}");
    c = loadOrCreateAppRuntimeConfig(root());
    ASSERT_EQ(c.databases.size(), 1);
    EXPECT_EQ(c.databases[0].title, QStringLiteral("Основная база"));
    EXPECT_EQ(c.databases[0].path, QDir(root()).absolutePath());
    // In the old layout the given "/x" is not used: the one storage created from it sits at the
    // root, and the active path follows it.
    EXPECT_EQ(c.activeDatabasePath, QDir(root()).absolutePath());
    // Starting with the brace proves that the byte order mark was not written back.
    EXPECT_TRUE(readFile().startsWith("{\n"));
    EXPECT_FALSE(readFile().contains("databaseName"));
}

TEST_F(SettingsFileTest, BadFilesFailWithoutBeingChanged)
{
    // In the second case the text {"year": has 8 characters and a space follows, 9 in all, so the
    // input ends where a tenth is expected and the message reports position 10.
    struct Case {
        QByteArray content;
        QString message; // "%1" stands for the file; empty: any message
    };
    // The message names the file (and the key) before the reason, in words;
    // the JSON library's own text is left for the log.
    const Case cases[] = {
        {"[1, 2]", "Invalid orvanta.config.json: root must be object"},
        {"{\"year\": ", "Файл настроек %1: некорректный JSON (строка 1, позиция 10)"},
        {"{\"logs\": {\"maxFileSizeKb\": \"10\"}}", {}},
        {"{\"logs\": {\"enabled\": 1}}", "Файл настроек %1, ключ logs.enabled: ожидается логическое значение"},
        {"{\"title\": \"\xff\xfe\"}", {}},
    };
    const QString file = appRuntimeConfigFilePath(root());
    for (const auto &c : cases) {
        writeFile(c.content);
        try {
            loadOrCreateAppRuntimeConfig(root());
            // Does not end the loop pass, so the check that the file is unchanged still runs.
            ADD_FAILURE() << c.content.constData();
        } catch (const AppError &e) {
            if (!c.message.isEmpty()) {
                // QString::arg needs a place marker, so a message without "%1" is compared as it
                // stands.
                EXPECT_EQ(e.message(), c.message.contains(QLatin1String("%1")) ? c.message.arg(file) : c.message);
            }
            // For the cases with an empty expected message this is the only check on the text.
            EXPECT_FALSE(e.message().contains(QStringLiteral("json.exception"))) << e.message().toStdString();
        }
        // Writing defaults over an unreadable file would destroy the user's settings, so a failed
        // load must leave every byte in place.
        EXPECT_EQ(readFile(), c.content);
    }
}

// Wrong types in these sections fall back to defaults without an error, unlike those in "logs",
// which make the load fail in the test above. Strings are not converted to numbers or booleans,
// and a number is not taken as a boolean.
TEST_F(SettingsFileTest, IllTypedValuesReadAsTheirDefaults)
{
    const int now = QDate::currentDate().year();
    struct Case {
        const char *json;
        // One check captures the current year, so a plain function pointer would not do.
        std::function<bool(const AppRuntimeConfig &)> check;
    };
    // Fractions are cut, not rounded: 45.9 seconds gives 45. Zero is refused for the timeout but
    // valid for the retries. Logins are trimmed, compared without regard to case and limited to
    // five: "a", " A ", "", "b", "c", 5, "d", "e", "f" keeps a, b, c, d, e, as " A " repeats "a",
    // the empty text and the number are skipped, and "f" comes too late. Zoom is held between 0.1
    // and 4.0. The old token name is used only if "jwtSecret" gives no text. Passwords keep their
    // outer spaces, but a blank one counts as unset.
    const Case cases[] = {
        {R"({"year": 2024.9})", [](auto &c) { return c.year == 2024; }},
        {R"({"year": "2024"})", [now](auto &c) { return c.year == now; }},
        {R"({"activeSubReportId": 3.7})", [](auto &c) { return c.activeSubReportId == 3; }},
        {R"({"activeSubReportId": "3"})", [](auto &c) { return !c.activeSubReportId; }},
        {R"({"controlAi": {"timeoutSeconds": 0}})", [](auto &c) { return c.controlAi.timeoutSeconds == 120; }},
        {R"({"controlAi": {"timeoutSeconds": "30"}})", [](auto &c) { return c.controlAi.timeoutSeconds == 120; }},
        {R"({"controlAi": {"timeoutSeconds": 45.9}})", [](auto &c) { return c.controlAi.timeoutSeconds == 45; }},
        {R"({"controlAi": {"temperature": -1}})", [](auto &c) { return c.controlAi.temperature == 0.2; }},
        {R"({"controlAi": {"maxRetries": 0, "axisNeighborRadius": -1}})",
         [](auto &c) { return c.controlAi.maxRetries == 0 && c.controlAi.axisNeighborRadius == 3; }},
        {R"({"controlAi": {"enabled": "true", "streamResponses": 0}})",
         [](auto &c) { return !c.controlAi.enabled && c.controlAi.streamResponses; }},
        {R"({"controlAi": [1]})", [](auto &c) { return c.controlAi == ControlAiConfig{}; }},
        {R"({"server": {"port": "x", "bindHost": "  ", "webRoot": 5}})",
         [](auto &c) { return c.server == ServerConfig{}; }},
        {R"({"server": {"port": 70000.5}})", [](auto &c) { return c.server.port == 70000; }},
        {R"({"server": {"jwtSecret": " s ", "authToken": "old"}})", [](auto &c) { return c.server.jwtSecret == "s"; }},
        {R"({"server": {"jwtSecret": 1, "authToken": " old "}})", [](auto &c) { return c.server.jwtSecret == "old"; }},
        {R"({"nsi": "key", "serverClient": {"url": 1}})",
         [](auto &c) { return c.nsi.userKey.isEmpty() && !c.serverClient.isConfigured(); }},
        {R"({"recentAppUserLogins": ["a", " A ", "", "b", "c", 5, "d", "e", "f"]})",
         [](auto &c) { return c.recentAppUserLogins == QStringList{"a", "b", "c", "d", "e"}; }},
        {R"({"recentAppUserLogins": "a"})", [](auto &c) { return c.recentAppUserLogins.isEmpty(); }},
        {R"({"userUi": {"manager": {"worksheetZoom": 9}}})", [](auto &c) { return c.userUi.worksheetZoom == 4.0; }},
        {R"({"userUi": {"worksheetZoom": 0.01}})", [](auto &c) { return c.userUi.worksheetZoom == 0.1; }},
        {R"({"userUi": {"worksheetFreezeHeaders": "yes"}})", [](auto &c) { return !c.userUi.hasAnyPreference(); }},
        {R"({"userUi": {"ivanov": 1, "petrov": {"worksheetFreezeHeaders": true}}})",
         [](auto &c) { return c.userUi.worksheetFreezeHeaders == true; }},
        {R"({"userUi": {"manager": null, "x": {"worksheetZoom": 2}}})", [](auto &c) { return c.userUi.worksheetZoom == 2.0; }},
        {R"({"updateKey": "  k  ", "managerPassword": "  p  "})",
         [](auto &c) { return c.updateKey == "k" && c.managerPassword == "  p  "; }},
        {R"({"managerPassword": 5, "adminModePassword": "   "})",
         [](auto &c) { return c.managerPassword.isEmpty() && c.adminModePassword.isEmpty(); }},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(c.check(fromText(c.json))) << c.json;
}

TEST_F(SettingsFileTest, LeftOutValuesAreNotWritten)
{
    // Values that say nothing count as absent: zero tokens, empty lists and blank texts. "webRoot"
    // is left out for "web", though the fixed-order test writes it for "site".
    AppRuntimeConfig c = fromText(R"({"controlAi": {"maxTokens": 0}, "server": {"webRoot": "web", "corsAllowedOrigins": []},
                                      "recentAppUserLogins": [], "userUi": {}, "updateKey": "", "activeDatabasePath": " "})");
    const QByteArray text = json::dumpIndented(c.toJson());
    // The names are searched for as bare text in the whole output, so they may not occur inside
    // another key or value either.
    for (const char *key : {"maxTokens", "webRoot", "corsAllowedOrigins", "recentAppUserLogins", "userUi", "updateKey",
                            "managerPassword", "activeDatabasePath", "activeSubReportId", "jwtSecret"})
        EXPECT_FALSE(text.contains(key)) << key;
}

TEST_F(SettingsFileTest, StoragesAndTheActiveOne)
{
    const QString base = QDir(root()).absolutePath();
    // Three of the five entries are dropped: one has a blank title, one is not an object and one
    // has an empty path. The JSON text "sub\\db\\..\\data\\" decodes to single backslashes, which
    // are read as separators, and db with the following ".." cancels out, leaving sub/data under
    // the root.
    AppRuntimeConfig c = fromText(R"({"database": [{"title": "  ", "path": "a"}, 5, {"title": "Б", "path": ""},
                                                    {"title": " Rel ", "path": "sub\\db\\..\\data\\"},
                                                    {"title": "Abs", "path": "/srv/x/"}]})");
    ASSERT_EQ(c.databases.size(), 2);
    EXPECT_EQ(c.databases[0], (DatabaseStorageEntry{"Rel", base + "/sub/data"}));
    EXPECT_EQ(c.databases[1], (DatabaseStorageEntry{"Abs", "/srv/x"}));
    // No active path was given, so the first storage kept becomes the active one.
    EXPECT_EQ(c.activeDatabasePath, base + "/sub/data");
    EXPECT_EQ(c.resolvedActiveEntry(root()).title, "Rel");

    // Set directly, without passing through the parser, so the lookup has to normalise the path
    // itself: "/srv/x/./" still finds "/srv/x".
    c.activeDatabasePath = "/srv/x/./";
    EXPECT_EQ(c.resolvedActiveEntry(root()).title, "Abs");
    // Roots compare case-sensitively on this platform.
    c.activeDatabasePath = "/SRV/x";
    // Without a match the first entry is used, so a stale active path does not stop the program
    // from finding a storage.
    EXPECT_EQ(c.resolvedActiveEntry(root()).title, "Rel");
    // An active path that matches nothing is kept as it is.
    c = fromText(R"({"database": [{"title": "A", "path": "/a"}], "activeDatabasePath": "/nowhere"})");
    EXPECT_EQ(c.activeDatabasePath, "/nowhere");
    EXPECT_EQ(c.resolvedActiveEntry(root()).path, "/a");

    // With no entries there is no first one to fall back on, and the lookup throws.
    c.databases.clear();
    try {
        c.resolvedActiveEntry(root());
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), "databases is empty");
        EXPECT_EQ(e.kind(), AppError::Kind::State);
    }
}

TEST_F(SettingsFileTest, SavingWithoutPreferencesKeepsThoseOfTheFile)
{
    writeFile(R"({"logs": {}, "userUi": {"manager": {"worksheetZoom": 1.5}}})");
    AppRuntimeConfig c = loadOrCreateAppRuntimeConfig(root());
    // Clears the preferences in memory only; the file still holds a zoom of 1.5.
    c.userUi = {};
    c.year = 2030;
    // Empty preferences mean "not given", so the save takes over those already in the file. A
    // caller therefore cannot erase them by saving an empty value.
    saveAppRuntimeConfig(root(), c);
    const AppRuntimeConfig back = loadOrCreateAppRuntimeConfig(root());
    EXPECT_EQ(back.year, 2030);
    EXPECT_EQ(back.userUi.worksheetZoom, 1.5);
    EXPECT_EQ(back.userUi.resolvedWorksheetZoom(), 1.5);
    // An unset zoom resolves to 1.0, while the field itself stays unset.
    EXPECT_EQ(UserUiConfig{}.resolvedWorksheetZoom(), 1.0);
}

TEST_F(SettingsFileTest, PasswordsInClearAreReplacedByTheirHash)
{
    // The outer spaces belong to the password: the checks below accept it with them and refuse it
    // without.
    writeFile(R"({"logs": {}, "managerPassword": " m pass ", "adminModePassword": "adm"})");
    const AppRuntimeConfig c = loadOrCreateAppRuntimeConfig(root());
    ASSERT_TRUE(crypto::isHashedSecret(c.managerPassword));
    ASSERT_TRUE(crypto::isHashedSecret(c.adminModePassword));
    EXPECT_TRUE(crypto::verifySecret(" m pass ", c.managerPassword));
    EXPECT_FALSE(crypto::verifySecret("m pass", c.managerPassword));
    EXPECT_TRUE(crypto::verifySecret("adm", c.adminModePassword));
    const QByteArray text = readFile();
    // Searched for without the outer spaces, so a trimmed copy of the password would be found as
    // well.
    EXPECT_FALSE(text.contains("m pass"));
    // The quotes are needed because the key "adminModePassword" itself contains "adm".
    EXPECT_FALSE(text.contains("\"adm\""));
    // The stored hash is read back as it is, not hashed again.
    EXPECT_EQ(loadOrCreateAppRuntimeConfig(root()), c);
    EXPECT_EQ(readFile(), text);
}

TEST_F(SettingsFileTest, CopyWithChangesOnlyWhatIsGiven)
{
    AppRuntimeConfig c = fromText(R"({"year": 2024, "activeSubReportId": 7, "updateKey": "u",
                                      "database": [{"title": "A", "path": "/a"}]})");
    // A field left unset keeps the old value, so it cannot also mean "make this empty"; that takes
    // a separate flag.
    AppRuntimeConfigChanges changes;
    changes.year = 2025;
    changes.activeSubReportId = 9;
    // Set together with a new id to fix which one wins: the flag does, and the 9 is ignored.
    changes.clearActiveSubReportId = true;
    const AppRuntimeConfig next = c.copyWith(changes);
    EXPECT_EQ(next.year, 2025);
    EXPECT_FALSE(next.activeSubReportId.has_value());
    EXPECT_EQ(next.updateKey, "u");
    EXPECT_EQ(next.databases, c.databases);
    EXPECT_EQ(next.activeDatabasePath, c.activeDatabasePath);
    EXPECT_EQ(c.copyWith({}), c);
}

// Eight threads save ten times each to the same path, so a file written in place could be read
// half finished or mixed. Which thread comes last is open, so the test accepts any year from 2000
// to 2007.
TEST_F(SettingsFileTest, OverlappingSavesLeaveOneWholeFile)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The index is captured by value because the loop changes it while the threads run. Each
        // thread has its own configuration, so the file is what they compete for.
        threads.emplace_back([this, i] {
            AppRuntimeConfig c = AppRuntimeConfig::defaults();
            c.year = 2000 + i;
            for (int k = 0; k < 10; ++k)
                saveAppRuntimeConfig(root(), c);
        });
    }
    // The threads use the fixture and its directory, so they have to end before the result is read
    // and before the test returns; destroying a std::thread that was not joined ends the program.
    for (auto &t : threads)
        t.join();
    const AppRuntimeConfig back = loadOrCreateAppRuntimeConfig(root());
    EXPECT_GE(back.year, 2000);
    EXPECT_LT(back.year, 2008);
    // Hidden files are listed too, so a temporary file left by any of the 80 saves would be
    // noticed.
    EXPECT_EQ(QDir(root()).entryList(QDir::Files | QDir::Hidden), QStringList{"orvanta.config.json"});
}

TEST(NsiConfigTest, TheRegisterAddressDefaultsToTheFederalService)
{
    NsiConfig nsi;
    EXPECT_EQ(nsi.resolvedBaseUrl(), QStringLiteral("https://nsi.rosminzdrav.ru"));
    // Outer spaces and both trailing slashes go when the address is resolved. Reading the file
    // only trims, which is why the saved address in the fixed-order test keeps its slash.
    nsi.baseUrl = QStringLiteral("  https://127.0.0.1:8443//  ");
    EXPECT_EQ(nsi.resolvedBaseUrl(), QStringLiteral("https://127.0.0.1:8443"));
    // Wrong types give the default configuration here as well, without an exception.
    EXPECT_EQ(NsiConfig::fromJson(Json::parse(R"({"baseUrl": 5, "caFile": ["x"]})")), NsiConfig{});
}
