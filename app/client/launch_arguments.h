#pragma once

#include <QStringList>

// The command line after the program name. When the runner passes none, the
// arguments the system reports for the running process are taken instead.
// Arguments are UTF-8; one that is not becomes an empty text in its place.
QStringList resolveLaunchArguments(int argc, char **argv);

// Server mode: an argument equal to "-serv" or "--serv" exactly; another
// letter case or a longer argument does not count.
bool isServerModeRequested(const QStringList &arguments);
