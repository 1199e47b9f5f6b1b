/*
 * Broadcasts change events through Qt signals with queued connections, until close() sends done
 * once and later events are dropped.
 */
#include "worksheet/core/data/data_change_stream.h"

namespace worksheet {

DataChangeStream::DataChangeStream(QObject *parent) : QObject(parent)
{
    // Queued connections copy their arguments, for which Qt must know the type at run time.
    qRegisterMetaType<worksheet::DataChangeEvent>();
}

DataChangeStream::Subscription DataChangeStream::listen(QObject *context, std::function<void(const DataChangeEvent &)> onEvent,
                                                        std::function<void()> onDone)
{
    Subscription subscription;
    if (_closed) {
        // A late listener still hears done, queued like the others; its subscription holds no
        // connections.
        if (onDone)
            QMetaObject::invokeMethod(context, std::move(onDone), Qt::QueuedConnection);
        return subscription;
    }
    if (onEvent)
        subscription.onEvent = connect(this, &DataChangeStream::changed, context, std::move(onEvent), Qt::QueuedConnection);
    if (onDone)
        subscription.onDone = connect(this, &DataChangeStream::done, context, std::move(onDone), Qt::QueuedConnection);
    return subscription;
}

void DataChangeStream::add(const DataChangeEvent &event)
{
    if (!_closed)
        emit changed(event);
}

void DataChangeStream::close()
{
    if (_closed)
        return;
    // Set before the signal, so a call to add() or close() made while done is emitted does
    // nothing.
    _closed = true;
    emit done();
}

} // namespace worksheet
