/*
 * Runs a TCP listener and all of its connections on one asio io_context, driven by a single io
 * thread. Impl owns the acceptor, the counters and a map of weak references to the live Conn
 * objects, and each Conn holds a shared reference back to Impl, so the server state lives as long
 * as any connection or pending handler. Start binds and listens, queues the first accept and
 * starts the thread. Every Conn operation arms one timer tagged with an operation number, and
 * completion handlers compare that number so that results of replaced or closed operations are
 * ignored. Stop posts CloseAll, which sets stopping so pending handlers return without calling
 * back, then drops the work guard so io.run ends and the thread can be joined.
 */
#include "platform/TcpServer.h"

#include <time.h>

#include <array>
#include <asio.hpp>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace sm::net {

namespace {

using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// How long a closing connection reads and drops what its peer still sends.
constexpr auto kDrainTime = std::chrono::seconds(2);
// Pause before accepting again after an accept failed (e.g. no descriptors).
constexpr auto kAcceptRetry = std::chrono::milliseconds(100);
// Size of the scratch buffer each read allocates; a read asks for at most this many bytes, or
// fewer when the line or byte limit leaves less room.
constexpr std::size_t kChunk = 16384;

// Declared ahead because Impl's connection map names Conn, while Conn itself needs Impl to be
// complete.
class Conn;

}  // namespace

// Shared by TcpServer, the io thread's lambda, every Conn and every pending accept handler, so it
// is destroyed only when the last of them lets go.
struct TcpServer::Impl : std::enable_shared_from_this<TcpServer::Impl> {
  explicit Impl(TcpServerOptions o) : options(std::move(o)) {}

  TcpServerOptions options;
  // A concurrency hint of one: only the io thread runs this context, which is why the fields
  // marked io-thread-only need no lock.
  asio::io_context io{1};
  tcp::acceptor acceptor{io};
  asio::steady_timer acceptRetry{io};
  // Keeps io.run from returning while no socket operation is pending; CloseAll resets it so that
  // run returns once the remaining handlers have finished.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::thread thread;
  AcceptHandler onAccept;
  TcpServerCounters counters;
  // The port read back from the acceptor after binding, so it holds the real port even when
  // options.Port was 0.
  std::uint16_t port = 0;

  // Set on the io thread when the server stops: handlers do nothing more.
  bool stopping = false;
  // Set by Stop: Post drops its work.
  std::mutex postMutex;
  // Guarded by postMutex; Stop sets it once and Post checks it under the same lock, so no Post
  // queues work after Stop has passed this point.
  bool stopped = false;

  // io thread only.
  std::uint64_t nextId = 0;
  // Weak references, so the map never keeps a connection alive; a Conn removes its own entry in
  // CloseNow, which its destructor also runs.
  std::map<std::uint64_t, std::weak_ptr<Conn>> conns;

  void Accept();
  bool EvictOne();
  void CloseAll();
};

namespace {

// One accepted socket with a receive buffer and a single timer that serves whichever operation is
// current. op_ numbers the operations: Arm and Disarm increase it, so a handler holding an older
// number knows its operation was finished or replaced.
class Conn : public TcpConnection, public std::enable_shared_from_this<Conn> {
 public:
  Conn(std::shared_ptr<TcpServer::Impl> server, tcp::socket socket, std::uint64_t id)
      : server_(std::move(server)), socket_(std::move(socket)), timer_(server_->io), id_(id) {}
  // Dropping the last reference closes the socket at once through CloseNow, without the drain that
  // Close performs.
  ~Conn() override { CloseNow(); }

  std::uint64_t Id() const override { return id_; }

  // Waiting for input from the peer since `since` (for eviction).
  bool WaitingForInput(Clock::time_point& since) const {
    if (!socketOpen_ || !waiting_) return false;
    since = waitingSince_;
    return true;
  }

  // After the server stops the handler is dropped without a call; after Close it fails
  // asynchronously with Error. The timer is armed before NextLine so that NextLine captures the
  // new op_ value.
  void ReceiveLine(std::size_t maxBytes, std::chrono::milliseconds timeout, LineHandler done) override {
    if (server_->stopping) return;
    if (closing_) {
      Fail(std::move(done));
      return;
    }
    Arm(timeout, true);
    NextLine(maxBytes, std::move(done));
  }

