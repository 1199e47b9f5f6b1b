/*
 * Sends one review batch to the chat endpoint and turns the answer into a parsed result. The retry
 * loop in reviewSingleBatch checks for a cancel, waits out the back-off and repeats only the
 * failures that isTransient accepts. A streamed attempt pushes the raw bytes through StreamReader,
 * which gathers text, reasoning and errors in a StreamState; when the request is over, the answer
 * is picked from that state by priority and parsed. A blocking attempt parses the whole body at
 * once. The cancel token and the _closed flag are atomics, so another thread can set them while an
 * attempt runs.
 */
#include "features/ai_review/data/remote_llm_control_review_client.h"

#include "features/ai_review/data/control_ai_review_wire.h"
#include "features/ai_review/data/llm_chat_wire.h"
#include "shared/api/orvanta_http_client.h"
#include "shared/services/logging/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <cmath>

namespace {

const QString kTag = QStringLiteral("ControlAi");

// Takes a share in 0..1 and keeps one decimal, so 0.256 becomes "25.6"; the caller adds the
// percent sign.
QString percentText(double p)
{
    return QString::number(p * 100.0, 'f', 1);
}

// Lets a log line tell a value that never came (null) from one that came empty.
QString orNull(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

// What one streamed answer brought.
struct StreamState {
    // Decoded text after the last line feed: a line can be cut anywhere between two network
    // pieces, so its start waits here for the rest.
    QString pending;
    // The data lines of the event still being read; a blank line closes the event and joins them.
    QStringList dataLines;
    // Serves only to tell an event from an empty block. What the event means is read from its
    // JSON, not from this name.
    QString eventName;
    QString content;
    QString reasoning;
    // Text gathered from "message.delta" events, kept apart from the "choices" content because the
    // two shapes are ranked when the answer is picked.
    QString native;
    // The full text that "chat.end" brings; it counts only when no deltas arrived.
    QString finalNative;
    // The latest error the provider sent inside the stream. It does not end the stream and reaches
    // the user only if no answer was found.
    std::optional<QString> providerError;
    std::optional<QString> finishReason;
    // Events with data other than "[DONE]", counted before their JSON is read, so zero means that
    // the stream said nothing at all. The chunk count covers just those with "choices".
    int blocks = 0;
    int chunks = 0;
    // Each of these two flags limits the "generating" hint to the first piece of text; otherwise
    // it would be sent for every token.
    bool contentHintSent = false;
    bool nativeHintSent = false;
};

// Reads server-sent events piece by piece: feed for each piece as it arrives, then finish once at
// the end. It holds references to the state and the hint sink, so both must outlive it.
class StreamReader {
public:
    StreamReader(StreamState &state, bool nativeEndpoint, const LlmControlReviewClient::HintSink &hint)
        : _s(state), _native(nativeEndpoint), _hint(hint)
    {
    }

    void feed(const QByteArray &bytes)
    {
        // The decoder keeps its state between calls, so a two-byte Cyrillic letter split over two
        // pieces still comes out whole. Decoding each piece on its own would report an error
        // there.
        _s.pending += _decoder.decode(bytes);
        if (_decoder.hasError())
            throw AppError(QStringLiteral("LLM: поток ответа не в UTF-8"), AppError::Kind::InvalidArgument);
        qsizetype end;
        // Handles each complete line and leaves the unfinished tail. With "data: {}" in one piece
        // and a line feed in the next, the line is handled on the second call.
        while ((end = _s.pending.indexOf(QLatin1Char('\n'))) >= 0) {
            QString line = _s.pending.left(end);
            _s.pending.remove(0, end + 1);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            handleLine(line);
        }
    }

    void finish()
    {
        // A server may close the stream without a last line feed or blank line. The tail is then
        // handled as a line and the open event is closed, or the last piece of the answer would be
        // lost.
        if (!_s.pending.isEmpty()) {
            QString line = _s.pending;
            _s.pending.clear();
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            handleLine(line);
        }
        finalizeBlock();
    }

private:
    void hint(const QString &text, std::optional<double> progress = std::nullopt)
    {
        // Calling an empty std::function throws, so a caller without a sink is simply not told.
        if (_hint)
            _hint({text, progress});
    }

    void handleLine(const QString &line)
    {
        // A blank line ends the event. Lines that are neither "event:" nor "data:", such as
        // comments used to keep the connection open, fall through and are ignored.
        if (line.isEmpty())
            finalizeBlock();
        else if (line.startsWith(QLatin1String("event:")))
            _s.eventName = line.mid(6).trimmed();
        else if (line.startsWith(QLatin1String("data:"))) {
            QString rest = line.mid(5);
            qsizetype i = 0;
            while (i < rest.size() && rest.at(i).isSpace())
                ++i;
            _s.dataLines << rest.mid(i);
        }
    }

    void finalizeBlock()
    {
        // Several blank lines in a row, or finish after an event that is already closed, must not
        // count as a block.
        if (_s.eventName.isEmpty() && _s.dataLines.isEmpty())
            return;
        const QString data = _s.dataLines.join(QLatin1Char('\n')).trimmed();
        // Cleared before the early return below, so that "[DONE]" or an empty event leaves nothing
        // behind for the next one.
        _s.dataLines.clear();
        _s.eventName.clear();
        if (data.isEmpty() || data == QLatin1String("[DONE]"))
            return;
        ++_s.blocks;
        if (const std::optional<llm_chat_wire::StreamEvent> event = llm_chat_wire::streamEvent(data))
            handleEvent(*event);
    }

    void handleEvent(const llm_chat_wire::StreamEvent &e)
    {
        // Stored without returning, since the same event may also carry a chunk whose text is
        // still wanted.
        if (e.providerError)
            _s.providerError = e.providerError;
        if (e.chunk) {
            ++_s.chunks;
            // Overwritten only when the chunk names a reason, so a later chunk without one does
            // not erase "length" or "stop".
            if (e.finishReason)
                _s.finishReason = e.finishReason;
            if (e.content) {
                _s.content += *e.content;
                if (!_s.contentHintSent) {
                    _s.contentHintSent = true;
                    hint(QStringLiteral("Генерация ответа (поток)…"));
                }
            }
            _s.reasoning += e.reasoning;
            // A chunk has no progress type to look at, so the comparisons below are for the other
            // events only.
            return;
        }
        const QString &t = e.type;
        if (t == QLatin1String("model_load.start"))
            hint(QStringLiteral("Загрузка модели…"));
        else if (t == QLatin1String("model_load.progress")) {
            // Without a number there is no percentage to show, and the event passes silently.
            if (e.progress)
                hint(QStringLiteral("Загрузка модели ") + percentText(*e.progress) + QLatin1Char('%'), e.progress);
        } else if (t == QLatin1String("model_load.end"))
            hint(QStringLiteral("Модель загружена"));
        else if (t == QLatin1String("prompt_processing.start"))
            hint(QStringLiteral("Обработка промпта…"));
        else if (t == QLatin1String("prompt_processing.progress")) {
            if (e.progress)
                hint(QStringLiteral("Обработка промпта ") + percentText(*e.progress) + QLatin1Char('%'), e.progress);
        } else if (t == QLatin1String("prompt_processing.end"))
            hint(QStringLiteral("Промпт обработан, ожидание ответа…"));
        else if (t == QLatin1String("message.delta")) {
            if (e.messageDelta) {
                // The text is collected whatever the URL looks like; only the hint depends on the
                // native endpoint.
                _s.native += *e.messageDelta;
                if (!_s.nativeHintSent && _native) {
                    _s.nativeHintSent = true;
                    hint(QStringLiteral("Генерация ответа (поток)…"));
                }
            }
        } else if (t == QLatin1String("chat.end")) {
            // An empty final text does not overwrite one received earlier.
            if (!e.chatEndText.isEmpty())
                _s.finalNative = e.chatEndText;
            hint(QStringLiteral("Ответ собран"), 1.0);
        }
    }

    StreamState &_s;
    bool _native;
    const LlmControlReviewClient::HintSink &_hint;
    QStringDecoder _decoder{QStringDecoder::Utf8};
};

// Decides whether the retry loop may try again. Statuses 408, 429 and 500 upwards qualify, so 503
// is repeated and 401 is not. Of the transport errors, time-outs, connection errors and those
// wrapping a socket error qualify. Anything else is final, including an answer that could not be
// parsed.
bool isTransient(const std::exception &e)
{
    if (const auto *http = dynamic_cast<const LlmHttpException *>(&e))
        return http->statusCode() == 408 || http->statusCode() == 429 || http->statusCode() >= 500;
    if (const auto *client = dynamic_cast<const HttpClientError *>(&e)) {
        switch (client->type()) {
        case HttpClientError::Type::ConnectTimeout:
        case HttpClientError::Type::SendTimeout:
        case HttpClientError::Type::ReceiveTimeout:
        case HttpClientError::Type::ConnectionError:
            return true;
        default:
            return client->wrapsSocketError();
        }
    }
    return false;
}

// Builds what both modes share; the caller adds the body, and blockingAttempt also shortens the
// total time-out.
HttpRequest baseRequest(const QString &apiKey, const ControlAiConfig &config, const ControlAiCancelToken &cancel,
                        bool streaming)
{
    HttpRequest request;
    request.method = "POST";
    request.url = config.chatCompletionsUrl.trimmed();
    Q_UNUSED(streaming);
    request.headers = {{"authorization", "Bearer " + apiKey.toUtf8()}, {"content-type", "application/json; charset=utf-8"}};
    // A setting of zero or less becomes one second. With timeoutSeconds at 120, connecting and
    // receiving get 120000 ms each and the total is 240000 ms.
    const auto timeout = std::chrono::milliseconds(std::max<qint64>(1, config.timeoutSeconds) * 1000);
    request.connectTimeout = timeout;
    request.receiveTimeout = timeout;
    // The head and then the whole stream each get the time-out.
    request.totalTimeout = timeout * 2;
    request.caBundleFile = config.caFile;
    // This is a pointer into the caller's token, which must stay alive until send returns.
    request.cancelFlag = cancel.flag();
    // Lets a failure status come back as a response, so that the attempts can build an
    // LlmHttpException from its code and body.
    request.acceptAnyStatus = true;
    return request;
}

// For log lines: user info and query are left out, as they may hold credentials. The port appears
// only when the URL names one.
QString hostAndPath(const QString &url)
{
    const QUrl u(url);
    return u.host() + (u.port() > 0 ? QLatin1Char(':') + QString::number(u.port()) : QString()) + u.path();
}

} // namespace

ControlAiCancelledException::ControlAiCancelledException()
    : AppError(QStringLiteral("Запрос отменён пользователем."), Kind::State)
{
}

// The base class is initialised first, so the body is still whole when the message is composed and
// is moved into the member only afterwards.
LlmHttpException::LlmHttpException(int statusCode, QString body)
    : AppError(QStringLiteral("LLM HTTP %1: %2").arg(statusCode).arg(body), Kind::Unavailable), _statusCode(statusCode),
      _body(std::move(body))
{
}

// Without a client from the caller it makes its own, so _http is never null.
LlmControlReviewClient::LlmControlReviewClient(std::shared_ptr<OrvantaHttpClient> http)
    : _http(http ? std::move(http) : std::make_shared<OrvantaHttpClient>())
{
}

LlmControlReviewClient::~LlmControlReviewClient() = default;

// Only sets a flag, and nothing here clears it again. A stream notices it at its next piece, a
// blocking attempt once send has returned, and the retry loop before an attempt or after a wait.
void LlmControlReviewClient::close()
{
    _closed.store(true);
}

// An XDG_CONFIG_HOME that is set but empty is treated like one that is not set.
QString LlmControlReviewClient::keyDirectory()
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = config.isEmpty() ? QDir::homePath() + QStringLiteral("/.config") : config;
    return QDir(base).filePath(QStringLiteral("orvanta"));
}

