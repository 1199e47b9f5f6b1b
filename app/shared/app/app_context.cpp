#include "shared/app/app_context.h"

#include "core/router/orvanta_router.h"
#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"

void AppContext::setRouter(OrvantaRouter *router)
{
    _router = router;
    if (router)
        router->setWarningSink([](const QString &warning) { AppLogger::instance().warning(warning, QStringLiteral("Router")); });
}

OrvantaRouter *AppContext::router() const
{
    for (const AppContext *c = this; c; c = c->_parent.get())
        if (c->_router)
            return c->_router;
    return nullptr;
}

AppLogger &AppContext::logger() const
{
    return AppLogger::instance();
}

void AppContext::showNotice(const QString &text) const
{
    for (const AppContext *c = this; c; c = c->_parent.get()) {
        if (c->_notice) {
            c->_notice(text);
            return;
        }
    }
    AppLogger::instance().info(text, QStringLiteral("Notice"));
}

void AppContext::throwMissing(const char *typeName)
{
    throw AppError::state(QStringLiteral("Сервис не предоставлен: ") + QString::fromLatin1(typeName));
}
