// The server's root mounts what the features declare (ROUTES of their
// orvanta_feature) and names no feature itself: every router function a
// feature's server folder declares is mounted, and since the features come
// in the order of their folders, no two features' routes may match one path.
#include "server/routes/health_router.h"
#include "server_root/feature_routers.h"
#include "support/http_test_harness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using FeatureFunction = std::pair<std::string, std::string>;

// The router functions declared in app/features/<feature>/server/*.h.
std::set<FeatureFunction> declaredRouterFunctions(const QString &sourceRoot)
{
    // The multiline option lets ^ match at each line start, so a declaration counts only if it
    // begins its line; an indented or commented one is not seen. From "ApiRouter
    // createUsersRouter(" it captures "createUsersRouter".
    static const QRegularExpression declaration(QStringLiteral("^ApiRouter\\s+(create\\w+Router)\\s*\\("),
                                                QRegularExpression::MultilineOption);
    std::set<FeatureFunction> found;
    const QDir features(sourceRoot + QStringLiteral("/app/features"));
    for (const QString &feature : features.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Looks at headers directly in the server folder, not in folders below it. A feature
        // without such a folder simply adds nothing.
        QDirIterator headers(features.filePath(feature + QStringLiteral("/server")), {QStringLiteral("*.h")},
                             QDir::Files);
        while (headers.hasNext()) {
            QFile file(headers.next());
            // A header that cannot be opened adds no names; a mounted router declared there would
            // then be reported as undeclared.
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = declaration.globalMatch(text); m.hasNext();)
                found.insert({feature.toStdString(), m.next().captured(1).toStdString()});
        }
    }
    return found;
}

// Needs at least one character between the brackets: "<id>" is a parameter, "<>" a plain word.
bool isParameter(const std::string &segment)
{
    return segment.size() > 2 && segment.front() == '<' && segment.back() == '>';
}

// Whether one request could match both routes: the same method (a GET route
// answers HEAD too, so only the method names are compared) and, segment by
// segment, equal words or a parameter on either side.
bool overlap(const std::string &methodA, const std::string &patternA, const std::string &methodB,
             const std::string &patternB)
{
    if (methodA != methodB)
        return false;
    std::vector<std::string> a;
    std::vector<std::string> b;
    for (const auto piece : splitPathSegments(patternA))
        a.emplace_back(piece);
    for (const auto piece : splitPathSegments(patternB))
        b.emplace_back(piece);
    // A parameter stands for exactly one segment, so "/forms/<id>" can never meet
    // "/forms/<id>/tables".
    if (a.size() != b.size())
        return false;
    // Only two differing plain words rule a match out. "/forms/<a>/x" and "/forms/y/<b>" have a
    // parameter on one side in both later segments, so the path /forms/y/x fits both.
    for (size_t i = 0; i < a.size(); ++i)
        if (!isParameter(a[i]) && !isParameter(b[i]) && a[i] != b[i])
            return false;
    return true;
}

} // namespace

// Compares the names found in the headers with those mounted, in both directions, so a forgotten
// mount and a stale one each give a message of their own.
TEST(FeatureRoutersTest, EveryRouterAFeatureDeclaresIsMountedOnce)
{
    const std::set<FeatureFunction> declared = declaredRouterFunctions(QStringLiteral(ORVANTA_SOURCE_DIR));
    // Guards against an empty comparison: with a wrong source folder nothing would be found, and
    // the loop over the declared functions would pass without checking anything.
    ASSERT_GE(declared.size(), 10u);
    std::set<FeatureFunction> mounted;
    // The insertion reports false for a pair already in the set, which is how a router mounted
    // twice shows up.
    for (const FeatureRouter &router : featureRouters())
        EXPECT_TRUE(mounted.insert({router.feature, router.function}).second)
            << router.feature << ": " << router.function << " is mounted twice";
    for (const FeatureFunction &f : declared)
        EXPECT_TRUE(mounted.count(f)) << f.first << ": " << f.second
                                      << " is declared but not mounted (ROUTES of its orvanta_feature)";
    for (const FeatureFunction &f : mounted)
        EXPECT_TRUE(declared.count(f)) << f.first << ": " << f.second << " is mounted but its server folder declares no such router";
}

// Tests the helper itself, because the next test expects only false from it and would also pass if
// it never found an overlap.
TEST(FeatureRoutersTest, OverlapComparesMethodsAndSegments)
{
    struct Case {
        const char *methodA;
        const char *patternA;
        const char *methodB;
        const char *patternB;
        bool overlaps;
    };
    const Case cases[] = {
        {"GET", "/forms/<id>", "GET", "/forms/summary", true},
        {"GET", "/forms/<id>", "POST", "/forms/summary", false},
        {"GET", "/forms/<id>", "GET", "/forms/<id>/tables", false},
        {"GET", "/forms/<a>/x", "GET", "/forms/y/<b>", true},
        {"GET", "/forms/<a>", "GET", "/tables/<b>", false},
        {"DELETE", "/users/<id>", "DELETE", "/users/<userId>", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(overlap(c.methodA, c.patternA, c.methodB, c.patternB), c.overlaps)
            << c.methodA << ' ' << c.patternA << " / " << c.methodB << ' ' << c.patternB;
}

TEST(FeatureRoutersTest, NoTwoFeaturesRoutesMatchOnePath)
{
    // Supplies the context the router factories need. Declared before the groups, it is destroyed
    // after the routers made from it.
    HttpTestServer server;
    struct Group {
        std::string feature;
        ApiRouter router;
    };
    std::vector<Group> groups;
    // The health router does not come from featureRouters(), so it is added by hand under a label
    // of its own and compared with the features' routes.
    groups.push_back({"(health)", createHealthRouter()});
    for (const FeatureRouter &router : featureRouters())
        groups.push_back({router.feature, router.create(server.context())});
    size_t routes = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        routes += groups[i].router.routes().size();
        // Starting at i + 1 compares each pair of groups once, and the outer loop still counts the
        // routes of every group.
        for (size_t j = i + 1; j < groups.size(); ++j) {
            // A feature may have several routers, and overlaps among them are let through: only
            // routes of different features are at the mercy of folder order.
            if (groups[i].feature == groups[j].feature)
                continue;
            for (const auto &a : groups[i].router.routes())
                for (const auto &b : groups[j].router.routes())
                    EXPECT_FALSE(overlap(a.method, a.pattern, b.method, b.pattern))
                        << groups[i].feature << ' ' << a.method << ' ' << a.pattern << " and " << groups[j].feature
                        << ' ' << b.method << ' ' << b.pattern;
        }
    }
    // Shows that the loops had real routes to compare; with empty routers the checks above would
    // pass unseen.
    EXPECT_GT(routes, 100u);
}