  void ReceiveBytes(std::size_t n, std::chrono::milliseconds timeout, BytesHandler done) override {
    if (server_->stopping) return;
    if (closing_) {
      asio::post(server_->io, [self = shared_from_this(), done = std::move(done)] {
        if (!self->server_->stopping) done(RecvStatus::Error, 0);
      });
      return;
    }
    // Bytes already buffered past the last line count toward n first: with n = 10 and 4 bytes
    // buffered, those 4 are consumed and only 6 more are read from the socket.
    const std::size_t fromBuffer = std::min(n, buffer_.size());
    buffer_.erase(0, fromBuffer);
    Arm(timeout, true);
    NextBytes(n, fromBuffer, std::move(done));
  }

  void Send(std::string head, std::shared_ptr<const std::string> body, std::chrono::milliseconds timeout,
            SendHandler done) override {
    if (server_->stopping) return;
    if (closing_) {
      asio::post(server_->io, [self = shared_from_this(), done = std::move(done)] {
        if (!self->server_->stopping) done(false);
      });
      return;
    }
    Arm(timeout, false);
    // The head is moved into a shared string captured by the completion handler, because
    // async_write needs its buffers valid until it completes; body is captured for the same
    // reason.
    auto h = std::make_shared<std::string>(std::move(head));
    std::array<asio::const_buffer, 2> buffers{asio::buffer(*h),
                                              body ? asio::buffer(*body) : asio::const_buffer()};
    asio::async_write(socket_, buffers,
                      [self = shared_from_this(), h, body, op = op_, done = std::move(done)](
                          const asio::error_code& ec, std::size_t n) {
                        if (self->server_->stopping) return;
                        // Counts what was written even when the write ended part way with an
                        // error.
                        self->server_->counters.BytesSent.fetch_add(n, std::memory_order_relaxed);
                        // Ends the time-out only if no later operation started meanwhile; the
                        // outcome is reported either way, false on any error including the cancel
                        // caused by the time-out.
                        self->Disarm(op);
                        done(!ec);
                      });
  }

  void Close() override {
    // Only the first call acts; later calls, and calls after CloseNow, return at once.
    if (closing_ || !socketOpen_) return;
    closing_ = true;
    asio::error_code ec;
    // Half-closes only the sending side, so data already queued still reaches the peer before the
    // socket goes.
    socket_.shutdown(tcp::socket::shutdown_send, ec);
    // If the shutdown failed or the server is stopping there is nothing worth waiting for, so the
    // socket is closed at once.
    if (ec || server_->stopping) {
      CloseNow();
      return;
    }
    // Read what the peer still sends until it closes or the drain time ends,
    // so that it receives the answer instead of a reset.
    buffer_.clear();
    Arm(std::chrono::duration_cast<std::chrono::milliseconds>(kDrainTime), true);
    waitingSince_ = Clock::time_point::min();  // the first to go when room is needed
    Drain();
  }

  // Closes the socket at once; pending operations end with an error.
  void CloseNow() {
    // The guard makes CloseNow idempotent, so Open is decreased and Closed increased exactly once
    // per connection.
    if (!socketOpen_) return;
    socketOpen_ = false;
    closing_ = true;
    waiting_ = false;
    // Invalidates the number captured by the current operation, so its timer handler and the drain
    // loop see a stale op and stop.
    ++op_;
    asio::error_code ec;
    timer_.cancel();
    socket_.close(ec);
    // Erases by id; EvictOne calls this after its scan has ended, and CloseAll after copying the
    // references out, so neither iterates the map while it changes.
    server_->conns.erase(id_);
    server_->counters.Open.fetch_sub(1, std::memory_order_relaxed);
    server_->counters.Closed.fetch_add(1, std::memory_order_relaxed);
  }

 private:
  // Starts the time-out of a new operation.
  void Arm(std::chrono::milliseconds timeout, bool input) {
    ++op_;
    timedOut_ = false;
    waiting_ = input;
    // Only input operations record a start time, because eviction looks only at connections
    // waiting for their peer.
    if (input) waitingSince_ = Clock::now();
    timer_.expires_after(timeout);
    timer_.async_wait([self = shared_from_this(), op = op_](const asio::error_code& ec) {
      if (ec || op != self->op_ || self->server_->stopping) return;
      self->timedOut_ = true;
      asio::error_code ignored;
      self->socket_.cancel(ignored);
    });
  }
  // The operation `op` has ended.
  void Disarm(std::uint64_t op) {
    if (op != op_) return;
    ++op_;
    waiting_ = false;
    timer_.cancel();
  }

