/*
 * Renders the data server's text answers from a TServerStatus snapshot and the server's own
 * THttpStatistics: a small status page, one JSON object, Prometheus exposition text and the
 * self-reloading live HTML view. Each public function builds its whole answer as one string from
 * its arguments and keeps no state between calls. Local helpers format numbers and escape text for
 * each target: JsonNumber and JsonString for the JSON, Html and Fixed for the live page, and the
 * Exposition builder for the metrics, which appends family headers and labelled samples to one
 * growing text.
 */
#include "monitor/UoServerPages.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sm {

namespace {

// Shortest round-trip text of a finite number; `nonFinite` otherwise.
std::string Number(double v, const char* nonFinite) {
  // JSON and the metrics text have no plain spelling for NaN or infinity, so the caller names the
  // token; JsonNumber passes "null".
  if (!std::isfinite(v)) return nonFinite;
  char text[32];
  // Seventeen significant digits always read back to the same double, so this text is the answer
  // when no shorter one does.
  std::snprintf(text, sizeof text, "%.17g", v);
  // Tries 6 to 16 digits and returns the first text that reads back exactly; %g drops trailing
  // zeros, so 0.1 gives "0.1" at precision 6, while 1234567.5 fails at 6 ("1.23457e+06") and at 7
  // and passes at 8 as "1234567.5".
  for (int precision = 6; precision < 17; ++precision) {
    char shorter[32];
    std::snprintf(shorter, sizeof shorter, "%.*g", precision, v);
    if (std::strtod(shorter, nullptr) == v) return shorter;
  }
  return text;
}

std::string JsonNumber(double v) { return Number(v, "null"); }

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  // Taken as unsigned char so bytes from 0x80 up compare as large and are not mistaken for control
  // characters by the test below.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Escapes the four characters that could open a tag, start an entity or end a double-quoted
// attribute; the live page passes grade and segment names through it.
std::string Html(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Non-finite values print as "-" in the live tables; otherwise a fixed number of decimals, e.g.
// Fixed(1234.56, 0) gives "1235".
std::string Fixed(double v, int decimals) {
  if (!std::isfinite(v)) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// One Prometheus sample line.
class Exposition {
 public:
  // Writes the HELP and TYPE lines of a metric family; the samples of that family must all be
  // appended before the next Family call, since the format groups a family's samples under its one
  // header.
  void Family(const std::string& name, const char* type, const std::string& help) {
    out_ += "# HELP " + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
  }
  // Appends one sample line: the labels in the order given, their values escaped, then the value;
  // NaN and the infinities use the format's own spellings, finite values the shortest round-trip
  // text.
  void Sample(const std::string& name, double v, const std::vector<std::pair<std::string, std::string>>& labels = {}) {
    out_ += name;
    if (!labels.empty()) {
      out_ += "{";
      for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i) out_ += ",";
        out_ += labels[i].first + "=\"" + Escape(labels[i].second) + "\"";
      }
      out_ += "}";
    }
    out_ += " ";
    if (std::isnan(v)) out_ += "NaN";
    else if (std::isinf(v)) out_ += v > 0 ? "+Inf" : "-Inf";
    else out_ += Number(v, "NaN");
    out_ += "\n";
  }
  // A family of one unlabelled sample, for the single-valued status numbers.
  void Gauge(const std::string& name, const std::string& help, double v) {
    Family(name, "gauge", help);
    Sample(name, v);
  }
  // Returns a copy of the text so far; the builder may go on appending.
  std::string Text() const { return out_; }

 private:
  // Backslash, double quote and line feed are the characters the text format requires escaped
  // inside a label value.
  static std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
      if (c == '\\') out += "\\\\";
      else if (c == '"') out += "\\\"";
      else if (c == '\n') out += "\\n";
      else out += c;
    }
    return out;
  }
  std::string out_;
};

}  // namespace

// Only the counter varies; the rest of the markup is constant, with CR LF line ends.
std::string StatusPage(int counter) {
  return "<html><head><title>Derizodo Daviraraziduze Vezuvi</title>\r\n"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">\r\n"
         "</head><body>\r\n"
         "<p>$G:" +
         std::to_string(counter) +
         "</p>\r\n"
         "</body>\r\n"
         "</html>\r\n";
}