QString LlmControlReviewClient::apiKeyFilePath(const ControlAiConfig &config)
{
    const QString file = config.apiKeyFile.trimmed();
    if (file.isEmpty())
        return {};
    // With apiKeyFile "ai.key" and no XDG_CONFIG_HOME this gives ~/.config/orvanta/ai.key; an
    // absolute path is used as it stands.
    return QFileInfo(file).isAbsolute() ? file : QDir(keyDirectory()).filePath(file);
}

// The environment wins over the file, and a variable holding only whitespace counts as not set. No
// configured file, or one that does not exist, gives none. A file that exists but has wide
// permissions (0640, say) or cannot be opened throws, so the user learns why the key is not used.
std::optional<QString> LlmControlReviewClient::resolveApiKey(const QString &applicationRoot, const ControlAiConfig &config)
{
    Q_UNUSED(applicationRoot);
    const QString fromEnvironment = qEnvironmentVariable("ORVANTA_CONTROL_AI_API_KEY").trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString path = apiKeyFilePath(config);
    if (path.isEmpty())
        return std::nullopt;
    QFile key(path);
    if (!key.exists())
        return std::nullopt;
    // Like a private SSH key: a key others can read is not used.
    if (key.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther))
        throw AppError::state(QStringLiteral("Файл ключа AI %1 доступен другим пользователям: задайте права 0600").arg(path));
    if (!key.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать файл ключа AI %1: %2").arg(path, key.errorString()));
    // Editors like to end a file with a line feed, which must not get into the authorization
    // header.
    return QString::fromUtf8(key.readAll()).trimmed();
}

