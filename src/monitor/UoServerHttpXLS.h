// The HTTP/1.0 data server: a browser or a plant tool fetches the model's
// state while the library runs.
//
// Routes (the URI compared upper-cased; the method is not looked at):
//   "/"                          status page with the step counter
//   "/CASTER.XLSX", "/DC01"      the configuration workbook
//   "/DATA.XLSX", "/DD01"        the temperature-field workbook
//   "/PANEL.PNG"                 the temperature panel now (query: gside=N,
//                                footer=1)
//   "/STATUS.JSON", "/METRICS"   the main results as JSON and as Prometheus text
//   "/LIVE"                      a page that reloads itself with the panel
//                                and tables of the results (query: gside=N)
//   anything else                an empty page
// The first three take the URI as it is (a query string makes it match
// nothing); the others look at the path before "?".
//
// One request per connection: the request line, the header lines up to an
// empty line, a body of Content-length bytes (read and dropped), then the
// answer "HTTP/1.0 <status>" with the header lines (only when the request
// line had a protocol part) and the body, and the connection closes. A
// request that is not one (no URI, a protocol other than HTTP/, a time-out,
// a line too long, too many header lines, a body too large) is closed
// without an answer.
//
// Status 200 for every answer, except: 503 when what is asked for is not
// available (the field workbook until it exists, anything while the server
// stops), 500 when building it failed (logged as E227).
//
// Threads: one io thread serves every socket; two data threads build what a
// request needs from the TServerData, one the status values, the other the
// workbooks and pictures, so that a long build holds up neither the sockets
// nor the status. Requests for the same
// product while it is being built share the build, and a product built less
// than its freshness time ago (status 0.25 s, panel 1 s, workbooks 2 s) is
// served as it is.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "core/UoInit.h"
#include "monitor/UoServerData.h"

namespace sm {

// The environment variable with the address to listen on (e.g. 127.0.0.1
// for this computer only); without it, every interface.
inline constexpr const char* HttpBindVariable = "SM_HTTP_BIND";

struct THttpServerOptions {
  std::string BindAddress = "0.0.0.0";
  int Port = 0;  // 0: any free port
  std::chrono::milliseconds ReceiveTimeout{120000};
  std::chrono::milliseconds SendTimeout{120000};
  std::size_t MaxConnections = 512;
};

// Limits of a request.
inline constexpr std::size_t HttpMaxLine = 8192;           // request line or one header line, CR LF included
inline constexpr int HttpMaxHeaderLines = 100;
inline constexpr std::int64_t HttpMaxBody = 1 << 20;       // bytes

// The request line split at blanks: method, URI, protocol (each trimmed; a
// fourth word and beyond are ignored). False when it has no URI.
struct THttpRequestLine {
  std::string Method, Uri, Protocol;
};
bool SplitRequestLine(const std::string& line, THttpRequestLine& out);

// A header line that begins (upper-cased) with "CONTENT-LENGTH:" gives the
// body length: the text after its first blank as a 32-bit integer, -1 when it
// is none. Returns false for any other header line.
bool ContentLengthOf(const std::string& headerLine, std::int64_t& length);

class THttpServer;

class TTCPHttpDaemonXLS : public TPersistent {
 public:
  // The library's server: the port of owner->TCPportServer, the address of
  // SM_HTTP_BIND (default every interface), the model objects as data.
  explicit TTCPHttpDaemonXLS(TInitData* owner);
  // Any data and options (tests, other hosts of the server).
  TTCPHttpDaemonXLS(TInitData* owner, std::unique_ptr<TServerData> data, THttpServerOptions options);
  // Stops listening, closes every connection and joins the server's threads.
  ~TTCPHttpDaemonXLS() override;

  // True from construction until destruction begins.
  bool InitYes() const { return FInitYes; }
  // Listening (the address and port could be used).
  bool Listening() const;
  // The port listened on; 0 when not listening.
  int Port() const;
  // Why the server is not listening ("" when it is).
  const std::string& StartError() const { return startError_; }

 private:
  void Start(std::unique_ptr<TServerData> data, const THttpServerOptions& options);

  bool FInitYes = true;
  std::string startError_;
  std::unique_ptr<THttpServer> server_;
};

}  // namespace sm
