/*
 * Checks the rules by which an update is recognised and found: comparing version texts, building
 * addresses below the update root, and reading manifests into typed values. Nothing is fetched;
 * manifest texts pass through the same JSON reader as real answers. Addresses in a manifest are
 * resolved against UpdateConstants, so the root given there decides the expected results.
 */
#include "core/utils/app_error.h"
#include "shared/data/json_holder.h"
#include "features/updates/data/update_manifests.h"
#include "features/updates/data/updates_wire.h"
#include "features/updates/domain/update_versions.h"

#include <gtest/gtest.h>

namespace {

const QString kRoot = QStringLiteral("https://updates.test/update/");
// Capitals on purpose: the reader is expected to return the hash in lower case.
const std::string kHash(64, 'A');

// The manifest's text read as the update check reads it.
JsonHolder object(const char *text)
{
    return updates_wire::manifestFromText(QByteArray(text), QStringLiteral("bin"));
}

} // namespace

TEST(UpdateVersionsTest, PublishedNewerAndProgramMatchCases)
{
    // Numbers in a full version compare as numbers, so 1.10.0 beats 1.9.0, and build metadata
    // after the plus is ignored. A release beats its own beta, and a numeric suffix ranks below a
    // word. With only two parts, 2024.2 beats 2024.10, which is text order. An empty published
    // version is never newer, while an empty installed one is older than 1.0.0.
    const struct {
        const char *published, *installed;
        bool newer;
    } newer[] = {
        {"1.10.0", "1.9.0", true},       {"1.4.0+12", "1.4.0", false}, {"1.4.0", "1.4.0-beta.2", true},
        {"1.4.0-beta.10", "1.4.0-beta.9", true}, {"", "1.0.0", false}, {"1.0.0", "", true},
        {"2024.2", "2024.10", true},     {"ABC", "abc", false},        {"1.4.0-alpha", "1.4.0-Beta", true},
        {"1.4.0-alpha.1", "1.4.0-alpha", true}, {"1.4.0-1", "1.4.0-alpha", false}, {" 2.0.0 ", "1.99.99", true},
    };
    for (const auto &c : newer)
        EXPECT_EQ(isPublishedVersionNewer(c.published, c.installed), c.newer) << c.published << " over " << c.installed;
    // Matching is looser than equal text: leading zeros, letter case and build metadata do not
    // count. Two empty versions match, an empty and a real one do not.
    const struct {
        const char *a, *b;
        bool match;
    } match[] = {
        {"1.4.0", "1.4.0+7", true}, {"1.4.0", "1.4.00", true}, {"1.4.0", "1.4.1", false},
        {"RC1", "rc1", true},       {"", "", true},            {"", "1.0.0", false},
        {"1.4.0-beta.01", "1.4.0-beta.1", true},
    };
    for (const auto &c : match)
        EXPECT_EQ(programVersionsMatch(c.a, c.b), c.match) << c.a << " and " << c.b;
}

TEST(UpdateManifestsTest, LocationsHeadersAndRoot)
{
    const UpdateConstants c(kRoot);
    EXPECT_EQ(c.binManifestUri(), kRoot + "bin/manifest.json");
    EXPECT_EQ(c.yearManifestUri(2025), kRoot + "2025/manifest.json");
    // A blank key gives no header rather than an empty one.
    EXPECT_TRUE(UpdateConstants::updateRequestHeaders("   ").isEmpty());
    const auto headers = UpdateConstants::updateRequestHeaders(" k1 ");
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0].first, QByteArray("X-Orvanta-Update-Key"));
    EXPECT_EQ(headers[0].second, QByteArray("k1"));
    // The key travels with every request: plain HTTP is refused.
    EXPECT_THROW(UpdateConstants("http://updates.test/update/"), AppError);
    // HTTPS alone is not enough; this root has another path and is refused too.
    EXPECT_THROW(UpdateConstants("https://updates.test/other/"), AppError);
    // A bare name or an unknown folder goes below the given folder. A path starting with bin or a
    // year goes below the update root instead, so 2025/pack.zip does not become bin/2025/pack.zip.
    // A leading slash starts at the host, and a full address is kept.
    const struct {
        const char *location;
        QString folder;
        QString resolved;
    } cases[] = {
        {"p.zip", c.binPackageBaseUri(), kRoot + "bin/p.zip"},
        {"2025/pack.zip", c.binPackageBaseUri(), kRoot + "2025/pack.zip"},
        {"bin/p.zip", c.yearPackageBaseUri(2025), kRoot + "bin/p.zip"},
        {"/files/p.zip", c.binPackageBaseUri(), "https://updates.test/files/p.zip"},
        {"https://cdn.test/p.zip", c.binPackageBaseUri(), "https://cdn.test/p.zip"},
        {"sub/p.zip", c.yearPackageBaseUri(2025), kRoot + "2025/sub/p.zip"},
    };
    for (const auto &x : cases)
        EXPECT_EQ(c.resolvePackageUri(x.location, x.folder), x.resolved) << x.location;
}

