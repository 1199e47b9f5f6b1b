/*
 * Shows a message at once and a thin busy bar only after a delay. The constructor prepares both,
 * with a single-shot timer whose timeout shows the bar. Show events start the timer, and a hide
 * made by the program resets the wait, so the timer and the bar's own hidden flag together are its
 * whole state.
 */
#include "client/presentation/startup_progress_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QHideEvent>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

StartupProgressView::StartupProgressView(const QString &message, QWidget *parent, int barDelayMs)
    : QWidget(parent)
{
    auto *column = new QWidget(this);
    column->setMaximumWidth(360);
    auto *columnLayout = new QVBoxLayout(column);
    _label = new QLabel(message, column);
    _label->setObjectName(QStringLiteral("startupMessage"));
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    _bar = new QProgressBar(column);
    _bar->setObjectName(QStringLiteral("startupProgressBar"));
    _bar->setRange(0, 0); // indeterminate
    _bar->setTextVisible(false);
    _bar->setFixedHeight(4);
    QSizePolicy barPolicy = _bar->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    _bar->setSizePolicy(barPolicy);
    // Hidden explicitly: otherwise the bar would appear together with its parent, and the
    // isHidden() test in showEvent would never start the delay.
    _bar->hide();
    columnLayout->addWidget(_label);
    columnLayout->addSpacing(12);
    columnLayout->addWidget(_bar);

    _barDelay = new QTimer(this);
    _barDelay->setSingleShot(true);
    _barDelay->setInterval(barDelayMs);
    connect(_barDelay, &QTimer::timeout, _bar, &QWidget::show);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 1);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

QString StartupProgressView::message() const
{
    return _label->text();
}

void StartupProgressView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // isHidden() reads the bar's own flag, not whether it is on screen, so restoring a minimised
    // window neither restarts a running delay nor touches a bar already shown.
    if (_bar->isHidden() && !_barDelay->isActive())
        _barDelay->start();
}

void StartupProgressView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A wait that comes back later is a new wait: its bar waits again.
    if (!event->spontaneous()) {
        // Without the stop, a pending timeout would mark the bar as shown while the view is
        // hidden, and the next wait would begin with it.
        _barDelay->stop();
        _bar->hide();
    }
}
