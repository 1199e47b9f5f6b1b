/*
 * Forwards show requests and rectangle queries to Qt's application-wide input method, and passes
 * its rectangle changes on so that listeners can ask for the new rectangle.
 */
#include "worksheet_view/view/on_screen_keyboard.h"

#include <QGuiApplication>
#include <QInputMethod>

namespace worksheet {

InputMethodKeyboard::InputMethodKeyboard(QObject *parent) : OnScreenKeyboard(parent)
{
    connect(QGuiApplication::inputMethod(), &QInputMethod::keyboardRectangleChanged, this, &OnScreenKeyboard::rectangleChanged);
}

void InputMethodKeyboard::show() { QGuiApplication::inputMethod()->show(); }

QRectF InputMethodKeyboard::rectangle() const { return QGuiApplication::inputMethod()->keyboardRectangle(); }

} // namespace worksheet
