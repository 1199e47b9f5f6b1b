#pragma once

#include <QObject>

// For measuring the start from outside: when ORVANTA_PRINT_HOME_PAINT_TIME is
// set, the first time the home screen is painted uncovered the program writes
// "home_paint_monotonic_ns <n>" (CLOCK_MONOTONIC) and "home_paint_cpu_ns <n>"
// (the process's processor time so far) to stdout and quits. Off by default;
// nothing is watched then.
class HomePaintProbe : public QObject {
public:
    // Installs the probe on the application when the variable is set.
    static void installIfAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit HomePaintProbe(QObject *parent);
    void reportIfUncovered(QObject *home);

    bool _reported = false;
    bool _checkQueued = false;
};