// Looks at the path alone, ignoring query, letter case and trailing slashes: "/API/v1/chat/" is
// native, "/v1/chat/completions" is not.
bool LlmControlReviewClient::endpointUsesLmNativeChat(const QString &url)
{
    QString path = QUrl(url.trimmed()).path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.toLower().endsWith(QLatin1String("/api/v1/chat"));
}

QByteArray LlmControlReviewClient::requestBody(const ControlAiConfig &config, const QString &systemPrompt,
                                               const QString &userPrompt, bool stream, bool native)
{
    return llm_chat_wire::requestBody(config, systemPrompt, userPrompt, stream, native);
}

ControlAiReviewResult LlmControlReviewClient::reviewSingleBatch(const QString &apiKey, const ControlAiCancelToken &cancel,
                                                                const ControlAiConfig &config, const HintSink &onHint,
                                                                const QString &systemPrompt, const QString &userPrompt)
{
    // Counts the repeats after the first try: 2 allows three attempts, and a negative setting
    // still allows one.
    const qint64 retries = std::max<qint64>(0, config.maxRetries);
    for (qint64 attempt = 0; attempt <= retries; ++attempt) {
        if (cancel.isCancelled() || _closed.load())
            throw ControlAiCancelledException();
        if (attempt > 0) {
            const qint64 shift = attempt - 1;
            // Doubles with each repeat: a retryBackoffMs of 500 waits 500, 1000, then 2000 ms. The
            // exponent stops at 40, and a shift above 63 gives no wait.
            const qint64 delay = shift > 63 ? 0 : config.retryBackoffMs * (qint64(1) << std::min<qint64>(shift, 40));
            if (onHint)
                onHint({QStringLiteral("Повтор %1/%2 через %3мс…").arg(attempt).arg(retries).arg(delay), std::nullopt});
            // Waits in small steps, so a cancel ends it at once.
            for (qint64 waited = 0; waited < delay && !cancel.isCancelled(); waited += 50)
                QThread::msleep(ulong(std::min<qint64>(50, delay - waited)));
            if (cancel.isCancelled() || _closed.load())
                throw ControlAiCancelledException();
        }
        try {
            return config.streamResponses ? streamingAttempt(apiKey, cancel, config, onHint, systemPrompt, userPrompt)
                                          : blockingAttempt(apiKey, cancel, config, onHint, systemPrompt, userPrompt);
        } catch (const ControlAiCancelledException &) {
            // Must stand before the general handler, which would log a cancel caused by close() as
            // a failed batch.
            throw;
        } catch (const std::exception &e) {
            // A cancel can surface as a transport error; the caller should see a cancel, not a
            // network failure.
            if (cancel.isCancelled())
                throw ControlAiCancelledException();
            const QString text = exceptionText(e);
            if (!isTransient(e) || attempt == retries) {
                AppLogger::instance().warning(QStringLiteral("LLM batch error (attempt %1/%2, no more retries): %3")
                                                  .arg(attempt + 1)
                                                  .arg(retries + 1)
                                                  .arg(text),
                                              kTag);
                // Rethrows the original object, so the caller can still catch LlmHttpException and
                // read its status.
                throw;
            }
            AppLogger::instance().warning(
                QStringLiteral("LLM batch transient error (attempt %1/%2): %3").arg(attempt + 1).arg(retries + 1).arg(text),
                kTag);
        }
    }
    // The last pass of the loop either returns or rethrows, so control does not get here; the line
    // only gives the function an ending.
    throw ControlAiCancelledException();
}

