/*
 * Drives LlmControlReviewClient over TLS against a scripted chat server and checks both
 * directions: the request body and headers it sends, and the result, progress hints or error text
 * it makes of the reply. A test scripts the server first, then calls review() or failureOf() with
 * a config pointing at it, and afterwards reads the recorded bodies and hints. Streaming, the
 * native endpoint, blocking mode, retries, cancellation and certificate checks are covered this
 * way. The last test needs no server and covers endpoint detection and the lookup of the API key.
 */
#include "features/ai_review/data/remote_llm_control_review_client.h"
#include "shared/api/orvanta_http_client.h"
#include "support/fake_chat_server.h"
#include "support/fake_nsi_service.h"
#include "support/json_value.h"
#include "support/test_files.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// One control with plain ASCII text, so it can be cut at an arbitrary byte. Tests that get it back
// through the client expect exactly one review.
const std::string kAnswer = R"({"controls":[{"control_id":3,"verdict":"suspicious","rationale":"r"}]})";

std::string chunk(const std::string &content)
{
    return FakeChatServer::chunk(content);
}

// GoogleTest builds a new fixture for each test, so the server's record, the cancel token and the
// hints start fresh. Within one test they carry over from call to call.
class LlmControlReviewClientTest : public ::testing::Test {
protected:
    // The path chooses the request shape, chat completions by default or the native chat endpoint.
    // The spaces around the model name check trimming, the test authority's certificate makes the
    // server verifiable, and the 10 ms backoff keeps retry tests quick.
    ControlAiConfig config(const char *path = "/v1/chat/completions")
    {
        ControlAiConfig c;
        c.chatCompletionsUrl = _server.url(path);
        c.model = QStringLiteral(" local-model ");
        c.caFile = TestCertificateAuthority::shared().caFile();
        c.retryBackoffMs = 10;
        c.timeoutSeconds = 10;
        return c;
    }
    ControlAiReviewResult review(const ControlAiConfig &c)
    {
        return _client.reviewSingleBatch(QStringLiteral("секретный-ключ"), _cancel, c,
                                         [this](const ControlAiInferenceHint &h) {
                                             // Locked because the cancel test polls hinted() from
                                             // a second thread while the client is still
                                             // reporting.
                                             std::lock_guard lock(_hintMutex);
                                             _hints.push_back(h);
                                         },
                                         QStringLiteral("system"), QStringLiteral("user"));
    }
    // Gives the error text of a review that is expected to fail. Each call sends its own request,
    // so calling it twice in a row uses the server twice.
    QString failureOf(const ControlAiConfig &c)
    {
        try {
            review(c);
        } catch (const AppError &e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }
    // Looks for an exact text among the hints of every review made so far in the test, not just
    // the latest one.
    bool hinted(const QString &text)
    {
        std::lock_guard lock(_hintMutex);
        return std::any_of(_hints.begin(), _hints.end(), [&](const auto &h) { return h.text == text; });
    }

    FakeChatServer _server;
    LlmControlReviewClient _client;
    ControlAiCancelToken _cancel;
    std::mutex _hintMutex;
    std::vector<ControlAiInferenceHint> _hints;
};

TEST_F(LlmControlReviewClientTest, StreamedAnswerInPiecesWithCrLf)
{
    // The line starting with a colon is an SSE comment and must be skipped. The answer itself is
    // spread over two chunks, so the client has to join the deltas before parsing.
    const std::string stream = ": comment\r\n" + chunk(kAnswer.substr(0, 20)) + chunk(kAnswer.substr(20)) + "data: [DONE]\r\n\r\n";
    // Split mid-line and mid-character.
    _server.script({{200, {stream.substr(0, 7), stream.substr(7, 50), stream.substr(57)}, 5}});
    const ControlAiReviewResult r = review(config());
    ASSERT_EQ(r.controls.size(), 1);
    EXPECT_EQ(r.controls[0].verdict, ControlAiVerdict::suspicious);
    EXPECT_TRUE(hinted(QStringLiteral("Отправка запроса…")));
    EXPECT_TRUE(hinted(QStringLiteral("Генерация ответа (поток)…")));
    EXPECT_TRUE(hinted(QStringLiteral("Готово")));
    EXPECT_EQ(_server.authorization(), "Bearer " + QStringLiteral("секретный-ключ").toStdString());
    const JsonValue body = JsonValue::parse(_server.bodies().at(0));
    // Compares order as well as names, so an extra field fails too. Settings left unset, such as
    // max_tokens, must not appear in the body.
    EXPECT_EQ(body.keys(), (std::vector<std::string>{"model", "messages", "temperature", "response_format", "stream"}));
    EXPECT_EQ(body["model"], "local-model");
}

TEST_F(LlmControlReviewClientTest, NativeEndpointEventsAndProgress)
{
    // The answer's quotes are escaped because it travels inside a JSON string. The closing event
    // carries just "x", which holds no JSON, so the parsed control must come from the delta. That
    // event also ends without a blank line and still has to be handled.
    const std::string events =
        "event: prompt_processing.progress\ndata: {\"type\":\"prompt_processing.progress\",\"progress\":0.4567}\n\n"
        "data: {\"type\":\"model_load.progress\",\"progress\":1.5}\n\n"
        "data: {\"type\":\"message.delta\",\"content\":\"" + QString::fromStdString(kAnswer).replace(QLatin1Char('"'), QStringLiteral("\\\"")).toStdString() +
        "\"}\n\n"
        "data: {\"type\":\"chat.end\",\"result\":{\"output\":[{\"type\":\"message\",\"content\":\"x\"}]}}";
    _server.script({{200, {events}}});
    // The trailing slash must not stop the native endpoint from being recognised.
    const ControlAiReviewResult r = review(config("/api/v1/chat/"));
    ASSERT_EQ(r.controls.size(), 1);
    // Progress is a fraction shown with one decimal: 0.4567 becomes 45.7%, and 1.5 is capped at
    // 100.0%.
    EXPECT_TRUE(hinted(QStringLiteral("Обработка промпта 45.7%")));
    EXPECT_TRUE(hinted(QStringLiteral("Загрузка модели 100.0%")));
    EXPECT_TRUE(hinted(QStringLiteral("Ответ собран")));
    const JsonValue body = JsonValue::parse(_server.bodies().at(0));
    EXPECT_TRUE(body.contains("input"));
    EXPECT_FALSE(body.contains("messages"));
    EXPECT_FALSE(body.contains("response_format"));
}

TEST_F(LlmControlReviewClientTest, TransientStatusesAreRetriedOthersAreNot)
{
    // A 503 is tried again once after the configured 10 ms, and the second scripted reply then
    // succeeds.
    _server.script({{503, {"busy"}}, {200, {chunk(kAnswer)}}});
    EXPECT_EQ(review(config()).controls.size(), 1);
    EXPECT_TRUE(hinted(QStringLiteral("Повтор 1/1 через 10мс…")));
    EXPECT_EQ(_server.bodies().size(), 2u);

    // The server repeats its last scripted reply, so both attempts see 503. Bodies add up across
    // scripts: 2 from before plus 2 here make 4, and the single attempt for 400 makes 5.
    _server.script({{503, {"busy"}}});
    EXPECT_EQ(failureOf(config()), QStringLiteral("LLM HTTP 503: busy"));
    EXPECT_EQ(_server.bodies().size(), 4u) << "two attempts";

    _server.script({{400, {"bad"}}});
    EXPECT_EQ(failureOf(config()), QStringLiteral("LLM HTTP 400: bad"));
    EXPECT_EQ(_server.bodies().size(), 5u) << "one attempt";
}

TEST_F(LlmControlReviewClientTest, EmptyAndReasoningOnlyStreams)
{
    // A stream with nothing but the end marker is an error with a hint about the context size, not
    // an empty review.
    _server.script({{200, {"data: [DONE]\n\n"}}});
    EXPECT_EQ(failureOf(config()),
              QStringLiteral("LLM: пустой ответ. В потоке не было ни одного data:-сообщения — возможно, превышен контекст "
                             "модели (уменьшите maxUserCharsPerBatch) или модель отвергла запрос."));

    // With no ordinary content, the reasoning text is used instead, and the parser skips the words
    // before the object.
    const JsonValue reasoning = JsonValue::object({{"reasoning_content", "думаю... " + kAnswer}});
    const JsonValue c = JsonValue::object({{"choices", JsonValue::array({JsonValue::object({{"delta", reasoning}})})}});
    _server.script({{200, {"data: " + c.dump() + "\n\n"}}});
    EXPECT_EQ(review(config()).controls.size(), 1);

    // The partial content {"controls":[ is 13 characters long, the number quoted in the message.
    // finish_reason=length must win over the general complaint about broken JSON.
    const JsonValue cut = JsonValue::object(
        {{"choices", JsonValue::array({JsonValue::object({{"delta", JsonValue::object({{"content", R"({"controls":[)"}})},
                                                          {"finish_reason", "length"}})})}});
    _server.script({{200, {"data: " + cut.dump() + "\n\n"}}});
    EXPECT_TRUE(failureOf(config()).startsWith(QStringLiteral("Ответ обрезан по max_tokens (finish_reason=length, получено 13 симв.)")));
    EXPECT_TRUE(failureOf(config()).contains(QStringLiteral("сейчас не задан (дефолт провайдера)")));
}

TEST_F(LlmControlReviewClientTest, BlockingAnswerAndItsShape)
{
    // A native path on purpose: with streaming off the client must still send messages rather than
    // input.
    ControlAiConfig c = config("/api/v1/chat");
    c.streamResponses = false;
    c.maxTokens = 500;
    const JsonValue answer = JsonValue::object(
        {{"choices", JsonValue::array({JsonValue::object({{"message", JsonValue::object({{"content", kAnswer}})}})})}});
    _server.script({{200, {answer.dump()}, 0, "application/json"}});
    EXPECT_EQ(review(c).controls.size(), 1);
    const JsonValue body = JsonValue::parse(_server.bodies().at(0));
    EXPECT_TRUE(body.contains("messages")) << "the blocking mode always speaks the OpenAI shape";
    EXPECT_FALSE(body.contains("stream"));
    EXPECT_EQ(body["max_tokens"], 500);

    // An empty choices array and a content that is not a string get separate messages, so the user
    // can tell them apart.
    _server.script({{200, {R"({"choices":[]})"}, 0, "application/json"}});
    EXPECT_EQ(failureOf(c), QStringLiteral("LLM: нет choices"));
    _server.script({{200, {R"({"choices":[{"message":{"content":5}}]})"}, 0, "application/json"}});
    EXPECT_EQ(failureOf(c), QStringLiteral("LLM: нет content"));
}

// Cancelling in the middle of a slow stream ends the call within a second.
TEST_F(LlmControlReviewClientTest, CancelClosesASlowStreamAtOnce)
{
    std::vector<std::string> slow(200, chunk(" "));
    _server.script({{200, slow, 100}});
    QElapsedTimer sinceCancel;
    // Waits for the streaming hint so that the cancel lands in the middle of the reply and not
    // before the request. The timer starts before cancel(), which means it is already running when
    // the main thread reads it.
    std::thread canceller([&] {
        while (!hinted(QStringLiteral("Генерация ответа (поток)…")))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sinceCancel.start();
        _cancel.cancel();
    });
    const QString failure = failureOf(config());
    const qint64 afterCancel = sinceCancel.elapsed();
    canceller.join();
    EXPECT_EQ(failure, QStringLiteral("Запрос отменён пользователем."));
    // The whole stream would take 20 s; the next piece (0.1 s) ends it.
    EXPECT_LT(afterCancel, 5000);
}

TEST_F(LlmControlReviewClientTest, CertificatesAreAlwaysChecked)
{
    // Without the test authority the server's certificate cannot be verified. The insecure flag is
    // set to show that it does not change the outcome, and the empty body list shows that the
    // failure came before any request was sent.
    ControlAiConfig c = config();
    c.caFile.clear();
    c.allowInsecureTls = true; // never honoured
    _server.script({{200, {chunk(kAnswer)}}});
    EXPECT_NE(failureOf(c), QStringLiteral("(no failure)"));
    EXPECT_TRUE(_server.bodies().empty()) << "nothing reached an unverified server";
}

TEST(LlmControlReviewClient, EndpointShapesAndKeys)
{
    // The path is compared without regard to case and with a trailing slash allowed.
    EXPECT_TRUE(LlmControlReviewClient::endpointUsesLmNativeChat(QStringLiteral("http://h:1234/API/V1/CHAT/")));
    EXPECT_FALSE(LlmControlReviewClient::endpointUsesLmNativeChat(QStringLiteral("https://h/v1/chat/completions")));

    // Points the configuration directory at a temporary one and clears the key variable, so the
    // developer's own settings cannot affect the result. Both variables are process-wide and are
    // unset again at the end.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qunsetenv("ORVANTA_CONTROL_AI_API_KEY");
    ControlAiConfig c;
    EXPECT_FALSE(LlmControlReviewClient::resolveApiKey(QStringLiteral("/app"), c));
    // A configured key file that does not exist gives no key rather than an error.
    c.apiKeyFile = QStringLiteral("chat.key");
    EXPECT_FALSE(LlmControlReviewClient::resolveApiKey(QStringLiteral("/app"), c));
    // A bare file name is looked up in the orvanta folder under the configuration directory.
    const QString key = home.filePath(QStringLiteral("orvanta/chat.key"));
    writeText(key, " ключ \n");
    // A key file that others can read is refused with an exception. With owner access alone it is
    // read, and the surrounding spaces and newline are trimmed.
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    EXPECT_THROW(LlmControlReviewClient::resolveApiKey(QStringLiteral("/app"), c), AppError);
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(LlmControlReviewClient::resolveApiKey(QStringLiteral("/app"), c), QStringLiteral("ключ"));
    // The environment variable takes precedence over the key file, which is still in place here,
    // and is trimmed as well.
    qputenv("ORVANTA_CONTROL_AI_API_KEY", " из окружения ");
    EXPECT_EQ(LlmControlReviewClient::resolveApiKey(QStringLiteral("/app"), c), QStringLiteral("из окружения"));
    qunsetenv("ORVANTA_CONTROL_AI_API_KEY");
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace
