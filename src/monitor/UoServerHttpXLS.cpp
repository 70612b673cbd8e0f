/*
 * Runs the HTTP data server. A TcpServer's io thread accepts connections; each becomes a
 * TTCPHttpThrdXLS that reads the request line, the headers and any body through chained callbacks,
 * then routes on the upper-cased URI. Routes that need data call THttpServer::Request, which hands
 * back a cached product while it is fresh, or parks the caller in a slot and queues the key on one
 * of two worker lanes. A worker builds the product through TServerData and posts Complete back to
 * the io thread, which stores it and answers every parked caller. TTCPHttpDaemonXLS builds and
 * starts the server and keeps any start error.
 */
#include "monitor/UoServerHttpXLS.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/UoLog.h"
#include "monitor/UoServerPages.h"
#include "platform/DelphiFormat.h"
#include "platform/SysInfo.h"
#include "platform/TcpServer.h"

namespace sm {

namespace {

using Clock = std::chrono::steady_clock;

// Header lines written as they stand into an answer's head, one per kind of body.
const std::string kHtml = "Content-type: Text/Html";
const std::string kXlsx = "Content-type: application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
const std::string kPng = "Content-type: image/png";
const std::string kJson = "Content-type: application/json";
const std::string kMetrics = "Content-type: text/plain; version=0.0.4; charset=utf-8";
const std::string kLive = "Content-type: text/html; charset=utf-8";

// Works on a copy; the cast to unsigned char keeps toupper defined for bytes above 127. Routing
// and the Content-Length check compare upper-cased text, so matching ignores case.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Strips only spaces and tabs; "  a b\t" gives "a b", and an all-blank string gives "".
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// What a request asks for.
enum class TRoute { StatusPage, Caster, Field, Panel, StatusJson, Metrics, Live, Other, Count };
// Indexed by the TRoute value, so the order must match the enum; Count has no name and only sizes
// the arrays.
const char* const kRouteNames[] = {"status_page", "caster_workbook", "field_workbook", "panel",
                                   "status_json", "metrics",         "live",           "other"};

// Why a connection was closed without an answer.
enum class TDrop { NoRequest, Closed, TimedOut, TooLong, NoUri, NotHttp, TooManyHeaders, BodyTooLarge, Count };
// Indexed by the TDrop value, in the same order as the enum.
const char* const kDropNames[] = {"no_request",  "closed",           "timeout",       "too_long",
                                  "no_uri",      "not_http",         "too_many_headers", "body_too_large"};

// What the data thread builds.
enum class TKind { Caster, Field, Panel, Status };

// Identifies one cached product; requests with equal codes share one build and one cache slot.
struct TProductKey {
  TKind Kind = TKind::Status;
  int Gside = 0;
  bool Footer = false;
  // Packs the fields into one map key. After PanelSide, Gside is 0, 1 or 3, so Gside·2 + footer
  // stays below 16 and kinds cannot collide: a Panel (2) with Gside 3 and a footer gives 32 + 6 +
  // 1 = 39.
  int Code() const { return static_cast<int>(Kind) * 16 + Gside * 2 + (Footer ? 1 : 0); }
};

// How long a built product is reused before a request triggers a rebuild: 250 ms for status
// values, 1 s for the panel, 2 s for either workbook.
std::chrono::milliseconds Freshness(TKind k) {
  switch (k) {
    case TKind::Status: return std::chrono::milliseconds(250);
    case TKind::Panel: return std::chrono::milliseconds(1000);
    default: return std::chrono::milliseconds(2000);
  }
}

// Names the product in failure pages and log messages.
const char* KindText(TKind k) {
  switch (k) {
    case TKind::Caster: return "configuration workbook";
    case TKind::Field: return "field workbook";
    case TKind::Panel: return "temperature panel";
    default: return "status values";
  }
}

// Status is 200, 503 or 500. Body holds the bytes or the failure page; Values holds only a
// successful status build. Shared pointers let every waiting connection use one product.
struct TProduct {
  int Status = 200;
  std::shared_ptr<const std::string> Body;          // bytes, or the page of a failure
  std::shared_ptr<const TServerStatus> Values;      // for the status routes
};
using ProductPtr = std::shared_ptr<const TProduct>;

// Wraps a short message in a minimal HTML page, used as the body of 503 and 500 answers.
std::shared_ptr<const std::string> Page(const std::string& text) {
  return std::make_shared<const std::string>("<html><body><p>" + text + "</p></body></html>\r\n");
}

// Side setting of a panel: 1 and 3 name a face, everything else the centre.
int PanelSide(int gside) { return gside == 1 || gside == 3 ? gside : 0; }

// Value of a key in the query part of an upper-cased URI.
std::string QueryValue(const std::string& uri, const std::string& key) {
  // The URI is upper-cased before it gets here, so keys must be given in upper case. Pairs are
  // split at '&' and the first pair whose name equals the key wins; "/PANEL.PNG?GSIDE=3&FOOTER=1"
  // with FOOTER gives "1". A missing key or a pair without '=' gives "".
  const auto q = uri.find('?');
  if (q == std::string::npos) return {};
  std::size_t p = q + 1;
  // After the last pair, amp is uri.size(), so p becomes size + 1 and the loop ends.
  while (p <= uri.size()) {
    const auto amp = std::min(uri.find('&', p), uri.size());
    const std::string pair = uri.substr(p, amp - p);
    const auto eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == key) return pair.substr(eq + 1);
    p = amp + 1;
  }
  return {};
}

}  // namespace

