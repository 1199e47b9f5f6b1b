#include "main.h"

// The executable only passes its command line on: the application library
// makes the window (1280 × 720 logical pixels, Qt scales by the screen's
// DPI; the window manager draws the title bar) and runs the event loop, or
// runs the headless server for "-serv" and "--serv".
int main(int argc, char **argv)
{
    return orvantaMain(argc, argv);
}
