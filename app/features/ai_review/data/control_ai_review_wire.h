#pragma once

#include "features/ai_review/domain/control_ai_review_result.h"
#include "shared/data/json_support.h"

// The chat model's answer as the review reads it: tolerant where a model
// is loose (fences, prose around the object, unknown keys, ids as text,
// unknown verdicts), strict where a value has the wrong type.
namespace control_ai_review_wire {

// Throws AppError: "LLM: в ответе не найден JSON-объект", "Ожидался
// JSON-объект", or a type error naming the key.
ControlAiReviewResult parseControlAiReviewJson(const QString &text);

ControlAiControlReview controlReviewFromJson(const Json &object);
ControlAiFieldReplacement fieldReplacementFromJson(const Json &object);
ControlAiSuggestedFix suggestedFixFromJson(const Json &object);
ControlAiSuggestedControl suggestedControlFromJson(const Json &object);

// The result as compact JSON with the model's own keys (snake case), for
// copying a review out of the program.
QString simplifiedReviewJson(const ControlAiReviewResult &result);

} // namespace control_ai_review_wire