// ---- request parsing -------------------------------------------------------

bool SplitRequestLine(const std::string& line, THttpRequestLine& out) {
  // Takes at most three words split at spaces or tabs and ignores the rest. "GET /x HTTP/1.0"
  // fills all three; "GET /x" leaves Protocol empty. With fewer than two words, out stays cleared
  // and the result is false.
  std::vector<std::string> words;
  std::size_t p = 0;
  while (words.size() < 3) {
    p = line.find_first_not_of(" \t", p);
    if (p == std::string::npos) break;
    const auto e = line.find_first_of(" \t", p);
    words.push_back(line.substr(p, e == std::string::npos ? std::string::npos : e - p));
    if (e == std::string::npos) break;
    p = e;
  }
  out = {};
  if (words.size() < 2) return false;
  out.Method = words[0];
  out.Uri = words[1];
  if (words.size() > 2) out.Protocol = words[2];
  return true;
}

// Returns true for any Content-Length header, even when its value is unreadable; length is then
// -1, which ReadBody treats as no body. The value is the text after the first blank and must fit
// in 32 bits.
bool ContentLengthOf(const std::string& headerLine, std::int64_t& length) {
  if (Upper(headerLine.substr(0, 15)) != "CONTENT-LENGTH:") return false;
  const auto blank = headerLine.find(' ');
  const std::string text = blank == std::string::npos ? headerLine : headerLine.substr(blank + 1);
  std::int64_t v = 0;
  length = TryStrToInt(text, v) && v >= INT32_MIN && v <= INT32_MAX ? v : -1;
  return true;
}

// ---- the server ------------------------------------------------------------

class TTCPHttpThrdXLS;

class THttpServer {
 public:
  // options_ is declared before tcp_, so it is set when TcpOptions reads it. An out-of-range port
  // throws from here, before anything starts.
  THttpServer(std::unique_ptr<TServerData> data, THttpServerOptions options)
      : data_(std::move(data)), options_(std::move(options)), tcp_(TcpOptions(options_)) {}
  ~THttpServer() { Stop(); }

  // The lanes live in a fixed array, so each worker can keep a reference to its own lane.
  void Start() {
    tcp_.Start([this](std::shared_ptr<net::TcpConnection> c) { OnAccept(std::move(c)); });
    for (TLane& lane : lanes_) lane.Thread = std::thread([this, &lane] { WorkerLoop(lane); });
  }

  // Cancel comes first, so a worker waiting on the model returns soon and the joins below do not
  // hang. Each lane is then told to stop before the TCP side and the threads are wound down.
  void Stop() {
    data_->Cancel();
    for (TLane& lane : lanes_) {
      {
        std::lock_guard<std::mutex> lock(lane.Mutex);
        lane.Stopping = true;
      }
      lane.Wake.notify_all();
    }
    tcp_.Stop();
    for (TLane& lane : lanes_)
      if (lane.Thread.joinable()) lane.Thread.join();
    products_.clear();
  }

  int Port() const { return tcp_.Port(); }
  const THttpServerOptions& Options() const { return options_; }
  TServerData& Data() { return *data_; }