// Keys come in a fixed order; nested objects and arrays are built as whole strings first and then
// passed to field as one value.
std::string StatusJson(const TServerStatus& s, const THttpStatistics& server) {
  std::string j = "{";
  auto field = [&](const char* key, const std::string& value) {
    // Before the first field j holds only the opening brace, so the size test skips the comma
    // there; every later field gets one.
    if (j.size() > 1 && j.back() != '{' && j.back() != '[') j += ",";
    j += "\"";
    j += key;
    j += "\":" + value;
  };
  field("counter", std::to_string(s.Counter));
  field("analyses", std::to_string(s.Analyses));
  field("calculation_running", s.CalculationRunning ? "true" : "false");
  field("heat", std::to_string(s.Heat));
  field("sequence", std::to_string(s.Sequence));
  // The steel is a nested object: its numeric id and the grade as an escaped JSON string.
  field("steel", "{\"id\":" + std::to_string(s.SteelId) + ",\"grade\":" + JsonString(s.Grade) + "}");
  field("cast_speed_m_min", JsonNumber(s.CastSpeed));
  field("cast_temperature_c", JsonNumber(s.CastTemperature));
  field("liquidus_c", JsonNumber(s.Liquidus));
  field("solidus_c", JsonNumber(s.Solidus));
  field("metallurgical_length_mm", JsonNumber(s.MetallurgicalLength));
  field("liquid_length_mm", JsonNumber(s.LiquidLength));
  field("metallurgical_length_center_mm", JsonNumber(s.MetallurgicalLengthCenter));
  field("liquid_length_center_mm", JsonNumber(s.LiquidLengthCenter));
  // Written as an integer: 1 liquid core at the machine end, 0 solid, -1 not yet analysed, as the
  // metrics help text gives it.
  field("liquid_at_machine_end", std::to_string(s.LiquidAtMachineEnd));
  field("unbending", "{\"position_mm\":" + JsonNumber(s.UnBendingPosition) + ",\"surface_temperature_c\":" +
                         JsonNumber(s.UnBendingTemperature) + ",\"deviation_k\":" + JsonNumber(s.UnBendingDeviation) +
                         "}");
  field("end_of_cage", "{\"position_mm\":" + JsonNumber(s.EndCagePosition) + ",\"surface_temperature_c\":" +
                           JsonNumber(s.EndCageTemperature) + ",\"deviation_k\":" + JsonNumber(s.EndCageDeviation) +
                           "}");
  // Each segment object carries its position in s.Segments as "index", counted from 0; an empty
  // list gives "[]".
  std::string segments = "[";
  for (std::size_t i = 0; i < s.Segments.size(); ++i) {
    const auto& g = s.Segments[i];
    if (i) segments += ",";
    segments += "{\"index\":" + std::to_string(i) + ",\"name\":" + JsonString(g.Name) +
                ",\"start_mm\":" + JsonNumber(g.Start) + ",\"end_mm\":" + JsonNumber(g.End) +
                ",\"surface_temperature_c\":{\"sr\":" + JsonNumber(g.SurfaceSR) + ",\"lr\":" + JsonNumber(g.SurfaceLR) +
                ",\"side\":" + JsonNumber(g.SurfaceSide) + "},\"shell_mm\":{\"sr\":" + JsonNumber(g.ShellSR) +
                ",\"lr\":" + JsonNumber(g.ShellLR) + ",\"side\":" + JsonNumber(g.ShellSide) + "}}";
  }
  field("segments", segments + "]");
  std::string loops = "[";
  // "loop" is the loop's own Number, not its position in s.Loops.
  for (std::size_t i = 0; i < s.Loops.size(); ++i) {
    const auto& l = s.Loops[i];
    if (i) loops += ",";
    loops += "{\"loop\":" + std::to_string(l.Number) + ",\"surface_temperature_c\":" + JsonNumber(l.SurfaceTemperature) +
             ",\"flow_l_min\":" + JsonNumber(l.Flow) + ",\"recommended_flow_l_min\":" + JsonNumber(l.RecommendedFlow) +
             ",\"set_point_flow_l_min\":" + JsonNumber(l.SetPointFlow) +
             ",\"water_pressure_bar\":" + JsonNumber(l.WaterPressure) +
             ",\"error_status\":" + std::to_string(l.ErrorStatus) + "}";
  }
  field("loops", loops + "]");
  // Only three of the server counters appear in the JSON; the waiting requests and the per-route
  // and per-reason counts appear only in the metrics.
  std::string srv = "{\"connections_open\":" + std::to_string(server.ConnectionsOpen) +
                    ",\"connections_accepted\":" + std::to_string(server.ConnectionsAccepted) +
                    ",\"bytes_sent\":" + std::to_string(server.BytesSent) + "}";
  field("server", srv);
  return j + "}\n";
}

