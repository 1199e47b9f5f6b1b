#pragma once

#include "shared/services/config/app_runtime_config.h"

#include <QByteArray>
#include <QString>

// The text of orvanta.config.json. The records' own fromJson/toJson live
// here too; this is the only place that knows the file's JSON.
namespace app_runtime_config_codec {

struct SettingsFile {
    AppRuntimeConfig config;
    // Written in an older layout (no "logs", or the single "databaseName"
    // without a list): the file is to be rewritten in the current one.
    bool olderLayout = false;
};

// The file's text (a byte order mark is skipped). A failure names the file
// at path and, for a value of the wrong type, the key ("logs.enabled")
// before the reason; a text that is no JSON or whose root is no object
// throws too.
SettingsFile fromText(const QByteArray &text, const QString &path, const QString &applicationRoot);
// The text the file is written with, indented by two blanks.
QByteArray text(const AppRuntimeConfig &config);
// The interface preferences ("userUi") a file's text holds; throws like
// fromText on a text that does not read.
UserUiConfig userUiFromText(const QByteArray &text);

} // namespace app_runtime_config_codec
