#pragma once

#include <QWidget>

// The overlay layer of a screen: floating panels are children of the main
// window's central area, drawn above the screen and placed in its
// coordinates, while the screen under them stays usable. A window without
// a central area uses itself.
class OrvantaOverlayLayer {
public:
    // The widget floating panels of view live in.
    static QWidget *hostFor(QWidget *view);
    // Reparents the panel into the host of view, shows and raises it.
    static void add(QWidget *panel, QWidget *view);
    // Hides the panel and takes it out of the layer (the caller keeps it).
    static void remove(QWidget *panel);
};
