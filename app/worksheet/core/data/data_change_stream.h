#pragma once

#include "worksheet/core/data/data_change_event.h"

#include <QObject>
#include <functional>

namespace worksheet {

// The broadcast stream of a cell store's change notices. Listeners added
// with listen() receive each notice on the event loop after the operation
// that raised it has returned, in the order raised, and only notices raised
// after they subscribed; when the store is disposed they receive done.
class DataChangeStream : public QObject {
    Q_OBJECT
public:
    struct Subscription {
        QMetaObject::Connection onEvent;
        QMetaObject::Connection onDone;
        void cancel()
        {
            QObject::disconnect(onEvent);
            QObject::disconnect(onDone);
        }
    };

    explicit DataChangeStream(QObject *parent = nullptr);

    // The context object's lifetime bounds the subscription.
    Subscription listen(QObject *context, std::function<void(const DataChangeEvent &)> onEvent,
                        std::function<void()> onDone = {});
    bool isClosed() const { return _closed; }

    void add(const DataChangeEvent &event);
    void close();

signals:
    // Connect through listen(): a direct connection would run the listener
    // while the raising operation is still under way.
    void changed(const worksheet::DataChangeEvent &event);
    void done();

private:
    bool _closed = false;
};

} // namespace worksheet
