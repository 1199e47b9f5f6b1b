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
