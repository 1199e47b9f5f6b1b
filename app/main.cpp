#include "main.h"

#include "client/launch_arguments.h"
#include "client/presentation/desktop_main_window.h"
#include "client/presentation/home_paint_probe.h"
#include "client/presentation/orvanta_application.h"
#include "client/presentation/orvanta_desktop_bootstrap.h"
#include "client/presentation/orvanta_window_title_controller.h"
#include "core/router/presentation/orvanta_navigation_shortcuts_filter.h"
#include "core/theme/presentation/app_theme.h"
#include "core/constants/app_version.h"
#include "core/database/sqlite_platform.h"
#include "core/utils/app_error.h"
#include "shared/platform/desktop_display.h"
#include "shared/platform/qt_translations.h"
#include "shared/presentation/widgets/file_dialog_adjustments.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/presentation/desktop_file_opener.h"
#include "shared/services/logging/app_logger.h"
#include "shared/services/storage/database_storage_paths.h"

#include "server/root/server_bootstrap.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int runServerMode(int argc, char **argv)
{
    // No window in server mode: the Core application object is enough.
    QCoreApplication application(argc, argv);
    try {
        const QString root = resolveApplicationRootDirectory();
        const AppRuntimeConfig settings = loadOrCreateAppRuntimeConfig(root);
        return runServerApp(root, settings);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", exceptionText(e).toLocal8Bit().constData());
        return 1;
    }
}

int runDesktopClientApp(int argc, char **argv)
{
    if (!desktopDisplayAvailable()) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("Нет дисплея для окна программы (DISPLAY, WAYLAND_DISPLAY).").toLocal8Bit().constData());
        return 1;
    }
    OrvantaApplication application(argc, argv);
    releaseDesktopDisplayProbe();
    installRussianQtTranslations(application);
    installFileDialogAdjustments(application);
    QCoreApplication::setApplicationName(QStringLiteral(ORVANTA_PRODUCT_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANTA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANTA_PRODUCT_NAME));
    applyAppTheme(application);
    installQtMessageErrorHook();
    OrvantaNavigationShortcutsFilter::install();
    ensureDesktopFileOpener();
    HomePaintProbe::installIfAsked();

    DesktopMainWindow window;
    window.armExitConfirmation();
    OrvantaWindowTitleController::instance().setWindow(&window);

    try {
        initSqliteForPlatform();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", exceptionText(e).toLocal8Bit().constData());
        return 1;
    }

    window.setCentralWidget(new OrvantaDesktopBootstrap);
    window.show();
    const int code = application.exec();
    // Exports opened from the temporary folder go with the program.
    removeTemporaryExportFiles();
    // The window goes before the application object; its views close the
    // year's databases on the way.
    OrvantaWindowTitleController::instance().setWindow(nullptr);
    return code;
}

} // namespace

int orvantaMain(int argc, char **argv)
{
    const QStringList arguments = resolveLaunchArguments(argc, argv);
    if (isServerModeRequested(arguments))
        return runServerMode(argc, argv);
    return runDesktopClientApp(argc, argv);
}
