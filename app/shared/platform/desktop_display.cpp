#include "shared/platform/desktop_display.h"

#include <QByteArray>
#include <QtGlobal>

#include <dlfcn.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// The probe's connection, kept open until the application object has made
// its own: an X server such as Xvfb resets itself when its last client goes,
// and Qt's connection made during that reset fails ("Connection reset by
// peer") and aborts the program.
struct HeldProbe {
    void *lib = nullptr;
    void *connection = nullptr;
    void (*disconnect)(void *) = nullptr;
};
HeldProbe g_probe;

// Connects to the X server the way Qt's xcb plug-in will, trying again a
// few times as a server that is resetting refuses for a moment. libxcb is
// loaded only for the probe: the desktop program does not link it itself.
bool x11ServerAnswers(const QByteArray &display)
{
    releaseDesktopDisplayProbe();
    void *lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!lib)
        return true; // cannot probe: let Qt try and say what it finds
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(dlsym(lib, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(lib, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(lib, "xcb_disconnect"));
    if (!connect || !hasError || !disconnect) {
        dlclose(lib);
        return true;
    }
    // A server in the middle of its reset closes the socket while libxcb
    // still writes the set-up request: the write must fail, not end the
    // program through SIGPIPE before it has shown anything.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction previous {};
    ::sigaction(SIGPIPE, &ignore, &previous);
    const auto restore = [&previous] { ::sigaction(SIGPIPE, &previous, nullptr); };
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0)
            ::usleep(useconds_t(50000 * attempt));
        void *connection = connect(display.constData(), nullptr);
        if (connection && hasError(connection) == 0) {
            g_probe = {lib, connection, disconnect};
            restore();
            return true;
        }
        if (connection)
            disconnect(connection);
    }
    restore();
    dlclose(lib);
    return false;
}

bool waylandSocketAnswers(const QByteArray &display)
{
    QByteArray path = display;
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + display;
    }
    sockaddr_un address{};
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

void releaseDesktopDisplayProbe()
{
    if (g_probe.connection)
        g_probe.disconnect(g_probe.connection);
    if (g_probe.lib)
        dlclose(g_probe.lib);
    g_probe = {};
}

bool desktopDisplayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    // A plug-in that needs no display server (offscreen, minimal, vnc …).
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    if (platform.startsWith("wayland"))
        return !wayland.isEmpty() && waylandSocketAnswers(wayland);
    // Qt's default on Linux is the xcb plug-in: the variable alone proves
    // nothing (an ssh session often names a display nobody serves).
    return !display.isEmpty() && x11ServerAnswers(display);
}
