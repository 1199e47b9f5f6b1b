/*
 * Keeps a small line for the logged-in user up to date. refresh() runs once in the constructor and
 * again at the session service's change signal; it hides the line or has makeParts() build the
 * labels and then fills them. A click on the link goes to changeUser().
 */
#include "client/presentation/home_session_user_line.h"
#include "shared/presentation/font_scale.h"

#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/app/app_context.h"
#include "shared/presentation/widgets/orvanta_icons.h"

#include <QHBoxLayout>
#include <QLabel>

HomeSessionUserLine::HomeSessionUserLine(std::shared_ptr<const AppContext> context, QWidget *parent)
    : QWidget(parent), _context(std::move(context))
{
    setObjectName(QStringLiteral("homeSessionUserLine"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(4);
    if (const auto session = _context->find<AppUserSessionService>())
        connect(session.get(), &AppUserSessionService::changed, this, &HomeSessionUserLine::refresh);
    refresh();
}

QString HomeSessionUserLine::loginText() const
{
    // Read from the property because the label's text also holds the separator. The property keeps
    // the last login after the line hides, hence the test for hidden.
    return isHidden() || !_login ? QString() : _login->property("login").toString();
}

void HomeSessionUserLine::refresh()
{
    const auto session = _context->find<AppUserSessionService>();
    if (!session || !session->showSessionUserLine() || !session->currentSession()) {
        hide();
        return;
    }
    // Must come first: the labels are null until the line is shown for the first time.
    makeParts();
    const QString login = session->isServiceManager() ? QStringLiteral("manager") : session->currentSession()->login();
    _login->setProperty("login", login);
    _login->setText(login + QStringLiteral(" · "));
    if (_icon->pixmap().isNull())
        _icon->setPixmap(OrvantaIcons::person().pixmap(QSize(14, 14), devicePixelRatioF()));
    show();
}

void HomeSessionUserLine::makeParts()
{
    // The three labels are made together, so one of them stands for all.
    if (_login)
        return;
    // Made when the line is first shown: most starts show none, and the
    // link's rich text would be laid out, in its own small font, for nothing.
    // The pixmap waits likewise: drawing it costs a start that shows no
    // session line.
    _icon = new QLabel(this);
    _icon->setObjectName(QStringLiteral("homeSessionUserIcon"));
    _login = new QLabel(this);
    _change = new QLabel(this);
    _change->setObjectName(QStringLiteral("homeChangeUser"));
    const QFont small = scaledFont(font(), 0.85);
    _login->setFont(small);
    _change->setFont(small);
    _change->setText(QStringLiteral("<a href=\"#\">сменить</a>"));
    connect(_change, &QLabel::linkActivated, this, [this] { changeUser(); });
    _row->addWidget(_icon);
    _row->addWidget(_login);
    _row->addWidget(_change);
}

void HomeSessionUserLine::changeUser()
{
    // The logout comes before the move to the login screen, and takes place even when there is no
    // router.
    if (const auto session = _context->find<AppUserSessionService>())
        session->logout();
    if (OrvantaRouter *router = _context->router())
        router->go(QStringLiteral("/app-user-login"));
}
