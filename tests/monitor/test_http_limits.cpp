// The bounds of a request to the HTTP data server: the length of the request
// line and of each header line, the number of header lines, the length of a
// body. A request at a bound is answered; one past it is closed at once
// without an answer (not after the receive time-out), counted by reason,
// and the server goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "monitor/UoServerHttpXLS.h"
#include "support/TestSupport.h"
#include "test_http_client.h"

namespace {

using namespace std::chrono_literals;

class StatusOnly : public sm::TServerData {
 public:
  int Counter() override { return 1; }
  std::optional<std::string> CasterWorkbook() override { return std::nullopt; }
  std::optional<std::string> FieldWorkbook() override { return std::nullopt; }
  std::optional<std::string> PanelPng(int, bool) override { return std::nullopt; }
  std::optional<sm::TServerStatus> Status() override { return sm::TServerStatus{}; }
  void Cancel() override {}
};

// A request line of exactly `bytes` bytes, CR LF included.
std::string RequestLine(std::size_t bytes) {
  const std::string head = "GET /", tail = " HTTP/1.0\r\n";
  return head + std::string(bytes - head.size() - tail.size(), 'a') + tail;
}

std::string Headers(int lines, std::size_t lineBytes = 12) {
  std::string h;
  for (int n = 0; n < lines; ++n) h += "X-A: " + std::string(lineBytes - 7, 'b') + "\r\n";
  return h;
}

}  // namespace

TEST(HttpLimits, RequestsPastTheirBoundsAreClosedAtOnceWithoutAnAnswer) {
  smtest::ProjectDir pd;
  sm::THttpServerOptions o;
  o.BindAddress = "127.0.0.1";
  o.ReceiveTimeout = 60s;  // a drop must not wait for it
  sm::TTCPHttpDaemonXLS server(nullptr, std::make_unique<StatusOnly>(), o);
  ASSERT_TRUE(server.Listening()) << server.StartError();

  const std::string end = "\r\n";
  const std::string body(static_cast<std::size_t>(sm::HttpMaxBody), 'c');
  const struct Case {
    const char* what;
    std::string request;
    bool answered;
  } cases[] = {
      {"request line at the bound", RequestLine(sm::HttpMaxLine) + end, true},
      {"request line one byte past", RequestLine(sm::HttpMaxLine + 1) + end, false},
      {"header line at the bound", RequestLine(40) + Headers(1, sm::HttpMaxLine) + end, true},
      {"header line one byte past", RequestLine(40) + Headers(1, sm::HttpMaxLine + 1) + end, false},
      {"header lines at the bound", RequestLine(40) + Headers(sm::HttpMaxHeaderLines) + end, true},
      {"one header line more", RequestLine(40) + Headers(sm::HttpMaxHeaderLines + 1) + end, false},
      {"body at the bound", RequestLine(40) + "Content-length: " + std::to_string(sm::HttpMaxBody) + end + end + body,
       true},
      // Refused on the header: the body need not come.
      {"body one byte past", RequestLine(40) + "Content-length: " + std::to_string(sm::HttpMaxBody + 1) + end + end,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    smtest::TcpClient client(server.Port(), 0, 20s);
    ASSERT_TRUE(client.Connected());
    client.Send(c.request);  // may fail part-way once the server has closed
    bool timedOut = false;
    const std::string answer = client.ReadAll(&timedOut);
    EXPECT_FALSE(timedOut) << "the server neither answered nor closed";
    EXPECT_EQ(answer.rfind("HTTP/1.0 200\r\n", 0) == 0, c.answered) << answer.substr(0, 80);
    if (!c.answered) {
      EXPECT_EQ(answer, "");
    }
  }

  // Counted by reason, and the server still answers.
  const std::string metrics = smtest::BodyOf(smtest::Exchange(server.Port(), "GET /METRICS HTTP/1.0\r\n\r\n"));
  for (const char* reason : {"too_long\"} 2", "too_many_headers\"} 1", "body_too_large\"} 1"})
    EXPECT_NE(metrics.find(std::string("sm_http_unanswered_total{reason=\"") + reason), std::string::npos)
        << reason << "\n"
        << metrics;
}
