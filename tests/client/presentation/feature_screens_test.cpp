// The desktop's route table registers what the features declare (SCREENS of
// their orvanta_feature) and names no feature itself: every feature that
// declares a screen registration is registered, and since the features come
// in the order of their folders, no two features' paths match one location.
#include "client/presentation/feature_screens.h"
#include "client/presentation/home_screen_routes.h"
#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"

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

// The screen registrations declared in app/features/<feature>/presentation/*_screen_routes.h.
std::set<FeatureFunction> declaredScreenRegistrations(const QString &sourceRoot)
{
    static const QRegularExpression declaration(QStringLiteral("^void\\s+(register\\w+Routes)\\s*\\(\\s*OrvantaRouter"),
                                                QRegularExpression::MultilineOption);
    std::set<FeatureFunction> found;
    const QDir features(sourceRoot + QStringLiteral("/app/features"));
    for (const QString &feature : features.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDirIterator headers(features.filePath(feature + QStringLiteral("/presentation")),
                             {QStringLiteral("*_screen_routes.h")}, QDir::Files);
        while (headers.hasNext()) {
            QFile file(headers.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = declaration.globalMatch(text); m.hasNext();)
                found.insert({feature.toStdString(), m.next().captured(1).toStdString()});
        }
    }
    return found;
}

// Whether one location could match both patterns: segment by segment, equal
// words or a parameter (":name") on either side.
bool overlap(const QString &a, const QString &b)
{
    const QStringList x = a.split(u'/', Qt::SkipEmptyParts);
    const QStringList y = b.split(u'/', Qt::SkipEmptyParts);
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (!x.at(i).startsWith(u':') && !y.at(i).startsWith(u':') && x.at(i) != y.at(i))
            return false;
    return true;
}

} // namespace

TEST(FeatureScreensTest, EveryFeaturesScreenRegistrationIsCalledOnce)
{
    const std::set<FeatureFunction> declared = declaredScreenRegistrations(QStringLiteral(ORVANTA_SOURCE_DIR));
    ASSERT_GE(declared.size(), 10u);
    std::set<FeatureFunction> registered;
    for (const FeatureScreens &screens : featureScreens())
        EXPECT_TRUE(registered.insert({screens.feature, screens.function}).second)
            << screens.feature << ": " << screens.function << " is registered twice";
    EXPECT_EQ(registered, declared) << "a feature's screen registration is named by SCREENS of its orvanta_feature";
}

TEST(FeatureScreensTest, OverlapComparesSegments)
{
    struct Case {
        const char *a;
        const char *b;
        bool overlaps;
    };
    const Case cases[] = {
        {"/summary-reports/:id/forms", "/summary-reports/table/forms", true},
        {"/summary-reports/:id/forms", "/summary-reports/table/:a/:b", false},
        {"/users", "/users", true},
        {"/users", "/medical-types", false},
        {"/", "/users", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(overlap(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.overlaps) << c.a << " / " << c.b;
}

// Registration builds no screen, so an empty context is enough to read the
// patterns each feature adds.
TEST(FeatureScreensTest, NoTwoFeaturesPathsMatchOneLocation)
{
    const auto context = std::make_shared<const AppContext>();
    std::vector<std::pair<std::string, QStringList>> groups;
    {
        OrvantaRouter router;
        registerHomeRoutes(router, context);
        groups.emplace_back("(home)", router.patterns());
    }
    for (const FeatureScreens &screens : featureScreens()) {
        OrvantaRouter router;
        screens.registerRoutes(router, context);
        groups.emplace_back(screens.feature, router.patterns());
    }
    qsizetype patterns = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        patterns += groups[i].second.size();
        for (size_t j = i + 1; j < groups.size(); ++j)
            for (const QString &a : groups[i].second)
                for (const QString &b : groups[j].second)
                    EXPECT_FALSE(overlap(a, b)) << groups[i].first << ' ' << a.toStdString() << " and "
                                                << groups[j].first << ' ' << b.toStdString();
    }
    EXPECT_GT(patterns, 15);
}
