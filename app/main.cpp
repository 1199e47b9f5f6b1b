#include "main.h"

#include "client/launch_arguments.h"
#include "client/presentation/app_style_sheet_gate.h"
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
#include "features/updates/data/content_scripts_child.h"
#include "shared/platform/desktop_display.h"
#include "shared/platform/qt_translations.h"
#include "shared/presentation/widgets/file_dialog_adjustments.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/presentation/desktop_file_opener.h"
#include "shared/services/logging/app_logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// The server's part of the program (its routes, cpp-httplib and TLS) is a
// library of its own beside this one, loaded only to run as the server: a
// desktop start maps and relocates none of it.
int runServerMode(int argc, char **argv)
{
    QString folder;
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void *>(&orvantaMain), &self) && self.dli_fname)
        folder = QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath();
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/" ORVANTA_SERVER_LIBRARY));
    void *library = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    using Entry = int (*)(int, char **);
    Entry entry = library ? reinterpret_cast<Entry>(::dlsym(library, "orvantaServerMode")) : nullptr;
    if (!entry) {
        const char *reason = ::dlerror();
        std::fprintf(stderr, "%s %s\n",
                     QStringLiteral("Не удалось загрузить серверную часть программы:").toLocal8Bit().constData(),
                     reason ? reason : path.constData());
        return 1;
    }
    return entry(argc, argv);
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
    applyAppThemeWithoutStyleSheet(application);
    adoptResolvedFontFamily(application);
    installQtMessageErrorHook();
    OrvantaNavigationShortcutsFilter::install();
    ensureDesktopFileOpener();
    HomePaintProbe::installIfAsked();

    DesktopMainWindow window;
    // The style sheet waits for the first widget it names, at the latest
    // for the home screen's first frame.
    AppStyleSheetGate::install(application, &window);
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
    // The server runs a supervisor's content scripts in a process of the
    // program of their own: nothing of the window or of the server starts.
    if (argc == 2 && std::strcmp(argv[1], ContentScriptsChild::kArgument) == 0)
        return ContentScriptsChild::run(STDIN_FILENO, STDOUT_FILENO);
    const QStringList arguments = resolveLaunchArguments(argc, argv);
    if (isServerModeRequested(arguments))
        return runServerMode(argc, argv);
    return runDesktopClientApp(argc, argv);
}
