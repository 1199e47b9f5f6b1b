/*
 * Shows the program and pack versions and looks for updates. A check runs in two background steps:
 * check() reads the local versions and shows them, then ask() finishes the work with the update
 * source, and finish() puts the result on screen through render(). Checks start after the first
 * paint, on changed inputs, on a click, when the application becomes active and on the return from
 * the update screen. They may overlap, so each carries a number and finish() drops a result whose
 * number is not the latest.
 */
#include "client/presentation/home_version_corner.h"
#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/font_scale.h"

#include "core/async/ui_async.h"
#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"
#include "shared/presentation/widgets/standard_icons.h"
#include "shared/presentation/widgets/orvanta_busy_mark.h"
#include "shared/services/logging/app_logger.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("HomeVersion");

void logCheckWarning(const QString &warning)
{
    if (!warning.isEmpty())
        AppLogger::instance().warning(QStringLiteral("Проверка обновлений на главной: ") + warning, kTag);
}

} // namespace

HomeVersionCorner::HomeVersionCorner(std::shared_ptr<const AppContext> context, QWidget *parent)
    : QWidget(parent), _context(std::move(context))
{
    setObjectName(QStringLiteral("homeVersionCorner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _progress = new OrvantaBusyMark(16, this);
    auto *block = new QVBoxLayout();
    block->setSpacing(0);
    _program = new QLabel(this);
    _pack = new QLabel(this);
    _status = new QLabel(this);
    setTextColor(_status, _status->palette().color(QPalette::Mid));
    for (QLabel *label : {_program, _pack, _status}) {
        label->setFont(scaledFont(label->font(), 0.85));
        label->setAlignment(Qt::AlignRight);
        block->addWidget(label);
    }
    _icon = new QToolButton(this);
    _icon->setObjectName(QStringLiteral("homeUpdateIcon"));
    _icon->setIcon(orvantaStandardIcon(this, QStyle::SP_BrowserReload));
    _icon->setAutoRaise(true);
    // Qt shows a tooltip after its style's delay for the whole program
    // (700 ms in Fusion); the update text shows sooner, on a timer of its own.
    _updateTextTimer = new QTimer(this);
    _updateTextTimer->setSingleShot(true);
    _updateTextTimer->setInterval(kUpdateTextDelayMs);
    // The pointer may have left or the icon gone since the timer started, so both are tested again
    // at the timeout.
    connect(_updateTextTimer, &QTimer::timeout, this, [this] {
        if (_icon->isVisible() && _icon->underMouse())
            QToolTip::showText(QCursor::pos(), _icon->toolTip(), _icon, _icon->rect());
    });
    _icon->installEventFilter(this);
    row->addWidget(_progress);
    row->addLayout(block);
    row->addWidget(_icon);
    connect(_icon, &QToolButton::clicked, this, &HomeVersionCorner::openUpdateScreen);
    // Coming back to the program repeats the check, but not before the first paint has set
    // _firstShown.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && _firstShown)
            check();
    });
    render();
}

// Joins what a version check depends on into one string to compare: the year, the storage path and
// the active database path. Year 2024 with no databases and no active path gives "2024||".
QString HomeVersionCorner::fingerprintOf(const OrvantaSessionData &data)
{
    QString storage;
    try {
        if (!data.config.databases.isEmpty())
            storage = data.config.resolvedActiveEntry(data.applicationRoot).path;
    } catch (const std::exception &) {
        // An entry that cannot be resolved counts as no storage; the comparison must not fail for
        // it.
        storage.clear();
    }
    return QString::number(data.config.year) + QLatin1Char('|') + storage + QLatin1Char('|')
           + data.config.activeDatabasePath.value_or(QString());
}

void HomeVersionCorner::setInputs(const OrvantaSessionData &data, int versionCheckVersion)
{
    _data = data;
    const QString fingerprint = fingerprintOf(data);
    // The first call only stores the inputs, as there is nothing to compare them with. Later a
    // counter going from 0 to 1 is enough for a new check, even with the same fingerprint.
    const bool changed = _inputsSet && (fingerprint != _fingerprint || versionCheckVersion != _versionCheckVersion);
    _inputsSet = true;
    _fingerprint = fingerprint;
    _versionCheckVersion = versionCheckVersion;
    if (changed)
        check();
}

void HomeVersionCorner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_firstShown)
        _checkAtFirstPaint = true;
}

void HomeVersionCorner::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!_checkAtFirstPaint)
        return;
    // The first check waits until the corner is on the screen: loading the
    // network stack for it while the start-up still builds and lays out the
    // home screen (under the waiting view) delays the screen itself.
    _checkAtFirstPaint = false;
    _firstShown = true;
    QPointer<HomeVersionCorner> self(this);
    orvanta::async::afterFrame(this, [self] {
        if (self)
            emit self->firstShown();
        // A slot of firstShown may destroy the corner, so the pointer is tested again before the
        // check.
        if (self)
            self->check();
    });
}

