#pragma once

#include "features/ai_review/domain/control_ai_review_result.h"
#include "core/utils/app_error.h"
#include "shared/services/config/app_runtime_config.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class OrvantaHttpClient;

// Set by the review screen to stop a run; the client looks at it before
// each attempt, after each back-off wait and after each piece of a stream.
class ControlAiCancelToken {
public:
    void cancel() { _cancelled.store(true); }
    bool isCancelled() const { return _cancelled.load(); }
    const std::atomic_bool *flag() const { return &_cancelled; }

private:
    std::atomic_bool _cancelled{false};
};

// "Запрос отменён пользователем."
class ControlAiCancelledException : public AppError {
public:
    ControlAiCancelledException();
};

// An answer of the chat endpoint with a status outside 200..299.
class LlmHttpException : public AppError {
public:
    LlmHttpException(int statusCode, QString body);
    int statusCode() const { return _statusCode; }
    const QString &body() const { return _body; }

private:
    int _statusCode;
    QString _body;
};

struct ControlAiInferenceHint {
    QString text;
    std::optional<double> progress; // 0..1; none: indeterminate
    bool operator==(const ControlAiInferenceHint &) const = default;
};

// One batch of the AI review to the configured chat endpoint and back as a
// parsed answer: the OpenAI-style chat completions shape, or the native
// shape of a local model server when the URL's path ends in /api/v1/chat;
// streamed as server-sent events or whole. Transient failures are retried
// with a doubling wait. Certificates are always checked (controlAi.caFile
// adds an authority). The key goes only into the request header, never
// into a log or an error text. Synchronous: call it off the UI thread.
class LlmControlReviewClient {
public:
    using HintSink = std::function<void(const ControlAiInferenceHint &)>;

    explicit LlmControlReviewClient(std::shared_ptr<OrvantaHttpClient> http = {});
    ~LlmControlReviewClient();

    // ORVANTA_CONTROL_AI_API_KEY, else the text of controlAi.apiKeyFile (a
    // relative path below the user's configuration folder, outside the
    // program folder and its backups); none without either. A key file that
    // others may read is refused.
    static std::optional<QString> resolveApiKey(const QString &applicationRoot, const ControlAiConfig &config);
    // Where a relative apiKeyFile lives: $XDG_CONFIG_HOME/orvanta (~/.config/orvanta).
    static QString keyDirectory();
    // The file resolveApiKey reads; empty without controlAi.apiKeyFile.
    static QString apiKeyFilePath(const ControlAiConfig &config);

    static bool endpointUsesLmNativeChat(const QString &url);
    // The request body, keys in the order the endpoint expects.
    static QByteArray requestBody(const ControlAiConfig &config, const QString &systemPrompt, const QString &userPrompt,
                                  bool stream, bool native);

    ControlAiReviewResult reviewSingleBatch(const QString &apiKey, const ControlAiCancelToken &cancel,
                                            const ControlAiConfig &config, const HintSink &onHint,
                                            const QString &systemPrompt, const QString &userPrompt);
    // Aborts a request in flight and refuses further ones.
    void close();

private:
    ControlAiReviewResult streamingAttempt(const QString &apiKey, const ControlAiCancelToken &cancel,
                                           const ControlAiConfig &config, const HintSink &onHint,
                                           const QString &systemPrompt, const QString &userPrompt);
    ControlAiReviewResult blockingAttempt(const QString &apiKey, const ControlAiCancelToken &cancel,
                                          const ControlAiConfig &config, const HintSink &onHint,
                                          const QString &systemPrompt, const QString &userPrompt);

    std::shared_ptr<OrvantaHttpClient> _http;
    std::atomic_bool _closed{false};
};
