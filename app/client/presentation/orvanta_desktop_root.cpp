/*
 * Picks one of two child widgets from the settings and fills itself with it: the client of a
 * server when an address is set, the local start-up otherwise. The choice is made once, in the
 * constructor, so afterwards one of the two child pointers is set and the other stays null.
 */
#include "client/presentation/orvanta_desktop_root.h"

#include "client/presentation/orvanta_desktop_remote_app.h"
#include "shared/api/orvanta_api_client.h"

#include <QVBoxLayout>

OrvantaDesktopRoot::OrvantaDesktopRoot(QString applicationRoot, AppRuntimeConfig settings,
                                       std::optional<QString> programApplyNotice,
                                       LocalStartupEnvironment localEnvironment, QWidget *parent,
                                       QFuture<LocalYearOpening> startedYearOpening)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _remote = isRemote(settings);
    if (_remote) {
        OrvantaLocalStartup::dropOpening(std::move(startedYearOpening));
        // One client for the life of the process: the mode and the address
        // hold until the next start.
        auto api = std::make_shared<OrvantaApiClient>(OrvantaApiClient::normalizeBaseUrl(settings.serverClient.url),
                                                      applicationRoot);
        // The client above has to be built first, because the root and the settings it reads are
        // moved away here.
        _remoteApp = new OrvantaDesktopRemoteApp(std::move(applicationRoot), std::move(settings), std::move(api),
                                                 std::move(programApplyNotice), {}, this);
        layout->addWidget(_remoteApp);
        return;
    }
    _localStartup = new OrvantaLocalStartup(std::move(applicationRoot), std::move(settings),
                                            std::move(programApplyNotice), std::move(localEnvironment), this,
                                            std::move(startedYearOpening));
    layout->addWidget(_localStartup);
}

bool OrvantaDesktopRoot::isRemote(const AppRuntimeConfig &settings)
{
    // An address made of blanks counts as none: "  " trims to empty and starts local mode.
    return !settings.serverClient.url.trimmed().isEmpty();
}
