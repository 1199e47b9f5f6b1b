/*
 * Checks three client rules by plain calls: which config fields go into a session patch, which
 * screen name a path gets, and what the home screen's version corner shows after a check. The
 * first two compare results with literal expectations. The third runs the check against a scripted
 * source whose fields decide what is returned or thrown. One source serves several checks in a
 * row, so later steps in a test build on fields set earlier.
 */
#include "client/home_version_check.h"
#include "client/remote_session_wire.h"
#include "client/window_location_for_path.h"
#include "support/json_value.h"

#include <gtest/gtest.h>

namespace {

// The body the client sends, read back from its text.
JsonValue patchBody(const AppRuntimeConfig &requested, const AppRuntimeConfig &held)
{
    // Both sides of the expectations are parsed into JsonValue, so they are compared as values and
    // not as text.
    return JsonValue::parse(json::dumpCompact(*remoteSessionPatchBody(requested, held)).toStdString());
}

} // namespace

TEST(RemoteSessionPatch, SendsOnlyWhatDiffers)
{
    // Each case copies this state and changes only what it tests, so the expected body is exactly
    // the difference.
    AppRuntimeConfig held = AppRuntimeConfig::defaults();
    held.year = 2025;
    held.activeDatabasePath = QStringLiteral("/srv/db");
    held.activeSubReportId = 4;
    AppRuntimeConfig year = held;
    year.year = 2024;
    EXPECT_EQ(patchBody(year, held), JsonValue::parse(R"({"year":2024})"));
    AppRuntimeConfig annual = held;
    // Clearing a field is a change too: going from 4 to nothing is sent as an explicit null,
    // because a missing key is what an unchanged field gives.
    annual.activeSubReportId.reset();
    EXPECT_EQ(patchBody(annual, held), JsonValue::parse(R"({"activeSubReportId":null})"));
    AppRuntimeConfig storage = held;
    storage.activeDatabasePath = QStringLiteral("/srv/other");
    storage.activeSubReportId = 5;
    EXPECT_EQ(patchBody(storage, held),
              JsonValue::parse(R"({"activeDatabasePath":"/srv/other","activeSubReportId":5})"));
    EXPECT_EQ(patchBody(held, held), JsonValue::object()) << "nothing changed: an empty object";
}

