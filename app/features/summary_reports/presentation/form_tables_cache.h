#pragma once

#include "core/async/ui_async.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

// The tables of each form of a forms-and-tables tree, loaded when the form is
// first opened. Whoever asks while a form's load is in flight waits for that
// same load; a failed load stores nothing, so the next request tries again.
// After clear() a load still in flight is dropped when it comes back: it
// belongs to the list as it was before.
template <typename Table>
class FormTablesCache {
public:
    using Tables = QList<Table>;

    struct Hooks {
        // Starts the load of one form's tables (the screen's view model runs it off the UI thread).
        std::function<QFuture<Tables>(qint64 formId)> load;
        // A load came back (with tables or not): the screen shows it, then
        // the waiting callbacks run, then `settled`.
        std::function<void(qint64 formId)> shown;
        std::function<void(qint64 formId)> settled;
        // A load failed; the cache has already dropped it.
        std::function<void(qint64 formId, const QString &message)> failed;
    };

    // `context` is the screen: nothing arrives once it is gone.
    FormTablesCache(QObject *context, Hooks hooks) : _context(context), _hooks(std::move(hooks)) {}

    const QHash<qint64, Tables> &all() const { return _tables; }
    bool contains(qint64 formId) const { return _tables.contains(formId); }
    Tables value(qint64 formId) const { return _tables.value(formId); }

    void clear()
    {
        ++_generation;
        _tables.clear();
        _waiting.clear();
    }

    // Calls done at once when the form's tables are in, else once their load
    // came back.
    void ensure(qint64 formId, std::function<void()> done)
    {
        if (_tables.contains(formId)) {
            if (done)
                done();
            return;
        }
        const bool running = _waiting.contains(formId);
        _waiting[formId].append(done ? std::move(done) : std::function<void()>([] {}));
        if (running)
            return;
        const quint64 generation = _generation;
        orvanta::async::whenDone(
            _hooks.load(formId), _context,
            [this, formId, generation](Tables tables) {
                if (generation != _generation)
                    return;
                _tables.insert(formId, std::move(tables));
                finish(formId);
            },
            [this, formId, generation](const QString &message) {
                if (generation != _generation)
                    return;
                if (_hooks.failed)
                    _hooks.failed(formId, message);
                finish(formId);
            });
    }

private:
    void finish(qint64 formId)
    {
        const QList<std::function<void()>> waiting = _waiting.take(formId);
        if (_hooks.shown)
            _hooks.shown(formId);
        for (const auto &w : waiting)
            w();
        if (_hooks.settled)
            _hooks.settled(formId);
    }

    QObject *_context;
    Hooks _hooks;
    QHash<qint64, Tables> _tables;
    QHash<qint64, QList<std::function<void()>>> _waiting;
    quint64 _generation = 0;
};
