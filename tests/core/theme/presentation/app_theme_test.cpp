/*
 * Pins the default theme values, their override for part of a widget tree and their interpolation,
 * then checks which widgets count as styled by the application style sheet. The second test
 * compares a table of widget factories with the type names taken from the sheet, in both
 * directions. It then asks the predicate about a widget from each factory, and about plain widgets
 * that must not count.
 */
#include "core/theme/presentation/app_theme.h"

#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

TEST(AppTheme, ExtensionValuesFallbackAndLerp)
{
    const OrvantaThemeExtension standard = OrvantaThemeExtension::standard();
    EXPECT_EQ(standard.treeIndentStep, 12);
    EXPECT_EQ(standard.treeBaseIndent, 4);
    EXPECT_EQ(standard.treeExpanderSize, 28);
    EXPECT_EQ(standard.menuItemPadding, QMargins(8, 3, 8, 3));
    EXPECT_EQ(standard.menuItemHeight, 32);
    EXPECT_EQ(standard.dropdownFieldPadding, QMargins(8, 4, 8, 4));
    EXPECT_DOUBLE_EQ(standard.radioScale, 2.0 / 3.0);
    EXPECT_EQ(standard.radioLabelWidth, 24);

    QWidget parent;
    QWidget child(&parent);
    // With no extension set on the widget or its parent, the lookup falls back to the standard
    // values. Once the parent has one, the child reads it without being changed itself.
    EXPECT_EQ(orvantaTheme(&child), standard);
    // A copy of the defaults with two fields changed, so the values below show interpolation of an
    // integer and of margins.
    OrvantaThemeExtension wide = standard;
    wide.treeIndentStep = 20;
    wide.menuItemPadding = QMargins(16, 5, 16, 5);
    setOrvantaThemeExtension(&parent, wide);
    EXPECT_EQ(orvantaTheme(&child).treeIndentStep, 20);

    // Halfway, the indent is 12 + (20 - 12) * 0.5 = 16, and the margins go from 8 to 12 and from 3
    // to 4 on each side. At 0 the result must equal the receiver exactly.
    const OrvantaThemeExtension half = standard.lerp(wide, 0.5);
    EXPECT_EQ(half.treeIndentStep, 16);
    EXPECT_EQ(half.menuItemPadding, QMargins(12, 4, 12, 4));
    EXPECT_EQ(standard.lerp(wide, 0), standard);

    EXPECT_EQ(appTheme().palette.color(QPalette::Highlight), QColor(0x3D, 0x5A, 0x80));
    // `pixelSize()` returns -1 for a font sized in points, so this also requires the size to be
    // set in pixels.
    EXPECT_EQ(orvantaFont(OrvantaTextStyle::titleLarge).pixelSize(), 16);
    EXPECT_EQ(orvantaFont(OrvantaTextStyle::dialogTitle).weight(), QFont::DemiBold);
}

// The widgets of each type the style sheet names are known to be styled
// by it (what lets the sheet wait while only other widgets are shown), and
// the sheet names no type this table lacks: a rule for a new type fails
// here until the check knows it. Widgets of the start-up and home screens
// are not styled.
TEST(AppTheme, TheWidgetsTheStyleSheetStylesAreKnown)
{
    using Make = std::function<QWidget *(QWidget *)>;
    // Sets a dynamic property on one instance. `QToolButton` and `QFrame` count as styled only
    // with their property, so their factories need it.
    auto withProperty = [](QWidget *widget, const char *name) {
        widget->setProperty(name, true);
        return widget;
    };
    // Each row pairs a type name from the sheet with a factory for a widget its rules apply to.
    // When the sheet gains a type, it needs a row here and support in the predicate.
    const std::vector<std::pair<QString, Make>> styled = {
        {QStringLiteral("QLineEdit"), [](QWidget *p) { return new QLineEdit(p); }},
        {QStringLiteral("QPlainTextEdit"), [](QWidget *p) { return new QPlainTextEdit(p); }},
        {QStringLiteral("QTextEdit"), [](QWidget *p) { return new QTextEdit(p); }},
        {QStringLiteral("QSpinBox"), [](QWidget *p) { return new QSpinBox(p); }},
        {QStringLiteral("QDoubleSpinBox"), [](QWidget *p) { return new QDoubleSpinBox(p); }},
        {QStringLiteral("QDateEdit"), [](QWidget *p) { return new QDateEdit(p); }},
        {QStringLiteral("QPushButton"), [](QWidget *p) { return new QPushButton(p); }},
        {QStringLiteral("QToolButton"),
         [withProperty](QWidget *p) { return withProperty(new QToolButton(p), "orvantaTextButton"); }},
        {QStringLiteral("QDialog"), [](QWidget *p) { return new QDialog(p); }},
        {QStringLiteral("QFrame"), [withProperty](QWidget *p) { return withProperty(new QFrame(p), "orvantaCard"); }},
        {QStringLiteral("QMenu"), [](QWidget *p) { return new QMenu(p); }},
        {QStringLiteral("QListView"), [](QWidget *p) { return new QListView(p); }},
        {QStringLiteral("QTreeView"), [](QWidget *p) { return new QTreeView(p); }},
        {QStringLiteral("QTableView"), [](QWidget *p) { return new QTableView(p); }},
        // A tool tip is a window of its own.
        {QStringLiteral("QToolTip"), [](QWidget *p) { return new QWidget(p, Qt::ToolTip); }},
    };
    QStringList known;
    for (const auto &[name, make] : styled)
        known.append(name);
    // Both lists are sorted because their order carries no meaning. The comparison also covers
    // length, so a name returned twice would fail.
    QStringList named = appStyleSheetTypeNames();
    named.sort();
    known.sort();
    EXPECT_EQ(named, known);

    // Owns every widget the factories make, so they are freed when the test ends.
    QWidget parent;
    for (const auto &[name, make] : styled)
        EXPECT_TRUE(appStyleSheetStyles(make(&parent))) << name.toStdString();
    // The button and frame here lack the property, the counterpart of the rows above. `QLabel` and
    // `QScrollArea` derive from `QFrame`, so deriving from a named type must not be enough either.
    const std::vector<std::pair<const char *, Make>> plain = {
        {"label", [](QWidget *p) { return new QLabel(p); }},
        {"tool button", [](QWidget *p) { return new QToolButton(p); }},
        {"frame", [](QWidget *p) { return new QFrame(p); }},
        {"progress bar", [](QWidget *p) { return new QProgressBar(p); }},
        {"scroll area", [](QWidget *p) { return new QScrollArea(p); }},
        {"widget", [](QWidget *p) { return new QWidget(p); }},
    };
    for (const auto &[name, make] : plain)
        EXPECT_FALSE(appStyleSheetStyles(make(&parent))) << name;
    // A widget without a parent is a window and counts as styled, whereas the plain child
    // `QWidget` above does not.
    EXPECT_TRUE(appStyleSheetStyles(&parent)) << "a window";
}

} // namespace
