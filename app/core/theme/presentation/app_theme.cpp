/*
 * Builds the application's look once, as a palette, a base font, a style sheet and compact
 * metrics, and hands it to Qt. The theme is created on first use and shared unchanged by all later
 * calls. Applying it comes in two steps, style with palette and font first, then the style sheet,
 * which callers can run together or apart. Two further functions answer which widgets and types
 * the sheet concerns, and the rest are helpers for fonts, colours and metrics of single widgets.
 */
#include "core/theme/presentation/app_theme.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace {

const char *kExtensionProperty = "orvantaThemeExtension";

// Drops the alpha channel. A translucent colour has to be written with HexArgb, as the disabled
// button text is.
QString css(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// Each block numbers its own placeholders from %1 and fills them at once, so blocks can be changed
// one by one. In Qt style sheets min-height counts the content only: a button's 16 px plus 8 px of
// padding above and below makes 32, and a menu item's 26 plus 3 and 3 makes 32 as well. A rule for
// a new widget type or property also needs a matching test in appStyleSheetStyles.
QString buildStyleSheet()
{
    using namespace OrvantaColors;
    QString s;
    // Input fields: dense, filled white, square, 1 px border, primary when focused.
    s += QStringLiteral(
             "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit {"
             " background: %1; border: 1px solid %2; border-radius: 0px; padding: 8px 6px; color: %3; }"
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus {"
             " border: 1px solid %4; }")
             .arg(css(inputFill), css(divider), css(onSurface), css(primary));
    // Outlined buttons: padding 12 by 8, min height 32, radius 5.
    s += QStringLiteral(
             "QPushButton { background: transparent; border: 1px solid %1; border-radius: 5px;"
             " padding: 8px 12px; min-height: 16px; color: %2; font-size: 14px; }"
             "QPushButton:hover, QPushButton:focus { background: %3; }"
             "QPushButton:default { border: 1px solid %4; }"
             "QPushButton:disabled { color: %5; }"
             // A checkable button (a segment of a choice) shows which one is chosen.
             "QPushButton:checked, QPushButton:checked:hover, QPushButton:checked:focus {"
             " background: %4; border: 1px solid %4; color: %6; }")
             .arg(css(divider), css(onSurface), css(hover), css(primary), disabled.name(QColor::HexArgb),
                  css(onPrimary));
    // Text buttons (flat tool buttons): padding 8 by 4, underlined 14 px text.
    s += QStringLiteral(
             "QToolButton[orvantaTextButton=\"true\"] { border: none; padding: 4px 8px; color: %1;"
             " font-size: 14px; text-decoration: underline; background: transparent; }"
             "QToolButton[orvantaTextButton=\"true\"]:hover, QToolButton[orvantaTextButton=\"true\"]:focus { background: %2; }")
             .arg(css(onSurface), css(hover));
    // Cards and dialogs: square, 1 px border, no elevation.
    s += QStringLiteral("QDialog { background: %1; }"
                        "QFrame[orvantaCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: 0px; }")
             .arg(css(surface), css(divider));
    // Menus: 4 px inner padding, menu text 14. With an item padding of its
    // own the style sheet reserves no room for a submenu's arrow: the right
    // padding holds it, or the arrow is drawn over the longest title.
    s += QStringLiteral("QMenu { background: %1; border: 1px solid %2; padding: 4px; font-size: 14px; }"
                        "QMenu::item { padding: 3px 24px 3px 8px; min-height: 26px; }"
                        "QMenu::item:selected { background: %3; }"
                        "QMenu::separator { height: 1px; background: %2; margin: 3px 0px; }")
             .arg(css(surface), css(divider), css(hover));
    // List rows: dense, selected in primary with white text.
    s += QStringLiteral("QListView::item, QTreeView::item, QTableView::item { padding: 4px 5px; }"
                        "QListView::item:selected, QTreeView::item:selected { background: %1; color: %2; }")
             .arg(css(primary), css(onPrimary));
    // Qt shows tool tips in a private label class, which appStyleSheetStyles therefore looks up by
    // its name, QTipLabel.
    s += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 2px 4px; }")
             .arg(css(inputFill), css(onSurface), css(divider));
    return s;
}

OrvantaTheme buildTheme()
{
    using namespace OrvantaColors;
    OrvantaTheme t;
    QPalette p;
    // Active and Inactive get the same colours, so a window does not change its look when it loses
    // activation.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Window, surface);
        p.setColor(g, QPalette::WindowText, onSurface);
        p.setColor(g, QPalette::Base, inputFill);
        p.setColor(g, QPalette::AlternateBase, surface);
        p.setColor(g, QPalette::Text, onSurface);
        p.setColor(g, QPalette::Button, surface);
        p.setColor(g, QPalette::ButtonText, onSurface);
        p.setColor(g, QPalette::Highlight, primary);
        p.setColor(g, QPalette::HighlightedText, onPrimary);
        p.setColor(g, QPalette::ToolTipBase, inputFill);
        p.setColor(g, QPalette::ToolTipText, onSurface);
        p.setColor(g, QPalette::PlaceholderText, hint);
        p.setColor(g, QPalette::Mid, divider);
        p.setColor(g, QPalette::Dark, divider);
        p.setColor(g, QPalette::Light, inputFill);
        p.setColor(g, QPalette::Midlight, hover);
        p.setColor(g, QPalette::BrightText, onPrimary);
        p.setColor(g, QPalette::Link, primary);
    }
    // The last value is the alpha: 0x61 is 97 of 255, about 38 percent, so dimmed text lets its
    // background through.
    const QColor dimmed(0x1A, 0x1C, 0x1E, 0x61);
    p.setColor(QPalette::Disabled, QPalette::Window, surface);
    p.setColor(QPalette::Disabled, QPalette::Base, surface);
    p.setColor(QPalette::Disabled, QPalette::Button, surface);
    p.setColor(QPalette::Disabled, QPalette::WindowText, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Text, dimmed);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Highlight, primary);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, onPrimary);
    t.palette = p;
    // Takes the family from the application font of this moment. As the theme is built once, a
    // later change of that font does not reach baseFont.
    t.baseFont = orvantaFont(OrvantaTextStyle::bodySmall);
    t.styleSheet = buildStyleSheet();
    t.extension = OrvantaThemeExtension::standard();
    return t;
}

} // namespace

