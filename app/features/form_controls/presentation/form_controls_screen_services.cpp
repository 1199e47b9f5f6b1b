/*
 * Binds the file pickers and the question box to Qt dialogs, and builds the widgets' services out
 * of the screens' larger set. Both pickers turn a cancelled dialog into an empty optional, so
 * callers test one thing only.
 */
#include "features/form_controls/presentation/form_controls_screen_services.h"

#include "features/form_controls/presentation/control_commands_view_model.h"

#include "shared/platform/exclusive_file_picker_guard.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

void fillPlatformDialogs(FormControlsScreenServices &services)
{
    services.pickSavePath = [](QWidget *parent, const QString &title,
                               const QString &suggested) -> std::optional<QString> {
        const auto chosen = ExclusiveFilePickerGuard::run([&] {
            return QFileDialog::getSaveFileName(parent, title, suggested, QStringLiteral("ovt (*.ovt)"));
        });
        // Two cases end here as none: the guard gave no result, or Qt returned an empty string
        // because the user cancelled.
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        return *chosen;
    };
    services.pickOpenPath = [](QWidget *parent, const QString &title) -> std::optional<QString> {
        const auto chosen = ExclusiveFilePickerGuard::run([&] {
            return QFileDialog::getOpenFileName(parent, title, QString(), QStringLiteral("ovt (*.ovt)"));
        });
        if (!chosen || chosen->isEmpty())
            return std::nullopt;
        return *chosen;
    };
    services.ask = [](QWidget *parent, const QString &title, const QString &text,
                      const QStringList &buttons) -> std::optional<int> {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QList<QAbstractButton *> made;
        for (const QString &b : buttons)
            made.append(box.addButton(b, QMessageBox::ActionRole));
        // The first answer is the safe one ("Отмена", or loading without
        // replacing): Enter must not delete or replace controls.
        if (!made.isEmpty())
            box.setDefaultButton(qobject_cast<QPushButton *>(made.first()));
        box.exec();
        // Closing the box without one of these buttons makes indexOf give -1, which becomes none;
        // with three buttons, a click on the second gives 1.
        const int index = int(made.indexOf(box.clickedButton()));
        return index < 0 ? std::nullopt : std::optional<int>(index);
    };
}

FormControlsWidgetServices FormControlsScreenServices::forWidgets() const
{
    // Copies just the base part; the executor and the two factories stay behind.
    FormControlsWidgetServices widgets = *this;
    // Commands already given win, and without an executor the pointer stays null.
    if (!widgets.commands && executor)
        widgets.commands = std::make_shared<ControlCommandsViewModel>(executor, store, commentLookup);
    return widgets;
}
