#pragma once

#include "features/form_controls/data/form_controls_repository.h"
#include "features/form_controls/domain/control_comment_lookup.h"
#include "shared/services/formula/formula_decoder.h"

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ControlCommandsViewModel;
class QObject;
class QWidget;
class SerialExecutor;

// What the controls widgets take from the program: their store calls
// through the commands view model, the formula decoder, the report year, the
// admin-mode flag, navigation and the file pickers.
struct FormControlsWidgetServices {
    std::shared_ptr<const ControlCommandsViewModel> commands;
    std::shared_ptr<FormulaDecoder> decoder;
    std::function<std::optional<int>()> reportYear;
    std::function<bool()> isAdminMode;
    // Calls the function on the receiver's thread whenever admin mode flips.
    std::function<QMetaObject::Connection(QObject *receiver, std::function<void()>)> watchAdminMode;
    std::function<void()> goBack;
    std::function<void()> goHome;
    // The save and open dialogs; none when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &suggestedName)> pickSavePath;
    std::function<std::optional<QString>(QWidget *parent, const QString &title)> pickOpenPath;
    // Questions: the chosen button's index, or none when closed.
    std::function<std::optional<int>(QWidget *parent, const QString &title, const QString &text,
                                     const QStringList &buttons)>
        ask;
};

// What the controls screens take from the program, gathered by their route
// registration: the widgets' part, and the year's serial executor, the store
// and the comment look-ups (both built on that executor) that view models
// are made of.
struct FormControlsScreenServices : FormControlsWidgetServices {
    std::shared_ptr<SerialExecutor> executor;
    std::function<std::shared_ptr<FormControlsRepository>()> store;
    // Throws where the year's main database is not at hand (remote mode).
    std::function<std::shared_ptr<ControlCommentLookup>()> commentLookup;

    // The widgets' part, its commands made of the three above when none
    // were given.
    FormControlsWidgetServices forWidgets() const;
};

// The platform's dialogs for the three question and picker members.
void fillPlatformDialogs(FormControlsScreenServices &services);
