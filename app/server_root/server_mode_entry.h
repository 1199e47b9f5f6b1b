#pragma once

// The entry of the server's own library (libapp_server.so): the program
// loads that library only when it runs as the server and looks this function
// up by name. Makes the Core application object, reads the settings beside
// the program and runs the server; returns the process exit code.
extern "C" __attribute__((visibility("default"))) int orvantaServerMode(int argc, char **argv);
