/*
 * Checks where the dropdown's menu is laid out in its window and how the button and its menu
 * behave together. Placement is plain arithmetic and is tested from a table without widgets. The
 * other tests share a fixture with a real window: setup gives the button a value, its items and a
 * callback, openMenu returns a handle to the menu, and a choice comes back through the callback
 * into a list the test reads.
 */
#include "shared/presentation/dropdown/orvanta_compact_value_menu.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void processFrames()
{
    // Handling one round of events can post further ones, such as layout requests, so a single
    // pass may stop too early.
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

TEST(CompactValueMenu, PlacementClampsToTheWindow)
{
    struct Case {
        QRect field;
        int items;
        QRect expected;
    };
    const QSize window(800, 600);
    // Rows are 32 high, so 3 items need 96. A field at x 700 would end at 900, past 792, so the
    // menu moves to 800 - 8 - 200 = 592. From y 560 it would end at 656, so it goes up to 560 - 96
    // = 464. 50 items would need 1600 and are cut to 300; from y 304 upwards that gives 4, which
    // is raised to the margin of 8.
    const QList<Case> cases = {
        {{100, 100, 200, 24}, 3, {100, 100, 200, 96}},    // laid over the field
        {{700, 100, 200, 24}, 3, {592, 100, 200, 96}},    // moved left to the 8-pixel margin
        {{2, 100, 200, 24}, 3, {8, 100, 200, 96}},        // never inside the left margin
        {{100, 560, 200, 24}, 3, {100, 464, 200, 96}},    // opens upwards, ending at the field's top
        {{100, 100, 200, 24}, 50, {100, 100, 200, 300}},  // at most half the window high
        {{100, 320, 200, 24}, 50, {100, 20, 200, 300}},   // upwards
        {{100, 304, 200, 24}, 50, {100, 8, 200, 300}},    // upwards would pass the top margin
        {{0, 0, 900, 24}, 1, {8, 0, 784, 32}},            // never wider than the window less margins
    };
    for (const Case &c : cases)
        EXPECT_EQ(OrvantaCompactValueMenu::placement(c.field, window, c.items, 32), c.expected)
            << c.field.x() << "," << c.field.y() << " items " << c.items;
}

class DropdownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 700);
        auto *layout = new QVBoxLayout(&window);
        picker = new OrvantaDropdownButton<int>(&window);
        picker->setFixedWidth(180);
        layout->addWidget(picker);
        layout->addStretch(1);
        window.show();
        processFrames();
    }
    void TearDown() override
    {
        // A test may end with its menu open; it is closed here while the window still exists.
        if (auto menu = picker->lastMenu())
            menu->close();
        processFrames();
    }
    QList<OrvantaDropdownButton<int>::Item> numbers(int count)
    {
        QList<OrvantaDropdownButton<int>::Item> items;
        for (int i = 1; i <= count; ++i)
            items.append({i, QStringLiteral("Пункт %1").arg(i)});
        return items;
    }

    // Owns the button through the Qt parent link, so picker is never deleted by hand.
    QWidget window;
    OrvantaDropdownButton<int> *picker = nullptr;
    QList<int> chosen;
};

TEST_F(DropdownTest, DisabledWithoutActionOrItems)
{
    picker->setup(1, numbers(3), {});
    EXPECT_FALSE(picker->isActive());
    EXPECT_TRUE(picker->openMenu().isNull());
    picker->setup(1, {}, [this](const int &v) { chosen.append(v); });
    EXPECT_FALSE(picker->isActive());
    EXPECT_TRUE(picker->openMenu().isNull());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(DropdownTest, HintAndFirstOfEqualValues)
{
    picker->setHint(QStringLiteral("Выберите"));
    // 99 is not among the values 1 to 3: the hint stands in for the text, and the highlight falls
    // back to the first row.
    picker->setup(99, numbers(3), [this](const int &v) { chosen.append(v); });
    EXPECT_TRUE(picker->showsHint());
    EXPECT_EQ(picker->shownText(), QStringLiteral("Выберите"));
    auto menu = picker->openMenu();
    ASSERT_FALSE(menu.isNull());
    EXPECT_EQ(menu->highlighted(), 0);
    menu->close();

    picker->setup(7, {{7, "первый"}, {7, "второй"}}, [this](const int &v) { chosen.append(v); });
    EXPECT_EQ(picker->selectedIndex(), 0);
    EXPECT_EQ(picker->shownText(), QStringLiteral("первый"));
}

TEST_F(DropdownTest, LongListOpensCentredAndKeysWrap)
{
    picker->setup(40, numbers(50), [this](const int &v) { chosen.append(v); });
    auto menu = picker->openMenu();
    ASSERT_FALSE(menu.isNull());
    processFrames();
    EXPECT_LE(menu->height(), window.height() / 2);
    EXPECT_EQ(menu->width(), picker->valueArea()->width());
    // Value 40 sits at index 39, because the items count from 1 and the rows from 0.
    EXPECT_EQ(menu->highlighted(), 39);
    EXPECT_EQ(menu->list()->verticalScrollBar()->value(), menu->centredScrollFor(39));
    menu->moveHighlight(1);
    EXPECT_EQ(menu->highlighted(), 40);
    // Nine steps lead from row 40 to 49, the last one; the next step wraps to row 0.
    for (int i = 0; i < 9; ++i)
        menu->moveHighlight(1);
    EXPECT_EQ(menu->highlighted(), 49);
    menu->moveHighlight(1);
    EXPECT_EQ(menu->highlighted(), 0);
    menu->moveHighlight(-1);
    EXPECT_EQ(menu->highlighted(), 49);
    menu->chooseHighlighted();
    EXPECT_EQ(chosen, QList<int>{50});
}

TEST_F(DropdownTest, SingleItemChoosingTheSameValueAgainAndEscape)
{
    picker->setup(1, numbers(1), [this](const int &v) { chosen.append(v); });
    auto menu = picker->openMenu();
    // With a single row both directions wrap back onto it.
    menu->moveHighlight(1);
    menu->moveHighlight(-1);
    EXPECT_EQ(menu->highlighted(), 0);
    menu->chooseHighlighted();
    // Opened again at once, with no events handled since the last choice. Choosing the value
    // already set must still call the callback, hence two entries of 1.
    menu = picker->openMenu();
    menu->choose(0);
    EXPECT_EQ(chosen, (QList<int>{1, 1}));

    menu = picker->openMenu();
    ASSERT_FALSE(menu.isNull());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(menu->list(), &esc);
    processFrames();
    // The handle turns null only when the menu object is gone, which is why events are handled
    // first.
    EXPECT_TRUE(menu.isNull());
    EXPECT_EQ(chosen.size(), 2);
}

TEST_F(DropdownTest, ReopenedMenuStaysOpen)
{
    picker->setup(1, numbers(3), [this](const int &v) { chosen.append(v); });
    auto menu = picker->openMenu();
    processFrames();
    // Row 1 holds value 2. Whatever the first menu still does while closing must not take the
    // second one with it.
    menu->choose(1);
    processFrames();
    menu = picker->openMenu();
    processFrames();
    EXPECT_FALSE(menu.isNull());
    EXPECT_EQ(chosen, QList<int>{2});
}

} // namespace
