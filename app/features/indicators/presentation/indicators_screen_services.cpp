/*
 * Supplies the working file dialogs as two replaceable functions, both run through the exclusive
 * guard and both answering with a path or nothing.
 */
#include "features/indicators/presentation/indicators_screen_services.h"

#include "shared/platform/exclusive_file_picker_guard.h"

#include <QFileDialog>

IndicatorsScreenServices IndicatorsScreenServices::defaults()
{
    IndicatorsScreenServices services;
    services.pickSavePath = [](QWidget *parent, const QString &title, const QString &suggested,
                               const QString &extension) -> std::optional<QString> {
        const auto chosen = ExclusiveFilePickerGuard::run([&] {
            // Both places of %1 are filled by the one argument: "stt" gives the filter "stt
            // (*.stt)".
            return QFileDialog::getSaveFileName(parent, title, suggested,
                                                QStringLiteral("%1 (*.%1)").arg(extension));
        });
        // Nothing chosen arrives in two forms, no value from the guard or Qt's empty string on
        // cancel; callers see one.
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        return *chosen;
    };
    services.pickOpenPath = [](QWidget *parent, const QString &title,
                               const QString &extension) -> std::optional<QString> {
        const auto chosen = ExclusiveFilePickerGuard::run([&] {
            return QFileDialog::getOpenFileName(parent, title, QString(), QStringLiteral("%1 (*.%1)").arg(extension));
        });
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        return *chosen;
    };
    return services;
}
