#pragma once

#include <QString>

// The per-user folder (mode 0700) that holds the print job's temporary
// folders, so that another user of the machine can neither read a template's
// copy nor plant a file where a converter will read it. Throws AppError (Io)
// when the folder cannot be made private (for instance, another user owns it).
QString formPrintPrivateTempRoot();
