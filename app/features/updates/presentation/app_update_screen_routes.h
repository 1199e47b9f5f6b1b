#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppContext;
class OrvantaRouter;
struct AppUpdateInputs;

// "/app-update" (name "appUpdate"): the update screen over its view model,
// made for the mode in use when the screen opens.
void registerAppUpdateRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);

// The view model's inputs for the mode of the context: the stores of the
// current mode, the session's suspensions of the year's files, the server's
// uploads for a server client. Dialogs open over the given view.
AppUpdateInputs buildAppUpdateInputs(const std::shared_ptr<const AppContext> &context,
                                     const std::shared_ptr<QPointer<QWidget>> &dialogParent);
