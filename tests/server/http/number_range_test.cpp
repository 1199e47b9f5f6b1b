// Numbers beyond the range of a double anywhere in a body are malformed
// input (400), on every route that reads a body.
#include "support/http_test_harness.h"

#include <gtest/gtest.h>

// A double ends near 1.8e308, so 1e999, -1e999 and 1E+400 cannot be held. The whole body is
// refused wherever such a number stands, be it nested in an array or beside valid fields.
TEST(NumberRangeTest, OverflowingNumbersAreFormatFailures)
{
    HttpTestServer server;
    const auto mgr = HttpTestServer::bearer(server.loginAsManager());
    std::vector<HttpCase> cases;
    for (const char *body : {R"({"year":1e999})", R"({"x":[1,2,-1e999]})", R"({"activeSubReportId":1E+400})"})
        cases.push_back({std::string("PATCH /session ") + body, "PATCH", "/api/v1/session", mgr, body, 400, ""});
    cases.push_back({"login", "POST", "/api/v1/auth/login", {}, R"({"login":"a","password":"b","n":1e999})", 400, ""});
    cases.push_back({"user draft", "POST", "/api/v1/app-users", mgr, R"({"login":"a","administrationIds":[1e999]})",
                     400, ""});
    cases.push_back({"preferences", "PATCH", "/api/v1/user-settings", mgr, R"({"worksheetZoom":1e999})", 400, ""});
    runHttpCases(server, cases);
    // Sent once more to look at the shape of the refusal: JSON with an error key.
    for (const HttpCase &c : cases) {
        const auto r = server.request(c.method, c.path, c.headers, c.body);
        EXPECT_TRUE(r.answer().contains("error")) << c.name << ": " << r.body;
    }
}
