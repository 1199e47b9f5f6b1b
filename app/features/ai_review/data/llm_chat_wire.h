#pragma once

// The chat endpoint's JSON as the review speaks it: the request body, the
// events of a streamed answer and the content of a whole one.

#include "shared/services/config/app_runtime_config.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace llm_chat_wire {

// The chat request: "messages" (system, user), or for a native endpoint
// "input" with both prompts; "temperature", "max_tokens" when set, the
// answer format and the thinking switch where the endpoint takes them, and
// "stream" when streaming.
QByteArray requestBody(const ControlAiConfig &config, const QString &systemPrompt, const QString &userPrompt,
                       bool stream, bool native);

// What one event of a streamed answer says.
struct StreamEvent {
    // "error": its message, its code, or the whole value as text.
    std::optional<QString> providerError;
    // A "choices" chunk (a non-empty list): the first choice's finish
    // reason, its delta's content (when not empty) and the pieces of its
    // reasoning ("reasoning_content" or "reasoning", and "thinking").
    bool chunk = false;
    std::optional<QString> finishReason;
    std::optional<QString> content;
    QString reasoning;
    // Any other event: its "type" ("" when none) with, for progress events,
    // "progress" clamped to 0..1, for "message.delta" its "content" (when
    // not empty) and for "chat.end" the text of its output messages.
    QString type;
    std::optional<double> progress;
    std::optional<QString> messageDelta;
    QString chatEndText;
};
// None for data that is not a JSON object. A "type" that is no text
// throws AppError naming it.
std::optional<StreamEvent> streamEvent(const QString &data);

// The first choice's message content of a whole answer; throws AppError
// ("LLM: неверный корень ответа", "LLM: нет choices", "LLM: неверный choice",
// "LLM: нет message", "LLM: нет content") or the parser's error.
QString answerContent(const QByteArray &body);

} // namespace llm_chat_wire
