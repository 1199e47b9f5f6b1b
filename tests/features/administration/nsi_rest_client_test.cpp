/*
 * Runs the dictionary client against an in-process fake service over https and checks both what
 * the caller gets and what the service was asked. Each test builds a fake, gives it either a
 * generated dictionary or a fixed answer, makes a client from the fake's own address and CA file,
 * and then compares rows, progress calls, recorded requests or the error text. The fake must
 * outlive the client call, because the address in the options points at it. The checks cover
 * paging, cell conversion, character sets, refusals, trust and timeouts.
 */
#include "features/administration/server/nsi_rest_client.h"

#include "core/utils/app_error.h"
#include "features/administration/domain/nsi_rest_exception.h"
#include "support/fake_nsi_service.h"
#include "support/gtest_qt_printers.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// The same identifier is registered with the fake and requested by the client. It is a std::string
// on the fake's side, so the tests convert it for each client call.
const std::string kDictionary = "1.2.3.4";

// Address and CA file must come from the same fake. Without its CA file the certificate is
// refused, as the trust test below shows by clearing that field.
NsiRestClientOptions optionsFor(const FakeNsiService &service)
{
    NsiRestClientOptions o;
    o.baseUrl = service.baseUrl();
    o.caBundleFile = service.caFile();
    return o;
}

// The default key is the one the fake accepts, so a test passes a key just when it wants a
// refusal.
NsiRestClient clientFor(const FakeNsiService &service,
                        const QString &key = QString::fromLatin1(FakeNsiService::kUserKey))
{
    return NsiRestClient(key, optionsFor(service));
}

// Turns a throwing call into text that can be compared. An AppError gives its bare message, while
// another std::exception gets the prefix "std: ", so an exact comparison also fails when the wrong
// kind of exception arrives. Work that does not throw gives an empty string, which no expected
// message equals.
QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("std: ") + QString::fromUtf8(e.what());
    }
    return {};
}

// Rows are made on demand from a zero-based index, so a dictionary of 2500 has IDs "0" to "2499"
// and needs no stored data.
FakeNsiService::Dictionary numbered(qint64 total)
{
    FakeNsiService::Dictionary d;
    d.total = total;
    d.rowAt = [](qint64 i) {
        return FakeNsiService::Row{{"ID", std::to_string(i)}, {"NAME", "строка " + std::to_string(i)}};
    };
    return d;
}

// The answer body the service sends once.
FakeNsiService::Override answerOnce(FakeNsiService::Answer answer)
{
    // The lambda keeps its own copy of the answer, because the caller's temporary is gone by the
    // time a request arrives. It ignores the request and returns that answer whatever page is
    // asked for.
    return [answer](const FakeNsiService::Request &) -> std::optional<FakeNsiService::Answer> { return answer; };
}

} // namespace

TEST(NsiDictionaryRowTest, ColumnsMatchExactlyThenWithoutCase)
{
    NsiDictionaryRow row;
    row.set(QStringLiteral("S_CODE"), QStringLiteral("99200000000"));
    row.set(QStringLiteral("Name"), std::nullopt);
    row.set(QStringLiteral("name"), QStringLiteral("второй"));
    // Setting an existing name again replaces its value. "Name" and "name" differ in case and
    // remain two columns, hence three cells after four calls.
    row.set(QStringLiteral("S_CODE"), QStringLiteral("99300000000"));
    EXPECT_EQ(row.cells().size(), 3);
    EXPECT_EQ(row.getColumn(QStringLiteral("s_code")), QStringLiteral("99300000000"));
    // The index operator compares names exactly, unlike getColumn, which found the same cell
    // through a differently cased name one line earlier.
    EXPECT_EQ(row[QStringLiteral("s_code")], std::nullopt);
    EXPECT_EQ(row.getColumn(QStringLiteral("name")), QStringLiteral("второй"));
    // The exact column has no value: the first column equal without case counts.
    EXPECT_EQ(row.getColumn(QStringLiteral("Name")), std::nullopt);
    // No column is spelled "NAME", so the first one equal without case decides. That is "Name",
    // which has no value, and the filled "name" after it is not tried.
    EXPECT_EQ(row.getColumn(QStringLiteral("NAME")), std::nullopt);
    EXPECT_EQ(row.getColumn(QStringLiteral("missing")), std::nullopt);
}

