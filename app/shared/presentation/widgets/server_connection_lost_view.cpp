/*
 * Repeats a connection attempt until the view is destroyed, showing the number of the current one.
 * The constructor queues the first attempt; runAttempt() hands _retry a callback, and that
 * callback announces the end and starts a timer for the next attempt. Attempts therefore follow
 * one another only if _retry calls back, once for each attempt. Pending callbacks carry the
 * generation they began in and do nothing once it has changed.
 */
#include "shared/presentation/widgets/server_connection_lost_view.h"
#include "shared/presentation/widgets/orvanta_busy_mark.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

ServerConnectionLostView::ServerConnectionLostView(const QString &message, Retry retry, int intervalMs,
                                                   QWidget *parent)
    : QWidget(parent), _retry(std::move(retry)), _intervalMs(intervalMs)
{
    setObjectName(QStringLiteral("serverConnectionLostView"));
    setAutoFillBackground(true);
    auto *column = new QWidget(this);
    column->setMaximumWidth(520);
    auto *layout = new QVBoxLayout(column);
    _message = new QLabel(message, column);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignCenter);
    layout->addWidget(_message);
    auto *row = new QHBoxLayout();
    auto *spinner = new OrvantaBusyMark(16, column);
    _attemptLabel = new QLabel(column);
    _attemptLabel->setObjectName(QStringLiteral("connectionAttempt"));
    row->addStretch(1);
    row->addWidget(spinner);
    row->addWidget(_attemptLabel);
    row->addStretch(1);
    layout->addLayout(row);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *centre = new QHBoxLayout();
    centre->addStretch(1);
    // The column shares the width equally with the side stretches until it reaches its 520 pixel
    // limit; the rest goes to the sides.
    centre->addWidget(column, 1);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
    _attemptLabel->setText(attemptText());
    // Waits for the event loop, so the creator can connect to attemptEnded before the first
    // attempt runs.
    QTimer::singleShot(0, this, [this] {
        ++_generation;
        runAttempt();
    });
}

ServerConnectionLostView::~ServerConnectionLostView()
{
    // A QPointer to the view is still set while this body runs; the new number turns away a
    // callback arriving now.
    ++_generation;
}

QString ServerConnectionLostView::attemptText() const
{
    return QStringLiteral("Соединение... попытка подключения №%1").arg(_attempt);
}

QString ServerConnectionLostView::message() const
{
    return _message->text();
}

void ServerConnectionLostView::runAttempt()
{
    const quint64 generation = _generation;
    QPointer<ServerConnectionLostView> self(this);
    if (!_retry)
        return;
    _retry([self, generation] {
        if (!self || self->_generation != generation)
            return;
        emit self->attemptEnded(self->_attempt);
        QTimer::singleShot(self->_intervalMs, self, [self, generation] {
            if (!self || self->_generation != generation)
                return;
            // The number rises after the pause, not before it: with the default 3000 ms, the label
            // still says 1 for three seconds after the first attempt ended.
            ++self->_attempt;
            self->_attemptLabel->setText(self->attemptText());
            self->runAttempt();
        });
    });
}
