/*
 * Checks that at most one file picker is open at a time, whether it goes through run, which holds
 * the guard while a callable runs, or through acquire, which hands out a lease. The busy state
 * belongs to the class and outlives each test, so every test has to leave the guard free for the
 * next one.
 */
#include "shared/platform/exclusive_file_picker_guard.h"

#include <gtest/gtest.h>

#include <QString>
#include <stdexcept>

TEST(ExclusiveFilePickerGuard, SecondRequestWhileOpenGetsNone)
{
    int opened = 0;
    // The outer optional tells that the nested call returned, the inner one that it was refused.
    std::optional<std::optional<QString>> inner;
    const auto outer = ExclusiveFilePickerGuard::run([&] {
        ++opened;
        // A request arriving while the first picker is still open.
        inner = ExclusiveFilePickerGuard::run([&] {
            ++opened;
            return QStringLiteral("second");
        });
        return QStringLiteral("first");
    });
    EXPECT_EQ(outer, QStringLiteral("first"));
    ASSERT_TRUE(inner.has_value());
    EXPECT_FALSE(inner->has_value());
    EXPECT_EQ(opened, 1);

    // After the first closes, the next request opens normally.
    EXPECT_EQ(ExclusiveFilePickerGuard::run([] { return 5; }), 5);
}

TEST(ExclusiveFilePickerGuard, FailureReachesCallerAndFreesGuard)
{
    // The lambda only throws, so without the written return type it would be deduced as void.
    EXPECT_THROW(ExclusiveFilePickerGuard::run([]() -> int { throw std::runtime_error("picker failed"); }),
                 std::runtime_error);
    EXPECT_FALSE(ExclusiveFilePickerGuard::isBusy());
    EXPECT_EQ(ExclusiveFilePickerGuard::run([] { return 1; }), 1);
}

TEST(ExclusiveFilePickerGuard, LeaseHoldsUntilReleased)
{
    auto lease = ExclusiveFilePickerGuard::acquire();
    ASSERT_TRUE(lease);
    EXPECT_FALSE(ExclusiveFilePickerGuard::acquire());
    EXPECT_FALSE(ExclusiveFilePickerGuard::run([] { return 1; }).has_value());
    auto moved = std::move(lease);
    EXPECT_FALSE(lease);
    EXPECT_TRUE(ExclusiveFilePickerGuard::isBusy());
    moved.release();
    EXPECT_FALSE(ExclusiveFilePickerGuard::isBusy());
    EXPECT_TRUE(ExclusiveFilePickerGuard::acquire());
    EXPECT_FALSE(ExclusiveFilePickerGuard::isBusy()); // the temporary lease went away
}
