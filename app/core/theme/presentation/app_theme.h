#pragma once

#include "core/theme/orvanta_theme_extension.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;

// The one visual theme of the desktop program: light, compact, square
// corners, thin grey borders, small type. There is no dark variant.
namespace OrvantaColors {
inline const QColor primary{0x3D, 0x5A, 0x80};
inline const QColor onPrimary{0xFF, 0xFF, 0xFF};
inline const QColor surface{0xE9, 0xED, 0xEE};
inline const QColor onSurface{0x1A, 0x1C, 0x1E};
inline const QColor divider{0x8A, 0x94, 0x9C};
inline const QColor hover{0xD0, 0xD8, 0xE0};
inline const QColor hint{0x3F, 0x46, 0x4E};
inline const QColor inputFill{0xFF, 0xFF, 0xFF};
// Not named by the theme; the light palette's usual values.
inline const QColor error{0xB3, 0x26, 0x1E};
inline const QColor disabled{0x1A, 0x1C, 0x1E, 0x61};
} // namespace OrvantaColors

// Text styles, pixel sizes as the theme names them.
enum class OrvantaTextStyle {
    titleLarge,  // 16 semi-bold
    titleMedium, // 14
    titleSmall,  // 13 semi-bold
    bodyLarge,   // 16
    bodyMedium,  // 14
    bodySmall,   // 13
    labelLarge,  // 16
    labelMedium, // 14
    labelSmall,  // 13
    dialogTitle, // 15 semi-bold (dialog titles, screen title bars)
    menu,        // 14
};

struct OrvantaTheme {
    QPalette palette;
    QString styleSheet;
    QFont baseFont;
    OrvantaThemeExtension extension;
    int iconSize = 22;
};

// The program's theme with its extension.
const OrvantaTheme &appTheme();

// Applies palette, font and style sheet to the whole application.
void applyAppTheme(QApplication &app);

// Applies the style, palette and font only; the style sheet follows with
// applyAppStyleSheet. Polishing every widget against an application style
// sheet is a good part of what a start costs, and the widgets of the first
// screen are ones no rule of the sheet names (see appStyleSheetStyles).
void applyAppThemeWithoutStyleSheet(QApplication &app);
// Sets the theme's style sheet on the application unless it is set already.
void applyAppStyleSheet(QApplication &app);

// Whether a rule of the theme's style sheet names `widget` (its class or one
// of its bases, with the property a rule asks for) or may: a window of its
// own (a dialog, a menu, a tool tip) counts, whatever it holds. A widget for
// which this is false draws the same with the style sheet and without it.
bool appStyleSheetStyles(const QWidget *widget);
// The type names the sheet's rules select, each once, as the sheet spells them.
QStringList appStyleSheetTypeNames();

// A font of one of the theme's text styles.
QFont orvantaFont(OrvantaTextStyle style);

// The theme extension for a widget: the one set on it or an ancestor through
// setOrvantaThemeExtension, otherwise the program's theme values.
OrvantaThemeExtension orvantaTheme(const QWidget *widget);
void setOrvantaThemeExtension(QWidget *widget, const OrvantaThemeExtension &extension);

// Colour with an opacity (0..1).
QColor withOpacity(const QColor &color, double opacity);

// Gives a label's text one colour in every state, as a "color:" style sheet
// of its own would, without the style sheet machinery that each widget
// with a sheet of its own costs while it is built and painted.
void setTextColor(QWidget *widget, const QColor &color);
