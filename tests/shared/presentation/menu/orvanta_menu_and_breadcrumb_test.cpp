#include "shared/app/orvanta_window_title_locations.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/menu/orvanta_menu_delete_action.h"
#include "shared/presentation/menu/orvanta_menu_strip.h"

#include <QMenu>
#include <QToolButton>

#include <QAction>
#include <gtest/gtest.h>

namespace {

TEST(BreadcrumbBar, PublishesItsLocationWhileShown)
{
    auto &locations = OrvantaWindowTitleLocations::instance();
    locations.clear();
    auto *lower = new OrvantaBreadcrumbBar();
    lower->setTitle(QStringLiteral("Контроли"));
    lower->setWindowLocation(QStringLiteral("   "));
    lower->show();
    EXPECT_EQ(locations.current(), std::optional<QString>(QStringLiteral("Контроли")));

    auto *upper = new OrvantaBreadcrumbBar();
    upper->setTitle(QStringLiteral("Таблица"));
    upper->setWindowLocation(QStringLiteral(" Таблица отчётной формы "));
    upper->show();
    EXPECT_EQ(locations.current(), std::optional<QString>(QStringLiteral("Таблица отчётной формы")));
    upper->setTitle(QStringLiteral("Другая"));
    EXPECT_EQ(locations.size(), 2);
    delete upper;
    EXPECT_EQ(locations.current(), std::optional<QString>(QStringLiteral("Контроли")));

    // All texts blank: the entry is withdrawn, not replaced by an empty one.
    lower->setTitle(QStringLiteral("  "));
    EXPECT_EQ(locations.size(), 0);
    delete lower;
    EXPECT_FALSE(locations.current().has_value());
}

TEST(BreadcrumbBar, CrumbsRunTheirActions)
{
    OrvantaBreadcrumbBar bar;
    int home = 0;
    int back = 0;
    bar.setOnHome([&] { ++home; });
    bar.setOnBack([&] { ++back; });
    bar.homeCrumb()->click();
    bar.backButton()->click();
    EXPECT_EQ(home, 1);
    EXPECT_EQ(back, 1);
    EXPECT_EQ(bar.backButton()->toolTip(), QStringLiteral("Назад"));
}

TEST(MenuBarRow, EntriesBordersAndDisabledItems)
{
    QStringList ran;
    OrvantaMenuBarRow row;
    row.setContent({}, {OrvantaMenuEntry::submenu(QStringLiteral("Печать"), QStringLiteral("print"),
                                                   {OrvantaMenuEntry::item(QStringLiteral("В Word"), QStringLiteral("print_word"), [&] { ran << "word"; }),
                                                    OrvantaMenuEntry::divider(),
                                                    OrvantaMenuEntry::item(QStringLiteral("В Excel"), QStringLiteral("print_excel"), [&] { ran << "excel"; }, false)}),
                        OrvantaMenuEntry::item(QStringLiteral("Обновить"), QStringLiteral("refresh"), [&] { ran << "refresh"; })},
                   {});
    EXPECT_EQ(row.height(), 34);
    EXPECT_EQ(row.strip()->border(), OrvantaMenuStrip::standardBorder());
    ASSERT_NE(row.menuFor(QStringLiteral("print")), nullptr);
    EXPECT_EQ(row.menuFor(QStringLiteral("print"))->actions().size(), 3);
    row.buttonFor(QStringLiteral("refresh"))->click();
    EXPECT_TRUE(row.trigger(QStringLiteral("print_word")));
    EXPECT_FALSE(row.trigger(QStringLiteral("print_excel")));
    EXPECT_EQ(ran, (QStringList{"refresh", "word"}));

    OrvantaStripBorder own;
    own.bottom = true;
    own.color = Qt::red;
    row.setContent({}, {}, {}, own);
    EXPECT_EQ(row.strip()->border(), own);
    EXPECT_FALSE(row.strip()->border().top);
}

// Check items show their state; an entry whose action sets new content (as
// a screen rebuilding its menus does) runs to its end.
TEST(MenuBarRow, CheckItemsAndActionsThatReplaceTheContent)
{
    OrvantaMenuBarRow row;
    int runs = 0;
    std::function<void(bool)> fill = [&](bool checked) {
        OrvantaMenuEntry on = OrvantaMenuEntry::item(QStringLiteral("Контроли"), QStringLiteral("mode"), [&, checked] {
            fill(!checked);
            ++runs; // still inside the replaced entry's action
        });
        on.checkable = true;
        on.checked = checked;
        row.setContent({}, {OrvantaMenuEntry::submenu(QStringLiteral("Подсветка"), QStringLiteral("menu"), {on})}, {});
    };
    fill(false);
    auto action = [&] { return row.menuFor(QStringLiteral("menu"))->findChild<QAction *>(QStringLiteral("mode")); };
    ASSERT_TRUE(action());
    EXPECT_TRUE(action()->isCheckable());
    EXPECT_FALSE(action()->isChecked());
    EXPECT_TRUE(row.trigger(QStringLiteral("mode")));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(action()->isChecked());
}

TEST(MenuDeleteAction, EnabledStateAndTooltips)
{
    int deleted = 0;
    OrvantaMenuDeleteAction action;
    action.setOnDelete([&] { ++deleted; });
    action.setEnabledState(false);
    action.click();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(action.toolTip(), QStringLiteral("Сначала выберите запись в дереве"));
    action.setEnabledState(true);
    action.click();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(action.toolTip(), QStringLiteral("Удалить выбранную запись"));
}

} // namespace