  // io thread: hands the product of `key` to `deliver`, at once when a fresh
  // one is there, else once built.
  void Request(const TProductKey& key, std::function<void(ProductPtr)> deliver) {
    // operator[] creates the slot on first use. Freshness is measured from the end of the last
    // build.
    TSlot& slot = products_[key.Code()];
    if (slot.Product && Clock::now() - slot.BuiltAt < Freshness(key.Kind)) {
      deliver(slot.Product);
      return;
    }
    // Every caller waits in the slot, but only the first one queues a job. A request during a
    // build just joins that build, so two panel requests 200 ms apart share one picture.
    slot.Waiting.push_back(std::move(deliver));
    waiting_.fetch_add(1, std::memory_order_relaxed);
    if (slot.Building) return;
    slot.Building = true;
    // Status builds get lane 0 of their own; the workbooks and the panel share lane 1.
    TLane& lane = lanes_[key.Kind == TKind::Status ? 0 : 1];
    {
      std::lock_guard<std::mutex> lock(lane.Mutex);
      lane.Jobs.push_back(key);
    }
    lane.Wake.notify_one();
  }

  // Relaxed increments are enough because these counters are only read for statistics.
  void Count(TRoute r) { requests_[static_cast<std::size_t>(r)].fetch_add(1, std::memory_order_relaxed); }
  void Count(TDrop d) { unanswered_[static_cast<std::size_t>(d)].fetch_add(1, std::memory_order_relaxed); }

  // Each counter is loaded on its own, so the figures are not one consistent snapshot.
  THttpStatistics Statistics() const {
    THttpStatistics s;
    const net::TcpServerCounters& c = tcp_.Counters();
    s.ConnectionsOpen = c.Open.load();
    s.ConnectionsAccepted = c.Accepted.load();
    s.ConnectionsEvicted = c.Evicted.load();
    s.ConnectionsRefused = c.Refused.load();
    s.BytesSent = c.BytesSent.load();
    s.RequestsWaiting = waiting_.load();
    for (std::size_t r = 0; r < static_cast<std::size_t>(TRoute::Count); ++r)
      s.Requests.emplace_back(kRouteNames[r], requests_[r].load());
    for (std::size_t d = 0; d < static_cast<std::size_t>(TDrop::Count); ++d)
      s.Unanswered.emplace_back(kDropNames[d], unanswered_[d].load());
    return s;
  }

 private:
  // Two data threads: the status values, which take a moment, never queue
  // behind a workbook or a picture.
  struct TLane {
    std::thread Thread;
    std::mutex Mutex;
    std::condition_variable Wake;
    // Jobs are taken in the order they were queued; Stopping is checked before any job that
    // remains.
    std::deque<TProductKey> Jobs;
    bool Stopping = false;
  };
  // Building stays true from the queueing of a job until Complete; Waiting holds the callbacks of
  // every caller parked meanwhile.
  struct TSlot {
    ProductPtr Product;
    Clock::time_point BuiltAt;
    bool Building = false;
    std::vector<std::function<void(ProductPtr)>> Waiting;
  };

  static net::TcpServerOptions TcpOptions(const THttpServerOptions& o) {
    // The range check comes before the cast to 16 bits, which would otherwise turn 70000 silently
    // into 4464.
    if (o.Port < 0 || o.Port > 65535) throw std::runtime_error("port " + std::to_string(o.Port) + " out of range");
    net::TcpServerOptions t;
    t.BindAddress = o.BindAddress;
    t.Port = static_cast<std::uint16_t>(o.Port);
    t.MaxConnections = o.MaxConnections;
    return t;
  }

  void OnAccept(std::shared_ptr<net::TcpConnection> c);

  // The lane mutex is held only to take a key, so the io thread can keep queueing while a build
  // runs. The result goes back through tcp_.Post because only the io thread touches products_.
  void WorkerLoop(TLane& lane) {
    for (;;) {
      TProductKey key;
      {
        std::unique_lock<std::mutex> lock(lane.Mutex);
        lane.Wake.wait(lock, [&lane] { return lane.Stopping || !lane.Jobs.empty(); });
        // Once Stopping is set, the worker exits and any keys still queued are not built.
        if (lane.Stopping) return;
        key = lane.Jobs.front();
        lane.Jobs.pop_front();
      }
      ProductPtr product = std::make_shared<const TProduct>(Build(key));
      tcp_.Post([this, key, product] { Complete(key, product); });
    }
  }

