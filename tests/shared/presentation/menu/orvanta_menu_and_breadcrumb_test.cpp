/*
 * Checks the breadcrumb bar, the menu row, the delete action and the icons by what they do and by
 * what they draw. Bars publish their location to one list shared by the whole program, where the
 * bar shown last wins until it goes away. Menu rows are filled from entry descriptions and then
 * triggered by id. The drawing tests render widgets into images and measure their pixels; those
 * that change the application's theme put it back, because later tests run in the same process.
 */
#include "shared/app/orvanta_window_title_locations.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/menu/orvanta_menu_delete_action.h"
#include "shared/presentation/menu/orvanta_menu_strip.h"

#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/widgets/orvanta_icons.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <QAction>
#include <gtest/gtest.h>

namespace {

TEST(BreadcrumbBar, PublishesItsLocationWhileShown)
{
    auto &locations = OrvantaWindowTitleLocations::instance();
    // The list is shared by the whole process, so entries left by earlier tests would spoil the
    // counts below.
    locations.clear();
    // Created on the heap so that the test decides when each bar goes away.
    auto *lower = new OrvantaBreadcrumbBar();
    lower->setTitle(QStringLiteral("Контроли"));
    // A blank location counts as none, and the title is published in its place.
    lower->setWindowLocation(QStringLiteral("   "));
    lower->show();
    EXPECT_EQ(locations.current(), std::optional<QString>(QStringLiteral("Контроли")));

    auto *upper = new OrvantaBreadcrumbBar();
    upper->setTitle(QStringLiteral("Таблица"));
    // A location with text goes before the title and is published without its outer spaces.
    upper->setWindowLocation(QStringLiteral(" Таблица отчётной формы "));
    upper->show();
    EXPECT_EQ(locations.current(), std::optional<QString>(QStringLiteral("Таблица отчётной формы")));
    upper->setTitle(QStringLiteral("Другая"));
    // A new title updates the bar's own entry; it does not add a third one.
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
    // The trailing false makes the Excel item disabled.
    row.setContent({}, {OrvantaMenuEntry::submenu(QStringLiteral("Печать"), QStringLiteral("print"),
                                                   {OrvantaMenuEntry::item(QStringLiteral("В Word"), QStringLiteral("print_word"), [&] { ran << "word"; }),
                                                    OrvantaMenuEntry::divider(),
                                                    OrvantaMenuEntry::item(QStringLiteral("В Excel"), QStringLiteral("print_excel"), [&] { ran << "excel"; }, false)}),
                        OrvantaMenuEntry::item(QStringLiteral("Обновить"), QStringLiteral("refresh"), [&] { ran << "refresh"; })},
                   {});
    EXPECT_EQ(row.height(), 34);
    EXPECT_EQ(row.strip()->border(), OrvantaMenuStrip::standardBorder());
    ASSERT_NE(row.menuFor(QStringLiteral("print")), nullptr);
    // The divider counts as an action too: two items and one divider make three.
    EXPECT_EQ(row.menuFor(QStringLiteral("print"))->actions().size(), 3);
    row.buttonFor(QStringLiteral("refresh"))->click();
    EXPECT_TRUE(row.trigger(QStringLiteral("print_word")));
    // A disabled entry is refused and its action does not run, so excel is missing from the list
    // below.
    EXPECT_FALSE(row.trigger(QStringLiteral("print_excel")));
    EXPECT_EQ(ran, (QStringList{"refresh", "word"}));

    OrvantaStripBorder own;
    own.bottom = true;
    own.color = Qt::red;
    row.setContent({}, {}, {}, own);
    EXPECT_EQ(row.strip()->border(), own);
    // The given border replaces the standard one as a whole; sides it does not set stay off.
    EXPECT_FALSE(row.strip()->border().top);
}

// Under the program's own theme a list entry that opens a further list
// draws its arrow beside its title, never over it.
TEST(MenuBarRow, SubmenuArrowLeavesItsTitleWhole)
{
    // The theme changes sheet, palette and font for the whole application, so all three are kept
    // and put back at the end.
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    applyAppTheme(*qApp);
    {
        // The inner block destroys the row before the old theme returns.
        OrvantaMenuBarRow row;
        const auto leaf = [] { return QList{OrvantaMenuEntry::item(QStringLiteral("Строку"), QStringLiteral("leaf"), [] {})}; };
        row.setContent({}, {OrvantaMenuEntry::submenu(
                               QStringLiteral("Структура"), QStringLiteral("s"),
                               {OrvantaMenuEntry::submenu(QStringLiteral("Добавить строку"), QStringLiteral("a"), leaf()),
                                OrvantaMenuEntry::submenu(QStringLiteral("Добавить фиксированную"), QStringLiteral("b"), leaf()),
                                OrvantaMenuEntry::item(QStringLiteral("Удалить строку"), QStringLiteral("c"), [] {})})},
                       {});
        row.show();
        QMenu *menu = row.menuFor(QStringLiteral("s"));
        ASSERT_TRUE(menu);
        // Shown before it is rendered, so that the entries have their final places when their
        // geometry is read.
        menu->popup(QPoint(0, 0));
        const QImage image = menu->grab().toImage();
        for (QAction *a : menu->actions()) {
            if (!a->menu())
                continue;
            // Columns with ink, read from the right: the arrow, a gap, then
            // the title.
            const QRect r = menu->actionGeometry(a);
            // Tells whether a column has a pixel darker than grey 170. Two pixel rows at the top
            // and two at the bottom of the entry are left out, so a line along its edge does not
            // count as ink.
            const auto inked = [&](int x) {
                for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
                    if (qGray(image.pixel(x, y)) < 170)
                        return true;
                return false;
            };
            int x = r.right() - 1;
            while (x > r.left() && !inked(x))
                --x;
            while (x > r.left() && inked(x))
                --x;
            // With an arrow on columns 108 to 112 and a title ending at column 100, columns 107
            // down to 101 are counted, a gap of 7. If nothing is drawn, the first loop runs to the
            // left edge, the gap stays 0 and the check fails.
            int gap = 0;
            while (x > r.left() && !inked(x)) {
                --x;
                ++gap;
            }
            EXPECT_GE(gap, 4) << a->text().toStdString();
        }
        menu->hide();
    }
    qApp->setStyleSheet(sheet);
    QApplication::setPalette(palette);
    QApplication::setFont(font);
}

// Check items show their state; an entry whose action sets new content (as
// a screen rebuilding its menus does) runs to its end.
TEST(MenuBarRow, CheckItemsAndActionsThatReplaceTheContent)
{
    OrvantaMenuBarRow row;
    int runs = 0;
    // A std::function because the entry's action calls it again by name. The action takes checked
    // by value, since that parameter is gone by the time the entry is triggered.
    std::function<void(bool)> fill = [&](bool checked) {
        OrvantaMenuEntry on = OrvantaMenuEntry::item(QStringLiteral("Контроли"), QStringLiteral("mode"), [&, checked] {
            // Replaces the content, including the entry whose action is running. The next line
            // still reads this lambda's captures, so the row has to keep the action alive until it
            // returns.
            fill(!checked);
            ++runs; // still inside the replaced entry's action
        });
        on.checkable = true;
        on.checked = checked;
        row.setContent({}, {OrvantaMenuEntry::submenu(QStringLiteral("Подсветка"), QStringLiteral("menu"), {on})}, {});
    };
    fill(false);
    // Looks the action up anew on each call, because a pointer from before the trigger would
    // belong to the replaced content.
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
    // A click while disabled must do nothing, and the tooltip then says what to do first.
    action.click();
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(action.toolTip(), QStringLiteral("Сначала выберите запись в дереве"));
    action.setEnabledState(true);
    action.click();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(action.toolTip(), QStringLiteral("Удалить выбранную запись"));
}

// The darkest pixel of a rendering: text in the on-surface colour is near
// black, the disabled colour is a light grey over the surface.
int darkest(const QImage &image)
{
    // Starts at white, so an image without pixels counts as white.
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

// An icon as it shows on the light surface of a strip.
QImage overSurface(const QPixmap &pixmap)
{
    // qGray ignores transparency, and a fully transparent pixel may hold black. Painted over
    // white, the empty parts of an icon count as white instead of as dark ink.
    QImage image(pixmap.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.drawPixmap(0, 0, pixmap);
    return image;
}

// Under the program's style sheet the entry looked disabled whatever its
// state, and its icon was a glyph most systems lack (an empty box).
TEST(MenuDeleteAction, LooksAsEnabledAsItIsAndDrawsItsIcon)
{
    const QString previousSheet = qApp->styleSheet();
    qApp->setStyleSheet(appTheme().styleSheet);
    OrvantaMenuDeleteAction action;
    action.resize(120, 36);
    action.show();
    QLabel *text = nullptr;
    QLabel *icon = nullptr;
    // The label with the title goes to text and any other to icon, so this relies on the action
    // having just these two labels.
    for (QLabel *l : action.findChildren<QLabel *>())
        (l->text() == QStringLiteral("Удалить") ? text : icon) = l;
    ASSERT_TRUE(text && icon);

    action.setEnabledState(true);
    // Measured before the state changes, because the same labels are rendered again when disabled.
    const int enabledText = darkest(text->grab().toImage());
    ASSERT_FALSE(icon->pixmap().isNull());
    const int enabledIcon = darkest(overSurface(icon->pixmap()));
    action.setEnabledState(false);
    const int disabledText = darkest(text->grab().toImage());
    const int disabledIcon = darkest(overSurface(icon->pixmap()));
    // The limits of 90 and 120 leave a band between them, so small differences in font smoothing
    // do not decide the result.
    EXPECT_LT(enabledText, 90) << "enabled: dark text";
    EXPECT_GT(disabledText, 120) << "disabled: grey text";
    EXPECT_LT(enabledIcon, 90) << "a drawn icon, not an empty box";
    EXPECT_GT(disabledIcon, enabledIcon);
    qApp->setStyleSheet(previousSheet);
}

TEST(OrvantaIcons, EveryIconDrawsInBothModes)
{
    for (const QIcon &icon : {OrvantaIcons::add(), OrvantaIcons::remove(), OrvantaIcons::edit()}) {
        ASSERT_FALSE(icon.isNull());
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            // The fixed ratio of 1.0 keeps the picture within 18 by 18 pixels on any screen, so
            // the count below does not depend on scaling.
            const QImage image = icon.pixmap(QSize(18, 18), 1.0, mode).toImage();
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) > 40;
            // Each pixel with alpha above 40 adds one. An icon that is not null can still draw
            // nothing, and only this count would show it.
            EXPECT_GT(opaque, 12);
        }
    }
}

} // namespace
