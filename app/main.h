#pragma once

#include <QtGlobal>

// The application's entry point, called by the runner with the process's
// command line. Returns the process exit code.
Q_DECL_EXPORT int orvantaMain(int argc, char **argv);