TEST(NsiRestClientTest, DownloadsEveryPageInOrder)
{
    FakeNsiService service;
    // At 1000 rows a page, 2500 rows make pages of 1000, 1000 and 500.
    service.setDictionary(kDictionary, numbered(2500));
    NsiRestClient client = clientFor(service);
    std::vector<std::pair<int, int>> progress;
    const QList<NsiDictionaryRow> rows =
        client.fetchDictionary(QString::fromStdString(kDictionary), [&](int page, int count) {
            progress.push_back({page, count});
        });
    ASSERT_EQ(rows.size(), 2500);
    EXPECT_EQ(rows[0].getColumn(QStringLiteral("ID")), QStringLiteral("0"));
    EXPECT_EQ(rows[2499].getColumn(QStringLiteral("NAME")), QStringLiteral("строка 2499"));
    // Progress is reported once per page with a page number starting at 1, and the page count is
    // already known on the first call: 2500 / 1000 rounded up is 3.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[size_t(i)].page, i + 1);
        EXPECT_EQ(requests[size_t(i)].size, 1000);
        EXPECT_EQ(requests[size_t(i)].userKey, FakeNsiService::kUserKey);
        EXPECT_EQ(requests[size_t(i)].identifier, kDictionary);
    }

    // Pages of 200, as the list of regions asks for them.
    FakeNsiService small;
    small.setDictionary(kDictionary, numbered(401));
    // 401 rows in pages of 200 need a third page for a single row, which catches a page count that
    // is rounded down. The empty progress callback must be accepted as well.
    EXPECT_EQ(clientFor(small).fetchDictionary(QString::fromStdString(kDictionary), {}, 200).size(), 401);
    EXPECT_EQ(small.requests().size(), 3u);
    EXPECT_EQ(small.requests().back().size, 200);
}

TEST(NsiRestClientTest, StopsOnAMissingTotalOrAnEmptyPage)
{
    FakeNsiService service;
    FakeNsiService::Dictionary noTotal = numbered(1500);
    noTotal.omitTotal = true;
    service.setDictionary(kDictionary, noTotal);
    // With no total the client cannot work out a page count, so it keeps the first 1000 of the
    // 1500 rows and sends no second request.
    EXPECT_EQ(clientFor(service).fetchDictionary(QString::fromStdString(kDictionary)).size(), 1000);
    EXPECT_EQ(service.requests().size(), 1u);

    FakeNsiService promising;
    FakeNsiService::Dictionary overPromise = numbered(1000);
    overPromise.reportedTotal = 5000.7; // a real number is truncated
    promising.setDictionary(kDictionary, overPromise);
    std::vector<std::pair<int, int>> progress;
    EXPECT_EQ(clientFor(promising)
                  .fetchDictionary(QString::fromStdString(kDictionary),
                                   [&](int p, int c) {
                                       progress.push_back({p, c});
                                   })
                  .size(),
              1000);
    // 5000 promised rows make 5 pages, but page 2 comes back empty and ends the download. Progress
    // is still reported for that empty page, and pages 3 to 5 are not reported.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
}

TEST(NsiRestClientTest, ReadsCellsAsTheServiceSendsThem)
{
    FakeNsiService service;
    // Mixes usable cells with entries the client has to skip: a cell with an empty column name, a
    // string in place of a cell and a string in place of a row. The total of 2 does not make up
    // for the dropped row.
    service.setOverride(answerOnce({200, R"({"total":2,"list":[[{"column":"A","value":1},{"column":"B","value":2.5},)"
                                         R"({"column":"C","value":null},{"column":"","value":"x"},"мусор",)"
                                         R"({"column":"A","value":true},{"column":"D","value":3.0}],"не строка"]})"}));
    const QList<NsiDictionaryRow> rows = clientFor(service).fetchDictionary(QString::fromStdString(kDictionary));
    ASSERT_EQ(rows.size(), 1);
    // Four columns remain, A to D. A occurs twice and the later value true replaces 1.
    EXPECT_EQ(rows[0].cells().size(), 4);
    EXPECT_EQ(rows[0][QStringLiteral("A")], QStringLiteral("true"));
    EXPECT_EQ(rows[0][QStringLiteral("B")], QStringLiteral("2.5"));
    EXPECT_EQ(rows[0][QStringLiteral("C")], std::nullopt);
    // A number keeps the notation of the answer: 3.0 must not be shortened to "3", as a round trip
    // through a double could do.
    EXPECT_EQ(rows[0][QStringLiteral("D")], QStringLiteral("3.0"));
}

