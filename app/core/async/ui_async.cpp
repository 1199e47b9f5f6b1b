#include "core/async/ui_async.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUnhandledException>

namespace orvanta::async {

namespace {

// Background work still running when the program ends (a pair closing on
// its worker, say) finishes before the application object goes, so that it
// never meets half-destroyed statics.
void finishBackgroundWork()
{
    workerPool()->waitForDone();
}

} // namespace

QThreadPool *workerPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setObjectName(QStringLiteral("orvanta-ui-workers"));
        qAddPostRoutine(finishBackgroundWork);
        return p;
    }();
    return pool;
}

QString errorText(const std::exception_ptr &error)
{
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException &wrapped) {
        // QtConcurrent wraps exceptions that are not QExceptions; the
        // message is the original's.
        if (wrapped.exception())
            return errorText(wrapped.exception());
        return QStringLiteral("неизвестная ошибка");
    } catch (const std::exception &e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}

void afterFrame(QObject *context, std::function<void()> fn)
{
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, context, [guard, fn = std::move(fn)]() {
        if (guard)
            fn();
    });
}

} // namespace orvanta::async
