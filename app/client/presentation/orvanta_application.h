#pragma once

#include <QApplication>

// The desktop program's application object. An exception that escapes an
// event handler is logged as "Unhandled error" and the program goes on,
// instead of ending the process with it.
class OrvantaApplication : public QApplication {
    Q_OBJECT
public:
    OrvantaApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Logs Qt's own critical and fatal messages at ERROR level after they went
// to the console as usual. Installed once.
void installQtMessageErrorHook();

// What the hook of escaped exceptions logs: "Unhandled error" with the text.
void logUnhandledError(const QString &errorText);

// The theme's font names no installed family (the platform's generic name),
// so each face of it (bold, italic, each size) would be found by sorting all
// installed fonts for a substitute. The family that sort gives the plain
// face is named on the application font instead, when it writes Russian and
// Latin: the other faces are then found in it directly, the same faces.
void adoptResolvedFontFamily(QApplication &app);
