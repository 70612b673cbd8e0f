// The HTTP data server on its own, with a data source of the test's making:
// request parsing, time-outs, the answers for data that is missing or fails,
// shared builds, the connection limit, a stop while requests wait, and a
// port that cannot be had.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "monitor/UoServerHttpXLS.h"
#include "platform/TcpServer.h"
#include "support/TestSupport.h"
#include "test_http_client.h"

namespace {

using namespace std::chrono_literals;
using sm::TServerStatus;
using smtest::BodyOf;
using smtest::Exchange;
using smtest::TcpClient;

// A data source whose answers the test sets. PanelPng can be held until the
// test releases it.
class FakeData : public sm::TServerData {
 public:
  int Counter() override { return 4711; }
  std::optional<std::string> CasterWorkbook() override { return std::string("PK-caster"); }
  std::optional<std::string> FieldWorkbook() override {
    if (fieldFails) throw std::runtime_error("disk on fire");
    return std::nullopt;
  }
  std::optional<std::string> PanelPng(int gside, bool footer) override {
    std::unique_lock<std::mutex> lock(mutex);
    ++panelCalls;
    lastGside = gside;
    lastFooter = footer;
    changed.notify_all();
    changed.wait(lock, [&] { return !holdPanel || cancelled; });
    if (cancelled) return std::nullopt;
    return std::string("PNG-") + std::to_string(panelCalls);
  }
  std::optional<TServerStatus> Status() override {
    TServerStatus s;
    s.Counter = 4711;
    s.Segments.push_back({"Mold", 0, 900, 1000, 1001, 1002, 15, 15, 9});
    s.Loops.push_back({1, 950, 120, 130, 125, 4.5, 0});
    return s;
  }
  void Cancel() override {
    std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
    changed.notify_all();
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    holdPanel = false;
    changed.notify_all();
  }
  // Waits until PanelPng has been entered `n` times.
  bool AwaitPanelCalls(int n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return panelCalls >= n; });
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool holdPanel = false;
  bool cancelled = false;
  bool fieldFails = false;
  int panelCalls = 0;
  int lastGside = -1;
  bool lastFooter = false;
};

struct Server {
  explicit Server(sm::THttpServerOptions o = {}) {
    auto d = std::make_unique<FakeData>();
    data = d.get();
    o.BindAddress = "127.0.0.1";
    daemon = std::make_unique<sm::TTCPHttpDaemonXLS>(nullptr, std::move(d), o);
  }
  int Port() const { return daemon->Port(); }
  FakeData* data;
  std::unique_ptr<sm::TTCPHttpDaemonXLS> daemon;
};

// Status line of an answer.
std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

TEST(HttpRequest, RequestLineSplitsAtBlanks) {
  struct Case {
    const char* line;
    bool ok;
    const char* method;
    const char* uri;
    const char* protocol;
  } cases[] = {
      {"GET / HTTP/1.0", true, "GET", "/", "HTTP/1.0"},
      {"  get   /dd01    HTTP/1.1  ", true, "get", "/dd01", "HTTP/1.1"},
      {"GET /", true, "GET", "/", ""},
      {"GET / HTTP/1.0 extra words", true, "GET", "/", "HTTP/1.0"},
      {"GET\t/x\tHTTP/1.0", true, "GET", "/x", "HTTP/1.0"},
      {"GET", false, "", "", ""},
      {"   ", false, "", "", ""},
  };
  for (const Case& c : cases) {
    sm::THttpRequestLine r;
    EXPECT_EQ(c.ok, sm::SplitRequestLine(c.line, r)) << c.line;
    EXPECT_EQ(c.method, r.Method) << c.line;
    EXPECT_EQ(c.uri, r.Uri) << c.line;
    EXPECT_EQ(c.protocol, r.Protocol) << c.line;
  }
}

TEST(HttpRequest, ContentLengthIsTheTextAfterTheFirstBlankAsA32BitInteger) {
  struct Case {
    const char* line;
    bool isLength;
    std::int64_t length;
  } cases[] = {
      {"Content-length: 42", true, 42},
      {"CONTENT-LENGTH: -5", true, -5},
      {"content-length:  7", true, 7},
      {"Content-Length:42", true, -1},              // no blank: the whole line is no number
      {"Content-length: 1000000000000", true, -1},  // beyond 32 bits
      {"Content-length: 2147483647", true, 2147483647},
      {"Content-length: 12abc", true, -1},
      {"Content-length: ", true, -1},
      {"Content-Type: text/plain", false, 99},
      {"X-Content-length: 5", false, 99},
  };
  for (const Case& c : cases) {
    std::int64_t n = 99;
    EXPECT_EQ(c.isLength, sm::ContentLengthOf(c.line, n)) << c.line;
    EXPECT_EQ(c.length, n) << c.line;
  }
}