// Every status value is a gauge; the server's cumulative counts form counter families with labels,
// and the returned text ends with a line feed after its last sample.
std::string StatusMetrics(const TServerStatus& s, const THttpStatistics& server) {
  Exposition e;
  e.Gauge("sm_counter", "Calculation steps done (SmCounter; wraps after 1000000).", s.Counter);
  e.Gauge("sm_analyses", "Analysis runs of the temperature field.", s.Analyses);
  e.Gauge("sm_calculation_running", "1 while the calculation thread runs.", s.CalculationRunning ? 1 : 0);
  e.Gauge("sm_heat", "Number of the heat being cast.", s.Heat);
  e.Gauge("sm_sequence", "Number of the sequence.", s.Sequence);
  e.Gauge("sm_cast_speed_m_per_min", "Casting speed.", s.CastSpeed);
  e.Gauge("sm_cast_temperature_celsius", "Casting temperature.", s.CastTemperature);
  e.Gauge("sm_liquidus_celsius", "Liquidus of the steel.", s.Liquidus);
  e.Gauge("sm_solidus_celsius", "Solidus of the steel.", s.Solidus);
  e.Gauge("sm_metallurgical_length_mm", "Metallurgical length, largest over the section.", s.MetallurgicalLength);
  e.Gauge("sm_liquid_length_mm", "Liquid pool length, largest over the section.", s.LiquidLength);
  e.Gauge("sm_metallurgical_length_center_mm", "Metallurgical length on the centre line.", s.MetallurgicalLengthCenter);
  e.Gauge("sm_liquid_length_center_mm", "Liquid pool length on the centre line.", s.LiquidLengthCenter);
  e.Gauge("sm_liquid_at_machine_end", "1: liquid core at the machine end, 0: solid, -1: not yet analysed.",
          s.LiquidAtMachineEnd);
  e.Gauge("sm_unbending_surface_temperature_celsius", "Surface temperature at the unbending point.",
          s.UnBendingTemperature);
  e.Gauge("sm_end_of_cage_surface_temperature_celsius", "Surface temperature at the end of the cage.",
          s.EndCageTemperature);

  // Pairs a face label with member pointers into a segment, so one loop serves all three faces for
  // both the surface and the shell families.
  struct Face {
    const char* name;
    double TServerStatus::Segment::*surface;
    double TServerStatus::Segment::*shell;
  };
  const Face faces[] = {{"sr", &TServerStatus::Segment::SurfaceSR, &TServerStatus::Segment::ShellSR},
                        {"lr", &TServerStatus::Segment::SurfaceLR, &TServerStatus::Segment::ShellLR},
                        {"side", &TServerStatus::Segment::SurfaceSide, &TServerStatus::Segment::ShellSide}};
  // The header goes out once before the loop, so every segment's samples follow it, e.g. segment 0
  // gives three lines labelled index="0" with face sr, lr and side.
  e.Family("sm_segment_surface_temperature_celsius", "gauge", "Surface temperature by segment and face.");
  for (std::size_t i = 0; i < s.Segments.size(); ++i)
    for (const Face& f : faces)
      e.Sample("sm_segment_surface_temperature_celsius", s.Segments[i].*f.surface,
               {{"index", std::to_string(i)}, {"segment", s.Segments[i].Name}, {"face", f.name}});
  e.Family("sm_segment_shell_mm", "gauge", "Shell thickness by segment and face.");
  for (std::size_t i = 0; i < s.Segments.size(); ++i)
    for (const Face& f : faces)
      e.Sample("sm_segment_shell_mm", s.Segments[i].*f.shell,
               {{"index", std::to_string(i)}, {"segment", s.Segments[i].Name}, {"face", f.name}});

  // The same scheme for the five numeric loop values: each gets its own family header followed by
  // one sample per loop, labelled with the loop's Number.
  struct LoopValue {
    const char* name;
    const char* help;
    double TServerStatus::Loop::*value;
  };
  const LoopValue loopValues[] = {
      {"sm_loop_surface_temperature_celsius", "Surface temperature at the end of the cooling loop.",
       &TServerStatus::Loop::SurfaceTemperature},
      {"sm_loop_flow_l_per_min", "Actual water flow of the cooling loop.", &TServerStatus::Loop::Flow},
      {"sm_loop_recommended_flow_l_per_min", "Water flow the model recommends.", &TServerStatus::Loop::RecommendedFlow},
      {"sm_loop_set_point_flow_l_per_min", "Water flow set point given.", &TServerStatus::Loop::SetPointFlow},
      {"sm_loop_water_pressure_bar", "Water pressure of the cooling loop.", &TServerStatus::Loop::WaterPressure}};
  for (const LoopValue& v : loopValues) {
    e.Family(v.name, "gauge", v.help);
    for (const auto& l : s.Loops) e.Sample(v.name, l.*v.value, {{"loop", std::to_string(l.Number)}});
  }
  // ErrorStatus is kept out of the table above because the member pointers there point to doubles.
  e.Family("sm_loop_error_status", "gauge", "Nozzle check of the cooling loop (0: in order).");
  for (const auto& l : s.Loops) e.Sample("sm_loop_error_status", l.ErrorStatus, {{"loop", std::to_string(l.Number)}});

  e.Gauge("sm_http_connections_open", "Connections of the data server open now.",
          static_cast<double>(server.ConnectionsOpen));
  e.Gauge("sm_http_requests_waiting", "Requests of the data server waiting for their data to be built.",
          static_cast<double>(server.RequestsWaiting));
  // One counter family with three samples told apart by the outcome label.
  e.Family("sm_http_connections_total", "counter", "Connections of the data server by outcome of their acceptance.");
  e.Sample("sm_http_connections_total", static_cast<double>(server.ConnectionsAccepted), {{"outcome", "accepted"}});
  e.Sample("sm_http_connections_total", static_cast<double>(server.ConnectionsEvicted), {{"outcome", "evicted"}});
  e.Sample("sm_http_connections_total", static_cast<double>(server.ConnectionsRefused), {{"outcome", "refused"}});
  e.Family("sm_http_sent_bytes_total", "counter", "Bytes sent by the data server.");
  e.Sample("sm_http_sent_bytes_total", static_cast<double>(server.BytesSent));
  e.Family("sm_http_requests_total", "counter", "Requests answered, by route.");
  // Samples follow the order of the vectors; when a vector is empty only the family header is
  // written.
  for (const auto& [route, n] : server.Requests)
    e.Sample("sm_http_requests_total", static_cast<double>(n), {{"route", route}});
  e.Family("sm_http_unanswered_total", "counter", "Connections closed without an answer, by reason.");
  for (const auto& [reason, n] : server.Unanswered)
    e.Sample("sm_http_unanswered_total", static_cast<double>(n), {{"reason", reason}});
  return e.Text();
}

