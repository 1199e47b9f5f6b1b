#pragma once

// A small stand-in for the built-in server, on 127.0.0.1 and an ephemeral
// port, answering the authentication, session, user-settings and formula
// decode routes the way the real routes do, with knobs for the failure
// cases the client must survive.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class FakeOrvantaServer {
public:
    using json = nlohmann::ordered_json;

    FakeOrvantaServer()
    {
        install();
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        for (int i = 0; i < 500 && !_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~FakeOrvantaServer()
    {
        stop();
    }
    void stop()
    {
        {
            std::lock_guard lock(_mutex);
            _barrierCount = 0;
            _refreshesHeld = false;
        }
        _barrierCv.notify_all();
        _server.stop();
        if (_thread.joinable())
            _thread.join();
    }

    int port() const { return _port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port); }

    // Knobs.
    std::atomic<bool> refreshFails{false};
    std::atomic<int> refreshDelayMs{0};
    std::atomic<int> slowDelayMs{0};
    std::atomic<int> refreshCalls{0};
    std::atomic<int> loginCalls{0};
    std::atomic<int> logoutCalls{0};
    std::atomic<int> probeCalls{0};
    std::atomic<bool> omitExpiresIn{false};

    // The probe route holds its first answers until this many requests have
    // arrived, so that they are refused with 401 at the same moment.
    void holdProbesUntil(int count)
    {
        std::lock_guard lock(_mutex);
        _barrierCount = count;
        _barrierArrived = 0;
    }

    // Refreshes wait, after they are counted, until released.
    void holdRefreshes()
    {
        std::lock_guard lock(_mutex);
        _refreshesHeld = true;
    }
    void releaseRefreshes()
    {
        {
            std::lock_guard lock(_mutex);
            _refreshesHeld = false;
        }
        _barrierCv.notify_all();
    }

    // Makes every access token issued so far invalid, as after their expiry.
    void expireAccessTokens()
    {
        std::lock_guard lock(_mutex);
        _validAccess.clear();
    }
    void addValidAccessToken(const std::string &token)
    {
        std::lock_guard lock(_mutex);
        _validAccess.insert(token);
    }
    std::string lastCookieHeader()
    {
        std::lock_guard lock(_mutex);
        return _lastCookieHeader;
    }
    json lastBody()
    {
        std::lock_guard lock(_mutex);
        return _lastBody;
    }
    std::string lastRefreshToken()
    {
        std::lock_guard lock(_mutex);
        return _refreshToken;
    }
    std::string lastHeader(const std::string &name)
    {
        std::lock_guard lock(_mutex);
        auto it = _lastHeaders.find(name);
        return it == _lastHeaders.end() ? std::string() : it->second;
    }
    json userUi()
    {
        std::lock_guard lock(_mutex);
        return _userUi;
    }

private:
    static void sendJson(httplib::Response &res, const json &body, int status = 200)
    {
        res.status = status;
        res.set_content(body.dump(), "application/json; charset=utf-8");
    }
    static void sendError(httplib::Response &res, const std::string &message, int status)
    {
        sendJson(res, json{{"error", message}}, status);
    }

    // The pipeline's token check: "Bearer " with a capital B, then a token
    // this server issued and has not expired.
    bool authorized(const httplib::Request &req, httplib::Response &res)
    {
        const std::string header = req.get_header_value("Authorization");
        if (header.rfind("Bearer ", 0) != 0) {
            sendError(res, "Требуется Authorization: Bearer", 401);
            return false;
        }
        std::string token = header.substr(7);
        std::lock_guard lock(_mutex);
        if (!_validAccess.count(token)) {
            sendError(res, "Недействительный или просроченный токен", 401);
            return false;
        }
        return true;
    }

    json issueTokens(httplib::Response &res)
    {
        std::lock_guard lock(_mutex);
        const std::string access = "access-" + std::to_string(++_serial);
        _validAccess.insert(access);
        _refreshToken = "refresh-" + std::to_string(_serial);
        res.set_header("Set-Cookie",
                       "orvanta_refresh=" + _refreshToken +
                           "; HttpOnly; Path=/api/v1/auth; Max-Age=15552000; SameSite=Lax");
        json answer = {{"accessToken", access}};
        if (!omitExpiresIn)
            answer["expiresIn"] = 1800;
        answer["user"] = {{"id", 7},
                          {"login", "anna"},
                          {"userType", "user"},
                          {"administrationIds", json::array()},
                          {"summaryReportIds", json::array()},
                          {"hasPassword", true}};
        return answer;
    }

    static std::string refreshCookie(const std::string &header)
    {
        size_t pos = 0;
        while (pos <= header.size()) {
            size_t end = header.find(';', pos);
            std::string piece = header.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            while (!piece.empty() && piece.front() == ' ')
                piece.erase(0, 1);
            if (piece.rfind("orvanta_refresh=", 0) == 0)
                return piece.substr(16);
            if (end == std::string::npos)
                break;
            pos = end + 1;
        }
        return {};
    }

    void remember(const httplib::Request &req)
    {
        std::lock_guard lock(_mutex);
        _lastHeaders.clear();
        for (const auto &[k, v] : req.headers)
            _lastHeaders[k] = v;
        _lastBody = req.body.empty() ? json() : json::parse(req.body, nullptr, false);
    }

    void install()
    {
        _server.set_tcp_nodelay(true);
        _server.set_keep_alive_max_count(1000);
        _server.new_task_queue = [] { return new httplib::ThreadPool(16); };

        _server.Post("/api/v1/auth/login", [this](const httplib::Request &req, httplib::Response &res) {
            ++loginCalls;
            remember(req);
            json body = json::parse(req.body, nullptr, false);
            const std::string login = body.is_object() ? body.value("login", "") : "";
            const std::string password = body.is_object() ? body.value("password", "") : "";
            if (login.empty())
                return sendError(res, "login is required", 400);
            if (login != "anna" || password != "secret")
                return sendError(res, "Неверный логин или пароль", 401);
            sendJson(res, issueTokens(res));
        });
        _server.Post("/api/v1/auth/refresh", [this](const httplib::Request &req, httplib::Response &res) {
            ++refreshCalls;
            {
                std::lock_guard lock(_mutex);
                _lastCookieHeader = req.get_header_value("Cookie");
            }
            {
                std::unique_lock lock(_mutex);
                _barrierCv.wait(lock, [this] { return !_refreshesHeld; });
            }
            if (refreshDelayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(refreshDelayMs.load()));
            const std::string presented = refreshCookie(req.get_header_value("Cookie"));
            if (presented.empty())
                return sendError(res, "Нет cookie обновления сеанса", 401);
            {
                std::lock_guard lock(_mutex);
                if (refreshFails || presented != _refreshToken) {
                    res.status = 401;
                    res.set_content(json{{"error", "Недействительный токен обновления сеанса"}}.dump(), "application/json");
                    return;
                }
            }
            sendJson(res, issueTokens(res));
        });
        _server.Post("/api/v1/auth/logout", [this](const httplib::Request &req, httplib::Response &res) {
            ++logoutCalls;
            {
                std::lock_guard lock(_mutex);
                _lastCookieHeader = req.get_header_value("Cookie");
                if (refreshCookie(_lastCookieHeader) == _refreshToken)
                    _refreshToken.clear();
            }
            res.set_header("Set-Cookie", "orvanta_refresh=; HttpOnly; Path=/api/v1/auth; Max-Age=0; SameSite=Lax");
            res.set_content("{\"ok\":true}", "application/json; charset=utf-8");
        });
        _server.Get("/api/v1/auth/me", [this](const httplib::Request &req, httplib::Response &res) {
            if (!authorized(req, res))
                return;
            sendJson(res, json{{"user",
                                {{"id", 7},
                                 {"login", "anna"},
                                 {"userType", "user"},
                                 {"administrationIds", json::array()},
                                 {"summaryReportIds", json::array()},
                                 {"hasPassword", true},
                                 {"isServiceManager", false}}}});
        });
        _server.Get("/api/v1/probe", [this](const httplib::Request &req, httplib::Response &res) {
            ++probeCalls;
            remember(req);
            {
                std::unique_lock lock(_mutex);
                if (_barrierCount > 0) {
                    ++_barrierArrived;
                    if (_barrierArrived >= _barrierCount) {
                        _barrierCount = 0;
                        _barrierCv.notify_all();
                    } else {
                        _barrierCv.wait_for(lock, std::chrono::seconds(60), [this] { return _barrierCount == 0; });
                    }
                }
            }
            if (!authorized(req, res))
                return;
            sendJson(res, json{{"ok", true}, {"query", req.params.count("q") ? req.get_param_value("q") : ""}});
        });
        auto echo = [this](const httplib::Request &req, httplib::Response &res) {
            remember(req);
            json params = json::object();
            for (const auto &[k, v] : req.params)
                params[k] = v;
            sendJson(res, json{{"method", req.method},
                               {"body", req.body},
                               {"contentType", req.get_header_value("Content-Type")},
                               {"params", params}});
        };
        _server.Get("/api/v1/echo", echo);
        _server.Post("/api/v1/echo", echo);
        _server.Put("/api/v1/echo", echo);
        _server.Patch("/api/v1/echo", echo);
        _server.Delete("/api/v1/echo", echo);
        _server.Get("/api/v1/no-content", [](const httplib::Request &, httplib::Response &res) { res.status = 204; });
        _server.Post("/api/v1/no-content", [](const httplib::Request &, httplib::Response &res) { res.status = 200; });
        _server.Put("/api/v1/no-content", [](const httplib::Request &, httplib::Response &res) { res.status = 204; });
        _server.Patch("/api/v1/no-content", [](const httplib::Request &, httplib::Response &res) { res.status = 200; });
        _server.Get("/api/v1/list", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("[1,2]", "application/json");
        });
        _server.Get("/api/v1/missing", [](const httplib::Request &, httplib::Response &res) {
            sendError(res, "Форма не найдена", 404);
        });
        _server.Get("/api/v1/slow", [this](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(slowDelayMs.load()));
            sendJson(res, json{{"ok", true}});
        });
        _server.Get("/api/v1/app-update/program/package", [this](const httplib::Request &req, httplib::Response &res) {
            if (!authorized(req, res))
                return;
            res.set_header("X-Orvanta-Program-Version", "1.2.3");
            res.set_content(std::string("PK\x03\x04\0bytes", 10), "application/octet-stream");
        });
        _server.Post("/api/v1/app-update/program/apply", [this](const httplib::Request &req, httplib::Response &res) {
            if (!authorized(req, res))
                return;
            remember(req);
            sendJson(res, json{{"accepted", true}, {"size", req.body.size()}});
        });
        _server.Get("/api/v1/always-401", [](const httplib::Request &, httplib::Response &res) {
            sendError(res, "Недействительный или просроченный токен", 401);
        });
        _server.Get("/api/v1/session", [this](const httplib::Request &req, httplib::Response &res) {
            if (!authorized(req, res))
                return;
            sendJson(res, json{{"year", 2025},
                               {"activeDatabasePath", "/srv/base"},
                               {"activeSubReportId", nullptr},
                               {"databases", json::array({{{"title", "Основная"}, {"path", "/srv/base"}}})},
                               {"serverClient", json::object()}});
        });
        _server.Patch("/api/v1/session", [this](const httplib::Request &req, httplib::Response &res) {
            if (!authorized(req, res))
                return;
            remember(req);
            json body = json::parse(req.body, nullptr, false);
            if (body.contains("year") && !body["year"].is_number())
                return sendError(res, "year: ожидается целое число", 400);
            sendJson(res, json{{"year", body.value("year", 2025)},
                               {"activeDatabasePath", "/srv/base"},
                               {"activeSubReportId", nullptr},
                               {"databases", json::array({{{"title", "Основная"}, {"path", "/srv/base"}}})},
                               {"serverClient", json::object()}});
        });
        _server.Get("/api/v1/user-settings", [this](const httplib::Request &req, httplib::Response &res) {
            if (!authorized(req, res))
                return;
            std::lock_guard lock(_mutex);
            sendJson(res, json{{"userUi", _userUi}});
        });
        _server.Patch("/api/v1/user-settings", [this](const httplib::Request &req, httplib::Response &res) {
            if (!authorized(req, res))
                return;
            remember(req);
            json body = json::parse(req.body, nullptr, false);
            json ui = body.contains("userUi") ? body["userUi"] : body;
            json stored = json::object();
            if (ui.is_object()) {
                if (ui.contains("worksheetZoom") && ui["worksheetZoom"].is_number())
                    stored["worksheetZoom"] = std::clamp(ui["worksheetZoom"].get<double>(), 0.1, 4.0);
                if (ui.contains("worksheetFreezeHeaders") && ui["worksheetFreezeHeaders"].is_boolean())
                    stored["worksheetFreezeHeaders"] = ui["worksheetFreezeHeaders"];
            }
            std::lock_guard lock(_mutex);
            _userUi = stored;
            sendJson(res, json{{"userUi", stored}});
        });
        _server.Post("/api/v1/formula/decode", [this](const httplib::Request &req, httplib::Response &res) {
            if (!authorized(req, res))
                return;
            remember(req);
            json body = json::parse(req.body, nullptr, false);
            const std::string ref = body.is_object() && body.contains("referenceText") &&
                                            body["referenceText"].is_string()
                                        ? body["referenceText"].get<std::string>()
                                        : "";
            if (ref.find_first_not_of(' ') == std::string::npos)
                return sendError(res, "referenceText is required", 400);
            if (ref == "без-расшифровки")
                return sendJson(res, json::object());
            sendJson(res, json{{"referenceText", ref},
                               {"normalizedReferenceText", ref + "|norm"},
                               {"decodeText", "Форма: Ф30"}});
        });
    }

    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _mutex;
    std::condition_variable _barrierCv;
    int _barrierCount = 0;
    bool _refreshesHeld = false;
    int _barrierArrived = 0;
    int _serial = 0;
    std::set<std::string> _validAccess;
    std::string _refreshToken;
    std::string _lastCookieHeader;
    std::map<std::string, std::string> _lastHeaders;
    json _lastBody;
    json _userUi = json::object();
};
