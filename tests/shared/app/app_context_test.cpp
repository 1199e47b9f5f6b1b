/*
 * Tests a context that hands out objects by type through nested scopes, and a process-wide list of
 * window title locations. A lookup starts in the asked scope and moves outwards, never inwards.
 * The title list shows its last registered entry.
 */
#include "shared/app/app_context.h"
#include "shared/app/orvanta_window_title_locations.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

struct Repository {
    int id = 0;
};
struct ViewModel {
    int loads = 0;
};

TEST(AppContext, ScopesProvideAndLookOutwards)
{
    auto root = std::make_shared<AppContext>();
    root->provide(std::make_shared<Repository>(Repository{1}));
    QStringList notices;
    root->setNoticeSink([&](const QString &t) { notices.append(t); });

    auto shell = AppContext::childOf(root);
    int made = 0;
    // The factory runs at the first get, not here, and its result is kept.
    shell->provideLazy<ViewModel>([&] {
        ++made;
        return std::make_shared<ViewModel>();
    });
    EXPECT_EQ(shell->get<Repository>()->id, 1);
    EXPECT_EQ(made, 0);
    auto vm = shell->get<ViewModel>();
    EXPECT_EQ(shell->get<ViewModel>(), vm); // made once, when first read
    EXPECT_EQ(made, 1);
    // The root doesn't see what its child provides; find reports that with null and get by
    // throwing.
    EXPECT_EQ(root->find<ViewModel>(), nullptr);
    EXPECT_THROW(root->get<ViewModel>(), AppError);

    // Hides the root's repository within the shell without replacing it.
    shell->provide(std::make_shared<Repository>(Repository{2}));
    EXPECT_EQ(shell->get<Repository>()->id, 2);
    EXPECT_EQ(root->get<Repository>()->id, 1);
    shell->showNotice(QStringLiteral("Файл сохранён"));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Файл сохранён")});
}

TEST(WindowTitleLocations, LastRegisteredShowsAndReplacesInPlace)
{
    auto &l = OrvantaWindowTitleLocations::instance();
    // The instance outlives the test, so entries are cleared before and after.
    l.clear();
    int a = 0;
    int b = 0;
    int changes = 0;
    auto c = QObject::connect(&l, &OrvantaWindowTitleLocations::currentChanged, [&] { ++changes; });
    upsertOrvantaWindowTitleLocation(&a, QStringLiteral("A"));
    upsertOrvantaWindowTitleLocation(&b, QStringLiteral("B"));
    upsertOrvantaWindowTitleLocation(&a, QStringLiteral("A2")); // in place: B stays on top
    EXPECT_EQ(l.current(), std::optional<QString>(QStringLiteral("B")));
    removeOrvantaWindowTitleLocation(&b);
    EXPECT_EQ(l.current(), std::optional<QString>(QStringLiteral("A2")));
    // Counts A, B and the removal of B; updating A beneath B leaves the shown title unchanged.
    EXPECT_EQ(changes, 3);
    QObject::disconnect(c);
    l.clear();
}

} // namespace
