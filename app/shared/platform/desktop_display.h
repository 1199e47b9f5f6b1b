#pragma once

// Whether a window can be shown at all: a platform plug-in was named
// (QT_QPA_PLATFORM) or an X11 or Wayland display is there. Without one Qt
// would abort inside the application object with a core dump; the desktop
// program ends with exit code 1 instead.
bool desktopDisplayAvailable();
