// Readers of the property text of the solidification-analysis program: a
// commented header with the steel number and composition, then one row per
// temperature (descending) with enthalpy, heat capacity, conductivity,
// density, contraction, expansion, viscosity and a phase event.
//
// Both readers parse the whole text into a TIdsRead first and change the
// record only when the text was read whole.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "core/UoLog.h"
#include "platform/DelphiFormat.h"
#include "steel/UoSteel.h"

namespace sm {

namespace fs = std::filesystem;

namespace detail {

// A property text parsed whole, ready to replace the record's data.
struct TIdsRead {
  // The split text; only the string reader keeps it, by moving it into IDSList on commit.
  std::vector<std::string> lines;
  bool hasNumber = false;  // the first line is a header line
  std::string steelNumber;
  // 19999 when the number does not parse or does not fit an int.
  int idSteel = 0;
  // Indexed by the TElement value; an element whose key appears on no header line stays 0.
  std::array<double, NElements> composition{};
  // EventCode sets these while rows are read in text order, so a later, colder row with the same
  // marker overwrites the temperature of an earlier one.
  bool liqFound = false, solFound = false;
  double tLiq = 0, tSol = 0;
  // Raw rows occupy indices 1..nData; index 0 holds the added 0 degC row in the string form and
  // stays zero in the file form.
  int nData = 0;
  // raw rows, ascending
  T1Ddouble t, h, c, k, d, cont, alfa, v;
  // Event code of each raw row, the sum of the codes of all markers found in its sign.
  std::vector<int> zn;
  std::vector<std::string> sign;
  // property table
  int rows = 0;
  // String form: sized to the capacity, with indices 0..nData filled. File form: exactly nData
  // entries, copied from raw indices 1..nData.
  T1Ddouble tt, th, tc, tk, td, tcont, talfa, tv;
  std::vector<int> tzn;
  std::vector<std::string> tsign;
};

}  // namespace detail

namespace {

// Picks the marker table, the id scaling, the temperature that ends the table, where the sign is
// taken from, whether the hottest line is dropped and the table layout.
enum class Variant { String, File };

// A text that cannot be read whole; the message says why.
struct Reject {
  std::string reason;
};

// Indexed by column in the messages of ReadRow.
const char* const kColumnNames[8] = {"temperature", "enthalpy",    "heat capacity", "conductivity",
                                     "density",     "contraction", "expansion",     "viscosity"};

struct Key {
  const char* text;
  TElement element;
};
// A key is found anywhere after the first character of a '#' line; its value is the 6 characters
// starting 5 after the key, e.g. "# Cr = 18.000" gives "18.000".
constexpr Key kKeys[] = {{"Cr =", TElement::Cr}, {"C  =", TElement::C},  {"Ni =", TElement::Ni}, {"Mn =", TElement::Mn},
                         {"Mo =", TElement::Mo}, {"Si =", TElement::Si}, {"Nb =", TElement::Nb}, {"Ti =", TElement::Ti},
                         {"Cu =", TElement::Cu}, {"V  =", TElement::V},  {"Al =", TElement::Al}, {"P  =", TElement::P},
                         {"N  =", TElement::N},  {"S  =", TElement::S}};

struct Marker {
  const char* text;
  int code;
};
// Event codes of the string reader and of the file reader.
constexpr Marker kStringMarkers[] = {{"LIQ", 1},      {"SOL", 2},     {"fer+", 4},     {"aus+", 8},     {"euf+", 16},
                                     {"fer-", 32},    {"euf-", 64},   {"MnS", 128},    {"zst", 256},    {"Ae3", 512},
                                     {"Acm", 1024},   {"prf+", 2048}, {"prc+", 12288}, {"pea+", 16384}, {"pea-", 24576},
                                     {"bai+", 32768}, {"mar+", 40960}};
// Markers are matched as substrings and their codes are added, so " LIQ SOL" gives 3; a marker
// that occurs twice is counted once.
constexpr Marker kFileMarkers[] = {{"LIQ", 1},     {"SOL", 2},      {"fer+", 4},     {"aus+", 8},
                                   {"euf+", 16},   {"fer-", 32},    {"euf-", 64},    {"MnS", 640},
                                   {"Ae3", 256},   {"Acm", 1024},   {"prf+", 2048},  {"prc+", 4096},
                                   {"pea+", 8192}, {"pea-", 16384}, {"bai+", 32768}, {"mar+", 65536}};

// One-based, as a text editor shows it.
std::string LineNo(std::size_t index) { return "line " + std::to_string(index + 1); }

// Lines as a string list loads them: CR LF, LF or CR end a line; a final
// line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

bool IsEmptyLine(std::string_view line) {
  for (char ch : line)
    if (!IsBlank(ch)) return false;
  return true;
}

// Fields separated by blanks and tabs; `ends` receives the end of each.
std::vector<std::string_view> SplitFields(std::string_view line, std::vector<std::size_t>* ends = nullptr) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i >= line.size()) break;
    const std::size_t b = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    fields.push_back(line.substr(b, i - b));
    if (ends) ends->push_back(i);
  }
  return fields;
}