  // A build that returns nullopt becomes a 503 page, and a thrown exception becomes a logged 500.
  // A status build fills Values instead of Body; if Status() returns nullopt it falls through to
  // the 503.
  TProduct Build(const TProductKey& key) {
    TProduct p;
    try {
      std::optional<std::string> bytes;
      switch (key.Kind) {
        case TKind::Caster: bytes = data_->CasterWorkbook(); break;
        case TKind::Field: bytes = data_->FieldWorkbook(); break;
        case TKind::Panel: bytes = data_->PanelPng(key.Gside, key.Footer); break;
        case TKind::Status:
          if (auto s = data_->Status()) {
            p.Values = std::make_shared<const TServerStatus>(std::move(*s));
            return p;
          }
          break;
      }
      if (bytes) {
        p.Body = std::make_shared<const std::string>(std::move(*bytes));
        return p;
      }
      p.Status = 503;
      p.Body = Page(std::string("The ") + KindText(key.Kind) + " is not available.");
    } catch (const std::exception& e) {
      LogModelEvent(KindError, 227, std::string("HTTP data server: ") + KindText(key.Kind) + " not built: " + e.what());
      // Clears anything set before the throw, so a 500 never carries half a product.
      p = {};
      p.Status = 500;
      p.Body = Page(std::string("The ") + KindText(key.Kind) + " could not be built.");
    } catch (...) {
      LogModelEvent(KindError, 227, std::string("HTTP data server: ") + KindText(key.Kind) + " not built");
      p = {};
      p.Status = 500;
      p.Body = Page(std::string("The ") + KindText(key.Kind) + " could not be built.");
    }
    return p;
  }

  // io thread.
  void Complete(const TProductKey& key, ProductPtr product) {
    // BuiltAt is the completion time, so a product built slowly still gets its full freshness
    // window.
    TSlot& slot = products_[key.Code()];
    slot.Product = product;
    slot.BuiltAt = Clock::now();
    slot.Building = false;
    // The waiters are swapped out first, so the slot is already idle and empty when the callbacks
    // run.
    std::vector<std::function<void(ProductPtr)>> waiting;
    waiting.swap(slot.Waiting);
    waiting_.fetch_sub(static_cast<std::int64_t>(waiting.size()), std::memory_order_relaxed);
    for (auto& deliver : waiting) deliver(product);
  }

  std::unique_ptr<TServerData> data_;
  THttpServerOptions options_;
  net::TcpServer tcp_;
  std::array<TLane, 2> lanes_;
  std::map<int, TSlot> products_;  // io thread
  std::atomic<std::int64_t> waiting_{0};  // requests waiting for a product
  std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(TRoute::Count)> requests_{};
  std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(TDrop::Count)> unanswered_{};
};

// One connection: one request, one answer. Named after the connection
// thread of a server with a thread per connection; here it is an object
// whose steps run on the io thread as the bytes arrive.
class TTCPHttpThrdXLS : public std::enable_shared_from_this<TTCPHttpThrdXLS> {
 public:
  // Must be owned by a shared_ptr, as OnAccept does, because every callback holds
  // shared_from_this() to keep the connection alive while it waits.
  TTCPHttpThrdXLS(THttpServer& server, std::shared_ptr<net::TcpConnection> conn)
      : server_(server), conn_(std::move(conn)) {}

  void Start() {
    conn_->ReceiveLine(HttpMaxLine, server_.Options().ReceiveTimeout,
                       [self = shared_from_this()](net::RecvStatus st, std::string line) {
                         self->OnRequestLine(st, std::move(line));
                       });
  }

 private:
  // Counts the reason and closes without answering.
  void Drop(TDrop why) {
    server_.Count(why);
    conn_->Close();
  }
  // Any receive status not named here counts as no request.
  void Drop(net::RecvStatus st) {
    switch (st) {
      case net::RecvStatus::TimedOut: return Drop(TDrop::TimedOut);
      case net::RecvStatus::TooLong: return Drop(TDrop::TooLong);
      case net::RecvStatus::Closed: return Drop(TDrop::Closed);
      default: return Drop(TDrop::NoRequest);
    }
  }