TEST(NsiRestClientTest, DecodesUtf8UnlessTheAnswerNamesACharacterSet)
{
    const QString text = QStringLiteral("Поликлиника №1");
    const std::string utf8Body = R"({"total":1,"list":[[{"column":"N","value":")" + text.toStdString() + R"("}]]})";
    QStringEncoder cp1251("windows-1251");
    const QByteArray cp1251Body = cp1251.encode(QString::fromStdString(utf8Body));
    // The byte 0xE9 is appended on its own because it is "é" in ISO-8859-1 but not valid UTF-8 in
    // this place. Decoding this body as UTF-8 could not give the expected text. Its content type
    // also puts the character set in quotes, which have to be removed before the lookup.
    const QByteArray latin1Body =
        QByteArray(R"({"total":1,"list":[[{"column":"N","value":"caf)") + char(0xE9) + "\"}]]}";
    const struct {
        std::string body;
        std::string contentType;
        QString expected;
    } cases[] = {
        {utf8Body, "application/json", text},
        {utf8Body, "application/json; charset=UTF-8", text},
        {cp1251Body.toStdString(), "application/json; charset=windows-1251", text},
        {latin1Body.toStdString(), "application/json; charset=\"ISO-8859-1\"", QStringLiteral("café")},
    };
    for (const auto &c : cases) {
        FakeNsiService service;
        service.setOverride(answerOnce({200, c.body, c.contentType}));
        const auto rows = clientFor(service).fetchDictionary(QString::fromStdString(kDictionary));
        ASSERT_EQ(rows.size(), 1) << c.contentType;
        EXPECT_EQ(rows[0].getColumn(QStringLiteral("N")), c.expected) << c.contentType;
    }
}

TEST(NsiRestClientTest, RefusalsAndFailuresNeverShowTheKey)
{
    const std::string longBody(500, 'x');
    // An error result gives its text followed by the code in brackets, or a general text when
    // neither is sent. An HTTP failure quotes the body, cut after 400 characters with an ellipsis,
    // so 500 become 400. The last case is valid JSON whose top level is an array instead of an
    // object.
    const struct {
        FakeNsiService::Answer answer;
        QString expected;
    } cases[] = {
        {{200, R"({"result":"ERROR","resultText":"Справочник закрыт","resultCode":42})"},
         QStringLiteral("Справочник закрыт (42)")},
        {{200, R"({"result":"ERROR"})"}, QStringLiteral("Ошибка НСИ")},
        {{503, longBody, "text/plain"},
         QStringLiteral("HTTP 503: ") + QString(400, QLatin1Char('x')) + QStringLiteral("…")},
        {{404, "нет такого", "text/plain; charset=utf-8"}, QStringLiteral("HTTP 404: нет такого")},
        {{200, "[1,2]"}, QStringLiteral("Некорректный JSON ответа НСИ")},
    };
    for (const auto &c : cases) {
        FakeNsiService service;
        service.setOverride(answerOnce(c.answer));
        EXPECT_EQ(failureOf([&] { clientFor(service).fetchDictionary(QString::fromStdString(kDictionary)); }),
                  c.expected)
            << c.answer.body;
    }

    FakeNsiService service;
    service.setOverride(answerOnce({200, "не JSON"}));
    const QString notJson = failureOf([&] { clientFor(service).fetchDictionary(QString::fromStdString(kDictionary)); });
    EXPECT_TRUE(notJson.startsWith(QStringLiteral("Некорректный JSON"))) << notJson.toStdString();

    // A wrong key is the service's own refusal.
    service.setOverride({});
    // With the override emptied, the fake answers from this dictionary again and checks the key
    // itself. Its refusal passes through the same "text (code)" format as the first case above.
    service.setDictionary(kDictionary, numbered(1));
    EXPECT_EQ(failureOf([&] {
                  clientFor(service, QStringLiteral("wrong")).fetchDictionary(QString::fromStdString(kDictionary));
              }),
              QStringLiteral("Неверный ключ пользователя (03)"));
}

