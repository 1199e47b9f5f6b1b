#pragma once

#include <QString>

// Installs the desktop's "open with the associated program" as the opener of
// exported files (a file URL through the desktop services; never a shell
// command line). Leaves an opener already installed (a test's) in place.
void ensureDesktopFileOpener();
// Opens a local file with the desktop's associated program: through the
// desktop's launcher (xdg-open, an argument vector, never a shell) whose exit
// status tells whether a program took the file; true only then. Without the
// launcher the desktop services are asked. May wait a few seconds for the
// launcher; callers run it off the UI thread where they can.
bool openWithDesktop(const QString &path);