ControlAiReviewResult LlmControlReviewClient::streamingAttempt(const QString &apiKey, const ControlAiCancelToken &cancel,
                                                              const ControlAiConfig &config, const HintSink &onHint,
                                                              const QString &systemPrompt, const QString &userPrompt)
{
    // Chooses the shape of the request body and who gets the generation hint. The reader itself
    // understands the events of both shapes.
    const bool native = endpointUsesLmNativeChat(config.chatCompletionsUrl);
    AppLogger::instance().debug(QStringLiteral("SSE POST %1 model=%2%3")
                                    .arg(hostAndPath(config.chatCompletionsUrl), config.model.trimmed(),
                                         native ? QStringLiteral(" native=/api/v1/chat") : QStringLiteral(" openai-compat")),
                                kTag);
    if (onHint)
        onHint({QStringLiteral("Отправка запроса…"), std::nullopt});
    HttpRequest request = baseRequest(apiKey, config, cancel, true);
    request.body = requestBody(config, systemPrompt, userPrompt, true, native);

    StreamState state;
    StreamReader reader(state, native, onHint);
    // The status is known only once the answer is over, so every piece goes
    // to the event reader and the start of the bytes is kept for the text
    // of a failure status.
    constexpr qsizetype kKeptForErrors = 64 * 1024;
    QByteArray head;
    // A reader failure is kept until the status is known: a 502 with an unreadable page should be
    // reported as HTTP 502, not as bad UTF-8. It also keeps exceptions from passing through the
    // HTTP client's code.
    std::exception_ptr readerError;
    bool cancelled = false;
    request.onData = [&](const QByteArray &piece) {
        if (cancel.isCancelled() || _closed.load()) {
            // Remembers a stop that came from close() too, which the token alone would not show to
            // the handler below. Returning false asks the client to stop.
            cancelled = true;
            return false;
        }
        if (head.size() < kKeptForErrors)
            head += piece.left(kKeptForErrors - head.size());
        // After the first failure the reader is left alone, while later pieces still fill the
        // head.
        if (!readerError) {
            try {
                reader.feed(piece);
            } catch (...) {
                readerError = std::current_exception();
            }
        }
        return true;
    };
    HttpResponse response;
    try {
        response = _http->send(request);
    } catch (const HttpClientError &) {
        if (cancelled || cancel.isCancelled())
            throw ControlAiCancelledException();
        throw;
    }
    // Covers a send that returns normally although the callback asked it to stop.
    if (cancelled)
        throw ControlAiCancelledException();
    if (response.statusCode < 200 || response.statusCode > 299)
        throw LlmHttpException(response.statusCode, QString::fromUtf8(head));
    if (readerError)
        std::rethrow_exception(readerError);
    // Only now is the stream known to be complete and successful. What finish throws goes straight
    // to the caller.
    reader.finish();

    // The first source with text wins: "choices" content, then native deltas, then the final
    // native text, then a JSON object found in the reasoning.
    QString answer;
    if (!state.content.isEmpty()) {
        AppLogger::instance().debug(QStringLiteral("SSE done: chunks=%1 finish=%2 content=%3ch reasoning=%4ch")
                                        .arg(state.chunks)
                                        .arg(orNull(state.finishReason))
                                        .arg(state.content.size())
                                        .arg(state.reasoning.size()),
                                    kTag);
        answer = state.content;
    } else if (!state.native.isEmpty()) {
        answer = state.native;
    } else if (!state.finalNative.trimmed().isEmpty()) {
        answer = state.finalNative.trimmed();
    } else if (!state.reasoning.isEmpty()) {
        // Some models put the whole answer into their reasoning. Only a JSON object counts there;
        // plain prose leaves the answer empty and leads to the error below.
        if (const auto object = extractFirstJsonObject(state.reasoning)) {
            AppLogger::instance().warning(
                QStringLiteral("SSE: content пуст, JSON взят из reasoning_content (%1 симв.). finish=%2. Совет: упростить "
                               "промпт или сменить модель.")
                    .arg(state.reasoning.size())
                    .arg(orNull(state.finishReason)),
                kTag);
            answer = *object;
        } else {
            AppLogger::instance().warning(QStringLiteral("SSE: content пуст, есть reasoning_content (%1 симв.), но JSON не "
                                                         "найден. finish=%2. Первые 400 симв.: %3")
                                              .arg(state.reasoning.size())
                                              .arg(orNull(state.finishReason), state.reasoning.left(400)),
                                          kTag);
        }
    } else {
        AppLogger::instance().warning(QStringLiteral("SSE: пустой поток. blocks=%1 chunks=%2 finish=%3 error=%4")
                                          .arg(state.blocks)
                                          .arg(state.chunks)
                                          .arg(orNull(state.finishReason), orNull(state.providerError)),
                                      kTag);
    }
    // Gathers the clues into one message: the provider's error, the finish reason and one piece of
    // advice. Three chunks that held only reasoning, for example, give the advice about reasoning
    // models with the number 3.
    if (answer.isEmpty()) {
        QString message = QStringLiteral("LLM: пустой ответ.");
        if (state.providerError)
            message += QStringLiteral(" Ошибка провайдера: ") + *state.providerError + QLatin1Char('.');
        if (state.finishReason)
            message += QStringLiteral(" finish_reason=") + *state.finishReason + QLatin1Char('.');
        if (state.blocks == 0)
            message += QStringLiteral(" В потоке не было ни одного data:-сообщения — возможно, превышен контекст модели "
                                      "(уменьшите maxUserCharsPerBatch) или модель отвергла запрос.");
        else if (state.chunks > 0)
            message += QStringLiteral(" Сервер прислал %1 chunk(ов) без content (возможно, ответ ушёл в reasoning_content "
                                      "reasoning-модели; попробуйте non-reasoning модель: glm-4.5-air, glm-4-flash, glm-4.6).")
                           .arg(state.chunks);
        else if (native)
            message += QStringLiteral(" Если нужен процент обработки промпта LM Studio («Prompt processing»), оставьте URL "
                                      "вида `http://хост:порт/api/v1/chat`; для `…/v1/chat/completions` проценты не "
                                      "передаются по API.");
        // isTransient does not accept this error, so an empty answer is not requested again.
        throw AppError(message, AppError::Kind::InvalidArgument);
    }
    ControlAiReviewResult result;
    try {
        result = control_ai_review_wire::parseControlAiReviewJson(answer);
    } catch (const AppError &e) {
        // The parser's own error stands unless the model stopped at its token limit; a finish
        // reason that never came does not equal "length" either. Only then is broken JSON
        // explained as a cut-off answer.
        if (state.finishReason != QLatin1String("length") || e.kind() != AppError::Kind::InvalidArgument)
            throw;
        throw AppError(QStringLiteral("Ответ обрезан по max_tokens (finish_reason=length, получено %1 симв.). JSON не дошёл "
                                      "до конца. Решения: увеличить controlAi.maxTokens (сейчас %2) или уменьшить "
                                      "controlAi.maxUserCharsPerBatch (сейчас %3).")
                           .arg(answer.size())
                           .arg(config.maxTokens > 0 ? QString::number(config.maxTokens)
                                                     : QStringLiteral("не задан (дефолт провайдера)"))
                           .arg(config.maxUserCharsPerBatch),
                       AppError::Kind::InvalidArgument);
    }
    // Sent only after parsing, so the final hint never precedes a parse error.
    if (onHint)
        onHint({QStringLiteral("Готово"), 1.0});
    return result;
}

