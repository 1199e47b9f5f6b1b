#include "features/form_controls/presentation/control_comment_job.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "features/form_controls/domain/cached_control_comment_lookup.h"
#include "features/form_controls/domain/control_comment_generator.h"
#include "shared/services/logging/app_logger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

ControlCommentJob::ControlCommentJob(std::shared_ptr<SerialExecutor> executor,
                                     std::function<std::shared_ptr<ControlCommentLookup>()> lookup, QObject *parent)
    : QObject(parent), _executor(std::move(executor)), _lookup(std::move(lookup))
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
    _cancel = std::make_shared<std::atomic<bool>>(false);
    auto cancel = _cancel;
    auto lookupFactory = _lookup;
    const QString tag = _logTag;
    QPointer<ControlCommentJob> self(this);
    struct Outcome {
        QList<ControlCommentJobResult> results;
        bool cancelled = false;
    };
    orvanta::async::whenDone(
        _executor->submit([items, year, cancel, lookupFactory, tag, self]() {
            Outcome out;
            const std::shared_ptr<ControlCommentLookup> source = lookupFactory();
            CachedControlCommentLookup cached(*source);
            const ControlCommentGenerator generator(cached);
            const int count = int(items.size());
            for (int i = 0; i < count; ++i) {
                if (cancel->load()) {
                    out.cancelled = true;
                    break;
                }
                const ControlCommentJobItem &item = items[i];
                const qint64 id = item.control.id.value_or(0);
                const int n = i + 1;
                if (!tag.isEmpty() && (n == 1 || n % 50 == 0 || n == count))
                    AppLogger::instance().info(QStringLiteral("Сверка: [%1/%2] старт id=%3 kind=%4 form=%5 table=%6")
                                                   .arg(n)
                                                   .arg(count)
                                                   .arg(id)
                                                   .arg(form_control_kind::name(item.kind))
                                                   .arg(item.formName.value_or(QStringLiteral("—")))
                                                   .arg(item.tableName.value_or(QStringLiteral("—"))),
                                               tag);
                QElapsedTimer timer;
                timer.start();
                ControlCommentJobResult r;
                try {
                    r.generated = generator.generate(item.formName, item.tableName, item.kind,
                                                     item.control.leftExpression, item.control.relation,
                                                     item.control.rightExpression, item.control.cycl,
                                                     item.control.comment, year);
                } catch (const std::exception &e) {
                    r.error = exceptionText(e);
                    r.blankSides = ControlCommentGenerator::isBlankSidesError(e);
                    if (const auto *app = dynamic_cast<const AppError *>(&e))
                        r.error = app->message();
                }
                r.milliseconds = timer.elapsed();
                if (!tag.isEmpty()) {
                    if (r.error)
                        AppLogger::instance().error(
                            QStringLiteral("Сверка: [%1/%2] id=%3 ошибка за %4 мс").arg(n).arg(count).arg(id).arg(r.milliseconds),
                            tag, *r.error);
                    else if (r.milliseconds >= 1000)
                        AppLogger::instance().warning(
                            QStringLiteral("Сверка: [%1/%2] id=%3 медленно %4 мс").arg(n).arg(count).arg(id).arg(r.milliseconds),
                            tag);
                    else if (n == 1 || n % 50 == 0 || n == count)
                        AppLogger::instance().info(
                            QStringLiteral("Сверка: [%1/%2] id=%3 готово %4 мс").arg(n).arg(count).arg(id).arg(r.milliseconds),
                            tag);
                }
                out.results.append(r);
                if (n == 1 || n % 10 == 0 || n == count)
                    // Posted to the application object, which outlives the
                        // job; the guard is read on the UI thread only.
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [self, n, count, id] {
                            if (self)
                                emit self->progress(n, count, id);
                        },
                        Qt::QueuedConnection);
            }
            return out;
        }),
        this,
        [this](Outcome out) {
            _running = false;
            emit finished(out.results, out.cancelled);
        },
        [this](const QString &error) {
            _running = false;
            emit failed(error);
        });
}