TEST(UpdateManifestsTest, ReadingManifests)
{
    const UpdateConstants c(kRoot);
    // minSupportedVersion is a number here, which is read as absent instead of failing the
    // manifest.
    const JsonHolder bin = object((R"({"version": " 1.5.0 ", "packageUrl": "p.zip", "sha256": ")" + kHash
                             + R"(", "minSupportedVersion": 3, "releaseNotes": "notes"})").c_str());
    const BinManifest b = updates_wire::binManifestFromJson(*bin, c);
    EXPECT_EQ(b.version, QStringLiteral("1.5.0"));
    EXPECT_EQ(b.sha256, QString(64, QLatin1Char('a')));
    EXPECT_EQ(b.packageUri, kRoot + "bin/p.zip");
    EXPECT_EQ(b.minSupportedVersion, std::nullopt);
    EXPECT_EQ(b.releaseNotes, QStringLiteral("notes"));

    // The channel object names the package: its hash counts, not the top level's.
    const JsonHolder channelWithoutHash = object((R"({"version": "1", "windows": {"packageUrl": "w.zip"}, "sha256": ")" + kHash
                                            + R"("})").c_str());
    try {
        updates_wire::binManifestFromJson(*channelWithoutHash, c);
        FAIL();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("manifest: отсутствует или короткий sha256"));
    }
    // A hash that is too short and a missing version are separate failures, but the first text
    // lacks a package address too, and that is reported before the hash.
    const std::pair<const char *, const char *> failures[] = {
        {R"({"version": "1", "sha256": "x"})", "manifest: отсутствует packageUrl/package"},
        {R"({"packageUrl": "p.zip", "sha256": "HASH"})", "manifest: отсутствует version"},
    };
    for (const auto &[text, message] : failures) {
        QString body = QString::fromUtf8(text);
        // The table holds a placeholder because the real hash is built at run time.
        body.replace("HASH", QString::fromStdString(kHash));
        try {
            updates_wire::binManifestFromJson(*object(body.toUtf8().constData()), c);
            ADD_FAILURE() << text;
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(message));
        }
    }

    // Uses the alternative field names archive and sha256Hex. A form whose version is null is
    // dropped and the number 4 becomes text, which leaves Ф1 and Ф3. A null indicatorsVersion does
    // not block the fallback to indicators, so 6 is read.
    const JsonHolder year = object((R"({"version": "3", "archive": "y.zip", "sha256Hex": ")" + kHash
                              + R"(", "forms": {"Ф1": "2", "Ф2": null, "Ф3": 4}, "controls": " 5 ", "indicatorsVersion": null, "indicators": "6"})").c_str());
    const YearManifest y = updates_wire::yearManifestFromJson(2025, *year, c);
    EXPECT_EQ(y.year, 2025);
    EXPECT_EQ(y.packageUri, kRoot + "2025/y.zip");
    EXPECT_EQ(y.forms, (std::vector<std::pair<QString, QString>>{{"Ф1", "2"}, {"Ф3", "4"}}));
    EXPECT_EQ(y.controlsVersion, QStringLiteral("5"));
    EXPECT_EQ(y.indicatorsVersion, QStringLiteral("6"));
}