  RecvStatus StatusOf(const asio::error_code& ec) const {
    // Checked first because a read cancelled by the timer completes with an abort error, which
    // would otherwise be reported as Error.
    if (timedOut_) return RecvStatus::TimedOut;
    if (ec == asio::error::eof || ec == asio::error::connection_reset) return RecvStatus::Closed;
    return RecvStatus::Error;
  }

  void Fail(LineHandler done) {
    asio::post(server_->io, [self = shared_from_this(), done = std::move(done)] {
      if (!self->server_->stopping) done(RecvStatus::Error, {});
    });
  }

  // Scans the buffer for LF before reading, so lines already buffered by an earlier read are
  // served without touching the socket.
  void NextLine(std::size_t maxBytes, LineHandler done) {
    const std::size_t lf = buffer_.find('\n');
    // Stops reading once maxBytes are buffered without an LF, since that line can no longer fit.
    if (lf != std::string::npos || buffer_.size() >= maxBytes) {
      // Captured before posting so that Disarm in the posted handler matches only if no new
      // operation started in between.
      const std::uint64_t op = op_;
      RecvStatus status = RecvStatus::Ok;
      std::string line;
      // lf + 1 counts the terminator: with maxBytes 5, "abcd\n" (lf 4) fits and "abcde\n" (lf 5)
      // gives TooLong.
      if (lf == std::string::npos || lf + 1 > maxBytes) {
        status = RecvStatus::TooLong;
      } else {
        line = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
      }
      // Handlers never run inside the call that started the operation.
      asio::post(server_->io, [self = shared_from_this(), op, status, line = std::move(line),
                               done = std::move(done)]() mutable {
        if (self->server_->stopping) return;
        self->Disarm(op);
        done(status, std::move(line));
      });
      return;
    }
    auto chunk = std::make_shared<std::array<char, kChunk>>();
    socket_.async_read_some(
        asio::buffer(*chunk, std::min(kChunk, maxBytes - buffer_.size())),
        [self = shared_from_this(), chunk, maxBytes, op = op_, done = std::move(done)](const asio::error_code& ec,
                                                                                       std::size_t n) mutable {
          if (self->server_->stopping) return;
          if (op != self->op_) return;  // closed meanwhile
          if (ec) {
            const RecvStatus status = self->StatusOf(ec);
            self->Disarm(op);
            done(status, {});
            return;
          }
          // The new bytes join the buffer and NextLine scans again, so a line split over several
          // reads is assembled here.
          self->buffer_.append(chunk->data(), n);
          self->NextLine(maxBytes, std::move(done));
        });
  }

  // got counts bytes received so far; they are dropped, never stored.
  void NextBytes(std::size_t n, std::size_t got, BytesHandler done) {
    if (got >= n) {
      asio::post(server_->io, [self = shared_from_this(), op = op_, got, done = std::move(done)] {
        if (self->server_->stopping) return;
        self->Disarm(op);
        done(RecvStatus::Ok, got);
      });
      return;
    }
    auto chunk = std::make_shared<std::array<char, kChunk>>();
    socket_.async_read_some(asio::buffer(*chunk, std::min(kChunk, n - got)),
                            [self = shared_from_this(), chunk, n, got, op = op_, done = std::move(done)](
                                const asio::error_code& ec, std::size_t m) mutable {
                              if (self->server_->stopping) return;
                              if (op != self->op_) return;
                              if (ec) {
                                const RecvStatus status = self->StatusOf(ec);
                                self->Disarm(op);
                                // On error the handler still gets got, so the caller learns how
                                // many bytes arrived before the failure.
                                done(status, got);
                                return;
                              }
                              self->NextBytes(n, got + m, std::move(done));
                            });
  }