  // A request line without a protocol is a simple request: no headers are read and it goes
  // straight on. The protocol check is case-sensitive.
  void OnRequestLine(net::RecvStatus st, std::string line) {
    if (st != net::RecvStatus::Ok) return Drop(st);
    if (line.empty()) return Drop(TDrop::NoRequest);
    if (!SplitRequestLine(line, request_)) return Drop(TDrop::NoUri);
    hasProtocol_ = !request_.Protocol.empty();
    if (!hasProtocol_) return ReadBody();
    if (request_.Protocol.compare(0, 5, "HTTP/") != 0) return Drop(TDrop::NotHttp);
    NextHeader();
  }

  void NextHeader() {
    conn_->ReceiveLine(HttpMaxLine, server_.Options().ReceiveTimeout,
                       [self = shared_from_this()](net::RecvStatus st, std::string line) {
                         self->OnHeader(st, std::move(line));
                       });
  }

  // An empty line ends the headers. If several Content-Length headers arrive, the last one wins.
  void OnHeader(net::RecvStatus st, std::string line) {
    if (st != net::RecvStatus::Ok) return Drop(st);
    if (line.empty()) return ReadBody();
    if (++headerLines_ > HttpMaxHeaderLines) return Drop(TDrop::TooManyHeaders);
    std::int64_t n = 0;
    if (ContentLengthOf(line, n)) bodyLength_ = n;
    NextHeader();
  }

  // A length of zero or below, including the -1 left when no readable Content-Length arrived,
  // answers at once. A body up to the limit is read and then thrown away.
  void ReadBody() {
    if (bodyLength_ <= 0) return ProcessHttpRequest(request_.Method, Upper(request_.Uri));
    // The body is not used: a large one only holds the connection.
    if (bodyLength_ > HttpMaxBody) return Drop(TDrop::BodyTooLarge);
    conn_->ReceiveBytes(static_cast<std::size_t>(bodyLength_), server_.Options().ReceiveTimeout,
                        [self = shared_from_this()](net::RecvStatus st, std::size_t) {
                          if (st != net::RecvStatus::Ok) return self->Drop(st);
                          self->ProcessHttpRequest(self->request_.Method, Upper(self->request_.Uri));
                        });
  }

  // Answers the request for the upper-cased URI (the method is not looked
  // at): at once, or once the data thread has built what it asks for.
  void ProcessHttpRequest(const std::string& /*method*/, const std::string& uri) {
    // The workbook routes and "/" compare the whole URI, so adding a query makes them fall through
    // to Other. The panel, status, metrics and live routes compare only the path.
    const std::string path = uri.substr(0, uri.find('?'));
    if (uri == "/") return Answer(TRoute::StatusPage, 200, kHtml, Text(StatusPage(server_.Data().Counter())));
    if (uri == "/CASTER.XLSX" || uri == "/DC01") return Await(TRoute::Caster, {TKind::Caster});
    if (uri == "/DATA.XLSX" || uri == "/DD01") return Await(TRoute::Field, {TKind::Field});
    int gside = 0;
    std::int64_t g = 0;
    // The value is clamped before the cast to int, then mapped by PanelSide: GSIDE=3 gives 3,
    // while GSIDE=2 or a huge value gives 0.
    if (TryStrToInt(QueryValue(uri, "GSIDE"), g)) gside = PanelSide(static_cast<int>(std::clamp<std::int64_t>(g, -9, 9)));
    if (path == "/PANEL.PNG") {
      const std::string footer = QueryValue(uri, "FOOTER");
      // Matching is on upper-cased text, so "true" and "yes" also turn the footer on.
      return Await(TRoute::Panel, {TKind::Panel, gside, footer == "1" || footer == "TRUE" || footer == "YES"});
    }
    if (path == "/STATUS.JSON") return Await(TRoute::StatusJson, {TKind::Status});
    if (path == "/METRICS") return Await(TRoute::Metrics, {TKind::Status});
    if (path == "/LIVE") {
      // Kept on the connection because the Live page uses the shared status product, whose key has
      // no side.
      gside_ = gside;
      return Await(TRoute::Live, {TKind::Status});
    }
    // Any other URI gets a 200 with an empty body.
    Answer(TRoute::Other, 200, kHtml, Text(""));
  }

  static std::shared_ptr<const std::string> Text(std::string s) {
    return std::make_shared<const std::string>(std::move(s));
  }

  void Await(TRoute route, TProductKey key) {
    server_.Request(key, [self = shared_from_this(), route](ProductPtr p) { self->Deliver(route, *p); });
  }

