/*
 * Starts server mode: creates the Qt application object, finds the root, loads the settings and
 * passes them on for the exit code.
 */
#include "server_root/server_mode_entry.h"

#include "core/utils/app_error.h"
#include "server_root/server_bootstrap.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QCoreApplication>
#include <cstdio>

int orvantaServerMode(int argc, char **argv)
{
    // No window in server mode: the Core application object is enough.
    QCoreApplication application(argc, argv);
    try {
        const QString root = resolveApplicationRootDirectory();
        const AppRuntimeConfig settings = loadOrCreateAppRuntimeConfig(root);
        return runServerApp(root, settings);
    } catch (const std::exception &e) {
        // Reached when the root or settings fail, before the log is set up, so stderr is used.
        std::fprintf(stderr, "%s\n", exceptionText(e).toLocal8Bit().constData());
        return 1;
    }
}
