/*
 * Puts dates into the program's default locale by giving a QFileDialog a proxy model when it is
 * first shown. An event filter on the application catches the Show event; from then on the proxy
 * answers the display text of the date column and passes everything else through. The application
 * owns the filter, and the dialog owns its proxy.
 */
#include "shared/presentation/widgets/russian_file_dialog_dates.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

// QFileSystemModel's columns are name, size, type and date modified, counted from 0.
constexpr int kDateColumn = 3;
const char *kDatesInstalled = "orvantaRussianDates";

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

class FileDialogWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *dialog = qobject_cast<QFileDialog *>(watched); dialog && !dialog->property(kDatesInstalled).toBool()) {
                // Show comes again when a hidden dialog is reopened; the mark keeps the model from
                // being looked at twice.
                dialog->setProperty(kDatesInstalled, true);
                // A dialog that already has a proxy of its own keeps it.
                if (!dialog->proxyModel())
                    dialog->setProxyModel(new LocalDatesProxy(dialog));
            }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void installRussianFileDialogDates(QApplication &application)
{
    application.installEventFilter(new FileDialogWatcher(&application));
}