  // A failed product is sent as its HTML page whatever the route. The status routes render their
  // text from the shared Values with the statistics taken at delivery time.
  void Deliver(TRoute route, const TProduct& p) {
    if (p.Status != 200) return Answer(route, p.Status, kHtml, p.Body);
    switch (route) {
      case TRoute::Caster:
      case TRoute::Field: return Answer(route, 200, kXlsx, p.Body);
      case TRoute::Panel: return Answer(route, 200, kPng, p.Body);
      case TRoute::StatusJson: return Answer(route, 200, kJson, Text(StatusJson(*p.Values, server_.Statistics())));
      case TRoute::Metrics: return Answer(route, 200, kMetrics, Text(StatusMetrics(*p.Values, server_.Statistics())));
      case TRoute::Live: return Answer(route, 200, kLive, Text(LivePage(*p.Values, gside_)));
      default: return Answer(route, 200, kHtml, p.Body);
    }
  }

  // Counts the answered route. The status line has no reason phrase, and the connection closes
  // after the send whether or not it succeeded.
  void Answer(TRoute route, int status, const std::string& contentType, std::shared_ptr<const std::string> body) {
    server_.Count(route);
    std::string head = "HTTP/1.0 " + std::to_string(status) + "\r\n";
    // A request without a protocol part gets the status line and the body.
    if (hasProtocol_) {
      head += contentType + "\r\n";
      head += "Content-length: " + std::to_string(body ? body->size() : 0) + "\r\n";
      head += "Connection: close\r\n";
      head += "Date: " + net::Rfc822LocalTime(std::chrono::system_clock::now()) + "\r\n";
      head += "Server: Vorlent HTTP data server\r\n";
      head += "\r\n";
    }
    conn_->Send(std::move(head), std::move(body), server_.Options().SendTimeout,
                [self = shared_from_this()](bool) { self->conn_->Close(); });
  }

  THttpServer& server_;
  std::shared_ptr<net::TcpConnection> conn_;
  THttpRequestLine request_;
  bool hasProtocol_ = false;
  int headerLines_ = 0;
  std::int64_t bodyLength_ = -1;
  int gside_ = 0;
};

// Hands the connection to a new object that starts reading at once; the object lives on through
// its own callbacks.
void THttpServer::OnAccept(std::shared_ptr<net::TcpConnection> c) {
  std::make_shared<TTCPHttpThrdXLS>(*this, std::move(c))->Start();
}

// ---- the daemon --------------------------------------------------------------

TTCPHttpDaemonXLS::TTCPHttpDaemonXLS(TInitData* owner) : TPersistent(owner, 0) {
  // The port comes from the model. A bind address from the environment is trimmed, and one that is
  // blank is ignored.
  THttpServerOptions options;
  options.Port = owner ? owner->TCPportServer : 0;
  if (const auto bind = sys::GetEnv(HttpBindVariable)) {
    const std::string address = Trim(*bind);
    if (!address.empty()) options.BindAddress = address;
  }
  // Without a model no server starts; Listening stays false and the reason is kept.
  if (!owner) {
    startError_ = "no model";
    return;
  }
  Start(MakeModelServerData(*owner), options);
}

TTCPHttpDaemonXLS::TTCPHttpDaemonXLS(TInitData* owner, std::unique_ptr<TServerData> data, THttpServerOptions options)
    : TPersistent(owner, 0) {
  Start(std::move(data), options);
}

// server_ is set only after a successful start, so a failure, such as a port out of range, leaves
// it empty with the message kept.
void TTCPHttpDaemonXLS::Start(std::unique_ptr<TServerData> data, const THttpServerOptions& options) {
  try {
    auto server = std::make_unique<THttpServer>(std::move(data), options);
    server->Start();
    server_ = std::move(server);
    LogModelEvent(KindMessage, 224,
                  "HTTP data server listening on " + options.BindAddress + ":" + std::to_string(server_->Port()));
  } catch (const std::exception& e) {
    startError_ = e.what();
    LogModelEvent(KindWarning, 225, std::string("HTTP data server not started: ") + e.what());
  }
}

// Resetting server_ runs its destructor, which stops the server and joins the worker threads.
TTCPHttpDaemonXLS::~TTCPHttpDaemonXLS() {
  FInitYes = false;
  server_.reset();
}

// True only after Start succeeded.
bool TTCPHttpDaemonXLS::Listening() const { return server_ != nullptr; }

int TTCPHttpDaemonXLS::Port() const { return server_ ? server_->Port() : 0; }

}  // namespace sm
