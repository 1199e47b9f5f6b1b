#pragma once

#include <QIcon>
#include <QStyle>

class QWidget;

// The style's standard icon for a widget, as widget->style()->standardIcon
// gives it, pixel for pixel. The style reads every size of such an icon
// (16, 32 and 128 pixels) when the icon is made, and its first icon makes
// the image reader load every image format plugin; the icons of the style's
// own image files are read here one size at a time, when a size is drawn,
// by the PNG reader alone. Under a desktop icon theme, the theme is asked
// for the icon when it is first used, and the theme's icon answers where
// the theme has one. Icons of a widget with a style of its own and those
// not known here come from the style itself.
QIcon orvantaStandardIcon(const QWidget *widget, QStyle::StandardPixmap which);

// The image files the style makes `which` of (its own resources), smallest
// first; empty for an icon not read lazily.
QStringList orvantaStandardIconFiles(QStyle::StandardPixmap which);

// The style's standard icon, made once and kept on the style itself (so it
// goes with the style): a screen opened again and again would otherwise make
// the same icon each time, about 0.4 ms each.
QIcon orvantaKeptStandardIcon(QStyle *style, QStyle::StandardPixmap which);

// True only when the desktop's icon theme surely has no icon `name` (nor
// one of the shorter names Qt falls back to): the default theme of a desktop
// that names none, whose icon cache is valid and lists none of them, and no
// fallback file of the name. Any doubt answers false, and the theme is asked.
bool orvantaIconThemeSurelyLacks(const QString &name);
