#include "shared/services/export/presentation/desktop_file_opener.h"

#include "shared/services/export/export_file_service.h"

#include <QDesktopServices>
#include <QUrl>

bool openWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void ensureDesktopFileOpener()
{
    if (!osFileOpener())
        setOsFileOpener(&openWithDesktop);
}
