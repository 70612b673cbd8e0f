// The pages of the HTTP data server, as text: the status page, the status
// values as JSON and as Prometheus text, and the live view.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "monitor/UoServerData.h"

namespace sm {

// Counters of the server itself.
struct THttpStatistics {
  std::int64_t ConnectionsOpen = 0;
  std::uint64_t ConnectionsAccepted = 0, ConnectionsEvicted = 0, ConnectionsRefused = 0;
  std::uint64_t BytesSent = 0;
  std::int64_t RequestsWaiting = 0;  // for data being built
  std::vector<std::pair<std::string, std::uint64_t>> Requests;    // by route
  std::vector<std::pair<std::string, std::uint64_t>> Unanswered;  // by reason
};

// The six lines of the status page with the model's step counter.
std::string StatusPage(int counter);

// The status values as one JSON object (numbers that are not finite: null).
std::string StatusJson(const TServerStatus& s, const THttpStatistics& server);

// The status values and the server's counters in the Prometheus text
// exposition format (version 0.0.4).
std::string StatusMetrics(const TServerStatus& s, const THttpStatistics& server);

// Seconds between two loads of the live view.
inline constexpr int LiveRefreshSeconds = 5;

// The live view: an HTML page that loads itself again every few seconds,
// with the panel picture (side setting gside) and tables of the results.
std::string LivePage(const TServerStatus& s, int gside);

}  // namespace sm
