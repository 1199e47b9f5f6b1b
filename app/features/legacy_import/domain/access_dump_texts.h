#pragma once

#include <QString>
#include <optional>

// The texts and numbers of a dump run that depend on nothing but their
// arguments.
namespace accessdump {

// The file name of the dump tool beside the program.
QString toolFileName();

// Trimmed; past `maximum` UTF-16 units the head and "… (<length> симв.)".
QString trimForLog(const QString &text, int maximum = 4000);

// 6 at the start, rising to 41 at ten minutes, then staying there.
int percentForElapsed(qint64 elapsedMs);

// The one line the user sees for a failed run.
QString userFacingError(int exitCode, const QString &errorText, const QString &outputText);

// The line for a tool that was ended by a signal (0 when not known).
QString crashedToolError(int signal);

bool pathHasNonAscii(const QString &path);

// The year a legacy year directory is named for: the whole last component
// as 1900..2100, else the first free-standing 19xx/20xx in it.
std::optional<int> tryParseYearFromDirectoryPath(const QString &path);

// "4:05" below an hour, "1:02:09" from an hour on.
QString formatImportElapsed(qint64 elapsedMs);

} // namespace accessdump
