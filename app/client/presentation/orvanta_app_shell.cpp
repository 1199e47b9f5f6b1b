#include "client/presentation/orvanta_app_shell.h"

#include "client/desktop_preparation.h"
#include "client/presentation/orvanta_window_title_controller.h"
#include "client/presentation/startup_progress_view.h"
#include "client/report_levels_source.h"
#include "client/window_location_for_path.h"
#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/router/orvanta_escape_stack.h"
#include "core/router/orvanta_router.h"
#include "core/router/presentation/orvanta_router_host.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/logging/app_logger.h"

#include <QResizeEvent>
#include <QTimer>

namespace {
const QString kTitleTag = QStringLiteral("WindowTitle");
}

OrvantaAppShell::OrvantaAppShell(std::shared_ptr<AppContext> context, std::unique_ptr<OrvantaRouter> router,
                                 QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _router(std::move(router))
{
    setObjectName(QStringLiteral("orvantaAppShell"));
    _host = new OrvantaRouterHost(_router.get(), this);
    // Escape goes back one route on the router of the screens shown now.
    appRootNavigatorKey() = _router.get();
    _waiting = new StartupProgressView(QStringLiteral("Подождите…"), this);
    _waiting->setObjectName(QStringLiteral("sessionWaitingView"));
    _waiting->setAutoFillBackground(true);
    QPointer<QWidget> self(this);
    _context->setNoticeSink([self](const QString &text) {
        if (self)
            OrvantaNotice::show(self, text);
    });
    if (const auto session = _context->find<AppUserSessionService>())
        connect(session.get(), &AppUserSessionService::changed, this, &OrvantaAppShell::updateWaiting);
    if (const auto scope = _context->find<OrvantaSessionScope>())
        connect(scope.get(), &OrvantaSessionScope::settingsChanged, this, &OrvantaAppShell::scheduleTitleRefresh);
    connect(_router.get(), &OrvantaRouter::changed, this, &OrvantaAppShell::scheduleTitleRefresh);
    updateWaiting();
    place();
    scheduleTitleRefresh();
}

OrvantaAppShell::~OrvantaAppShell()
{
    // Screens go before the router they were built for.
    delete _host;
    _host = nullptr;
}

bool OrvantaAppShell::isWaiting() const
{
    return _waiting->isVisible() || !_waiting->isHidden();
}

QWidget *OrvantaAppShell::topPageWidget() const
{
    return _host ? _host->topPageWidget() : nullptr;
}

void OrvantaAppShell::setCover(QWidget *cover)
{
    if (_cover && _cover != cover)
        _cover->deleteLater();
    _cover = cover;
    if (cover) {
        cover->setParent(this);
        cover->setAutoFillBackground(true);
        cover->show();
    }
    place();
}

void OrvantaAppShell::updateWaiting()
{
    const auto session = _context->find<AppUserSessionService>();
    _waiting->setVisible(session && !session->isInitialized());
    place();
}

void OrvantaAppShell::place()
{
    const QRect area = rect();
    _host->setGeometry(area);
    _waiting->setGeometry(area);
    _waiting->raise();
    if (_cover) {
        _cover->setGeometry(area);
        _cover->raise();
    }
}

void OrvantaAppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void OrvantaAppShell::scheduleTitleRefresh()
{
    const quint64 number = ++_titleRefresh;
    QTimer::singleShot(0, this, [this, number] {
        if (number == _titleRefresh)
            refreshWindowTitle();
    });
}

void OrvantaAppShell::refreshWindowTitle()
{
    const auto scope = _context->find<OrvantaSessionScope>();
    if (!scope)
        return;
    const AppRuntimeConfig config = scope->config();
    const QString root = scope->data().applicationRoot;
    if (config.databases.isEmpty() && config.activeDatabasePath.value_or(QString()).isEmpty())
        return;
    QString storageTitle = QStringLiteral("База данных");
    try {
        storageTitle = storageTitleForWindow(config.resolvedActiveEntry(root));
    } catch (const std::exception &) {
        // No storage listed (a remote session without storages): the default title.
    }
    const QString path = _router->topPage() ? _router->topPage()->match.location.path : QStringLiteral("/");
    const std::optional<QString> location = orvantaWindowLocationForPath(path);
    const int year = config.year;
    const std::optional<qint64> levelId = config.activeSubReportId;
    const quint64 number = _titleRefresh;
    auto apply = [this, storageTitle, location, year, number](const QString &levelTitle) {
        if (number != _titleRefresh)
            return;
        OrvantaWindowTitleController &title = OrvantaWindowTitleController::instance();
        title.updateSession(storageTitle, levelTitle, year);
        title.updateRouteFallbackLocation(location);
    };
    if (!levelId) {
        apply(QStringLiteral("Годовой"));
        return;
    }
    const QString fallback = reportLevelTitleForId(levelId);
    const auto levels = _context->find<ReportLevelsSource>();
    const auto executor = _context->find<SerialExecutor>();
    if (!levels || !levels->loadActiveTitleById || !executor) {
        apply(fallback);
        return;
    }
    const qint64 id = *levelId;
    const auto lookup = levels->loadActiveTitleById;
    orvanta::async::whenDone(
        executor->submit([lookup, id] { return lookup(id); }), this,
        [apply, fallback](std::optional<QString> title) {
            const QString trimmed = title.value_or(QString()).trimmed();
            apply(trimmed.isEmpty() ? fallback : trimmed);
        },
        [apply, fallback, id](const QString &error) {
            AppLogger::instance().debug(
                QStringLiteral("Заголовок уровня отчёта недоступен (id=%1): %2").arg(id).arg(error), kTitleTag);
            apply(fallback);
        });
}
