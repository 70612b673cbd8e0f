// The HTTP data server's request handling. Each input is sent as it is over
// a loopback connection to a server with a data source of its own, the
// sending side is then closed and the answer read until the server closes;
// the parse routines of the request also get each line of the input on
// their own. The server must answer or drop every request and stay up.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "monitor/UoServerHttpXLS.h"

namespace {

using namespace std::chrono_literals;

class Data : public sm::TServerData {
 public:
  int Counter() override { return 17; }
  std::optional<std::string> CasterWorkbook() override { return std::string("PK-caster"); }
  std::optional<std::string> FieldWorkbook() override { return std::nullopt; }
  std::optional<std::string> PanelPng(int gside, bool footer) override {
    return "PNG-" + std::to_string(gside) + (footer ? "f" : "");
  }
  std::optional<sm::TServerStatus> Status() override {
    sm::TServerStatus s;
    s.Counter = 17;
    s.Grade = "S355<&\"'>";
    s.Segments.push_back({"Mold", 0, 900, 1000, 1001, 1002, 15, 15, 9});
    s.Loops.push_back({1, 950, 120, 130, 125, 4.5, 0});
    return s;
  }
  void Cancel() override {}
};

sm::TTCPHttpDaemonXLS* Server() {
  static std::unique_ptr<sm::TTCPHttpDaemonXLS> server = [] {
    sm::THttpServerOptions o;
    o.BindAddress = "127.0.0.1";
    // The input is all there is: a request cut short waits this long.
    o.ReceiveTimeout = 2000ms;
    o.SendTimeout = 2000ms;
    auto s = std::make_unique<sm::TTCPHttpDaemonXLS>(nullptr, std::make_unique<Data>(), o);
    if (!s->Listening()) {
      std::fprintf(stderr, "fuzz_http: server not listening: %s\n", s->StartError().c_str());
      std::abort();
    }
    return s;
  }();
  return server.get();
}

enum class Outcome { Closed, NotClosed, NoConnection };

// Sends the bytes, closes the sending side and reads until the server
// closes (within a deadline of 10 s).
Outcome Exchange(int port, const std::string& bytes, std::string& answer) {
  int fd = -1;
  // Tens of thousands of connections a minute use up the loopback's local
  // ports now and then (EADDRNOTAVAIL): the client waits and tries again.
  for (int attempt = 0; attempt < 50 && fd < 0; ++attempt) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return Outcome::NoConnection;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
    const int e = errno;
    ::close(fd);
    fd = -1;
    if (e != EADDRNOTAVAIL && e != EAGAIN && e != EINTR) {
      std::fprintf(stderr, "fuzz_http: connect: %s\n", std::strerror(e));
      return Outcome::NoConnection;
    }
    ::usleep(100000);
  }
  if (fd < 0) {
    std::fprintf(stderr, "fuzz_http: no local port for a connection\n");
    return Outcome::NoConnection;
  }
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the server may close early (a request it drops)
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  Outcome outcome = Outcome::Closed;
  char buf[65536];
  while (true) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n > 0) {
      answer.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;  // libFuzzer's alarm for its time-outs
    if (n < 0 && errno != ECONNRESET) {
      std::fprintf(stderr, "fuzz_http: receive: %s after %zu bytes\n", std::strerror(errno), answer.size());
      outcome = Outcome::NotClosed;
    }
    break;
  }
  ::close(fd);
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  Server();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The parse routines on each line, as the server would meet them.
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t eol = bytes.find('\n', at);
    if (eol == std::string::npos) eol = bytes.size();
    std::string line = bytes.substr(at, eol - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    sm::THttpRequestLine r;
    if (sm::SplitRequestLine(line, r) && r.Uri.empty()) __builtin_trap();
    std::int64_t length = 0;
    // A 32-bit integer (negative: no body), or -1 for none.
    if (sm::ContentLengthOf(line, length) && (length < INT32_MIN || length > INT32_MAX)) __builtin_trap();
    at = eol + 1;
  }
  std::string answer;
  switch (Exchange(Server()->Port(), bytes, answer)) {
    case Outcome::Closed: break;
    case Outcome::NoConnection:
      std::fprintf(stderr, "fuzz_http: the server could not be reached\n");
      __builtin_trap();
    case Outcome::NotClosed:
      std::fprintf(stderr, "fuzz_http: the server did not close the connection\n");
      __builtin_trap();
  }
  if (!answer.empty() && answer.rfind("HTTP/1.0 ", 0) != 0) {
    std::fprintf(stderr, "fuzz_http: answer without a status line\n");
    __builtin_trap();
  }
  return 0;
}
