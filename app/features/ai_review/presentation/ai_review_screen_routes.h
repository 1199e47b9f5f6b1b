#pragma once

#include <memory>

class AppContext;
class OrvantaRouter;

// "/control-ai-review" (name "controlAiReview"): admin mode only (the
// route table's guard) and local mode only (the remote client blocks the
// path; the factory gives no prompt builder there).
void registerAiReviewRoutes(OrvantaRouter &router, const std::shared_ptr<const AppContext> &context);
