#include "client/presentation/orvanta_desktop_bootstrap.h"

#include "client/presentation/orvanta_desktop_root.h"
#include "client/presentation/orvanta_window_title_controller.h"
#include "client/presentation/startup_message_view.h"
#include "client/presentation/startup_progress_view.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"

#include <QTimer>
#include <QVBoxLayout>

OrvantaDesktopBootstrap::OrvantaDesktopBootstrap(Options options, QWidget *parent)
    : QWidget(parent), _options(std::move(options)), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    setContent(new StartupProgressView(QStringLiteral("Подождите, выполняется подготовка…"), this));
    // The settings are read on a worker while the window is still being
    // shown; the answer is taken on this thread's event loop in any case.
    prepare();
}

void OrvantaDesktopBootstrap::setContent(QWidget *content)
{
    if (_content) {
        _layout->removeWidget(_content);
        _content->deleteLater();
    }
    _content = content;
    _layout->addWidget(content);
}

void OrvantaDesktopBootstrap::prepare()
{
    if (_started)
        return;
    _started = true;
    const std::optional<QString> root = _options.applicationRoot;
    struct Preparation {
        DesktopPreparationResult result;
        QFuture<LocalYearOpening> yearOpening;
    };
    // The year opens as soon as the settings name it, while the window is
    // still being shown, not after the UI thread has taken the settings.
    auto work = [root] {
        Preparation p{prepareDesktopProcess(root), {}};
        if (!OrvantaDesktopRoot::isRemote(p.result.settings) && !p.result.settings.databases.isEmpty())
            p.yearOpening = OrvantaLocalStartup::beginOpening(p.result.applicationRoot, p.result.settings);
        return p;
    };
    orvanta::async::whenDone(
        orvanta::async::submit(std::move(work)), this,
        [this](Preparation preparation) {
            DesktopPreparationResult &result = preparation.result;
            if (!result.settings.databases.isEmpty()) {
                const DatabaseStorageEntry active = result.settings.resolvedActiveEntry(result.applicationRoot);
                OrvantaWindowTitleController::instance().updateSession(
                    storageTitleForWindow(active), reportLevelTitleForId(result.settings.activeSubReportId),
                    result.settings.year);
            }
            _prepared = result;
            _root = new OrvantaDesktopRoot(_prepared->applicationRoot, _prepared->settings,
                                           _prepared->programApplyNotice, _options.localEnvironment, this,
                                           std::move(preparation.yearOpening));
            setContent(_root);
            emit preparationFinished();
        },
        [this](const QString &text) {
            AppLogger::instance().error(QStringLiteral("Ошибка подготовки при старте"), QStringLiteral("main"), text);
            _failureText = text;
            auto *view = new StartupMessageView(
                QStringLiteral("Не удалось запустить программу.") + QLatin1Char('\n') + text, {}, {}, this);
            view->setObjectName(QStringLiteral("preparationFailureView"));
            setContent(view);
            emit preparationFinished();
        },
        [](Preparation orphaned) { OrvantaLocalStartup::dropOpening(std::move(orphaned.yearOpening)); });
}
