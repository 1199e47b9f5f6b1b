#pragma once

#include <QString>

// Installs the desktop's "open with the associated program" as the opener of
// exported files (a file URL through the desktop services; never a shell
// command line). Leaves an opener already installed (a test's) in place.
void ensureDesktopFileOpener();
// Opens a local file with the desktop's associated program.
bool openWithDesktop(const QString &path);
