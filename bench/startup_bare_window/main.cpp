// Shows a main window of the program's size with one label and, after the
// label's first paint, writes "home_paint_monotonic_ns <n>" (CLOCK_MONOTONIC)
// and "home_paint_cpu_ns <n>" (its processor time so far) to stdout and
// quits: the same report the program gives when
// ORVANTA_PRINT_HOME_PAINT_TIME is set.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !_queued) {
            _queued = true;
            QTimer::singleShot(0, this, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                timespec cpu{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::printf("home_paint_monotonic_ns %lld\nhome_paint_cpu_ns %lld\n",
                            static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                            static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool _queued = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    auto *label = new QLabel(QStringLiteral("Подождите, выполняется подготовка…"));
    label->installEventFilter(new FirstPaint(&application));
    window.setCentralWidget(label);
    window.resize(1280, 720);
    window.show();
    return application.exec();
}
