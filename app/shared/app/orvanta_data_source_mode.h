#pragma once

// Whether the desktop program works through the server (true) or on the
// local year databases (false). Provided once by the root of each mode; the
// repository factory has already chosen every store by it, so screens read
// it only for what they offer (no storage attach through a server, …).
struct OrvantaDataSourceMode {
    bool remote = false;
};