  // Reads and discards in a loop until the peer closes, an error occurs or the drain timer cancels
  // the read; each of these ends in CloseNow.
  void Drain() {
    auto chunk = std::make_shared<std::array<char, kChunk>>();
    socket_.async_read_some(asio::buffer(*chunk),
                            [self = shared_from_this(), chunk, op = op_](const asio::error_code& ec, std::size_t) {
                              // The op check stops the loop once CloseNow or a later operation has
                              // replaced this one.
                              if (self->server_->stopping || op != self->op_) return;
                              if (ec) {
                                self->CloseNow();
                                return;
                              }
                              self->Drain();
                            });
  }

  std::shared_ptr<TcpServer::Impl> server_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::uint64_t id_;
  std::string buffer_;  // received and not yet consumed
  // Number of the current operation; every handler compares the value it captured against this.
  std::uint64_t op_ = 0;
  bool timedOut_ = false;
  bool waiting_ = false;
  // Start of the current wait for input; Close sets it to time_point::min so a draining connection
  // is evicted first.
  Clock::time_point waitingSince_{};
  bool closing_ = false;
  // Cleared only by CloseNow; closing_ is set earlier, by Close, while the drain still needs the
  // socket.
  bool socketOpen_ = true;
};

}  // namespace

void TcpServer::Impl::Accept() {
  // At most one accept is pending at a time: every completion except an abort queues the next one,
  // directly or after the retry pause.
  acceptor.async_accept([self = shared_from_this()](const asio::error_code& ec, tcp::socket socket) {
    if (self->stopping) return;
    if (ec) {
      // An abort means the acceptor was closed, so accepting ends here.
      if (ec == asio::error::operation_aborted) return;
      // Out of descriptors or a connection reset before it was taken: try
      // again a little later instead of spinning.
      self->acceptRetry.expires_after(kAcceptRetry);
      self->acceptRetry.async_wait([self](const asio::error_code& e) {
        if (!e && !self->stopping) self->Accept();
      });
      return;
    }
    // Counts every accepted socket, including those refused just below.
    self->counters.Accepted.fetch_add(1, std::memory_order_relaxed);
    // At the limit the connection waiting longest for input is closed to make room; if none is
    // waiting, the new socket is closed instead.
    if (self->conns.size() >= self->options.MaxConnections && !self->EvictOne()) {
      self->counters.Refused.fetch_add(1, std::memory_order_relaxed);
      asio::error_code ignored;
      socket.close(ignored);
      self->Accept();
      return;
    }
    // Ids start at 1 and are never reused.
    const std::uint64_t id = ++self->nextId;
    auto conn = std::make_shared<Conn>(self, std::move(socket), id);
    self->conns[id] = conn;
    self->counters.Open.fetch_add(1, std::memory_order_relaxed);
    // Queued before onAccept so that if onAccept throws, which unwinds out of io.run into the
    // retry loop of the io thread, accepting still goes on.
    self->Accept();
    self->onAccept(conn);
  });
}

// Picks the connection with the earliest since. A draining connection has since = time_point::min,
// so it goes before any waiting for a request: of connections waiting since 5 s and 2 s ago and
// one draining, the draining one is closed. On equal times the lowest id wins, as only a strictly
// earlier time replaces the choice.
bool TcpServer::Impl::EvictOne() {
  std::shared_ptr<Conn> oldest;
  Clock::time_point oldestSince = Clock::time_point::max();
  for (auto& [id, weak] : conns) {
    auto c = weak.lock();
    Clock::time_point since;
    if (c && c->WaitingForInput(since) && since < oldestSince) {
      oldest = c;
      oldestSince = since;
    }
  }
  if (!oldest) return false;
  counters.Evicted.fetch_add(1, std::memory_order_relaxed);
  oldest->CloseNow();
  return true;
}

void TcpServer::Impl::CloseAll() {
  // Set first so that every handler completing with a cancel error from the closes below returns
  // without calling back.
  stopping = true;
  asio::error_code ignored;
  acceptor.close(ignored);
  acceptRetry.cancel();
  // References are copied out first because CloseNow erases entries from conns.
  std::vector<std::shared_ptr<Conn>> open;
  for (auto& [id, weak] : conns)
    if (auto c = weak.lock()) open.push_back(c);
  for (auto& c : open) c->CloseNow();
  conns.clear();
  // With no work guard left, io.run returns once the cancelled handlers have run, which lets
  // Stop's join finish.
  work.reset();
}