TEST(NsiRestClientTest, RefusesWithoutKeyWithoutHttpsAndWithoutTrust)
{
    FakeNsiService service;
    service.setDictionary(kDictionary, numbered(1));
    // A key of blanks counts as no key, so the user is pointed to the configuration instead of
    // getting a refusal from the service.
    EXPECT_EQ(failureOf([&] {
                  clientFor(service, QStringLiteral("   ")).fetchDictionary(QString::fromStdString(kDictionary));
              }),
              QStringLiteral("Не задан userKey для НСИ (секция nsi в orvanta.config.json)"));

    NsiRestClientOptions plain = optionsFor(service);
    plain.baseUrl.replace(QStringLiteral("https://"), QStringLiteral("http://"));
    const QString http = failureOf([&] {
        NsiRestClient(QString::fromLatin1(FakeNsiService::kUserKey), plain)
            .fetchDictionary(QString::fromStdString(kDictionary));
    });
    EXPECT_TRUE(http.startsWith(QStringLiteral("Адрес НСИ должен начинаться с https://"))) << http.toStdString();
    // Covers both attempts above: neither the blank key nor the plain http address led to a
    // recorded request.
    EXPECT_TRUE(service.requests().empty());

    // The test authority is not in the system's store: the certificate is refused.
    NsiRestClientOptions untrusted = optionsFor(service);
    untrusted.caBundleFile.clear();
    const QString refused = failureOf([&] {
        NsiRestClient(QString::fromLatin1(FakeNsiService::kUserKey), untrusted)
            .fetchDictionary(QString::fromStdString(kDictionary));
    });
    // The wording of a TLS failure depends on the library underneath, so the test asks just for
    // some failure that contains neither the key nor its query parameter.
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_FALSE(refused.contains(QString::fromLatin1(FakeNsiService::kUserKey))) << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("userKey="))) << refused.toStdString();
}

TEST(NsiRestClientTest, ASlowPageWaitsAndAPageOverTheLimitFails)
{
    FakeNsiService service;
    service.setDictionary(kDictionary, numbered(1500));

    // Held until the service has seen the request, then let go: the
    // download waits for it and completes.
    service.holdPage(kDictionary, 2);
    // The download needs its own thread, because this one has to release the held page. A deferred
    // launch would not start before get(), and the loop below would wait for a request that is not
    // sent.
    auto download = std::async(std::launch::async, [&] {
        return clientFor(service).fetchDictionary(QString::fromStdString(kDictionary)).size();
    });
    // Page 1 is answered at once, so a second recorded request means that page 2 has arrived and
    // is being held.
    while (service.requests().size() < 2)
        std::this_thread::yield();
    service.release();
    EXPECT_EQ(download.get(), 1500);

    service.holdPage(kDictionary, 1);
    NsiRestClientOptions impatient = optionsFor(service);
    // The limit appears in the message in seconds: 300 ms becomes "0.3".
    impatient.pageTimeout = std::chrono::milliseconds(300);
    const QString timedOut = failureOf([&] {
        NsiRestClient(QString::fromLatin1(FakeNsiService::kUserKey), impatient)
            .fetchDictionary(QString::fromStdString(kDictionary));
    });
    // Page 1 stays held until the client has given up, so the failure can come from nothing but
    // the time limit. Letting go afterwards frees the request the fake is still holding.
    service.release();
    EXPECT_TRUE(timedOut.startsWith(QStringLiteral("НСИ не ответил за 0.3 с"))) << timedOut.toStdString();
    EXPECT_FALSE(timedOut.contains(QString::fromLatin1(FakeNsiService::kUserKey)));
}