TEST(HttpRequest, DateIsRfc822LocalTimeWithOffset) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  struct Case {
    const char* tz;
    const char* text;
  } cases[] = {{"CET-1", "Fri, 11 Dec 2026 16:15:06 +0100"},
               {"UTC0", "Fri, 11 Dec 2026 15:15:06 +0000"},
               {"EST5", "Fri, 11 Dec 2026 10:15:06 -0500"},
               {"IST-5:30", "Fri, 11 Dec 2026 20:45:06 +0530"}};
  // 2026-12-11 15:15:06 UTC
  const auto t = std::chrono::system_clock::from_time_t(1797002106);
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    tzset();
    EXPECT_EQ(c.text, sm::net::Rfc822LocalTime(t)) << c.tz;
  }
  setenv("TZ", "UTC0", 1);
  tzset();
  EXPECT_EQ("Mon, 1 Jan 2001 00:00:00 +0000", sm::net::Rfc822LocalTime(std::chrono::system_clock::from_time_t(978307200)));
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// A client that sends nothing, or stops within a line, is dropped after the
// receive time-out (120 s in the library; 300 ms here) without an answer.
TEST(HttpServer, SilentClientIsDroppedAfterTheReceiveTimeout) {
  sm::THttpServerOptions o;
  o.ReceiveTimeout = 300ms;
  Server s(o);
  ASSERT_TRUE(s.daemon->Listening()) << s.daemon->StartError();
  for (const char* sent : {"", "GET / HT", "GET / HTTP/1.0\r\nHost: x", "POST / HTTP/1.0\r\nContent-length: 10\r\n\r\nabc"}) {
    TcpClient c(s.Port());
    ASSERT_TRUE(c.Connected());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.Send(sent));
    bool timedOut = false;
    const std::string got = c.ReadAll(&timedOut);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(timedOut) << "the server did not close: " << sent;
    EXPECT_EQ("", got) << sent;
    EXPECT_GE(waited, 250ms) << sent;  // not before its time-out
  }
  // The server itself goes on.
  EXPECT_EQ("HTTP/1.0 200", StatusLine(Exchange(s.Port(), "GET / HTTP/1.0\r\n\r\n")));
}

TEST(HttpServer, MissingDataIs503AndAFailedBuild500AndLogged) {
  smtest::ProjectDir pd;
  Server s;
  std::string a = Exchange(s.Port(), "GET /DATA.XLSX HTTP/1.0\r\n\r\n");
  EXPECT_EQ("HTTP/1.0 503", StatusLine(a));
  EXPECT_NE(std::string::npos, a.find("Content-type: Text/Html\r\n"));
  EXPECT_NE(std::string::npos, BodyOf(a).find("field workbook is not available"));
  // Without a protocol part: status line and body only.
  a = Exchange(s.Port(), "GET /DD01\r\n");
  EXPECT_EQ(0u, a.find("HTTP/1.0 503\r\n<html>"));

  Server t;
  t.data->fieldFails = true;
  a = Exchange(t.Port(), "GET /DD01 HTTP/1.0\r\n\r\n");
  EXPECT_EQ("HTTP/1.0 500", StatusLine(a));
  EXPECT_EQ(1, smtest::CountLogLines("[E227] HTTP data server: field workbook not built: disk on fire"));
  EXPECT_EQ("HTTP/1.0 200", StatusLine(Exchange(t.Port(), "GET /CASTER.XLSX HTTP/1.0\r\n\r\n")));
}

