#include "client/presentation/home_session_user_line.h"
#include "shared/presentation/font_scale.h"

#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/app/app_context.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

HomeSessionUserLine::HomeSessionUserLine(std::shared_ptr<const AppContext> context, QWidget *parent)
    : QWidget(parent), _context(std::move(context))
{
    setObjectName(QStringLiteral("homeSessionUserLine"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The pixmap is made when the line is first shown: reading the style's
    // icon costs a start that shows no session line.
    _icon = new QLabel(this);
    _login = new QLabel(this);
    _change = new QLabel(QStringLiteral("<a href=\"#\">сменить</a>"), this);
    _change->setObjectName(QStringLiteral("homeChangeUser"));
    const QFont small = scaledFont(font(), 0.85);
    _login->setFont(small);
    _change->setFont(small);
    connect(_change, &QLabel::linkActivated, this, [this] { changeUser(); });
    row->addWidget(_icon);
    row->addWidget(_login);
    row->addWidget(_change);
    if (const auto session = _context->find<AppUserSessionService>())
        connect(session.get(), &AppUserSessionService::changed, this, &HomeSessionUserLine::refresh);
    refresh();
}

QString HomeSessionUserLine::loginText() const
{
    return isHidden() ? QString() : _login->property("login").toString();
}

void HomeSessionUserLine::refresh()
{
    const auto session = _context->find<AppUserSessionService>();
    if (!session || !session->showSessionUserLine() || !session->currentSession()) {
        hide();
        return;
    }
    const QString login = session->isServiceManager() ? QStringLiteral("manager") : session->currentSession()->login();
    _login->setProperty("login", login);
    _login->setText(login + QStringLiteral(" · "));
    if (_icon->pixmap().isNull())
        _icon->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(14, 14));
    show();
}

void HomeSessionUserLine::changeUser()
{
    if (const auto session = _context->find<AppUserSessionService>())
        session->logout();
    if (OrvantaRouter *router = _context->router())
        router->go(QStringLiteral("/app-user-login"));
}
