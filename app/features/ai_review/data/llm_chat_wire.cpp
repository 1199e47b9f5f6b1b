/*
 * Builds the request body for a chat model and reads its replies, either piece by piece from a
 * stream or as one complete body. Two wire shapes are handled: the one with messages and choices,
 * and a native one with a single input text and typed events. streamEvent recognizes the shape
 * from the object itself and fills one StreamEvent per piece of data, leaving it to the caller to
 * join them. answerContent reads a complete body of the choices shape. The functions keep no state
 * between calls.
 */
#include "features/ai_review/data/llm_chat_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <algorithm>

namespace llm_chat_wire {

namespace {

// An empty string counts as absent, but whitespace is kept untrimmed: a delta of " " is a real
// part of the answer, and losing it would join two words.
std::optional<QString> textMember(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (v && v->is_string() && !v->get<QString>().isEmpty())
        return v->get<QString>();
    return std::nullopt;
}

} // namespace

QByteArray requestBody(const ControlAiConfig &config, const QString &systemPrompt, const QString &userPrompt,
                       bool stream, bool native)
{
    Json body = Json::object();
    body["model"] = config.model.trimmed();
    if (native) {
        // The native shape has one text field and no roles, so the system prompt goes first and a
        // rule line divides it from the user prompt.
        body["input"] = systemPrompt + QStringLiteral("\n\n---\n\n") + userPrompt;
    } else {
        Json messages = Json::array();
        messages.push_back(Json{{"role", "system"}, {"content", systemPrompt}});
        messages.push_back(Json{{"role", "user"}, {"content", userPrompt}});
        body["messages"] = std::move(messages);
    }
    body["temperature"] = double(config.temperature);
    // Zero or a negative limit means the key is not sent at all, leaving the limit to the server.
    // This one applies to both shapes; response_format and thinking below go only with messages.
    if (config.maxTokens > 0)
        body["max_tokens"] = config.maxTokens;
    if (!native && config.requestJsonResponseFormat)
        body["response_format"] = Json{{"type", "json_object"}};
    if (!native && config.disableThinking)
        body["thinking"] = Json{{"type", "disabled"}};
    if (stream)
        body["stream"] = true;
    return json::dumpCompact(body);
}

// Returns nullopt for data that isn't a JSON object, such as the closing [DONE] mark of a stream,
// so the caller can pass over it. An object with nothing familiar in it still gives an event, with
// its fields at their defaults.
std::optional<StreamEvent> streamEvent(const QString &data)
{
    Json object;
    try {
        object = json::parse(data);
    } catch (const AppError &) {
        return std::nullopt;
    }
    if (!object.is_object())
        return std::nullopt;
    StreamEvent e;
    // The error text is taken from message, then code, then the whole object: {"code": 429} gives
    // "429". Reading goes on afterwards, so one event can carry both an error and content.
    if (const Json *error = json::member(object, "error"); error && !error->is_null()) {
        if (error->is_object()) {
            if (const Json *m = json::member(*error, "message"); m && !m->is_null())
                e.providerError = m->is_string() ? m->get<QString>() : QString::fromUtf8(json::dumpCompact(*m));
            else if (const Json *c = json::member(*error, "code"); c && !c->is_null())
                e.providerError = c->is_string() ? c->get<QString>() : QString::fromUtf8(json::dumpCompact(*c));
            else
                e.providerError = QString::fromUtf8(json::dumpCompact(*error));
        } else if (error->is_string()) {
            e.providerError = error->get<QString>();
        }
    }
    // An empty choices list doesn't count as a chunk and falls through to the typed events below.
    if (const Json *choices = json::member(object, "choices"); choices && choices->is_array() && !choices->empty()) {
        e.chunk = true;
        const Json &first = (*choices)[0];
        if (!first.is_object())
            return e;
        // Read before the delta is checked, because a closing chunk may carry a finish reason and
        // no delta.
        e.finishReason = textMember(first, "finish_reason");
        const Json *delta = json::member(first, "delta");
        if (!delta || !delta->is_object())
            return e;
        e.content = textMember(*delta, "content");
        // The two keys are alternatives, so the same reasoning isn't added twice if both are sent.
        // The thinking member is appended to it: "a" here and {"content": "b"} there give "ab".
        const Json *reasoning = json::member(*delta, "reasoning_content");
        if (!reasoning || reasoning->is_null())
            reasoning = json::member(*delta, "reasoning");
        if (reasoning && reasoning->is_string())
            e.reasoning += reasoning->get<QString>();
        if (const Json *thinking = json::member(*delta, "thinking")) {
            if (thinking->is_string())
                e.reasoning += thinking->get<QString>();
            else if (thinking->is_object())
                if (auto inner = textMember(*thinking, "content"))
                    e.reasoning += *inner;
        }
        return e;
    }
    const Json *type = json::member(object, "type");
    if (!type || type->is_null())
        return e;
    // Unlike unparsable data, a type that is present but not a string throws, so callers must
    // expect an AppError as well as nullopt.
    if (!type->is_string())
        throw AppError::invalidArgument(QStringLiteral("type"), QStringLiteral("ожидается строка"),
                                        QString::fromUtf8(json::dumpCompact(*type)));
    e.type = type->get<QString>();
    // Clamped so that consumers can rely on a fraction from 0 to 1; a reported 1.3 becomes 1.0.
    if (const Json *p = json::member(object, "progress"); p && p->is_number())
        e.progress = std::clamp(p->get<double>(), 0.0, 1.0);
    if (e.type == QLatin1String("message.delta")) {
        e.messageDelta = textMember(object, "content");
    } else if (e.type == QLatin1String("chat.end")) {
        // The final event repeats the answer as a list of output items. Only those of type message
        // are joined, without a separator and untrimmed, and blank ones are skipped, so reasoning
        // or other items don't end up in the text.
        if (const Json *result = json::member(object, "result"); result && result->is_object())
            if (const Json *output = json::member(*result, "output"); output && output->is_array())
                for (const Json &item : *output)
                    if (item.is_object() && json::readString(item, "type") == QLatin1String("message"))
                        if (const Json *c = json::member(item, "content"); c && c->is_string()
                                                                          && !c->get<QString>().trimmed().isEmpty())
                            e.chatEndText += c->get<QString>();
    }
    return e;
}

// Each level is checked before the next is entered, so the exception tells which part is missing.
// Null content throws, but an empty string is returned as it is, and a body that isn't JSON fails
// with the parser's own error.
QString answerContent(const QByteArray &body)
{
    const auto fail = [](const char *text) { return AppError(QString::fromUtf8(text), AppError::Kind::InvalidArgument); };
    const Json root = json::parse(body);
    if (!root.is_object())
        throw fail("LLM: неверный корень ответа");
    const Json *choices = json::member(root, "choices");
    if (!choices || !choices->is_array() || choices->empty())
        throw fail("LLM: нет choices");
    const Json &choice = (*choices)[0];
    if (!choice.is_object())
        throw fail("LLM: неверный choice");
    const Json *message = json::member(choice, "message");
    if (!message || !message->is_object())
        throw fail("LLM: нет message");
    const Json *content = json::member(*message, "content");
    if (!content || !content->is_string())
        throw fail("LLM: нет content");
    return content->get<QString>();
}

} // namespace llm_chat_wire
