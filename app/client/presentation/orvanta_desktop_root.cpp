#include "client/presentation/orvanta_desktop_root.h"

#include "client/presentation/startup_message_view.h"
#include "shared/services/logging/app_logger.h"

#include <QVBoxLayout>

OrvantaDesktopRoot::OrvantaDesktopRoot(QString applicationRoot, AppRuntimeConfig settings,
                                       std::optional<QString> programApplyNotice,
                                       LocalStartupEnvironment localEnvironment, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _remote = !settings.serverClient.url.trimmed().isEmpty();
    if (_remote) {
        // The remote client is not part of this build; say so rather than
        // silently opening local storages the user did not ask for.
        const QString url = settings.serverClient.url.trimmed();
        AppLogger::instance().warning(QStringLiteral("Режим работы через сервер недоступен в этой сборке: ") + url,
                                      QStringLiteral("main"));
        auto *view = new StartupMessageView(
            QStringLiteral("Работа через сервер (%1) в этой версии программы недоступна.").arg(url)
                + QLatin1Char('\n')
                + QStringLiteral("Уберите адрес сервера (serverClient.url) из orvanta.config.json и перезапустите "
                                 "программу, чтобы работать с локальными базами."),
            {}, {}, this);
        view->setObjectName(QStringLiteral("remoteModeUnavailableView"));
        layout->addWidget(view);
        return;
    }
    _localStartup = new OrvantaLocalStartup(std::move(applicationRoot), std::move(settings),
                                            std::move(programApplyNotice), std::move(localEnvironment), this);
    layout->addWidget(_localStartup);
}
