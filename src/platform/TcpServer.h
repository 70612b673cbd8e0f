// Event-driven TCP server for the HTTP data server.
//
// One thread (the io thread) runs every socket operation of the server: the
// accepts, the receives and sends of all connections, their time-outs. The
// callbacks given to a connection run on that thread and must not block; work
// that takes long belongs on another thread, which hands its result back with
// Post.
//
// What a connection offers is what a one-request protocol needs: receive a
// line or a number of bytes within a time-out, send an answer, close. A
// connection closes when the last reference to it goes, or at Close, or when
// the server stops; its socket is then shut down gracefully (what is sent is
// delivered; what the peer still sends is read and dropped for a short while
// so that the peer sees the answer instead of a reset).
//
// Resource bounds: at most MaxConnections connections are open at once. A new
// connection beyond that closes the connection that has waited longest for
// input from its peer; when none is waiting for input, the new one is closed
// at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace sm::net {

struct TcpServerOptions {
  // Local address to listen on: "0.0.0.0" (every IPv4 interface), "::",
  // "127.0.0.1", ...
  std::string BindAddress = "0.0.0.0";
  // 0: any free port (see TcpServer::Port).
  std::uint16_t Port = 0;
  std::size_t MaxConnections = 512;
};

enum class RecvStatus {
  Ok,
  Closed,    // the peer closed before the line or the bytes were complete
  TimedOut,  // nothing complete within the time-out
  TooLong,   // a line longer than allowed
  Error      // any other socket error, or the server stops
};

class TcpConnection {
 public:
  using LineHandler = std::function<void(RecvStatus, std::string line)>;
  using BytesHandler = std::function<void(RecvStatus, std::size_t received)>;
  using SendHandler = std::function<void(bool ok)>;

  virtual ~TcpConnection() = default;

  // Receives one line ending in LF; a CR before the LF is dropped, as is the
  // LF. A line of more than maxBytes (terminator included) gives TooLong.
  virtual void ReceiveLine(std::size_t maxBytes, std::chrono::milliseconds timeout, LineHandler done) = 0;
  // Receives n bytes and drops them; `received` tells how many came.
  virtual void ReceiveBytes(std::size_t n, std::chrono::milliseconds timeout, BytesHandler done) = 0;
  // Sends `head` followed by `body` (which may be null); ok is false when the
  // peer went away or the time-out passed before everything was sent.
  virtual void Send(std::string head, std::shared_ptr<const std::string> body, std::chrono::milliseconds timeout,
                    SendHandler done) = 0;
  // Ends the connection (gracefully, see above). Further operations fail.
  virtual void Close() = 0;
  // Number of the connection, from 1, in order of acceptance.
  virtual std::uint64_t Id() const = 0;
};

// Counters of the server, readable from any thread.
struct TcpServerCounters {
  std::atomic<std::uint64_t> Accepted{0};
  std::atomic<std::uint64_t> Evicted{0};  // closed to make room for a new one
  std::atomic<std::uint64_t> Refused{0};  // closed at once, no room
  std::atomic<std::uint64_t> Closed{0};
  std::atomic<std::int64_t> Open{0};
  std::atomic<std::uint64_t> BytesSent{0};
};

class TcpServer {
 public:
  using AcceptHandler = std::function<void(std::shared_ptr<TcpConnection>)>;

  explicit TcpServer(TcpServerOptions options);
  // Stop.
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds, listens and starts the io thread; `onAccept` is called on it for
  // every new connection. Throws std::runtime_error with the reason when the
  // address cannot be used or the port cannot be bound.
  void Start(AcceptHandler onAccept);
  // Closes the listener and every connection and joins the io thread. The
  // handlers of operations still pending are dropped without being called.
  // Safe to call more than once; not from the io thread.
  void Stop();

  // The port listened on (after Start).
  std::uint16_t Port() const;
  // Runs fn on the io thread. After Stop it is dropped.
  void Post(std::function<void()> fn);

  const TcpServerCounters& Counters() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

// The local time in the form of RFC 822 with the local offset, e.g.
// "Fri, 11 Dec 2026 16:15:06 +0100" (English day and month names).
std::string Rfc822LocalTime(std::chrono::system_clock::time_point t);

}  // namespace sm::net