const OrvantaTheme &appTheme()
{
    // A function-local static is initialised once, on the first call, even when threads race for
    // it.
    static const OrvantaTheme theme = buildTheme();
    return theme;
}

void applyAppTheme(QApplication &app)
{
    applyAppThemeWithoutStyleSheet(app);
    applyAppStyleSheet(app);
}

void applyAppThemeWithoutStyleSheet(QApplication &app)
{
    const OrvantaTheme &t = appTheme();
    // Fusion draws the palette faithfully on every desktop, light or dark.
    app.setStyle(QStringLiteral("Fusion"));
    // Comes after setStyle, because changing the style can put the palette back to default
    // colours.
    app.setPalette(t.palette);
    app.setFont(t.baseFont);
}

void applyAppStyleSheet(QApplication &app)
{
    const OrvantaTheme &t = appTheme();
    // Setting a style sheet makes Qt style the existing widgets again, so an equal sheet is not
    // set a second time.
    if (app.styleSheet() != t.styleSheet)
        app.setStyleSheet(t.styleSheet);
}

// Tells whether the sheet may affect this widget. Null and top-level windows answer true without a
// closer look. The list of types has to follow the rules in buildStyleSheet: a type missing here
// would be reported as unstyled although the sheet names it.
bool appStyleSheetStyles(const QWidget *widget)
{
    if (!widget || widget->isWindow())
        return true;
    // Every type the sheet names, with the subclasses a type selector takes
    // in (QDateEdit is a spin box; list, tree and table views are item
    // views, and the sheet's item rules name all three).
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)
        || qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QPushButton *>(widget) || qobject_cast<const QDialog *>(widget)
        || qobject_cast<const QMenu *>(widget) || qobject_cast<const QAbstractItemView *>(widget)
        || widget->inherits("QTipLabel"))
        return true;
    // Tool buttons and frames are named in the sheet only together with a property, so the type
    // alone is not enough: a plain QToolButton or QLabel gives false.
    if (qobject_cast<const QToolButton *>(widget) && widget->property("orvantaTextButton").toBool())
        return true;
    return qobject_cast<const QFrame *>(widget) && widget->property("orvantaCard").toBool();
}

// Returns each type once, in order of first appearance. From "QLineEdit, QTextEdit { …
// }QMenu::item { … }" it takes QLineEdit, QTextEdit and QMenu; the name ends at the first
// character that is not a letter.
QStringList appStyleSheetTypeNames()
{
    // The type at the head of each selector: what stands before a
    // property, a state, a part or the rule's body.
    static const QRegularExpression selector(QStringLiteral("(?:^|[},])\\s*(Q[A-Za-z]+)"));
    QStringList names;
    for (auto it = selector.globalMatch(appTheme().styleSheet); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

QFont orvantaFont(OrvantaTextStyle style)
{
    // Starting from the application font keeps its family and other traits; only size and weight
    // are replaced. The size is in pixels, as in the style sheet, and does not follow the point
    // size of the application font.
    QFont f = QApplication::font();
    int px = 13;
    QFont::Weight weight = QFont::Normal;
    switch (style) {
    case OrvantaTextStyle::titleLarge: px = 16; weight = QFont::DemiBold; break;
    case OrvantaTextStyle::titleMedium: px = 14; break;
    case OrvantaTextStyle::titleSmall: px = 13; weight = QFont::DemiBold; break;
    case OrvantaTextStyle::bodyLarge: px = 16; break;
    case OrvantaTextStyle::bodyMedium: px = 14; break;
    case OrvantaTextStyle::bodySmall: px = 13; break;
    case OrvantaTextStyle::labelLarge: px = 16; break;
    case OrvantaTextStyle::labelMedium: px = 14; break;
    case OrvantaTextStyle::labelSmall: px = 13; break;
    case OrvantaTextStyle::dialogTitle: px = 15; weight = QFont::DemiBold; break;
    case OrvantaTextStyle::menu: px = 14; break;
    }
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// The nearest extension wins, looking from the widget up through its parents, so one set on a
// container applies to everything inside it. Without any, or for a null widget, the theme's own
// metrics are returned.
OrvantaThemeExtension orvantaTheme(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kExtensionProperty);
        if (v.isValid() && v.canConvert<OrvantaThemeExtension>())
            return v.value<OrvantaThemeExtension>();
    }
    return appTheme().extension;
}

// Stores a copy as a dynamic property on the widget, which must not be null. Descendants find it
// through orvantaTheme unless a closer ancestor carries its own.
void setOrvantaThemeExtension(QWidget *widget, const OrvantaThemeExtension &extension)
{
    widget->setProperty(kExtensionProperty, QVariant::fromValue(extension));
}

// Replaces the alpha instead of multiplying it: a half-transparent colour with opacity 0.5 stays
// at 0.5. Values outside 0 to 1 are clamped first, since setAlphaF expects that range.
QColor withOpacity(const QColor &color, double opacity)
{
    QColor c = color;
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// Changes a copy of the widget's palette and sets it back, so the other roles, ButtonText among
// them, keep their colours. The Disabled group is included, so this text does not dim when the
// widget is disabled.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
    }
    widget->setPalette(palette);
}
