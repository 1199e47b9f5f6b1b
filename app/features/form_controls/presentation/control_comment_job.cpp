/*
 * Starts comment generation through the view model, carries progress from the worker over to the
 * UI thread and turns the outcome into finished or failed, with a flag shared with the run as its
 * stop signal.
 */
#include "features/form_controls/presentation/control_comment_job.h"

#include "core/async/ui_async.h"

#include <QCoreApplication>
#include <QPointer>

ControlCommentJob::ControlCommentJob(std::shared_ptr<const ControlCommandsViewModel> commands, QObject *parent)
    : QObject(parent), _commands(std::move(commands))
{
}

ControlCommentJob::~ControlCommentJob()
{
    _cancel->store(true);
}

void ControlCommentJob::cancel()
{
    _cancel->store(true);
}

void ControlCommentJob::start(QList<ControlCommentJobItem> items, int year)
{
    _running = true;
    // Each run gets a new flag: the old one may still be true from an earlier cancel() and would
    // stop this run too, while a run that holds the old flag keeps its stop request.
    _cancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<ControlCommentJob> self(this);
    const auto progress = [self](int n, int count, qint64 id) {
        // Posted to the application object, which outlives the job; the
        // guard is read on the UI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, n, count, id] {
                if (self)
                    emit self->progress(n, count, id);
            },
            Qt::QueuedConnection);
    };
    orvanta::async::whenDone(
        _commands->generateComments(std::move(items), year, _cancel, progress, _logTag), this,
        [this](ControlCommentRun out) {
            _running = false;
            emit finished(out.results, out.cancelled);
        },
        [this](const QString &error) {
            _running = false;
            emit failed(error);
        });
}
