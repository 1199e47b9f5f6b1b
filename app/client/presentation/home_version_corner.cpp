#include "client/presentation/home_version_corner.h"
#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/font_scale.h"

#include "core/async/ui_async.h"
#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"
#include "shared/presentation/widgets/standard_icons.h"
#include "shared/services/logging/app_logger.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTag = QStringLiteral("HomeVersion");
}

HomeVersionCorner::HomeVersionCorner(std::shared_ptr<const AppContext> context, QWidget *parent)
    : QWidget(parent), _context(std::move(context))
{
    setObjectName(QStringLiteral("homeVersionCorner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    _progress = new QProgressBar(this);
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedSize(16, 4);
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
    row->addWidget(_progress);
    row->addLayout(block);
    row->addWidget(_icon);
    connect(_icon, &QToolButton::clicked, this, &HomeVersionCorner::openUpdateScreen);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && _firstShown)
            check();
    });
    render();
}

QString HomeVersionCorner::fingerprintOf(const OrvantaSessionData &data)
{
    QString storage;
    try {
        if (!data.config.databases.isEmpty())
            storage = data.config.resolvedActiveEntry(data.applicationRoot).path;
    } catch (const std::exception &) {
        storage.clear();
    }
    return QString::number(data.config.year) + QLatin1Char('|') + storage + QLatin1Char('|')
           + data.config.activeDatabasePath.value_or(QString());
}

void HomeVersionCorner::setInputs(const OrvantaSessionData &data, int versionCheckVersion)
{
    _data = data;
    const QString fingerprint = fingerprintOf(data);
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
        if (self)
            self->check();
    });
}

void HomeVersionCorner::check()
{
    const quint64 number = ++_checkNumber;
    _busy = true;
    _state.statusLine.reset();
    render();
    std::shared_ptr<HomeVersionSource> source = _context->find<HomeVersionSource>();
    if (!source)
        source = std::make_shared<BuiltInHomeVersionSource>();
    const int year = _data.config.year;
    auto work = [source, year] {
        QString warning;
        HomeVersionCornerState state = runHomeVersionCheck(*source, year, &warning);
        if (!warning.isEmpty())
            AppLogger::instance().warning(QStringLiteral("Проверка обновлений на главной: ") + warning, kTag);
        return state;
    };
    auto apply = [this, number](HomeVersionCornerState state) {
        if (number != _checkNumber)
            return;
        _state = std::move(state);
        _busy = false;
        render();
        emit checked();
    };
    auto failed = [this, number](const QString &) {
        if (number != _checkNumber)
            return;
        _state.statusLine = QStringLiteral("нет обновлений");
        _busy = false;
        render();
        emit checked();
    };
    // The manifests come over the network: off the pair's executor, so that
    // a slow update server never holds up the year's store calls (the
    // source reads the pack version on the executor itself).
    orvanta::async::runThen(this, std::move(work), apply, failed);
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
    if (_busy)
        setToolTip(QString());
    else
        setToolTip(update ? QStringLiteral("Проверить обновления") : text);
    setCursor(_busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void HomeVersionCorner::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && !_busy && !_icon->geometry().contains(event->position().toPoint()))
        check();
}

void HomeVersionCorner::openUpdateScreen()
{
    OrvantaRouter *router = _context->router();
    if (!router)
        return;
    QPointer<HomeVersionCorner> self(this);
    router->push(QStringLiteral("/app-update"), [self](const QVariant &) {
        if (self)
            self->check();
    });
}
