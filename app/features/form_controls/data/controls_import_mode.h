#pragma once

#include <QString>

// How an exchange-file import meets the stored controls: added to them
// ("Подгрузка") or in their place ("Замещение").
enum class ControlsImportMode { append, replace };

inline QString controlsImportModeText(ControlsImportMode mode)
{
    return mode == ControlsImportMode::append ? QStringLiteral("ControlsImportMode.append")
                                              : QStringLiteral("ControlsImportMode.replace");
}
