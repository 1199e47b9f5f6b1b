/*
 * Keeps the chosen files and their outcomes as one value: a change is made on a copy and handed to
 * publish(), which stores it and signals. A run is a chain, not a loop: runConversion() sets
 * isRunning and calls convertFrom(), whose callbacks record one outcome and start the next item,
 * until finish() clears the flag. While the flag is set the list cannot be replaced, shortened or
 * cleared, which keeps the chain's indices valid.
 */
#include "features/methodology_documents/presentation/methodology_conversion_view_model.h"

#include "core/async/ui_async.h"
#include "shared/services/logging/app_logger.h"

#include <QFileInfo>

#include <cmath>

namespace {
const QString kTag = QStringLiteral("Methodology");
}

int MethodologyConversionState::doneCount() const
{
    return int(std::count_if(items.begin(), items.end(),
                             [](const auto &i) { return i.status == MethodologyConversionStatus::done; }));
}

int MethodologyConversionState::failedCount() const
{
    return int(std::count_if(items.begin(), items.end(),
                             [](const auto &i) { return i.status == MethodologyConversionStatus::failed; }));
}

double MethodologyConversionState::progress() const
{
    // An empty list gives 0 instead of dividing by zero. Failed items count as finished: 1 done
    // and 1 failed of 3 give 0.667, which percent() rounds to 67.
    return items.isEmpty() ? 0.0 : double(doneCount() + failedCount()) / double(items.size());
}

int MethodologyConversionState::percent() const
{
    return int(std::round(progress() * 100.0));
}

MethodologyConversionViewModel::MethodologyConversionViewModel(std::shared_ptr<const MethodologyConversionService> service,
                                                               int year, QObject *parent)
    : QObject(parent), _service(std::move(service))
{
    _state.year = year;
}

void MethodologyConversionViewModel::publish(MethodologyConversionState next)
{
    // An equal state sends no signal, so clearing an empty list redraws nothing. Otherwise the
    // state is stored before the signal, since receivers read it through state().
    if (next == _state)
        return;
    _state = std::move(next);
    emit stateChanged();
}

void MethodologyConversionViewModel::setSelectedFiles(const QStringList &paths)
{
    if (_state.isRunning)
        return;
    MethodologyConversionState next = _state;
    next.items.clear();
    // A path given twice makes two items, and a file converted before starts again as pending.
    for (const QString &path : paths)
        next.items.append({path, QFileInfo(path).fileName(), MethodologyConversionStatus::pending, {}, {}});
    publish(std::move(next));
}

void MethodologyConversionViewModel::removeItem(int index)
{
    if (_state.isRunning || index < 0 || index >= _state.items.size())
        return;
    MethodologyConversionState next = _state;
    next.items.removeAt(index);
    publish(std::move(next));
}

void MethodologyConversionViewModel::clear()
{
    if (_state.isRunning)
        return;
    MethodologyConversionState next = _state;
    next.items.clear();
    publish(std::move(next));
}

void MethodologyConversionViewModel::runConversion()
{
    if (_state.isRunning || _state.items.isEmpty())
        return;
    MethodologyConversionState next = _state;
    // Published before the first item starts, so the list is locked for the whole run. If every
    // item is already done, convertFrom() goes straight to finish().
    next.isRunning = true;
    publish(std::move(next));
    AppLogger::instance().info(
        QStringLiteral("methodology conversion started: %1 files, year=%2").arg(_state.items.size()).arg(_state.year), kTag);
    convertFrom(0);
}

void MethodologyConversionViewModel::convertFrom(int index)
{
    // Only done items are skipped, so a new run tries failed ones again. With done, failed,
    // pending, the call with 0 moves to 1 and its callback goes on with 2; the index only grows,
    // so a run tries no item twice.
    while (index < _state.items.size() && _state.items[index].status == MethodologyConversionStatus::done)
        ++index;
    if (index >= _state.items.size()) {
        finish();
        return;
    }
    MethodologyConversionState next = _state;
    next.items[index].status = MethodologyConversionStatus::inProgress;
    publish(std::move(next));

    // The work runs off the UI thread, so it gets copies and its own share of the service and
    // reads no member of this object.
    const QString source = _state.items[index].sourcePath;
    const int year = _state.year;
    const auto service = _service;
    orvanta::async::runThen(
        this, [service, source, year] { return service->convertFile(source, year); },
        [this, index](MethodologyConversionResult result) {
            MethodologyConversionState done = _state;
            if (index < done.items.size()) {
                done.items[index].status = MethodologyConversionStatus::done;
                done.items[index].outputPath = result.outputPath;
                // Drops the message left by an earlier failed try, so a done item carries none.
                done.items[index].errorMessage.reset();
                AppLogger::instance().info(
                    QStringLiteral("methodology converted: %1 -> %2").arg(done.items[index].fileName, result.outputPath), kTag);
            }
            publish(std::move(done));
            convertFrom(index + 1);
        },
        [this, index](const QString &error) {
            // A failure is recorded on its item and the chain goes on; one bad file does not end
            // the run.
            MethodologyConversionState failed = _state;
            if (index < failed.items.size()) {
                failed.items[index].status = MethodologyConversionStatus::failed;
                failed.items[index].errorMessage = error;
                AppLogger::instance().error(
                    QStringLiteral("methodology conversion failed: ") + failed.items[index].fileName, kTag, error);
            }
            publish(std::move(failed));
            convertFrom(index + 1);
        });
}

void MethodologyConversionViewModel::finish()
{
    MethodologyConversionState next = _state;
    next.isRunning = false;
    publish(std::move(next));
    // The counts cover the whole list, including items done in earlier runs.
    AppLogger::instance().info(QStringLiteral("methodology conversion finished: done=%1, failed=%2")
                                   .arg(_state.doneCount())
                                   .arg(_state.failedCount()),
                               kTag);
}
