/*
 * Drives the hospital import forms dialog through real mouse and key events and checks what it
 * reports as the choice. The parameterised test repeats one gesture twice on the second row and
 * watches three things after each: the row's check state, the select-all box and choice(). A
 * separate test sets the dialog up with names chosen beforehand. The rule behind both is that an
 * empty set stands for no restriction, so it comes back when every row is checked and also when
 * none is.
 */
#include "features/form_transfer/presentation/hospital_import_options.h"

#include <QCheckBox>
#include <QListWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Exposes the delegate's option so that the test clicks where the box is drawn.
class OptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::initStyleOption;
};

// The tests address rows by position, so Ф30 has to stay second: item(1) is the row that the
// gestures toggle.
QList<FormDataFormSummary> threeForms()
{
    return {{1, QStringLiteral("Ф17"), QStringLiteral("Штаты"), 1, false},
            {2, QStringLiteral("Ф30"), QStringLiteral("Деятельность"), 2, false},
            {3, QStringLiteral("Ф12"), QStringLiteral("Заболеваемость"), 3, false}};
}

// Rebuilds the style option for the row and asks the list's style where the check indicator lies.
// The result is in viewport coordinates, so the click has to go to list->viewport().
QPoint checkBoxCentre(QListWidget *list, QListWidgetItem *item)
{
    OptionDelegate delegate;
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    // initFrom() sets the rectangle to that of the whole viewport, so the row's own rectangle has
    // to be assigned after it.
    option.rect = list->visualItemRect(item);
    // Copies the item's data into the option, including the flag that it has a check indicator;
    // without that flag the style reserves no room for a box.
    delegate.initStyleOption(&option, list->indexFromItem(item));
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).center();
}

// Takes the middle of the row, away from the box at its edge: a row starting at 0 and 200 wide
// gives x = 100.
QPoint textPoint(QListWidget *list, QListWidgetItem *item)
{
    const QRect row = list->visualItemRect(item);
    return {row.left() + row.width() / 2, row.center().y()};
}

enum class Gesture { clickBox, clickText, space };

class HospitalImportFormsDialogTest : public ::testing::TestWithParam<Gesture> {};

// Each gesture toggles the second form off, and a second one back on.
TEST_P(HospitalImportFormsDialogTest, EveryGestureTogglesTheRowOnce)
{
    HospitalImportFormsDialog dialog(threeForms(), {});
    dialog.show();
    // Clicks are aimed by item rectangles, so the window has to be on screen and laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget *list = dialog.list();
    QListWidgetItem *second = list->item(1);
    ASSERT_EQ(second->checkState(), Qt::Checked);
    ASSERT_TRUE(dialog.selectAll()->isChecked());

    const auto act = [&] {
        switch (GetParam()) {
        case Gesture::clickBox:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, checkBoxCentre(list, second));
            break;
        case Gesture::clickText:
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, textPoint(list, second));
            break;
        case Gesture::space:
            list->setFocus();
            // The view applies Space to its current item, so the second row is made current before
            // the key is sent.
            list->setCurrentItem(second);
            QTest::keyClick(list, Qt::Key_Space);
            break;
        }
    };
    act();
    // A gesture handled twice, by the view and again by the dialog, would end up Checked here.
    EXPECT_EQ(second->checkState(), Qt::Unchecked);
    EXPECT_FALSE(dialog.selectAll()->isChecked());
    EXPECT_EQ(dialog.choice(), (QSet<QString>{QStringLiteral("Ф17"), QStringLiteral("Ф12")}));
    act();
    EXPECT_EQ(second->checkState(), Qt::Checked);
    EXPECT_TRUE(dialog.selectAll()->isChecked());
    // With every row checked again the choice is the empty set, not the three names.
    EXPECT_TRUE(dialog.choice().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Gestures, HospitalImportFormsDialogTest,
                         ::testing::Values(Gesture::clickBox, Gesture::clickText, Gesture::space),
                         [](const ::testing::TestParamInfo<Gesture> &info) {
                             switch (info.param) {
                             case Gesture::clickBox:
                                 return "ClickBox";
                             case Gesture::clickText:
                                 return "ClickText";
                             case Gesture::space:
                                 return "Space";
                             }
                             // Reached by no enumerator; it gives the lambda a result on every
                             // path.
                             return "Unknown";
                         });

TEST(HospitalImportFormsDialogChoice, ChosenNamesTheYearDoesNotOfferStayChosen)
{
    // Ф99 is not among the three forms, so it has no row, yet choice() must still return it beside
    // the checked Ф17.
    HospitalImportFormsDialog dialog(threeForms(), {QStringLiteral("Ф17"), QStringLiteral("Ф99")});
    EXPECT_EQ(dialog.list()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dialog.list()->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dialog.choice(), (QSet<QString>{QStringLiteral("Ф17"), QStringLiteral("Ф99")}));
    dialog.selectAll()->click(); // off → every form
    EXPECT_TRUE(dialog.choice().isEmpty());
    dialog.selectAll()->click(); // on → none, which is every form too
    EXPECT_TRUE(dialog.choice().isEmpty());
}

} // namespace
