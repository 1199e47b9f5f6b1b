#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;
struct FormControlsScreenServices;

// "/form-controls" (the controls editor) and "/control-comment-review".
void registerFormControlsRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);

// What the two screens take from the program's context.
FormControlsScreenServices formControlsScreenServices(const std::shared_ptr<const AppContext> &context);
