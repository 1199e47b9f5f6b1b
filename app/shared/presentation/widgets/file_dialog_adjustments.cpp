/*
 * Adjusts the program's file dialogs through an event filter on the application. When a
 * QFileDialog gets its first show event, the filter gives it an icon provider that goes by file
 * names and, unless it has a proxy model already, a proxy that formats the dates.
 */
#include "shared/presentation/widgets/file_dialog_adjustments.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMimeDatabase>

namespace {

constexpr int kDateColumn = 3;
const char *kAdjusted = "orvantaFileDialogAdjusted";

// Replaces just the display text of the date column. Other roles and columns, a source that is not
// a QFileSystemModel and invalid dates fall through to the source's own data.
class LocalDatesProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel())) {
                const QDateTime modified = files->lastModified(mapToSource(index));
                if (modified.isValid())
                    return QLocale().toString(modified, QLocale::ShortFormat);
            }
        return QIdentityProxyModel::data(index, role);
    }
};

// Types and icons from the name alone: never opens the file (see the header).
class NameOnlyFileIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }

    QIcon icon(const QFileInfo &info) const override
    {
        // Folders are settled before the name lookup, so only other entries are matched by
        // extension.
        if (info.isDir())
            return QFileIconProvider::icon(info.isRoot() ? Drive : Folder);
        const QMimeType mime = _mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        // Tries the icon of the exact type, then the generic one, then the provider's plain file
        // icon.
        const QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        return themed.isNull() ? QFileIconProvider::icon(File) : themed;
    }

    QString type(const QFileInfo &info) const override
    {
        if (info.isDir() || info.isRoot())
            return QFileIconProvider::type(info);
        return _mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
    }

private:
    QMimeDatabase _mimes;
};

class FileDialogWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched); dialog && !dialog->property(kAdjusted).toBool()) {
                // Marks the dialog, so that showing it again does not adjust it twice.
                dialog->setProperty(kAdjusted, true);
                // The dialog does not take ownership of the provider. It is a member of the
                // watcher, which is a child of the application, and so outlives the dialogs shown
                // meanwhile.
                dialog->setIconProvider(&_icons);
                // A dialog that already has a proxy of its own keeps it.
                if (!dialog->proxyModel())
                    dialog->setProxyModel(new LocalDatesProxy(dialog));
            }
        // The base returns false, so the show event still reaches the dialog.
        return QObject::eventFilter(watched, event);
    }

private:
    NameOnlyFileIconProvider _icons;
};

} // namespace

void installFileDialogAdjustments(QApplication &application)
{
    application.installEventFilter(new FileDialogWatcher(&application));
}
