#pragma once

#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

// Holds the theme's style sheet back while the start shows only widgets no
// rule of it names (the start-up views and the home screen), so that they
// are polished by the plain style: the same pixels, without matching the
// sheet for each of them before the first frame. The sheet is set on the
// application as soon as a widget it names, or any window but the main
// one, is about to be polished (before that widget is), and at the latest
// when the home screen has been shown (release). UI thread only.
class AppStyleSheetGate : public QObject {
    Q_OBJECT

public:
    // Holds the sheet back for `mainWindow`'s widgets; the rest of the
    // theme is applied already (applyAppThemeWithoutStyleSheet).
    static void install(QApplication &app, QWidget *mainWindow);
    // Sets the style sheet now, when it is still held back; nothing otherwise.
    static void release();
    static bool isHolding();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AppStyleSheetGate(QWidget *mainWindow, QObject *parent);

    QPointer<QWidget> _mainWindow;
};