TEST(WindowLocationForPath, NamesScreensByTheirPath)
{
    // Outer spaces and a trailing slash do not matter, and a longer path takes the name of its
    // leading part, as "/indicators/output/x" does. The match ends at a whole segment, so
    // "/report-formsx" has no name, and a more specific form such as
    // "/indicator-methodologies/5/editor" wins over its parent.
    const struct {
        const char *path;
        std::optional<QString> name;
    } cases[] = {
        {"/", std::nullopt},
        {"", std::nullopt},
        {"/report-forms/", QStringLiteral("Отчётные формы")},
        {" /report-forms ", QStringLiteral("Отчётные формы")},
        {"/indicators/output/x", QStringLiteral("Показатели")},
        {"/indicator-methodologies/5/editor", QStringLiteral("Редактор методики показателей")},
        {"/indicator-methodologies", QStringLiteral("Методика расчёта показателей")},
        {"/summary-reports/3/forms", QStringLiteral("Сводный отчёт")},
        {"/summary-reports/table/3/9", QStringLiteral("Таблица сводного отчёта")},
        {"/form-data-entry/table/1/2", QStringLiteral("Таблица отчётной формы")},
        {"/form-data-entry", QStringLiteral("Заполнение и контроль отчётных форм")},
        {"/report-formsx", std::nullopt},
        {"/nowhere", std::nullopt},
        {"/login", QStringLiteral("Вход")},
        {"/methodology-conversion", QStringLiteral("Методички → Markdown")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orvantaWindowLocationForPath(QString::fromUtf8(c.path)), c.name) << c.path;
}

namespace {

// The fields are read at each call, so a test can change them between two checks.
class ScriptedVersionSource : public HomeVersionSource {
public:
    QString version = QStringLiteral("1.3.14");
    bool versionFails = false;
    std::optional<QString> pack;
    // Left empty, it makes fetchManifests throw, so a fresh source behaves like an unreachable
    // server.
    std::optional<PublishedVersion> program;
    std::optional<PublishedVersion> year;
    bool yearFails = false;

    QString programVersion() override
    {
        if (versionFails)
            throw std::runtime_error("no version");
        return version;
    }
    QString programBuildNumber() override { return QStringLiteral("7"); }
    std::optional<QString> installedPackVersion(int) override { return pack; }
    PublishedManifests fetchManifests(int) override
    {
        if (!program)
            throw std::runtime_error("unreachable");
        // A failing year fails the whole fetch, so the program manifest is lost with it. This is
        // reached only when a program version is set.
        if (yearFails)
            throw std::runtime_error("500");
        return {*program, year};
    }
    // Uses the real comparison, so the update flags follow the same ordering that DottedVersions
    // tests.
    bool isPublishedVersionNewer(const QString &p, const QString &c) override { return dottedVersionNewer(p, c); }
};

} // namespace

TEST(HomeVersionCheck, NoManifestShowsTheVersionAndNoUpdates)
{
    ScriptedVersionSource source;
    QString warning;
    const HomeVersionCornerState state = runHomeVersionCheck(source, 2025, &warning);
    EXPECT_EQ(state.programLabel, QStringLiteral("1.3.14")) << "without the build number";
    // No pack is set in the source, so this is the label shown when the installed version is
    // unknown.
    EXPECT_EQ(state.packLabel, QStringLiteral("1.0.0"));
    EXPECT_EQ(state.statusLine, QStringLiteral("нет обновлений"));
    EXPECT_FALSE(state.updateAvailable());
    EXPECT_FALSE(warning.isEmpty());
    // What the corner of this build shows: the built-in source has no update server.
    BuiltInHomeVersionSource builtIn;
    EXPECT_EQ(runHomeVersionCheck(builtIn, 2025).statusLine, QStringLiteral("нет обновлений"));
}

TEST(HomeVersionCheck, PublishedVersionsAndTheUpdateText)
{
    ScriptedVersionSource source;
    // Older than 1.3.14, because 9 is less than 14 as a number, although as text "1.3.9" would
    // sort later.
    source.program = PublishedVersion{QStringLiteral("1.3.9"), std::nullopt};
    HomeVersionCornerState none = runHomeVersionCheck(source, 2025);
    // Once the manifests are fetched, the label gains the build number.
    EXPECT_EQ(none.programLabel, QStringLiteral("1.3.14+7"));
    EXPECT_FALSE(none.statusLine.has_value());
    EXPECT_EQ(homeVersionUpdateText(none, 2025),
              QStringLiteral("Обновления не обнаружены (программа 1.3.14, база 1.0.0)."));

    // The spaces around the notes are deliberate: the expected text below has them trimmed.
    source.program = PublishedVersion{QStringLiteral("1.4.0"), QStringLiteral(" Исправления ")};
    source.year = PublishedVersion{QStringLiteral("1.0.0"), QStringLiteral("Формы 2025")};
    const HomeVersionCornerState both = runHomeVersionCheck(source, 2025);
    EXPECT_TRUE(both.programUpdateAvailable);
    EXPECT_TRUE(both.packUpdateAvailable) << "no installed pack known: any published one is newer";
    EXPECT_EQ(homeVersionUpdateText(both, 2025),
              QStringLiteral("Доступно обновление программы: 1.4.0 (текущая версия: 1.3.14).\n\nИсправления\n\n"
                             "Доступно обновление методологии за 2025 год: 1.0.0 (локальный пакет: 1.0.0).\n\n"
                             "Формы 2025"));

    // The program manifest still offers 1.4.0, yet the failed fetch hides that update as well.
    source.yearFails = true;
    EXPECT_EQ(runHomeVersionCheck(source, 2025).statusLine, QStringLiteral("нет обновлений"));
    source.versionFails = true;
    const HomeVersionCornerState blind = runHomeVersionCheck(source, 2025);
    EXPECT_EQ(blind.statusLine, QStringLiteral("нет обновлений"));
    EXPECT_EQ(blind.programLabel, QStringLiteral("…"));
}

TEST(HomeVersionCheck, DottedVersions)
{
    // Parts compare as numbers, so 10 beats 9. A missing part counts as zero, which makes 1.2.0
    // equal to 1.2 and therefore not newer. An empty current version is older than 1.0.0, while an
    // empty published one is not newer than 1.0.
    EXPECT_TRUE(dottedVersionNewer(QStringLiteral("1.10"), QStringLiteral("1.9")));
    EXPECT_FALSE(dottedVersionNewer(QStringLiteral("1.2.0"), QStringLiteral("1.2")));
    EXPECT_TRUE(dottedVersionNewer(QStringLiteral("1.0.0"), QString()));
    EXPECT_FALSE(dottedVersionNewer(QString(), QStringLiteral("1.0")));
}
