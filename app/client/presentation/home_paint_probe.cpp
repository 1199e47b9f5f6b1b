#include "client/presentation/home_paint_probe.h"

#include "client/presentation/home_screen.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

void HomePaintProbe::installIfAsked()
{
    if (qEnvironmentVariableIsEmpty("ORVANTA_PRINT_HOME_PAINT_TIME") || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new HomePaintProbe(QCoreApplication::instance()));
}

HomePaintProbe::HomePaintProbe(QObject *parent) : QObject(parent) {}

bool HomePaintProbe::eventFilter(QObject *watched, QEvent *event)
{
    if (_reported || _checkQueued || event->type() != QEvent::Paint || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    // The home screen itself may be wholly covered by its own parts, so a
    // paint of any widget inside it counts.
    QObject *home = watched;
    while (home && !qobject_cast<HomeScreen *>(home))
        home = home->parent();
    if (home) {
        // The paint runs and is flushed to the window before the queued check.
        _checkQueued = true;
        QPointer<QObject> guard(home);
        QTimer::singleShot(0, this, [this, guard] {
            _checkQueued = false;
            if (guard)
                reportIfUncovered(guard);
        });
    }
    return QObject::eventFilter(watched, event);
}

void HomePaintProbe::reportIfUncovered(QObject *home)
{
    // The shell lays its waiting view over the home screen until the
    // session is ready; a paint under it is not what the user sees.
    for (QObject *up = home->parent(); up; up = up->parent()) {
        const auto *waiting = up->findChild<QWidget *>(QStringLiteral("sessionWaitingView"), Qt::FindDirectChildrenOnly);
        if (waiting && !waiting->isHidden())
            return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The processor time of every thread so far: what the start cost up to
    // this paint, without the work the home screen begins once it is shown.
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("home_paint_monotonic_ns %lld\nhome_paint_cpu_ns %lld\n",
                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
    std::fflush(stdout);
    _reported = true;
    // exit, not quit: quit closes the windows, which asks the exit question.
    QCoreApplication::exit(0);
}
