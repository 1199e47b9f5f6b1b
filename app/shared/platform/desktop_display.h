#pragma once

// Whether a window can be shown at all: a platform plug-in that needs no
// display server was named (QT_QPA_PLATFORM), or the X11 (or, when named,
// Wayland) display answers a connection. Without one Qt would abort inside
// the application object with a core dump; the desktop program ends with
// exit code 1 instead.
bool desktopDisplayAvailable();

// Closes the connection the X11 probe keeps open (see desktopDisplayAvailable);
// called once the application object has connected on its own.
void releaseDesktopDisplayProbe();