ControlAiReviewResult LlmControlReviewClient::blockingAttempt(const QString &apiKey, const ControlAiCancelToken &cancel,
                                                             const ControlAiConfig &config, const HintSink &onHint,
                                                             const QString &systemPrompt, const QString &userPrompt)
{
    if (onHint)
        onHint({QStringLiteral("Ожидание ответа (режим без потока streamResponses)…"), std::nullopt});
    AppLogger::instance().debug(QStringLiteral("POST %1 model=%2 (blocking)")
                                    .arg(hostAndPath(config.chatCompletionsUrl), config.model.trimmed()),
                                kTag);
    HttpRequest request = baseRequest(apiKey, config, cancel, false);
    // Replaces the doubled total of baseRequest: at 60 seconds the whole exchange gets 60, not
    // 120.
    request.totalTimeout = std::chrono::milliseconds(std::max<qint64>(1, config.timeoutSeconds) * 1000);
    request.body = requestBody(config, systemPrompt, userPrompt, false, false);
    HttpResponse response;
    try {
        response = _http->send(request);
    } catch (const HttpClientError &) {
        if (cancel.isCancelled())
            throw ControlAiCancelledException();
        throw;
    }
    // An answer that arrives after a cancel or close is dropped rather than returned.
    if (cancel.isCancelled() || _closed.load())
        throw ControlAiCancelledException();
    if (response.statusCode < 200 || response.statusCode > 299)
        throw LlmHttpException(response.statusCode, QString::fromUtf8(response.body));
    return control_ai_review_wire::parseControlAiReviewJson(llm_chat_wire::answerContent(response.body));
}