TcpServer::TcpServer(TcpServerOptions options) : impl_(std::make_shared<Impl>(std::move(options))) {}

TcpServer::~TcpServer() { Stop(); }

// All setup happens on the calling thread before the io thread exists, so these Impl fields need
// no lock here.
void TcpServer::Start(AcceptHandler onAccept) {
  Impl& s = *impl_;
  asio::error_code ec;
  // Accepts both IPv4 and IPv6 literals; host names are not resolved and give the error below.
  const asio::ip::address address = asio::ip::make_address(s.options.BindAddress, ec);
  if (ec) throw std::runtime_error("\"" + s.options.BindAddress + "\" is not an IP address");
  const tcp::endpoint endpoint(address, s.options.Port);
  // Closes the acceptor before throwing, so a failed Start leaves no open socket behind.
  auto fail = [&](const char* what) {
    asio::error_code ignored;
    s.acceptor.close(ignored);
    throw std::runtime_error(std::string(what) + " " + s.options.BindAddress + ":" +
                             std::to_string(s.options.Port) + ": " + ec.message());
  };
  s.acceptor.open(endpoint.protocol(), ec);
  if (ec) fail("cannot open a socket for");
  // Lets the port be bound again while connections of an earlier run still linger in TIME_WAIT.
  s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  s.acceptor.bind(endpoint, ec);
  if (ec) fail("cannot bind");
  s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) fail("cannot listen on");
  // Reads back the bound port, which differs from options.Port when that was 0.
  s.port = s.acceptor.local_endpoint(ec).port();
  s.onAccept = std::move(onAccept);
  // Installed before the thread starts so that io.run cannot return early while the first accept
  // is being set up.
  s.work.emplace(s.io.get_executor());
  s.Accept();
  s.thread = std::thread([impl = impl_] {
    // When a handler throws, io.run exits with the exception; running it again resumes the work
    // that remains, so only the handler that threw is lost.
    for (;;) {
      try {
        impl->io.run();
        return;
      } catch (...) {
        // A handler that throws loses its own work only; the server goes on.
      }
    }
  });
}

void TcpServer::Stop() {
  Impl& s = *impl_;
  {
    // Setting stopped under the mutex that Post holds makes any later Post drop its function.
    std::lock_guard<std::mutex> lock(s.postMutex);
    if (s.stopped) return;
    s.stopped = true;
  }
  // Not joinable means Start never ran, so there is no io thread to stop.
  if (!s.thread.joinable()) return;
  // CloseAll must run on the io thread, the only thread allowed to touch conns and the sockets.
  asio::post(s.io, [impl = impl_] { impl->CloseAll(); });
  s.thread.join();
}

std::uint16_t TcpServer::Port() const { return impl_->port; }

void TcpServer::Post(std::function<void()> fn) {
  // The check and the post run under the lock Stop takes to set stopped, so nothing is queued once
  // Stop has passed that point.
  std::lock_guard<std::mutex> lock(impl_->postMutex);
  if (impl_->stopped) return;
  asio::post(impl_->io, [impl = impl_, fn = std::move(fn)] {
    // Functions already queued when CloseAll runs are skipped through stopping.
    if (!impl->stopping) fn();
  });
}

const TcpServerCounters& TcpServer::Counters() const { return impl_->counters; }

// Uses fixed English names rather than the locale; an example of the offset: tm_gmtoff of -19800
// seconds gives -330 minutes, a = 330, and the text ends in "-0530".
std::string Rfc822LocalTime(std::chrono::system_clock::time_point t) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t tt = std::chrono::system_clock::to_time_t(t);
  struct tm lt {};
  // If the local time cannot be computed the result is an empty string.
  if (!localtime_r(&tt, &lt)) return {};
  const long offset = lt.tm_gmtoff / 60;  // minutes east of UTC
  const long a = offset < 0 ? -offset : offset;
  char text[64];
  // The % 7 and % 12 keep the table indexes in range even for unexpected tm values.
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[lt.tm_wday % 7], lt.tm_mday,
                kMonths[lt.tm_mon % 12], lt.tm_year + 1900, lt.tm_hour, lt.tm_min, lt.tm_sec, offset < 0 ? '-' : '+',
                a / 60, a % 60);
  return text;
}

}  // namespace sm::net
