#include "shared/presentation/storage_dialogs/unavailable_storage_repair_dialog.h"

#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/storage_dialogs/elided_push_button.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kDialogWidth = 480;

} // namespace

UnavailableStorageRepairDialog::UnavailableStorageRepairDialog(const DatabaseStorageEntry &missing,
                                                               const QList<DatabaseStorageEntry> &available,
                                                               QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Хранилище недоступно"));
    setModal(true);
    setFixedWidth(kDialogWidth);
    auto *layout = new QVBoxLayout(this);

    auto *heading = new QLabel(QStringLiteral("Хранилище недоступно"), this);
    heading->setFont(orvantaFont(OrvantaTextStyle::dialogTitle));
    layout->addWidget(heading);

    auto *message = new QLabel(this);
    message->setObjectName(QStringLiteral("messageLabel"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setText(QStringLiteral("Каталог «%1» не найден:").arg(missing.title) + QLatin1Char('\n') + missing.path
                     + QLatin1Char('\n')
                     + QStringLiteral("Укажите существующую папку на диске или выберите другое хранилище из списка."));
    layout->addWidget(message);

    if (!available.isEmpty()) {
        auto *listLabel = new QLabel(QStringLiteral("Доступные хранилища"), this);
        listLabel->setObjectName(QStringLiteral("availableLabel"));
        layout->addWidget(listLabel);
        for (const DatabaseStorageEntry &entry : available) {
            auto *button = new ElidedPushButton(entry.title, this);
            button->setObjectName(QStringLiteral("storageButton"));
            button->setToolTip(entry.title + QLatin1Char('\n') + entry.path);
            button->setAutoDefault(false);
            button->setProperty("storagePath", entry.path);
            const QString path = entry.path;
            connect(button, &QPushButton::clicked, this, [this, path] { finish({false, path}); });
            layout->addWidget(button);
        }
    }

    auto *buttons = new QDialogButtonBox(this);
    auto *exitButton = buttons->addButton(QStringLiteral("Выход"), QDialogButtonBox::RejectRole);
    exitButton->setObjectName(QStringLiteral("exitButton"));
    auto *pointButton = buttons->addButton(QStringLiteral("Указать путь…"), QDialogButtonBox::AcceptRole);
    pointButton->setObjectName(QStringLiteral("pointButton"));
    pointButton->setDefault(true);
    connect(exitButton, &QPushButton::clicked, this, [this] { finish({true, std::nullopt}); });
    connect(pointButton, &QPushButton::clicked, this, [this] { finish({false, std::nullopt}); });
    layout->addWidget(buttons);
}

void UnavailableStorageRepairDialog::finish(UnavailableStorageChoice choice)
{
    _choice = std::move(choice);
    if (_choice.cancelled)
        reject();
    else
        accept();
}

QList<DatabaseStorageEntry> availableAlternativeStorages(const QString &applicationRoot,
                                                        const AppRuntimeConfig &config)
{
    const DatabaseStorageEntry active = config.resolvedActiveEntry(applicationRoot);
    QList<DatabaseStorageEntry> result;
    for (const DatabaseStorageEntry &entry : config.databases) {
        if (databaseStorageRootsEqual(entry.path, active.path, applicationRoot))
            continue;
        if (QDir(normalizeDatabaseStorageRoot(entry.path, applicationRoot)).exists())
            result.append(entry);
    }
    return result;
}

std::optional<UnavailableStorageRepairResult> showUnavailableStorageRepairDialog(QWidget *parent,
                                                                                 const QString &applicationRoot,
                                                                                 const AppRuntimeConfig &config,
                                                                                 const StorageFolderPicker &picker)
{
    const QPointer<QWidget> caller(parent);
    const DatabaseStorageEntry active = config.resolvedActiveEntry(applicationRoot);
    const QList<DatabaseStorageEntry> available = availableAlternativeStorages(applicationRoot, config);
    if (parent && !caller)
        return std::nullopt;

    UnavailableStorageChoice choice;
    {
        UnavailableStorageRepairDialog dialog(active, available, parent);
        dialog.exec();
        choice = dialog.choice();
    }
    if (choice.cancelled)
        return std::nullopt;
    if (choice.path) {
        return UnavailableStorageRepairResult{config.databases,
                                              normalizeDatabaseStorageRoot(*choice.path, applicationRoot)};
    }
    if (parent && !caller)
        return std::nullopt;
    const QString picked =
        pickStorageFolderExclusively(picker, parent, QStringLiteral("Каталог хранилища базы данных"), applicationRoot);
    if (picked.trimmed().isEmpty())
        return std::nullopt;
    const QString folder = normalizeDatabaseStorageRoot(picked, applicationRoot);
    QList<DatabaseStorageEntry> databases = config.databases;
    // The active entry keeps its title and its place; only its root moves.
    for (DatabaseStorageEntry &entry : databases) {
        if (entry == active) {
            entry.path = folder;
            break;
        }
    }
    return UnavailableStorageRepairResult{databases, folder};
}
