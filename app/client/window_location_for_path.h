#pragma once

#include <QString>
#include <optional>

// The screen's name for a route path, shown in the window title when no
// screen has published one; none for the home screen and for paths no rule
// names.
std::optional<QString> orvantaWindowLocationForPath(const QString &path);
