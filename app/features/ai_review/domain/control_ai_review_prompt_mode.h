#pragma once

#include <QString>

// Chosen on the review screen; fixes the system prompt and which context
// blocks every batch's user prompt carries.
enum class ControlAiReviewPromptMode { expressionSemantics, coverageGaps, full };

inline bool includeTableCatalog(ControlAiReviewPromptMode mode)
{
    return mode != ControlAiReviewPromptMode::expressionSemantics;
}

inline bool includeMethodology(ControlAiReviewPromptMode mode)
{
    return mode == ControlAiReviewPromptMode::full;
}