std::string LivePage(const TServerStatus& s, int gside) {
  // The ampersands are written as &amp; because the URL goes into a src attribute; the step number
  // makes the picture's URL differ from one calculation step to the next.
  const std::string panel = "/PANEL.PNG?gside=" + std::to_string(gside) + "&amp;footer=1&amp;step=" +
                            std::to_string(s.Counter);
  std::string h;
  h += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n";
  // The browser loads the page again after LiveRefreshSeconds, which also fetches the panel
  // picture anew.
  h += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(LiveRefreshSeconds) + "\">\n";
  h += "<title>Strand temperature - heat " + std::to_string(s.Heat) + "</title>\n";
  h += "<style>body{font-family:sans-serif;margin:10px;background:#fff}"
       "table{border-collapse:collapse;margin:6px 16px 6px 0;display:inline-table;vertical-align:top}"
       "td,th{border:1px solid #bbb;padding:1px 7px;text-align:right;font-size:13px}"
       "th{background:#e8f5e0}td.l{text-align:left}img{max-width:100%;height:auto;border:1px solid #999}"
       "h1{font-size:18px;margin:4px 0}</style>\n</head><body>\n";
  // The grade is escaped because it comes from the model data; the note is appended only while the
  // calculation is not running.
  h += "<h1>Heat " + std::to_string(s.Heat) + ", sequence " + std::to_string(s.Sequence) + ", steel " +
       Html(s.Grade) + " &middot; " + Fixed(s.CastSpeed, 2) + " m/min &middot; step " + std::to_string(s.Counter) +
       (s.CalculationRunning ? "" : " &middot; calculation not running") + "</h1>\n";
  // Fixed width and height attributes give the picture its place on the page before it has loaded.
  h += "<img id=\"panel\" src=\"" + panel + "\" width=\"1164\" height=\"651\" alt=\"temperature panel\">\n<div>\n";

  h += "<table><tr><th>Result</th><th>Value</th></tr>\n";
  // Neither name nor value is escaped here; the callers pass fixed text and the output of Fixed
  // only.
  auto row = [&](const std::string& name, const std::string& value) {
    h += "<tr><td class=\"l\">" + name + "</td><td>" + value + "</td></tr>\n";
  };
  row("Metallurgical length [mm]", Fixed(s.MetallurgicalLength, 0));
  row("Liquid pool length [mm]", Fixed(s.LiquidLength, 0));
  row("Metallurgical length, centre [mm]", Fixed(s.MetallurgicalLengthCenter, 0));
  // Any value other than 1 or 0, such as -1 before the first analysis, shows as "-".
  row("Liquid core at the machine end", s.LiquidAtMachineEnd == 1 ? "yes" : s.LiquidAtMachineEnd == 0 ? "no" : "-");
  // The position goes into the row label, the temperature into the value cell.
  row("Unbending point at " + Fixed(s.UnBendingPosition, 0) + " mm [&deg;C]", Fixed(s.UnBendingTemperature, 0));
  row("End of cage at " + Fixed(s.EndCagePosition, 0) + " mm [&deg;C]", Fixed(s.EndCageTemperature, 0));
  row("Casting temperature [&deg;C]", Fixed(s.CastTemperature, 1));
  row("Liquidus / solidus [&deg;C]", Fixed(s.Liquidus, 1) + " / " + Fixed(s.Solidus, 1));
  h += "</table>\n";

  h += "<table><tr><th>Segment</th><th>End [mm]</th><th>T SR [&deg;C]</th><th>T LR</th><th>T side</th>"
       "<th>Shell SR [mm]</th><th>Shell LR</th></tr>\n";
  for (const auto& g : s.Segments)
    h += "<tr><td class=\"l\">" + Html(g.Name) + "</td><td>" + Fixed(g.End, 0) + "</td><td>" + Fixed(g.SurfaceSR, 0) +
         "</td><td>" + Fixed(g.SurfaceLR, 0) + "</td><td>" + Fixed(g.SurfaceSide, 0) + "</td><td>" +
         Fixed(g.ShellSR, 1) + "</td><td>" + Fixed(g.ShellLR, 1) + "</td></tr>\n";
  h += "</table>\n";

  h += "<table><tr><th>Loop</th><th>T end [&deg;C]</th><th>Flow [l/min]</th><th>Recommended</th>"
       "<th>Pressure [bar]</th><th>Check</th></tr>\n";
  // The check column reads "ok" for status 0 and shows the status number otherwise.
  for (const auto& l : s.Loops)
    h += "<tr><td>" + std::to_string(l.Number) + "</td><td>" + Fixed(l.SurfaceTemperature, 0) + "</td><td>" +
         Fixed(l.Flow, 1) + "</td><td>" + Fixed(l.RecommendedFlow, 1) + "</td><td>" + Fixed(l.WaterPressure, 2) +
         "</td><td>" + (l.ErrorStatus == 0 ? "ok" : std::to_string(l.ErrorStatus)) + "</td></tr>\n";
  h += "</table>\n</div>\n";
  // The side links pass gside 0, 1 and 3, labelled centre, SR and LR, back to this page.
  h += "<p><a href=\"/CASTER.XLSX\">configuration workbook</a> &middot; <a href=\"/DATA.XLSX\">field workbook</a> "
       "&middot; <a href=\"/STATUS.JSON\">status (JSON)</a> &middot; <a href=\"/METRICS\">metrics</a> &middot; "
       "side: <a href=\"/LIVE?gside=0\">centre</a> <a href=\"/LIVE?gside=1\">SR</a> "
       "<a href=\"/LIVE?gside=3\">LR</a></p>\n";
  h += "</body></html>\n";
  return h;
}

}  // namespace sm