TEST(HttpServer, ExtraRoutesTakeTheirQueryAndTheirOwnTypes) {
  Server s;
  struct Case {
    const char* request;
    const char* type;
    const char* bodyStart;
  } cases[] = {
      {"GET /CASTER.XLSX HTTP/1.0\r\n\r\n",
       "Content-type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "PK-caster"},
      {"GET /status.json?x=1 HTTP/1.0\r\n\r\n", "Content-type: application/json", "{\"counter\":4711,"},
      {"GET /METRICS HTTP/1.0\r\n\r\n", "Content-type: text/plain; version=0.0.4; charset=utf-8", "# HELP sm_counter"},
      {"GET /live?gside=3 HTTP/1.0\r\n\r\n", "Content-type: text/html; charset=utf-8", "<!DOCTYPE html>"},
      {"GET /PANEL.PNG?gside=3&footer=1 HTTP/1.0\r\n\r\n", "Content-type: image/png", "PNG-"},
  };
  for (const Case& c : cases) {
    const std::string a = Exchange(s.Port(), c.request);
    EXPECT_EQ("HTTP/1.0 200", StatusLine(a)) << c.request;
    EXPECT_NE(std::string::npos, a.find(std::string("\r\n") + c.type + "\r\n")) << c.request;
    EXPECT_EQ(0u, BodyOf(a).find(c.bodyStart)) << c.request << "\n" << a;
  }
  EXPECT_EQ(3, s.data->lastGside);
  EXPECT_TRUE(s.data->lastFooter);
  EXPECT_NE(std::string::npos, BodyOf(Exchange(s.Port(), "GET /LIVE?GSIDE=3 HTTP/1.0\r\n\r\n")).find("PANEL.PNG?gside=3"));
}

// A metric of the server, read from /METRICS; -1 when it is not there.
double Metric(int port, const std::string& sample) {
  const std::string m = BodyOf(Exchange(port, "GET /METRICS HTTP/1.0\r\n\r\n"));
  const auto p = m.find("\n" + sample + " ");
  return p == std::string::npos ? -1 : std::atof(m.c_str() + p + sample.size() + 2);
}

// Polls a condition until it holds or the deadline passes.
template <class F>
bool Eventually(F cond, std::chrono::seconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Requests for the panel while it is being built share that build.
TEST(HttpServer, ConcurrentRequestsShareOneBuild) {
  Server s;
  s.data->holdPanel = true;
  constexpr int kClients = 8;
  std::vector<std::string> answers(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] { answers[static_cast<std::size_t>(i)] = Exchange(s.Port(), "GET /PANEL.PNG HTTP/1.0\r\n\r\n"); });
  ASSERT_TRUE(s.data->AwaitPanelCalls(1));
  EXPECT_TRUE(Eventually([&] { return Metric(s.Port(), "sm_http_requests_waiting") == kClients; }));
  s.data->Release();
  for (auto& t : clients) t.join();
  for (const std::string& a : answers) EXPECT_EQ("PNG-1", BodyOf(a));
  EXPECT_EQ(1, s.data->panelCalls);
  EXPECT_EQ(0, Metric(s.Port(), "sm_http_requests_waiting"));
}

// Beyond the connection limit the connection that waited longest for its
// request goes; the new one is served.
TEST(HttpServer, NewConnectionBeyondTheLimitEvictsTheLongestIdle) {
  sm::THttpServerOptions o;
  o.MaxConnections = 4;
  Server s(o);
  // Four connections wait for the rest of their request, in this order.
  std::vector<std::unique_ptr<TcpClient>> idle;
  for (int i = 0; i < 4; ++i) {
    idle.push_back(std::make_unique<TcpClient>(s.Port()));
    ASSERT_TRUE(idle.back()->Send("GET / HT"));
  }
  // A fifth is served; the one that has waited longest made room for it.
  EXPECT_EQ("HTTP/1.0 200", StatusLine(Exchange(s.Port(), "GET / HTTP/1.0\r\n\r\n")));
  bool timedOut = false;
  EXPECT_EQ("", idle[0]->ReadAll(&timedOut));
  EXPECT_FALSE(timedOut) << "the oldest idle connection was not closed";
  EXPECT_GE(Metric(s.Port(), "sm_http_connections_total{outcome=\"evicted\"}"), 1);
  // The next ones, which were younger, still wait.
  idle[3]->Send("TP/1.0\r\n\r\n");
  EXPECT_EQ("HTTP/1.0 200", StatusLine(idle[3]->ReadAll()));
}

// Stopping the server while a request waits for its data returns at once
// (the data source is cancelled) and closes the connection.
TEST(HttpServer, StopWhileARequestWaitsForItsData) {
  auto s = std::make_unique<Server>();
  s->data->holdPanel = true;
  TcpClient c(s->Port());
  ASSERT_TRUE(c.Send("GET /PANEL.PNG HTTP/1.0\r\n\r\n"));
  ASSERT_TRUE(s->data->AwaitPanelCalls(1));
  s->daemon.reset();
  // Closed, with the answer for what is not available when the cancelled
  // build came back before the sockets closed.
  bool timedOut = false;
  const std::string got = c.ReadAll(&timedOut);
  EXPECT_TRUE(got.empty() || got.rfind("HTTP/1.0 503\r\n", 0) == 0) << got;
  EXPECT_FALSE(timedOut);
}

TEST(HttpServer, PortInUseIsReportedAndTheLibraryGoesOn) {
  smtest::ProjectDir pd;
  Server first;
  ASSERT_TRUE(first.daemon->Listening());
  sm::THttpServerOptions o;
  o.BindAddress = "127.0.0.1";
  o.Port = first.Port();
  auto d = std::make_unique<FakeData>();
  sm::TTCPHttpDaemonXLS second(nullptr, std::move(d), o);
  EXPECT_FALSE(second.Listening());
  EXPECT_EQ(0, second.Port());
  EXPECT_NE(std::string::npos, second.StartError().find("cannot bind")) << second.StartError();
  EXPECT_EQ(1, smtest::CountLogLines("[W225] HTTP data server not started: " + second.StartError()));
  EXPECT_TRUE(second.InitYes());

  sm::THttpServerOptions bad;
  bad.BindAddress = "300.1.2.3";
  sm::TTCPHttpDaemonXLS third(nullptr, std::make_unique<FakeData>(), bad);
  EXPECT_FALSE(third.Listening());
  EXPECT_EQ("\"300.1.2.3\" is not an IP address", third.StartError());
}

}  // namespace
