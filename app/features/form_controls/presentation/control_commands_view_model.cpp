/*
 * Submits searches, updates and comment generation to a shared executor and hands back futures.
 * The tasks capture copies of their arguments and of the factory they need, not the view model, so
 * they do not depend on its lifetime. The store or lookup is obtained inside the task and not at
 * the time of the call. Comments can be generated singly or as a batch, which runs as one task and
 * keeps a failure with the item it belongs to.
 */
#include "features/form_controls/presentation/control_commands_view_model.h"

#include "core/async/serial_executor.h"
#include "core/utils/app_error.h"
#include "features/form_controls/data/form_controls_repository.h"
#include "features/form_controls/domain/cached_control_comment_lookup.h"
#include "features/form_controls/domain/control_comment_generator.h"
#include "shared/services/logging/app_logger.h"

#include <QElapsedTimer>

ControlCommandsViewModel::ControlCommandsViewModel(std::shared_ptr<SerialExecutor> executor, StoreFactory store,
                                                   LookupFactory commentLookup)
    : _executor(std::move(executor)), _store(std::move(store)), _commentLookup(std::move(commentLookup))
{
}

FormControlKind ControlCommandsViewModel::kindOf(const ControlRecord &control)
{
    return FormControlsRepository::inferImportKind(control);
}

QFuture<QList<ControlRecord>> ControlCommandsViewModel::searchByComment(QString substring) const
{
    // Copying the factory by name keeps this out of the capture; naming the member directly in the
    // body would tie the task to the view model.
    return _executor->submit(
        [storeOf = _store, substring] { return storeOf()->searchControlsByCommentSubstring(substring); });
}

// The future yields the control as it was passed in, once the store call has returned; it is not
// read back from the store.
QFuture<ControlRecord> ControlCommandsViewModel::updateControl(ControlRecord control, FormControlKind kind) const
{
    return _executor->submit([storeOf = _store, control, kind] {
        storeOf()->updateControl(control, kind);
        return control;
    });
}

QFuture<QString> ControlCommandsViewModel::generateComment(std::optional<QString> formName,
                                                           std::optional<QString> tableName, FormControlKind kind,
                                                           QString left, QString relation, QString right, QString cycl,
                                                           QString comment, int year) const
{
    return _executor->submit([lookup = _commentLookup, formName, tableName, kind, left, relation, right, cycl, comment,
                              year] {
        // An empty factory means there is no source to generate from, and is turned into a
        // readable state error before it is called.
        if (!lookup)
            throw AppError::state(QStringLiteral("Нет базы данных года для генерации комментария"));
        // The local pointer keeps the lookup alive while the generator works through a reference
        // to it.
        const std::shared_ptr<ControlCommentLookup> source = lookup();
        return ControlCommentGenerator(*source).generate(formName, tableName, kind, left, relation, right, cycl,
                                                         comment, year);
    });
}

// Results are appended in item order, one per processed item, so result k belongs to item k. After
// a cancel the list is shorter than the input and holds what was finished. The cancel flag must
// not be null.
QFuture<ControlCommentRun>
ControlCommandsViewModel::generateComments(QList<ControlCommentJobItem> items, int year,
                                           std::shared_ptr<std::atomic<bool>> cancel,
                                           std::function<void(int done, int total, qint64 controlId)> progress,
                                           QString logTag) const
{
    return _executor->submit([items, year, cancel, lookupFactory = _commentLookup, tag = logTag, progress] {
        ControlCommentRun out;
        const std::shared_ptr<ControlCommentLookup> source = lookupFactory();
        // One wrapper serves the whole batch, so what it holds carries over from item to item. It
        // refers to the source and the generator refers to it, which fixes the order of these
        // declarations.
        CachedControlCommentLookup cached(*source);
        const ControlCommentGenerator generator(cached);
        const int count = int(items.size());
        for (int i = 0; i < count; ++i) {
            // The flag is read only between items, so an item already started is finished and its
            // result kept.
            if (cancel->load()) {
                out.cancelled = true;
                break;
            }
            const ControlCommentJobItem &item = items[i];
            // A control without an id appears as 0 in the log and in progress calls.
            const qint64 id = item.control.id.value_or(0);
            const int n = i + 1;
            // With a tag set, the first, every 50th and the last item are logged: for 120 items
            // these are 1, 50, 100 and 120.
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
            // Caught per item, so that one control that cannot be described does not end the
            // batch; its result carries the error text instead.
            try {
                r.generated = generator.generate(item.formName, item.tableName, item.kind, item.control.leftExpression,
                                                 item.control.relation, item.control.rightExpression, item.control.cycl,
                                                 item.control.comment, year);
            } catch (const std::exception &e) {
                r.error = exceptionText(e);
                r.blankSides = ControlCommentGenerator::isBlankSidesError(e);
                // For the application's own error type its message replaces the general text set
                // above.
                if (const auto *app = dynamic_cast<const AppError *>(&e))
                    r.error = app->message();
            }
            r.milliseconds = timer.elapsed();
            if (!tag.isEmpty()) {
                // Failures and items of a second or more are logged each time; the rest follow the
                // same sampling as the start lines.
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
            // Reports the first, every 10th and the last item, so 25 items give 1, 10, 20 and 25.
            // The call is made inside the task, on the thread the executor uses, so a receiver
            // that touches widgets has to pass it on to the GUI thread.
            if (progress && (n == 1 || n % 10 == 0 || n == count))
                progress(n, count, id);
        }
        return out;
    });
}