// Rejects NaN and infinities as well; out keeps its value on failure.
bool ParseFinite(std::string_view text, double& out) {
  double v = 0;
  if (!TryStrToFloat(text, v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// String form: a value of at least 2 is taken as the id itself ("1234" gives 1234); below 2, and
// always in the file form, it is scaled by 10000 ("0.1234" gives 1234).
int SteelId(const std::string& number, Variant variant) {
  double v = 0;
  if (!ParseFinite(number, v)) return 19999;
  const double id = (variant == Variant::String && v >= 2.0) ? DelphiRound(v) : DelphiRound(10000.0 * v);
  if (!(id >= static_cast<double>(INT_MIN) && id <= static_cast<double>(INT_MAX))) return 19999;
  return static_cast<int>(id);
}

// Signs of at most two characters, like the default "*", give code 0 and set no temperature.
int EventCode(const std::string& event, Variant variant, double t, detail::TIdsRead& r) {
  if (event.size() <= 2) return 0;
  int code = 0;
  auto scan = [&](const auto& markers) {
    for (const Marker& m : markers) {
      if (event.find(m.text) == std::string::npos) continue;
      code += m.code;
      if (m.code == 1) r.liqFound = true, r.tLiq = t;
      if (m.code == 2) r.solFound = true, r.tSol = t;
    }
  };
  if (variant == Variant::String)
    scan(kStringMarkers);
  else
    scan(kFileMarkers);
  return code;
}

void ReadHeaderLine(const std::string& line, std::size_t index, Variant variant, detail::TIdsRead& r) {
  if (index == 0) {
    const auto lt = line.find('<');
    const auto gt = lt == std::string::npos ? std::string::npos : line.find('>', lt + 1);
    r.steelNumber = (gt == std::string::npos) ? std::string() : line.substr(lt + 1, gt - lt - 1);
    r.idSteel = SteelId(r.steelNumber, variant);
    r.hasNumber = true;
  }
  // A key repeated on a later header line overwrites the earlier value.
  for (const Key& key : kKeys) {
    const auto pos = line.find(key.text);
    if (pos == std::string::npos || pos < 1) continue;
    // min keeps the start inside the line, and substr shortens a value cut off by the line end.
    const std::string_view value = std::string_view(line).substr(std::min(pos + 5, line.size()), 6);
    double v = 0;
    if (!ParseFinite(value, v)) throw Reject{LineNo(index) + ": the value of \"" + key.text + "\" is not a number"};
    r.composition[static_cast<int>(key.element)] = v;
  }
}

// Fills one raw row from a data line.
void ReadRow(const std::string& line, std::size_t index, Variant variant, std::size_t j, detail::TIdsRead& r) {
  std::vector<std::size_t> ends;
  const auto fields = SplitFields(line, &ends);
  // Fields beyond the eighth are allowed; the ninth and later form the sign.
  if (fields.size() < 8)
    throw Reject{LineNo(index) + ": 8 numbers expected, " + std::to_string(fields.size()) + " fields found"};
  double x[8];
  for (int c = 0; c < 8; ++c)
    if (!ParseFinite(fields[c], x[c])) throw Reject{LineNo(index) + ": the " + kColumnNames[c] + " is not a number"};
  r.t[j] = x[0];
  // Enthalpy and heat capacity are stored multiplied by 1000, e.g. 250.5 becomes 250500.
  r.h[j] = x[1] * 1000.0;
  r.c[j] = x[2] * 1000.0;
  r.k[j] = x[3];
  r.d[j] = x[4];
  r.cont[j] = x[5];
  r.alfa[j] = x[6];
  r.v[j] = x[7];
  // The string reader takes the ninth field, the file reader the rest of the line.
  if (variant == Variant::String)
    r.sign[j] = fields.size() > 8 ? std::string(fields[8]) : std::string("*");
  else
    r.sign[j] = line.substr(ends[7]);
  r.zn[j] = EventCode(r.sign[j], variant, x[0], r);
}

// Parses r.lines. The string form keeps every data row and adds a row at
// 0 degC; the file form leaves out the first (hottest) data row. Throws Reject.
void ParseIds(Variant variant, int capacity, detail::TIdsRead& r) {
  const auto& lines = r.lines;
  std::vector<std::size_t> data;  // data lines, hottest first
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // Blank lines are skipped anywhere, and '#' lines count as headers even between data rows.
    if (IsEmptyLine(line)) continue;
    if (line[0] == '#') {
      ReadHeaderLine(line, i, variant, r);
      continue;
    }
    double t = 0;
    // A line that is neither blank nor '#' has at least one field, so [0] exists; only the
    // temperature is checked here, and the rest is checked in ReadRow.
    if (!ParseFinite(SplitFields(line)[0], t)) throw Reject{LineNo(i) + ": the temperature is not a number"};
    data.push_back(i);
    // The coldest row ends the table.
    if (variant == Variant::String ? t < 1.0 : t < 0.0) break;
  }
  const std::size_t first = variant == Variant::File ? 1 : 0;
  // The file form therefore needs at least two data lines.
  if (data.size() <= first) throw Reject{"no data rows"};
  const std::size_t nData = data.size() - first;
  // A negative capacity becomes 0 and rejects any text.
  const std::size_t limit = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
  // The string form needs one more slot for its 0 degC row, e.g. with capacity 100, 100 data rows
  // give 101 and are rejected.
  const std::size_t stored = variant == Variant::String ? nData + 1 : nData;
  if (stored > limit)
    throw Reject{std::to_string(stored) + " rows exceed the table capacity of " + std::to_string(limit) + " rows"};

  for (T1Ddouble* a : {&r.t, &r.h, &r.c, &r.k, &r.d, &r.cont, &r.alfa, &r.v}) a->assign(nData + 1, 0.0);
  r.zn.assign(nData + 1, 0);
  r.sign.assign(nData + 1, std::string());
  // j = nData maps to the hottest kept line and j = 1 to the coldest, so the raw arrays ascend.
  auto lineOf = [&](std::size_t j) { return data[first + nData - j]; };  // text line of raw row j
  // Rows are read in text order, so a Reject names the first bad line and later event temperatures
  // win.
  for (std::size_t j = nData; j >= 1; --j) ReadRow(lines[lineOf(j)], lineOf(j), variant, j, r);
  // First offending line in the order of the text.
  for (std::size_t j = nData; j-- > 1;)
    if (r.t[j] > r.t[j + 1]) throw Reject{LineNo(lineOf(j)) + ": the rows are not in descending temperature order"};
  r.nData = static_cast<int>(nData);

  if (variant == Variant::String) {
    // t[1] is the coldest row and already below 1.0 when it ended the table; here only negatives
    // are rejected.
    if (r.t[1] < 0.0) throw Reject{LineNo(lineOf(1)) + ": a temperature below 0 degC"};
    // Row 0 repeats the coldest row's properties at 0 degC.
    for (T1Ddouble* a : {&r.h, &r.c, &r.k, &r.d, &r.cont, &r.alfa, &r.v}) (*a)[0] = (*a)[1];
    r.t[0] = 0.0;
    r.zn[0] = 0;
    r.sign[0] = "*";
    // The capacity is at least nData+1 here, so every index 0..nData fits.
    const auto cap = static_cast<std::size_t>(capacity);
    for (T1Ddouble* a : {&r.tt, &r.th, &r.tc, &r.tk, &r.td, &r.tcont, &r.talfa, &r.tv}) a->assign(cap, 0.0);
    r.tzn.assign(cap, 0);
    r.tsign.assign(cap, std::string());
    for (std::size_t i = 0; i <= nData; ++i) {
      r.tt[i] = r.t[i];
      // A negative enthalpy is clamped to 0 in the table only; the raw row keeps it.
      r.th[i] = r.h[i] < 0.0 ? 0.0 : r.h[i];
      r.tc[i] = r.c[i];
      r.tk[i] = r.k[i];
      r.td[i] = r.d[i];
      r.tcont[i] = r.cont[i];
      r.talfa[i] = r.alfa[i];
      r.tv[i] = r.v[i];
      r.tzn[i] = r.zn[i];
      r.tsign[i] = r.sign[i];
    }
  } else {
    // Raw index 0 holds only zeros in the file form and is dropped, so table index 0 is the
    // coldest raw row.
    r.tt.assign(r.t.begin() + 1, r.t.end());
    r.th.assign(r.h.begin() + 1, r.h.end());
    r.tc.assign(r.c.begin() + 1, r.c.end());
    r.tk.assign(r.k.begin() + 1, r.k.end());
    r.td.assign(r.d.begin() + 1, r.d.end());
    r.tcont.assign(r.cont.begin() + 1, r.cont.end());
    r.talfa.assign(r.alfa.begin() + 1, r.alfa.end());
    r.tv.assign(r.v.begin() + 1, r.v.end());
    r.tzn.assign(r.zn.begin() + 1, r.zn.end());
    r.tsign.assign(r.sign.begin() + 1, r.sign.end());
  }
  // The valid table leaves out the hottest data row.
  r.rows = static_cast<int>(nData);
}

}  // namespace

// Never returns: it records the code, logs it and throws IdsError.
void ToSteel::FailIds(int code, const std::string& text) {
  Library().LastResult = code;
  LogInterfaceEvent(KindError, code, text);
  throw IdsError(code, text);
}

// Moves everything out of r, so r must not be used afterwards; call it only after ParseIds
// returned without throwing.
void ToSteel::CommitIds(detail::TIdsRead& r, bool fromString) noexcept {
  // Elements missing from the header end at 0, since the composition is zeroed before it is
  // copied.
  ZeroCompositionAndLimits();
  for (int e = 0; e < NElements; ++e) IdsComposition(static_cast<TElement>(e)) = r.composition[e];
  if (r.hasNumber) {
    FSTEEL_NUMBER = std::move(r.steelNumber);
    FID_Steel = r.idSteel;
  }
  // Liquidus and solidus are assigned only when a row carried the marker; otherwise they keep
  // their value after ZeroCompositionAndLimits.
  if (r.liqFound) FTLikvidusIDS = r.tLiq;
  if (r.solFound) FTsolidusIDS = r.tSol;
  IDSt = std::move(r.t);
  IDSh = std::move(r.h);
  IDSc = std::move(r.c);
  IDSk = std::move(r.k);
  IDSd = std::move(r.d);
  IDScont = std::move(r.cont);
  IDSalfa = std::move(r.alfa);
  IDSV = std::move(r.v);
  IDSzn = std::move(r.zn);
  IDSSign = std::move(r.sign);
  nIDS = r.nData;
  FTemperature = std::move(r.tt);
  FEntalphy = std::move(r.th);
  FCapacity = std::move(r.tc);
  FConductivity = std::move(r.tk);
  FDensity = std::move(r.td);
  FContraction = std::move(r.tcont);
  FAlfa = std::move(r.talfa);
  FViscosity = std::move(r.tv);
  FZn = std::move(r.tzn);
  FSign = std::move(r.tsign);
  FNTemperatures = r.rows;
  // The file reader leaves IDSList unchanged.
  if (fromString) IDSList = std::move(r.lines);
  FIDSyes = true;
}

void ToSteel::ReadIDSStringS(std::string_view iIDS) {
  Library().LastResult = 0;
  // Size and NUL checks run before any splitting.
  if (iIDS.size() > MaxIdsTextBytes)
    FailIds(601, "File of IDS not correct: text larger than " + std::to_string(MaxIdsTextBytes) + " bytes");
  if (iIDS.find('\0') != std::string_view::npos) FailIds(601, "File of IDS not correct: binary data in the text");
  detail::TIdsRead r;
  try {
    r.lines = SplitLines(iIDS);
    // A text of at most 9 lines is reported with 601 and the function returns without throwing,
    // leaving the record unchanged.
    if (r.lines.size() <= 9) {
      Library().LastResult = 601;
      LogInterfaceEvent(KindError, 601, "File of IDS not correct");
      return;
    }
    ParseIds(Variant::String, LenOfVektor, r);
  } catch (const Reject& e) {
    FailIds(601, "File of IDS not correct: " + e.reason);
  } catch (const std::bad_alloc&) {
    FailIds(601, "File of IDS not correct: out of memory");
  }
  // Outside the try, so the record is changed only after a full parse.
  CommitIds(r, true);
}

void ToSteel::ReadIDS() {
  // Without a file name, nothing is read and the record is only flagged as having its data.
  if (FFileName.empty()) {
    FIDSyes = true;
    return;
  }
  const fs::path path(FFileName);
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  // Checked before ec, so a missing file gives a warning and the same flag rather than an error.
  if (st.type() == fs::file_type::not_found) {
    FIDSyes = true;
    LogInterfaceEvent(KindWarning, 605, "File of IDS not found " + FFileName);
    return;
  }
  // Any other status error, a directory or a special file is rejected with 605.
  if (ec || !fs::is_regular_file(st)) FailIds(605, "File of IDS not readable " + FFileName + ": not a file");
  const auto size = fs::file_size(path, ec);
  if (ec) FailIds(605, "File of IDS not readable " + FFileName + ": " + ec.message());
  // Oversized files are rejected before reading.
  if (size > MaxIdsTextBytes)
    FailIds(601,
            "File of IDS not correct " + FFileName + ": larger than " + std::to_string(MaxIdsTextBytes) + " bytes");
  std::string content;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) FailIds(605, "File of IDS not readable " + FFileName);
    try {
      // Any exception while reading, e.g. running out of memory, is turned into 605.
      content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (...) {
      FailIds(605, "File of IDS not readable " + FFileName);
    }
    // The size is checked again because the file can grow between the size query and the read.
    if (in.bad() || content.size() > MaxIdsTextBytes) FailIds(605, "File of IDS not readable " + FFileName);
  }
  if (content.find('\0') != std::string::npos)
    FailIds(601, "File of IDS not correct " + FFileName + ": binary data in the file");
  detail::TIdsRead r;
  try {
    r.lines = SplitLines(content);
    ParseIds(Variant::File, LenOfVektor, r);
  } catch (const Reject& e) {
    FailIds(601, "File of IDS not correct " + FFileName + ": " + e.reason);
  } catch (const std::bad_alloc&) {
    FailIds(601, "File of IDS not correct " + FFileName + ": out of memory");
  }
  CommitIds(r, false);
}

}  // namespace sm