void HomeVersionCorner::check()
{
    // With check 3 still running, a new one makes this 4; the result of 3 then no longer matches
    // and is dropped.
    const quint64 number = ++_checkNumber;
    _busy = true;
    // The version labels stay up during the check; the old status line goes.
    _state.statusLine.reset();
    render();
    std::shared_ptr<HomeVersionSource> source = _context->find<HomeVersionSource>();
    if (!source)
        source = std::make_shared<BuiltInHomeVersionSource>();
    // Copied for the worker, which must not read _data while the UI thread may replace it.
    const int year = _data.config.year;
    auto readLocally = [source, year] {
        QString warning;
        std::optional<HomeVersionLocalReads> reads = readHomeVersionLocally(*source, year, &warning);
        logCheckWarning(warning);
        return reads;
    };
    auto showThenAsk = [this, number, source, year](std::optional<HomeVersionLocalReads> reads) {
        // The versions of this machine show at once; the update server may
        // take up to its connect timeout to answer, or to fail.
        if (reads && number == _checkNumber) {
            showHomeVersionLocalReads(_state, *reads);
            render();
        }
        ask(number, source, year, std::move(reads));
    };
    // Without this a failed read would leave the busy mark on and clicks ignored.
    auto failed = [this, number](const QString &) { finish(number, std::nullopt); };
    // Off the UI thread: locally the source reads the pack version on the
    // pair's executor, behind the store calls already queued.
    orvanta::async::runThen(this, std::move(readLocally), showThenAsk, failed);
}

void HomeVersionCorner::ask(quint64 number, std::shared_ptr<HomeVersionSource> source, int year,
                            std::optional<HomeVersionLocalReads> reads)
{
    // Owns its source and reads, so it does not depend on what the caller had on its stack.
    auto work = [source = std::move(source), year, reads = std::move(reads)] {
        QString warning;
        std::optional<HomeVersionCornerState> state = finishHomeVersionCheck(*source, year, reads, &warning);
        logCheckWarning(warning);
        return state;
    };
    // The manifests come over the network: off the pair's executor, so that
    // a slow update server never holds up the year's store calls.
    orvanta::async::runThen(
        this, std::move(work),
        [this, number](std::optional<HomeVersionCornerState> state) { finish(number, std::move(state)); },
        [this, number](const QString &) { finish(number, std::nullopt); });
}

void HomeVersionCorner::finish(quint64 number, std::optional<HomeVersionCornerState> state)
{
    if (number != _checkNumber)
        return;
    // Without a state the labels already shown are kept and just the status line is set.
    if (state)
        _state = std::move(*state);
    else
        _state.statusLine = QStringLiteral("нет обновлений");
    _busy = false;
    render();
    // Not sent for an overtaken check, as that one returned above.
    emit checked();
}

QString HomeVersionCorner::programLine() const
{
    return _program->text();
}

QString HomeVersionCorner::packLine() const
{
    return _pack->text();
}

QString HomeVersionCorner::statusLine() const
{
    return _status->isHidden() ? QString() : _status->text();
}

QString HomeVersionCorner::blockToolTip() const
{
    return toolTip();
}

bool HomeVersionCorner::showsUpdateIcon() const
{
    return !_icon->isHidden();
}

void HomeVersionCorner::render()
{
    _progress->setVisible(_busy);
    _program->setText(QStringLiteral("Программа: ") + _state.programLabel);
    _pack->setText(QStringLiteral("База: ") + _state.packLabel);
    _status->setText(_state.statusLine.value_or(QString()));
    _status->setVisible(_state.statusLine.has_value());
    const bool update = _state.updateAvailable();
    _icon->setVisible(update);
    const QString text = homeVersionUpdateText(_state, _data.config.year);
    _icon->setToolTip(text);
    // While busy there is no tooltip. Afterwards the block offers a new check when the icon
    // carries the update text, and otherwise shows that text itself.
    if (_busy)
        setToolTip(QString());
    else
        setToolTip(update ? QStringLiteral("Проверить обновления") : text);
    // The arrow matches mouseReleaseEvent(), which ignores clicks during a check.
    setCursor(_busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

bool HomeVersionCorner::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _icon)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        _updateTextTimer->start();
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    // A press leads to the update screen; the text must not pop up on the way.
    case QEvent::MouseButtonPress:
        _updateTextTimer->stop();
        break;
    case QEvent::ToolTip:
        return true; // Qt's own, later one
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void HomeVersionCorner::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || _busy)
        return;
    // A hidden icon keeps the place Qt gives a new widget (the top left,
    // over the text), or the last one it was shown at.
    if (!_icon->isHidden() && _icon->geometry().contains(event->position().toPoint()))
        return;
    // A left click anywhere else on the block asks again.
    check();
}

void HomeVersionCorner::openUpdateScreen()
{
    OrvantaRouter *router = _context->router();
    if (!router)
        return;
    QPointer<HomeVersionCorner> self(this);
    // The home screen's own entry to this route gets the same effect through the counter given to
    // setInputs().
    router->push(QStringLiteral("/app-update"), [self](const QVariant &) {
        if (self)
            self->check();
    });
}
