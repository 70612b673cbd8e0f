// .xlsx workbook: an OOXML package (a zip of XML parts) read with libzip and
// pugixml and written by hand. Only what the model needs is kept: sheets,
// cell values, column widths and named bold formats with a fill colour.
#include "platform/Workbook.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <variant>

#include <pugixml.hpp>

#include "platform/FileWrite.h"
#include "platform/Limits.h"

namespace sm {

namespace wbdetail {

using CellValue = std::variant<double, int64_t, bool, std::string>;

// A cell exists only once it holds a value, so a column missing from its Row means an empty cell.
struct Cell {
  CellValue value;
  uint16_t format = 0;  // 0: none, else index + 1 into the workbook's formats
};

using Row = std::map<int, Cell>;

struct SheetData {
  std::map<int, Row> rows;  // only rows that hold at least one cell
  std::map<int, double> widths;
  // Highest column that holds a cell, -1 for an empty sheet; Put, Clear and ReadSheet keep it
  // current.
  int lastCol = -1;
};

}  // namespace wbdetail

using wbdetail::Cell;
using wbdetail::CellValue;
using wbdetail::Row;
using wbdetail::SheetData;

// A separate type derived from SheetData, so the header can name Worksheet::Impl while the reading
// and writing helpers work on SheetData.
struct Worksheet::Impl : SheetData {};

struct Workbook::Impl {
  std::vector<std::unique_ptr<Worksheet>> sheets;
  std::vector<Format> formats;
  std::string defaultFormat;
  // 0 or the index + 1 of defaultFormat in formats; SetDefaultFormat keeps the two in step, and
  // every Set* call stamps it on the cell it writes.
  uint16_t defaultFormatId = 0;
};

namespace {

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;
// Counted in UTF-16 code units, so a character above U+FFFF uses two.
constexpr size_t kMaxSheetNameUnits = 31;
constexpr size_t kMaxFormats = 64000;           // Excel's limit of cell formats
constexpr uint64_t kMaxPartBytes = limits::WorkbookPartBytes;    // one uncompressed part
constexpr uint64_t kMaxTotalBytes = limits::WorkbookTotalBytes;  // all parts read together
constexpr uint64_t kMaxFileBytes = limits::WorkbookFileBytes;
constexpr double kMaxColumnWidth = 255.0;
// Total column positions one <cols> element may assign, so ranges covering every column many times
// over stay bounded.
constexpr long kMaxWidthAssignments = 1L << 20;  // <col> ranges applied per sheet

const char* const kNsMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kNsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kNsPkgRel = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kXmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Two exception types let callers tell a malformed or unusable workbook apart from one that breaks
// a size limit.
[[noreturn]] void Fail(const std::string& message) { throw WorkbookError(message); }
[[noreturn]] void FailLimit(const std::string& message) { throw WorkbookLimitError(message); }

// Whole mebibytes, rounded down: 1.5 MiB prints as "1 MiB".
std::string MiB(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

std::string SysMessage(int err) { return std::error_code(err, std::generic_category()).message(); }

// ---------------------------------------------------------------- text helpers

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares ASCII letters without case; any other byte must match exactly, so non-ASCII letters
// differing only in case count as different.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when invalid.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  // Rejects overlong forms, surrogates and values above U+10FFFF: C0 80 decodes to 0, which is
  // below the minimum 0x80 for two bytes, so it gives 0.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t n;
  char32_t min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Callers pass only values up to U+10FFFF that are not surrogates, the range DecodeUtf8 and
// DecodeEscapes produce.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "_xHHHH_" at s[i]: the escape spreadsheet text uses for characters XML
// cannot carry. Returns the code unit or -1.
long EscapeAt(std::string_view s, size_t i) {
  // Needs exactly four hex digits between "_x" and "_": "_x000D_" gives 13, while "_x0D_" or
  // "_x000G_" give -1.
  if (i + 7 > s.size() || s[i] != '_' || (s[i + 1] != 'x' && s[i + 1] != 'X') || s[i + 6] != '_') return -1;
  long v = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int h = HexValue(s[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

std::string DecodeEscapes(std::string_view s) {
  // Fast path: text without "_x" or "_X" is returned as a copy without scanning.
  if (s.find("_x") == std::string_view::npos && s.find("_X") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const long v = EscapeAt(s, i);
    // Surrogate escapes cannot become UTF-8 on their own, so they stay as literal text; any other
    // escape replaces its seven characters: "a_x0009_b" becomes "a", tab, "b".
    if (v >= 0 && !(v >= 0xD800 && v <= 0xDFFF)) {
      AppendUtf8(out, static_cast<char32_t>(v));
      i += 7;
    } else {
      out += s[i++];
    }
  }
  return out;
}

void AppendHex4(std::string& out, unsigned v) {
  static const char* const digits = "0123456789ABCDEF";
  // Always four uppercase digits, most significant first: 13 gives "000D".
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 0xF];
}

// Appends s escaped for XML. Invalid UTF-8 and characters XML 1.0 cannot hold
// become U+FFFD in attributes; in element text control characters use the
// "_xHHHH_" escape (and a literal "_xHHHH_" is protected as "_x005F_").
void AppendXml(std::string& out, std::string_view s, bool attribute) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    const size_t n = DecodeUtf8(s, i, cp);
    // An invalid byte becomes one U+FFFD and only that byte is skipped, so decoding resumes at the
    // next byte.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Quotes only need escaping inside attribute values, which are written in double quotes.
      case '"': out += attribute ? "&quot;" : "\""; break;
      case '_':
        // Protects a literal escape so it reads back unchanged: "_x0041_" is written as
        // "_x005F_x0041_", which DecodeEscapes turns into "_" followed by "x0041_".
        if (!attribute && EscapeAt(s, i) >= 0) out += "_x005F";
        out += '_';
        break;
      default:
        // U+FFFE and U+FFFF are not allowed in XML 1.0 documents.
        if (cp == 0xFFFE || cp == 0xFFFF) {
          out += "\xEF\xBF\xBD";
        } else if (cp < 0x20 && !(cp == '\t' || cp == '\n') ) {
          if (attribute) {
            // A raw CR in an attribute would be normalised to a space by an XML parser, so it is
            // kept as a character reference.
            if (cp == '\r')
              out += "&#13;";
            else
              out += "\xEF\xBF\xBD";
          } else {
            out += "_x";
            AppendHex4(out, static_cast<unsigned>(cp));
            out += '_';
          }
        } else if (attribute && (cp == '\t' || cp == '\n')) {
          // Tab and LF in an attribute would likewise become spaces, so they are written as
          // character references too.
          out += cp == '\t' ? "&#9;" : "&#10;";
        } else {
          // Everything else is copied as its original bytes, unchanged.
          out.append(s.substr(i, n));
        }
    }
    i += n;
  }
}

std::string XmlAttr(std::string_view s) {
  std::string out;
  AppendXml(out, s, true);
  return out;
}

// Shortest text that reads back as the same double, point as separator.
std::string NumberText(double v) {
  std::array<char, 64> buf{};
  // Without a format argument to_chars gives the shortest text that reads back to the same value,
  // independent of the locale: 0.1 gives "0.1", not "0.1000000000000000055".
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

std::string NumberText(int64_t v) {
  std::array<char, 32> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

// Strict number parsing: optional sign, point as decimal separator, the whole
// text consumed, finite result.
bool ParseDouble(std::string_view s, double& out) {
  // from_chars rejects a leading '+', so one is stripped here; "+-1" is still refused. Leading
  // blanks are not accepted, which is why callers Trim first.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return false;
  }
  if (s.empty()) return false;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  // from_chars accepts "inf" and "nan" in the general format, so the isfinite check is what
  // rejects them.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseInt64(std::string_view s, int64_t& out) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return false;
  }
  if (s.empty()) return false;
  int64_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // Values outside int64 make from_chars report out of range, so they are refused rather than
  // wrapped.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

bool ParseUnsigned(std::string_view s, uint64_t& out) {
  // The first character must be a digit, which refuses signs, blanks and empty text before
  // from_chars runs.
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// ------------------------------------------------------------- cell addresses

std::string ColumnLetters(int col) {
  std::string s;
  // Bijective base 26: col 0 gives "A", 25 gives "Z", and 26 gives c = 27, first 'A' for (27 - 1)
  // % 26 = 0, then c = 1 and another 'A', so "AA".
  for (int c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

std::string CellName(int col, int row) {
  if (col < 0 || col >= kMaxCols || row < 0 || row >= kMaxRows)
    return "(" + std::to_string(col) + "," + std::to_string(row) + ")";
  return ColumnLetters(col) + std::to_string(row + 1);
}

// "B12" -> col 1, row 11. Returns false for anything but letters followed by
// digits inside the sheet's limits.
bool ParseCellRef(std::string_view ref, int& col, int& row) {
  size_t i = 0;
  long c = 0;
  // At most four letters are read; a fifth letter is left in the digit part, where it fails the
  // parse.
  while (i < ref.size() && i < 4) {
    const char ch = AsciiUpper(ref[i]);
    if (ch < 'A' || ch > 'Z') break;
    c = c * 26 + (ch - 'A' + 1);
    ++i;
  }
  // Columns past XFD give c > 16384: "XFE1" gives 16385 and is refused.
  if (i == 0 || c > kMaxCols) return false;
  uint64_t r = 0;
  const std::string_view digits = ref.substr(i);
  // Eight digits suffice for rows up to 1048576 and keep the parse short; the row must be at least
  // 1.
  if (digits.size() > 8 || !ParseUnsigned(digits, r) || r < 1 || r > static_cast<uint64_t>(kMaxRows)) return false;
  col = static_cast<int>(c - 1);
  row = static_cast<int>(r - 1);
  return true;
}

void CheckCell(const std::string& sheet, int col, int row) {
  if (col < 0 || col >= kMaxCols || row < 0 || row >= kMaxRows)
    Fail("sheet '" + sheet + "': cell (col " + std::to_string(col) + ", row " + std::to_string(row) +
         ") is outside the sheet (16384 columns x 1048576 rows)");
}

// -------------------------------------------------------------- sheet names

void CheckSheetName(const std::string& name) {
  if (name.empty()) Fail("sheet name must not be empty");
  size_t units = 0;
  for (size_t i = 0; i < name.size();) {
    char32_t cp;
    const size_t n = DecodeUtf8(name, i, cp);
    if (n == 0) Fail("sheet name '" + name + "' is not valid UTF-8");
    if (cp < 0x20 || cp == 0x7F || cp == 0xFFFE || cp == 0xFFFF)
      Fail("sheet name '" + name + "' contains a control character");
    if (cp < 0x80 && std::strchr("[]:*?/\\", static_cast<int>(cp)) != nullptr)
      Fail("sheet name '" + name + "' contains one of the characters []:*?/\\");
    // Characters above U+FFFF count twice: 30 ASCII characters and one such character make 32
    // units, over the limit of 31.
    units += cp >= 0x10000 ? 2 : 1;
    i += n;
  }
  if (units > kMaxSheetNameUnits) Fail("sheet name '" + name + "' is longer than 31 characters");
  if (name.front() == '\'' || name.back() == '\'') Fail("sheet name '" + name + "' begins or ends with an apostrophe");
}

// -------------------------------------------------------------- xml helpers

const char* LocalName(const char* name) {
  // Elements and attributes are matched by local name, whatever prefix the file uses; the
  // namespace itself is not checked.
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& n, const char* local) {
  return n.type() == pugi::node_element && std::strcmp(LocalName(n.name()), local) == 0;
}

pugi::xml_node Child(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (Is(c, local)) return c;
  return {};
}

// The relationship id attribute ("r:id" with whatever prefix the file uses).
pugi::xml_attribute RelIdAttr(const pugi::xml_node& n) {
  for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    // The first prefixed attribute whose local name is "id" is taken, which is how the sheet's
    // relationship id is found.
    if (std::strchr(name, ':') != nullptr && std::strcmp(LocalName(name), "id") == 0) return a;
  }
  return {};
}

// All character data of an element (a <t> may be split by CDATA sections).
std::string TextOf(const pugi::xml_node& n) {
  std::string s;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
  return s;
}

// Text of a <si> or <is>: a plain <t>, or the runs <r><t> of rich text;
// phonetic runs are not part of the value.
std::string RichText(const pugi::xml_node& n) {
  std::string s;
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (Is(c, "t")) {
      s += TextOf(c);
    } else if (Is(c, "r")) {
      if (pugi::xml_node t = Child(c, "t")) s += TextOf(t);
    }
  }
  // Escapes are decoded once, after all runs are joined.
  return DecodeEscapes(s);
}

// ------------------------------------------------------------- zip reading

class ZipReader {
 public:
  // zip_source_buffer_create is given 0 for freeing, so it only references bytes: they must stay
  // alive and unchanged for the reader's whole life.
  ZipReader(const std::string& bytes, std::string source) : source_(std::move(source)) {
    if (bytes.empty()) Fail("workbook " + source_ + " is empty");
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (src == nullptr) {
      const std::string msg = zip_error_strerror(&err);
      zip_error_fini(&err);
      Fail("workbook " + source_ + ": " + msg);
    }
    // On success the archive takes over the source; on failure the source is still owned here, so
    // it is freed below.
    zip_ = zip_open_from_source(src, ZIP_RDONLY, &err);
    if (zip_ == nullptr) {
      const bool notZip = zip_error_code_zip(&err) == ZIP_ER_NOZIP;
      const std::string msg = zip_error_strerror(&err);
      zip_error_fini(&err);
      zip_source_free(src);
      if (notZip) Fail("workbook " + source_ + " is not an .xlsx file (not a zip archive)");
      Fail("workbook " + source_ + " cannot be opened as a zip archive: " + msg);
    }
    zip_error_fini(&err);
  }
  // zip_discard closes the archive without writing anything back.
  ~ZipReader() {
    if (zip_ != nullptr) zip_discard(zip_);
  }
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  const std::string& Source() const { return source_; }

  // Part names are looked up without regard to case, as parts of an OOXML package are named
  // case-insensitively.
  bool Has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE) >= 0; }

  std::string Read(const std::string& name) {
    const zip_int64_t index = zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) Fail("workbook " + source_ + ": part '" + name + "' is missing");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0)
      Fail("workbook " + source_ + ": part '" + name + "' cannot be read");
    // The declared size is checked before inflating, and what inflates may not
    // exceed it, so a lying header cannot make the part larger either.
    const bool declared = (st.valid & ZIP_STAT_SIZE) != 0;
    // total_ grows only by parts that fitted in such a limit, so it never exceeds kMaxTotalBytes
    // and the subtraction cannot wrap; each part gets the smaller of the part limit and what the
    // overall limit has left.
    const uint64_t limit = std::min(kMaxPartBytes, kMaxTotalBytes - total_);
    if (declared && st.size > limit) TooLarge(name);
    // When the header declares a size, inflating more than that is corruption; without a declared
    // size, the remaining limit is the cap.
    const uint64_t cap = declared ? st.size : limit;
    zip_file_t* f = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (f == nullptr) Fail("workbook " + source_ + ": part '" + name + "' cannot be read: " + zip_strerror(zip_));
    std::string data;
    if (declared) data.reserve(static_cast<size_t>(st.size));
    std::array<char, 65536> buf{};
    for (;;) {
      const zip_int64_t n = zip_fread(f, buf.data(), buf.size());
      if (n < 0) {
        const std::string msg = zip_file_strerror(f);
        zip_fclose(f);
        Fail("workbook " + source_ + ": part '" + name + "' is corrupt: " + msg);
      }
      if (n == 0) break;
      if (data.size() + static_cast<uint64_t>(n) > cap) {
        zip_fclose(f);
        // Without a declared size, crossing the cap means the part breaks the limits, so it is
        // reported as too large rather than as corrupt.
        if (!declared) TooLarge(name);
        Fail("workbook " + source_ + ": part '" + name + "' is corrupt (larger than its header declares)");
      }
      data.append(buf.data(), static_cast<size_t>(n));
    }
    zip_fclose(f);
    total_ += data.size();
    return data;
  }

 private:
  [[noreturn]] void TooLarge(const std::string& name) const {
    FailLimit("workbook " + source_ + ": part '" + name + "' is too large (over " + MiB(kMaxPartBytes) +
              " uncompressed, " + MiB(kMaxTotalBytes) + " in all)");
  }

  std::string source_;
  zip_t* zip_ = nullptr;
  uint64_t total_ = 0;
};

void ParseXml(pugi::xml_document& doc, std::string& text, const std::string& source, const std::string& part) {
  // Parses in place: the document points into text, so callers keep the string alive as long as
  // the document. parse_ws_pcdata_single keeps a whitespace-only sole text child, so "<t> </t>"
  // gives " " rather than nothing.
  const pugi::xml_parse_result r =
      doc.load_buffer_inplace(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  if (!r) Fail("workbook " + source + ": part '" + part + "' is not well-formed XML (" + r.description() + ")");
}

// Directory of a part name ("xl/workbook.xml" -> "xl/").
std::string PartDir(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The empty part gives "_rels/.rels", the package's own relationships; "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels".
std::string RelsPathOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  if (slash == std::string::npos) return "_rels/" + part + ".rels";
  return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// Resolves a relationship target against the directory of its source part.
std::string ResolveTarget(const std::string& baseDir, std::string target) {
  std::string decoded;
  for (size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '%' && i + 2 < target.size() && HexValue(target[i + 1]) >= 0 && HexValue(target[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(target[i + 1]) * 16 + HexValue(target[i + 2]));
      i += 2;
    } else {
      decoded += target[i] == '\\' ? '/' : target[i];
    }
  }
  const std::string full = (!decoded.empty() && decoded[0] == '/') ? decoded.substr(1) : baseDir + decoded;
  std::vector<std::string> segments;
  size_t start = 0;
  // Using <= lets the last segment, after the final slash, be processed too.
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string seg = full.substr(start, end - start);
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& seg : segments) out += (out.empty() ? "" : "/") + seg;
  return out;
}

struct Relationship {
  std::string type;
  std::string target;  // resolved part name
};

// Relationships of a part, by id. A missing .rels part gives none.
std::map<std::string, Relationship> ReadRels(ZipReader& zip, const std::string& part) {
  std::map<std::string, Relationship> rels;
  const std::string relsPath = RelsPathOf(part);
  if (!zip.Has(relsPath)) return rels;
  std::string xml = zip.Read(relsPath);
  pugi::xml_document doc;
  ParseXml(doc, xml, zip.Source(), relsPath);
  const std::string dir = PartDir(part);
  for (pugi::xml_node r = Child(doc, "Relationships").first_child(); r; r = r.next_sibling()) {
    if (!Is(r, "Relationship")) continue;
    // External targets name no part inside the package, so they are left out.
    if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) continue;
    // A repeated Id keeps the last entry, as the map assignment overwrites.
    rels[r.attribute("Id").value()] = {r.attribute("Type").value(), ResolveTarget(dir, r.attribute("Target").value())};
  }
  return rels;
}

// Matches the type by its trailing segment, whatever namespace URI precedes it; with several
// matches, the first in the map's string order of ids wins, so "rId10" comes before "rId2".
const Relationship* FindRelOfType(const std::map<std::string, Relationship>& rels, std::string_view typeTail) {
  for (const auto& [id, rel] : rels)
    if (EndsWith(rel.type, typeTail)) return &rel;
  return nullptr;
}

// ---------------------------------------------------------------- styles

struct StyleInfo {
  std::vector<Workbook::Format> named;  // the custom named cell styles
  // Filled in cellXfs order, so a cell's s attribute indexes it directly.
  std::vector<int> xfToNamed;           // cellXfs index -> index into named, -1 for none
};

// Uses the last six hex digits, dropping an alpha byte: "FF123456" gives 0x123456. A missing,
// short or non-hex value gives 0.
uint32_t ColorRgb(const pugi::xml_node& color) {
  const std::string_view rgb = color.attribute("rgb").value();
  if (rgb.size() < 6) return 0;
  uint32_t v = 0;
  for (char ch : rgb.substr(rgb.size() - 6)) {
    const int h = HexValue(ch);
    if (h < 0) return 0;
    v = v * 16 + static_cast<uint32_t>(h);
  }
  return v;
}

bool OnAttr(const pugi::xml_node& n, const char* name) {
  const pugi::xml_attribute a = n.attribute(name);
  // An absent val means on, so a bare <b/> counts as bold while <b val="0"/> does not.
  if (!a) return true;
  const std::string_view v = a.value();
  return v == "1" || v == "true";
}

StyleInfo ReadStyles(ZipReader& zip, const std::string& part) {
  StyleInfo info;
  std::string xml = zip.Read(part);
  pugi::xml_document doc;
  ParseXml(doc, xml, zip.Source(), part);
  const pugi::xml_node root = Child(doc, "styleSheet");

  // Only <font> children are counted, so indexes match the fontId values used by the xf entries
  // below.
  std::vector<bool> fontBold;
  for (pugi::xml_node f = Child(Child(root, "fonts"), "font"); f; f = f.next_sibling()) {
    if (!Is(f, "font")) continue;
    const pugi::xml_node b = Child(f, "b");
    fontBold.push_back(b && OnAttr(b, "val"));
  }
  std::vector<uint32_t> fillRgb;
  for (pugi::xml_node f = Child(Child(root, "fills"), "fill"); f; f = f.next_sibling()) {
    if (!Is(f, "fill")) continue;
    const pugi::xml_node p = Child(f, "patternFill");
    const std::string_view type = p.attribute("patternType").value();
    // A fill without a pattern, or with pattern "none", has no colour and records 0.
    fillRgb.push_back(p && !type.empty() && type != "none" ? ColorRgb(Child(p, "fgColor")) : 0);
  }
  const auto xfIndex = [](const pugi::xml_node& xf, const char* attr) {
    uint64_t v = 0;
    // Index values from 2^30 up, or that do not parse, give -1 and count as absent.
    return ParseUnsigned(xf.attribute(attr).value(), v) && v < (1u << 30) ? static_cast<long>(v) : -1L;
  };
  std::vector<std::pair<long, long>> styleXfs;  // font, fill
  for (pugi::xml_node xf = Child(Child(root, "cellStyleXfs"), "xf"); xf; xf = xf.next_sibling())
    if (Is(xf, "xf")) styleXfs.emplace_back(xfIndex(xf, "fontId"), xfIndex(xf, "fillId"));

  std::map<long, int> styleXfToNamed;
  for (pugi::xml_node cs = Child(Child(root, "cellStyles"), "cellStyle"); cs; cs = cs.next_sibling()) {
    // Built-in styles are skipped; only custom named cell styles become formats.
    if (!Is(cs, "cellStyle") || cs.attribute("builtinId")) continue;
    const std::string name = cs.attribute("name").value();
    const long x = xfIndex(cs, "xfId");
    // Styles without a name or valid xfId, beyond the format limit, or pointing at a style xf
    // already taken are skipped, and so is a name already seen below.
    if (name.empty() || x < 0 || info.named.size() >= kMaxFormats || styleXfToNamed.count(x) != 0) continue;
    const bool known = std::any_of(info.named.begin(), info.named.end(), [&](const auto& f) { return f.name == name; });
    if (known) continue;
    Workbook::Format fmt;
    fmt.name = name;
    // Bold and fill come from the font and fill of the cell style's own xf; a style xf index out
    // of range leaves both off.
    if (static_cast<size_t>(x) < styleXfs.size()) {
      const auto [font, fill] = styleXfs[static_cast<size_t>(x)];
      fmt.bold = font >= 0 && static_cast<size_t>(font) < fontBold.size() && fontBold[static_cast<size_t>(font)];
      fmt.fillRgb = fill >= 0 && static_cast<size_t>(fill) < fillRgb.size() ? fillRgb[static_cast<size_t>(fill)] : 0;
    }
    styleXfToNamed[x] = static_cast<int>(info.named.size());
    info.named.push_back(fmt);
  }
  for (pugi::xml_node xf = Child(Child(root, "cellXfs"), "xf"); xf; xf = xf.next_sibling()) {
    if (!Is(xf, "xf")) continue;
    // A cell xf without xfId refers to style xf 0; one whose style xf has no named style gets -1.
    const long x = xf.attribute("xfId") ? xfIndex(xf, "xfId") : 0;
    const auto it = styleXfToNamed.find(x);
    info.xfToNamed.push_back(it == styleXfToNamed.end() ? -1 : it->second);
  }
  return info;
}

// ---------------------------------------------------------------- sheets

struct SheetReadContext {
  // References into Load's locals, valid only while that sheet is read.
  const std::string& source;
  const std::string& sheetName;
  const std::vector<std::string>& sharedStrings;
  const std::vector<uint16_t>& xfFormat;  // cellXfs index -> our format id
};

[[noreturn]] void SheetFail(const SheetReadContext& ctx, const std::string& what) {
  Fail("workbook " + ctx.source + ", sheet '" + ctx.sheetName + "': " + what);
}

void ReadWidths(const pugi::xml_node& cols, SheetData& data) {
  long budget = kMaxWidthAssignments;
  for (pugi::xml_node c = cols.first_child(); c; c = c.next_sibling()) {
    if (!Is(c, "col")) continue;
    uint64_t min = 0, max = 0;
    double width = 0;
    // Entries with a missing or unparsable min, max or width, with min below 1 or with a negative
    // width are skipped rather than failing the read.
    if (!ParseUnsigned(c.attribute("min").value(), min) || !ParseUnsigned(c.attribute("max").value(), max) ||
        !ParseDouble(Trim(c.attribute("width").value()), width) || min < 1 || width < 0)
      continue;
    // min and max are 1-based and inclusive; max is clamped to the last column, so min 1 and max
    // 20000 sets 16384 widths and uses that much of the budget.
    max = std::min<uint64_t>(max, kMaxCols);
    for (uint64_t col = min; col <= max && budget > 0; ++col, --budget) data.widths[static_cast<int>(col - 1)] = width;
  }
}

void ReadCell(const SheetReadContext& ctx, const pugi::xml_node& c, int col, int row, Row& cells) {
  // A cell without a t attribute is a number.
  const std::string_view type = c.attribute("t") ? c.attribute("t").value() : "n";
  Cell cell;
  if (type == "inlineStr") {
    const pugi::xml_node is = Child(c, "is");
    if (!is) return;
    cell.value = RichText(is);
  } else {
    const pugi::xml_node v = Child(c, "v");
    if (!v) return;  // no value (a formatted blank, or a formula never calculated)
    const std::string text = TextOf(v);
    if (type == "n") {
      const std::string_view t = Trim(text);
      if (t.empty()) return;
      int64_t i = 0;
      double d = 0;
      // Whole numbers that fit become int64, except "-0", which stays a double so its sign is
      // kept: "42" gives 42, "4.2e1" gives the double 42.0.
      if (ParseInt64(t, i) && !(i == 0 && t.front() == '-'))
        cell.value = i;
      else if (ParseDouble(t, d))
        cell.value = d;
      else
        SheetFail(ctx, "cell " + CellName(col, row) + " holds an invalid number '" + text + "'");
    } else if (type == "s") {
      uint64_t index = 0;
      if (!ParseUnsigned(Trim(text), index) || index >= ctx.sharedStrings.size())
        SheetFail(ctx, "cell " + CellName(col, row) + " refers to shared string '" + text + "' (table has " +
                           std::to_string(ctx.sharedStrings.size()) + ")");
      cell.value = ctx.sharedStrings[static_cast<size_t>(index)];
    } else if (type == "b") {
      const std::string_view t = Trim(text);
      if (t == "1" || t == "true")
        cell.value = true;
      else if (t == "0" || t == "false")
        cell.value = false;
      else
        SheetFail(ctx, "cell " + CellName(col, row) + " holds an invalid boolean '" + text + "'");
    } else if (type == "str" || type == "e" || type == "d") {
      // Formula strings, error values and date text are all stored as plain strings.
      cell.value = DecodeEscapes(text);
    } else {
      SheetFail(ctx, "cell " + CellName(col, row) + " has an unknown type '" + std::string(type) + "'");
    }
  }
  uint64_t style = 0;
  // A style index past the table, or missing, leaves the cell without a format.
  if (ParseUnsigned(c.attribute("s").value(), style) && style < ctx.xfFormat.size())
    cell.format = ctx.xfFormat[static_cast<size_t>(style)];
  // The end hint is cheap when cells come in column order; a repeated column overwrites the
  // earlier cell.
  cells.insert_or_assign(cells.end(), col, std::move(cell));
}

void ReadSheet(const SheetReadContext& ctx, std::string& xml, const std::string& part, SheetData& data) {
  pugi::xml_document doc;
  ParseXml(doc, xml, ctx.source, part);
  const pugi::xml_node root = Child(doc, "worksheet");
  if (!root) SheetFail(ctx, "part '" + part + "' is not a worksheet");
  if (const pugi::xml_node cols = Child(root, "cols")) ReadWidths(cols, data);

  int prevRow = -1;
  for (pugi::xml_node r = Child(root, "sheetData").first_child(); r; r = r.next_sibling()) {
    if (!Is(r, "row")) continue;
    // A row without r follows the previous one, and a cell without r follows the previous cell, as
    // the format allows.
    int row = prevRow + 1;
    if (const pugi::xml_attribute ra = r.attribute("r")) {
      uint64_t v = 0;
      if (!ParseUnsigned(Trim(ra.value()), v) || v < 1 || v > static_cast<uint64_t>(kMaxRows))
        SheetFail(ctx, "row number '" + std::string(ra.value()) + "' is outside 1..1048576");
      row = static_cast<int>(v - 1);
    }
    // Reachable when rows without r follow the last row of the sheet.
    if (row >= kMaxRows) SheetFail(ctx, "more than 1048576 rows");
    prevRow = row;
    int prevCol = -1;
    for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
      if (!Is(c, "c")) continue;
      // A cell is stored under the row of its own reference, which may differ from the row it is
      // nested in.
      int col = prevCol + 1, cellRow = row;
      if (const pugi::xml_attribute ca = c.attribute("r")) {
        if (!ParseCellRef(ca.value(), col, cellRow))
          SheetFail(ctx, "cell reference '" + std::string(ca.value()) + "' is invalid or outside A1:XFD1048576");
      }
      if (col >= kMaxCols) SheetFail(ctx, "more than 16384 columns in row " + std::to_string(row + 1));
      prevCol = col;
      Row& cells = data.rows[cellRow];
      ReadCell(ctx, c, col, cellRow, cells);
      // operator[] created the row above; it is removed again if ReadCell stored nothing, keeping
      // the rule that rows hold at least one cell.
      if (cells.empty()) data.rows.erase(cellRow);
    }
  }
  // lastCol is computed once all rows are in; each row's last key is its highest column.
  for (const auto& [row, cells] : data.rows) data.lastCol = std::max(data.lastCol, cells.rbegin()->first);
}

// ------------------------------------------------------------- zip writing

std::string ZipParts(const std::vector<std::pair<std::string, std::string>>& parts) {
  zip_error_t err;
  zip_error_init(&err);
  // The archive is built in a growable memory source rather than a file.
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (src == nullptr) {
    zip_error_fini(&err);
    Fail("workbook cannot be written: out of memory");
  }
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (za == nullptr) {
    const std::string msg = zip_error_strerror(&err);
    zip_error_fini(&err);
    zip_source_free(src);
    Fail("workbook cannot be written: " + msg);
  }
  zip_error_fini(&err);
  // Keeps a reference so zip_close does not free the source; its bytes are read back after
  // closing.
  zip_source_keep(src);
  const auto abandon = [&](const std::string& what) {
    const std::string msg = what + ": " + zip_strerror(za);
    zip_discard(za);
    zip_source_free(src);
    Fail("workbook cannot be written: " + msg);
  };
  for (const auto& [name, data] : parts) {
    // References data without copying; the parts vector must stay alive until zip_close, which is
    // when the bytes are read and compressed.
    zip_source_t* part = zip_source_buffer(za, data.data(), data.size(), 0);
    if (part == nullptr) abandon(name);
    const zip_int64_t index = zip_file_add(za, name.c_str(), part, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // If adding failed the archive did not take the part's source, so it is freed here.
      zip_source_free(part);
      abandon(name);
    }
    // libzip deflates at level 9 by default, several times slower than 6 on
    // sheet XML for a file only a few percent smaller.
    if (zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) != 0) abandon(name);
  }
  if (zip_close(za) != 0) abandon("closing the archive");

  std::string out;
  // Reads the finished archive back: seek to the end for its size, back to the start, then one
  // read of exactly that size.
  bool ok = zip_source_open(src) == 0;
  if (ok) {
    ok = zip_source_seek(src, 0, SEEK_END) == 0;
    const zip_int64_t size = ok ? zip_source_tell(src) : -1;
    ok = ok && size >= 0 && zip_source_seek(src, 0, SEEK_SET) == 0;
    if (ok) {
      out.resize(static_cast<size_t>(size));
      ok = zip_source_read(src, out.data(), out.size()) == size;
    }
    zip_source_close(src);
  }
  // Drops the reference kept above, which frees the source.
  zip_source_free(src);
  if (!ok) Fail("workbook cannot be written: the archive cannot be read back from memory");
  return out;
}

// ------------------------------------------------------------- xml writing

class SharedStrings {
 public:
  // Every use is counted, but a string is stored once and keeps the index of its first use: "a",
  // "b", "a" give 0, 1, 0 with count 3 and uniqueCount 2.
  size_t Index(const std::string& s) {
    ++count_;
    const auto [it, added] = index_.try_emplace(s, strings_.size());
    // Pointers to map keys stay valid because the nodes of an unordered_map are not moved when it
    // rehashes.
    if (added) strings_.push_back(&it->first);
    return it->second;
  }

  std::string Xml() const {
    std::string x = kXmlDecl;
    x += "<sst xmlns=\"";
    x += kNsMain;
    x += "\" count=\"" + std::to_string(count_) + "\" uniqueCount=\"" + std::to_string(strings_.size()) + "\">";
    for (const std::string* s : strings_) {
      // Whitespace that an XML reader may trim or treat as insignificant, leading or trailing
      // blanks, tabs, line breaks or double spaces, is marked to be preserved.
      const bool preserve = !s->empty() && (IsBlank(s->front()) || IsBlank(s->back()) ||
                                            s->find_first_of("\t\n\r") != std::string::npos ||
                                            s->find("  ") != std::string::npos);
      x += preserve ? "<si><t xml:space=\"preserve\">" : "<si><t>";
      AppendXml(x, *s, false);
      x += "</t></si>";
    }
    x += "</sst>";
    return x;
  }

 private:
  std::unordered_map<std::string, size_t> index_;
  std::vector<const std::string*> strings_;
  size_t count_ = 0;
};

// Strings are registered in the shared table in writing order, so sheets written one after another
// share one table whose indexes are already final.
std::string SheetXml(const SheetData& data, bool selected, SharedStrings& sst) {
  std::string x = kXmlDecl;
  x.reserve(64 * 1024);
  x += "<worksheet xmlns=\"";
  x += kNsMain;
  x += "\" xmlns:r=\"";
  x += kNsRel;
  x += "\">";
  if (data.rows.empty()) {
    x += "<dimension ref=\"A1\"/>";
  } else {
    // The range runs from the smallest first column to lastCol, over the first and last rows:
    // cells at B2 and D5 give "B2:D5".
    int minCol = kMaxCols;
    for (const auto& [row, cells] : data.rows) minCol = std::min(minCol, cells.begin()->first);
    x += "<dimension ref=\"" + CellName(minCol, data.rows.begin()->first) + ":" +
         CellName(data.lastCol, data.rows.rbegin()->first) + "\"/>";
  }
  x += selected ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/></sheetViews>"
                : "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>";
  x += "<sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!data.widths.empty()) {
    x += "<cols>";
    for (const auto& [col, width] : data.widths) {
      const std::string n = std::to_string(col + 1);
      x += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + NumberText(width) + "\" customWidth=\"1\"/>";
    }
    x += "</cols>";
  }
  if (data.rows.empty()) {
    x += "<sheetData/>";
  } else {
    x += "<sheetData>";
    for (const auto& [row, cells] : data.rows) {
      x += "<row r=\"" + std::to_string(row + 1) + "\">";
      for (const auto& [col, cell] : cells) {
        x += "<c r=\"";
        x += CellName(col, row);
        x += '"';
        // The format id is written directly as the style index, since StylesXml makes cell format
        // k correspond to format k.
        if (cell.format != 0) x += " s=\"" + std::to_string(cell.format) + "\"";
        if (const double* d = std::get_if<double>(&cell.value)) {
          if (std::isfinite(*d))
            x += "><v>" + NumberText(*d) + "</v></c>";
          else
            x += " t=\"e\"><v>#NUM!</v></c>";  // a sheet cannot hold NaN or infinity
        } else if (const int64_t* i = std::get_if<int64_t>(&cell.value)) {
          x += "><v>" + NumberText(*i) + "</v></c>";
        } else if (const bool* b = std::get_if<bool>(&cell.value)) {
          x += *b ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>";
        } else {
          x += " t=\"s\"><v>" + std::to_string(sst.Index(std::get<std::string>(cell.value))) + "</v></c>";
        }
      }
      x += "</row>";
    }
    x += "</sheetData>";
  }
  x += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";
  x += "</worksheet>";
  return x;
}

// Adds an opaque alpha byte to the RGB value: 0x123456 gives "FF123456". Bits above the low 24 are
// dropped.
std::string HexRgb(uint32_t rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "FF%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
  return buf;
}

// Format k (1-based) is font k, fill k + 1, cell style k and cell format k;
// entry 0 of each list is the plain default, fills 0 and 1 are the two
// reserved ones ("none", "gray125").
std::string StylesXml(const std::vector<Workbook::Format>& formats) {
  // n counts the plain default entry plus one per format: two formats give three fonts, four fills
  // and three xfs, and format 2 uses font 2, fill 3 and xf 2.
  const std::string n = std::to_string(formats.size() + 1);
  const std::string plainFont = "<sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
  std::string x = kXmlDecl;
  x += "<styleSheet xmlns=\"";
  x += kNsMain;
  x += "\">";
  x += "<fonts count=\"" + n + "\"><font>" + plainFont;
  for (const auto& f : formats) x += (f.bold ? "<font><b/>" : "<font>") + plainFont;
  x += "</fonts>";
  x += "<fills count=\"" + std::to_string(formats.size() + 2) +
       "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
  for (const auto& f : formats)
    x += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + HexRgb(f.fillRgb) +
         "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
  x += "</fills>";
  x += "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>";
  x += "<cellStyleXfs count=\"" + n + "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>";
  for (size_t k = 1; k <= formats.size(); ++k)
    x += "<xf numFmtId=\"0\" fontId=\"" + std::to_string(k) + "\" fillId=\"" + std::to_string(k + 1) +
         "\" borderId=\"0\" applyFont=\"1\" applyFill=\"1\"/>";
  x += "</cellStyleXfs>";
  x += "<cellXfs count=\"" + n + "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
  for (size_t k = 1; k <= formats.size(); ++k)
    x += "<xf numFmtId=\"0\" fontId=\"" + std::to_string(k) + "\" fillId=\"" + std::to_string(k + 1) +
         "\" borderId=\"0\" xfId=\"" + std::to_string(k) + "\" applyFont=\"1\" applyFill=\"1\"/>";
  x += "</cellXfs>";
  x += "<cellStyles count=\"" + n + "\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>";
  for (size_t k = 1; k <= formats.size(); ++k)
    x += "<cellStyle name=\"" + XmlAttr(formats[k - 1].name) + "\" xfId=\"" + std::to_string(k) + "\"/>";
  x += "</cellStyles>";
  x += "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" "
       "defaultPivotStyle=\"PivotStyleLight16\"/>";
  x += "</styleSheet>";
  return x;
}

// ------------------------------------------------------------- files

std::string ReadWholeFile(const std::filesystem::path& file) {
  const std::string name = "'" + file.string() + "'";
  // O_CLOEXEC keeps the descriptor from leaking into child processes started meanwhile.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("workbook " + name + " cannot be opened: " + SysMessage(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Fail("workbook " + name + " is not a regular file");
  }
  // The size is checked before the buffer is allocated, so an oversized file is refused without
  // reading it.
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    FailLimit("workbook " + name + " is too large (over " + MiB(kMaxFileBytes) + ")");
  }
  std::string data(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
    // Reads interrupted by a signal are retried; short reads continue where they stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      Fail("workbook " + name + " cannot be read: " + SysMessage(e));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // If the file shrank while being read, only the bytes actually read are kept.
  data.resize(done);
  return data;
}

// Writes next to the target and renames over it, so that the target is either
// the old or the complete new file.
void WriteFileReplacing(const std::filesystem::path& file, const std::string& bytes) {
  try {
    WriteFileAtomically(file, bytes, true);
  } catch (const FileWriteError& e) {
    // File errors become WorkbookError, so callers catch one type for every workbook failure.
    Fail(std::string("workbook ") + e.what());
  }
}

}  // namespace

// ==================================================================== Worksheet

Worksheet::Worksheet(Workbook* owner, std::string name)
    : owner_(owner), name_(std::move(name)), impl_(std::make_shared<Impl>()) {}

// 0-based index of the last row holding a cell, or -1 for an empty sheet.
int Worksheet::LastRow() const { return impl_->rows.empty() ? -1 : impl_->rows.rbegin()->first; }

int Worksheet::LastCol() const { return impl_->lastCol; }

namespace {

const Cell* FindCell(const SheetData& data, int col, int row) {
  const auto r = data.rows.find(row);
  if (r == data.rows.end()) return nullptr;
  const auto c = r->second.find(col);
  return c == r->second.end() ? nullptr : &c->second;
}

[[noreturn]] void ConversionFail(const std::string& sheet, int col, int row, const std::string& what) {
  Fail("sheet '" + sheet + "', cell " + CellName(col, row) + ": " + what);
}

}  // namespace

Worksheet::CellType Worksheet::TypeOf(int col, int row) const {
  CheckCell(name_, col, row);
  const Cell* cell = FindCell(*impl_, col, row);
  if (cell == nullptr) return CellType::Empty;
  // The variant index follows CellValue's order: double, int64, bool, string.
  switch (cell->value.index()) {
    case 0:
    case 1: return CellType::Number;
    case 2: return CellType::Boolean;
    default: return CellType::String;
  }
}

std::string Worksheet::AsString(int col, int row) const {
  CheckCell(name_, col, row);
  const Cell* cell = FindCell(*impl_, col, row);
  if (cell == nullptr) return std::string();
  // Both zeros print as "0", so a stored -0.0 does not show as "-0".
  if (const double* d = std::get_if<double>(&cell->value)) return *d == 0 ? std::string("0") : NumberText(*d);
  if (const int64_t* i = std::get_if<int64_t>(&cell->value)) return NumberText(*i);
  if (const bool* b = std::get_if<bool>(&cell->value)) return *b ? "TRUE" : "FALSE";
  return std::get<std::string>(cell->value);
}

int64_t Worksheet::AsInteger(int col, int row) const {
  CheckCell(name_, col, row);
  const Cell* cell = FindCell(*impl_, col, row);
  if (cell == nullptr) ConversionFail(name_, col, row, "empty cell is not an integer");
  if (const int64_t* i = std::get_if<int64_t>(&cell->value)) return *i;
  if (const bool* b = std::get_if<bool>(&cell->value)) return *b ? 1 : 0;
  // Only whole doubles within int64 convert: 3.0 gives 3, 3.5 fails, and -2^63 fits while 2^63
  // does not.
  if (const double* d = std::get_if<double>(&cell->value)) {
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(*d) || std::trunc(*d) != *d || *d < -9223372036854775808.0 || *d >= 9223372036854775808.0)
      ConversionFail(name_, col, row, NumberText(*d) + " is not an integer");
    return static_cast<int64_t>(*d);
  }
  const std::string& s = std::get<std::string>(cell->value);
  int64_t v = 0;
  // Text converts when, trimmed, it is a whole int64 number: " 42 " gives 42.
  if (!ParseInt64(Trim(s), v)) ConversionFail(name_, col, row, "'" + s + "' is not an integer");
  return v;
}

double Worksheet::AsFloat(int col, int row) const {
  CheckCell(name_, col, row);
  const Cell* cell = FindCell(*impl_, col, row);
  if (cell == nullptr) ConversionFail(name_, col, row, "empty cell is not a number");
  if (const double* d = std::get_if<double>(&cell->value)) return *d;
  // Integers beyond 2^53 in magnitude may round to the nearest double.
  if (const int64_t* i = std::get_if<int64_t>(&cell->value)) return static_cast<double>(*i);
  if (const bool* b = std::get_if<bool>(&cell->value)) return *b ? 1.0 : 0.0;
  const std::string& s = std::get<std::string>(cell->value);
  double v = 0;
  if (!ParseDouble(Trim(s), v)) ConversionFail(name_, col, row, "'" + s + "' is not a number");
  return v;
}

namespace {

// Creates the row and cell as needed and replaces any earlier value and format; lastCol only grows
// here.
void Put(SheetData& data, int col, int row, CellValue value, uint16_t format) {
  Row& cells = data.rows[row];
  Cell& cell = cells[col];
  cell.value = std::move(value);
  cell.format = format;
  data.lastCol = std::max(data.lastCol, col);
}

}  // namespace

void Worksheet::SetString(int col, int row, const std::string& value) {
  CheckCell(name_, col, row);
  // Every Set call stamps the current default format, replacing the format the cell had before.
  Put(*impl_, col, row, value, owner_->Data().defaultFormatId);
}

void Worksheet::SetInteger(int col, int row, int64_t value) {
  CheckCell(name_, col, row);
  Put(*impl_, col, row, value, owner_->Data().defaultFormatId);
}

void Worksheet::SetFloat(int col, int row, double value) {
  CheckCell(name_, col, row);
  Put(*impl_, col, row, value, owner_->Data().defaultFormatId);
}

void Worksheet::SetBoolean(int col, int row, bool value) {
  CheckCell(name_, col, row);
  Put(*impl_, col, row, value, owner_->Data().defaultFormatId);
}

void Worksheet::Clear(int col, int row) {
  CheckCell(name_, col, row);
  const auto r = impl_->rows.find(row);
  if (r == impl_->rows.end() || r->second.erase(col) == 0) return;
  if (r->second.empty()) impl_->rows.erase(r);
  // Removing a cell in the last column means rescanning every row: with cells at C1 and E2,
  // clearing E2 gives lastCol 2.
  if (col == impl_->lastCol) {
    impl_->lastCol = -1;
    for (const auto& [index, cells] : impl_->rows) impl_->lastCol = std::max(impl_->lastCol, cells.rbegin()->first);
  }
}

void Worksheet::SetColumnWidth(int col, double width) {
  // Row 0 is passed only so that CheckCell validates the column.
  CheckCell(name_, col, 0);
  if (!std::isfinite(width) || width < 0 || width > kMaxColumnWidth)
    Fail("sheet '" + name_ + "': column width " + NumberText(width) + " is outside 0..255");
  impl_->widths[col] = width;
}

std::optional<double> Worksheet::ColumnWidth(int col) const {
  CheckCell(name_, col, 0);
  const auto it = impl_->widths.find(col);
  if (it == impl_->widths.end()) return std::nullopt;
  return it->second;
}

std::string Worksheet::FormatOf(int col, int row) const {
  CheckCell(name_, col, row);
  const Cell* cell = FindCell(*impl_, col, row);
  if (cell == nullptr || cell->format == 0) return std::string();
  const auto& formats = owner_->Data().formats;
  // An id past the current formats gives an empty name rather than failing.
  return cell->format <= formats.size() ? formats[cell->format - 1u].name : std::string();
}

// ===================================================================== Workbook

Workbook::Workbook() : impl_(std::make_unique<Impl>()) { AppendSheet("Sheet1"); }

Workbook::~Workbook() = default;

// Each sheet points back at its workbook, so after a move every sheet is re-pointed at the new
// object; the moved-from workbook has no Impl and Data then fails.
Workbook::Workbook(Workbook&& other) noexcept : impl_(std::move(other.impl_)) {
  if (impl_)
    for (auto& sheet : impl_->sheets) sheet->owner_ = this;
}

Workbook& Workbook::operator=(Workbook&& other) noexcept {
  if (this != &other) {
    impl_ = std::move(other.impl_);
    if (impl_)
      for (auto& sheet : impl_->sheets) sheet->owner_ = this;
  }
  return *this;
}

// Every public entry point goes through here, which is where use after a move is detected.
Workbook::Impl& Workbook::Data() const {
  if (!impl_) Fail("workbook used after it was moved from");
  return *impl_;
}

// Sheets are held by unique_ptr, so references returned by Sheet stay valid when the vector grows.
// The name is not checked here; AddSheet does that.
Worksheet& Workbook::AppendSheet(std::string name) {
  Impl& d = Data();
  d.sheets.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, std::move(name))));
  return *d.sheets.back();
}

Workbook Workbook::Open(const std::filesystem::path& file) {
  const std::string bytes = ReadWholeFile(file);
  Workbook wb;
  // The constructor's default "Sheet1" is removed so that only the file's sheets remain.
  wb.impl_->sheets.clear();
  wb.Load(bytes, "'" + file.string() + "'");
  return wb;
}

Workbook Workbook::OpenMemory(const std::string& bytes) {
  // Files get this check in ReadWholeFile; memory input is checked here.
  if (bytes.size() > kMaxFileBytes) FailLimit("workbook (in memory) is too large (over " + MiB(kMaxFileBytes) + ")");
  Workbook wb;
  wb.impl_->sheets.clear();
  wb.Load(bytes, "(in memory)");
  return wb;
}

// Reads in order: package relationships, the main part, its relationships, shared strings, styles,
// then each sheet. Shared strings and styles must be ready first, because cells refer to them by
// index.
void Workbook::Load(const std::string& bytes, const std::string& source) {
  Impl& d = Data();
  ZipReader zip(bytes, source);

  // The package names its main part; a package without relationships is read
  // from the usual place.
  std::string workbookPart = "xl/workbook.xml";
  const auto packageRels = ReadRels(zip, "");
  // Without a package relationship of that type, the usual part name is kept.
  if (const Relationship* main = FindRelOfType(packageRels, "/officeDocument")) workbookPart = main->target;
  if (!zip.Has(workbookPart))
    Fail("workbook " + source + " is not an .xlsx workbook (no part '" + workbookPart + "')");
  const auto rels = ReadRels(zip, workbookPart);

  std::vector<std::string> sharedStrings;
  {
    const Relationship* rel = FindRelOfType(rels, "/sharedStrings");
    // Without a relationship the part next to the workbook is tried; a workbook without shared
    // strings is valid, but its "s" cells then fail.
    const std::string part = rel ? rel->target : PartDir(workbookPart) + "sharedStrings.xml";
    if (zip.Has(part)) {
      std::string xml = zip.Read(part);
      pugi::xml_document doc;
      ParseXml(doc, xml, source, part);
      for (pugi::xml_node si = Child(doc, "sst").first_child(); si; si = si.next_sibling())
        if (Is(si, "si")) sharedStrings.push_back(RichText(si));
    }
  }

  std::vector<uint16_t> xfFormat;
  {
    const Relationship* rel = FindRelOfType(rels, "/styles");
    const std::string part = rel ? rel->target : PartDir(workbookPart) + "styles.xml";
    if (zip.Has(part)) {
      const StyleInfo styles = ReadStyles(zip, part);
      std::vector<uint16_t> namedToId;
      // Named styles become formats after those already present, with ids equal to their index +
      // 1.
      for (const Format& f : styles.named) {
        d.formats.push_back(f);
        namedToId.push_back(static_cast<uint16_t>(d.formats.size()));
      }
      // Maps each cellXfs index to a format id, 0 where the cell format has no named style.
      for (int named : styles.xfToNamed) xfFormat.push_back(named < 0 ? 0 : namedToId[static_cast<size_t>(named)]);
    }
  }

  std::string workbookXml = zip.Read(workbookPart);
  pugi::xml_document doc;
  ParseXml(doc, workbookXml, source, workbookPart);
  const pugi::xml_node sheets = Child(Child(doc, "workbook"), "sheets");
  for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
    if (!Is(s, "sheet")) continue;
    const std::string name = s.attribute("name").value();
    // Each sheet finds its part through its relationship id; the name from the file is taken as it
    // is, without CheckSheetName.
    const std::string id = RelIdAttr(s).value();
    const auto rel = rels.find(id);
    if (rel == rels.end()) Fail("workbook " + source + ": sheet '" + name + "' has no part");
    if (d.sheets.size() >= static_cast<size_t>(limits::WorkbookSheets))
      FailLimit("workbook " + source + " has more than " + std::to_string(limits::WorkbookSheets) + " sheets");
    Worksheet& sheet = AppendSheet(name);
    if (!EndsWith(rel->second.type, "/worksheet")) continue;  // chart or dialog sheet: kept empty
    std::string xml = zip.Read(rel->second.target);
    const SheetReadContext ctx{source, name, sharedStrings, xfFormat};
    ReadSheet(ctx, xml, rel->second.target, *sheet.impl_);
  }
  // Reached only when the workbook lists no sheet at all.
  if (d.sheets.empty()) Fail("workbook " + source + " has no worksheets");
}

std::string Workbook::SaveToMemory() const {
  const Impl& d = Data();
  if (d.sheets.empty()) Fail("workbook without sheets cannot be written");
  SharedStrings sst;
  std::vector<std::string> sheetXml;
  sheetXml.reserve(d.sheets.size());
  // Sheets are rendered first so that the shared string table is complete before its XML is
  // produced; only the first sheet is marked selected.
  for (size_t i = 0; i < d.sheets.size(); ++i) sheetXml.push_back(SheetXml(*d.sheets[i]->impl_, i == 0, sst));
  const size_t n = d.sheets.size();

  std::string types = kXmlDecl;
  types +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  for (size_t i = 1; i <= n; ++i)
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
  types +=
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      "<Override PartName=\"/xl/sharedStrings.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
      "</Types>";

  std::string rootRels = kXmlDecl;
  rootRels += "<Relationships xmlns=\"";
  rootRels += kNsPkgRel;
  rootRels += "\"><Relationship Id=\"rId1\" Type=\"";
  rootRels += kNsRel;
  rootRels += "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

  std::string workbook = kXmlDecl;
  workbook += "<workbook xmlns=\"";
  workbook += kNsMain;
  workbook += "\" xmlns:r=\"";
  workbook += kNsRel;
  workbook += "\"><bookViews><workbookView activeTab=\"0\"/></bookViews><sheets>";
  // Sheet k, counting from 1, gets sheetId k and relationship id rIdk; with two sheets, styles are
  // rId3 and shared strings rId4.
  for (size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i + 1);
    workbook += "<sheet name=\"" + XmlAttr(d.sheets[i]->Name()) + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
  }
  workbook += "</sheets></workbook>";

  std::string workbookRels = kXmlDecl;
  workbookRels += "<Relationships xmlns=\"";
  workbookRels += kNsPkgRel;
  workbookRels += "\">";
  for (size_t i = 1; i <= n; ++i)
    workbookRels += "<Relationship Id=\"rId" + std::to_string(i) + "\" Type=\"" + kNsRel +
                    "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i) + ".xml\"/>";
  workbookRels += "<Relationship Id=\"rId" + std::to_string(n + 1) + "\" Type=\"" + kNsRel +
                  "/styles\" Target=\"styles.xml\"/>";
  workbookRels += "<Relationship Id=\"rId" + std::to_string(n + 2) + "\" Type=\"" + kNsRel +
                  "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  workbookRels += "</Relationships>";

  std::vector<std::pair<std::string, std::string>> parts;
  parts.reserve(n + 6);
  // Content types go first in the archive, ahead of the parts they describe.
  parts.emplace_back("[Content_Types].xml", std::move(types));
  parts.emplace_back("_rels/.rels", std::move(rootRels));
  parts.emplace_back("xl/workbook.xml", std::move(workbook));
  parts.emplace_back("xl/_rels/workbook.xml.rels", std::move(workbookRels));
  parts.emplace_back("xl/styles.xml", StylesXml(d.formats));
  parts.emplace_back("xl/sharedStrings.xml", sst.Xml());
  for (size_t i = 0; i < n; ++i)
    parts.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", std::move(sheetXml[i]));
  return ZipParts(parts);
}

void Workbook::Save(const std::filesystem::path& file) const { WriteFileReplacing(file, SaveToMemory()); }

int Workbook::SheetCount() const { return static_cast<int>(Data().sheets.size()); }

Worksheet& Workbook::Sheet(int index) {
  Impl& d = Data();
  if (index < 0 || static_cast<size_t>(index) >= d.sheets.size())
    Fail("sheet index " + std::to_string(index) + " is out of range (" + std::to_string(d.sheets.size()) +
         " sheets)");
  return *d.sheets[static_cast<size_t>(index)];
}

// The const form reuses the non-const one, and with it the range check.
const Worksheet& Workbook::Sheet(int index) const { return const_cast<Workbook*>(this)->Sheet(index); }

int Workbook::FindSheet(const std::string& name) const {
  const Impl& d = Data();
  for (size_t i = 0; i < d.sheets.size(); ++i)
    if (EqualNoCase(d.sheets[i]->Name(), name)) return static_cast<int>(i);
  return -1;
}

int Workbook::AddSheet(const std::string& name) {
  CheckSheetName(name);
  // Names differing only in ASCII case count as the same sheet.
  if (FindSheet(name) >= 0) Fail("a sheet named '" + name + "' already exists");
  AppendSheet(name);
  return SheetCount() - 1;
}

void Workbook::RenameSheet(int index, const std::string& name) {
  Worksheet& sheet = Sheet(index);
  CheckSheetName(name);
  const int other = FindSheet(name);
  // The sheet's own index is allowed, so a case-only rename such as "data" to "Data" is accepted.
  if (other >= 0 && other != index) Fail("a sheet named '" + name + "' already exists");
  sheet.name_ = name;
}

void Workbook::AddBoldFormat(const std::string& name, uint32_t fillRgb) {
  Impl& d = Data();
  if (name.empty()) Fail("format name must not be empty");
  for (unsigned char ch : name)
    if (ch < 0x20) Fail("format name '" + name + "' contains a control character");
  // Colours must fit in 24 bits as 0xRRGGBB; an alpha byte is not accepted.
  if (fillRgb > 0xFFFFFF) Fail("fill colour " + std::to_string(fillRgb) + " is not an RGB value (0xRRGGBB)");
  for (Format& f : d.formats) {
    // An existing format is updated in place and keeps its id, so cells already using it take the
    // new bold and fill.
    if (f.name == name) {
      f.bold = true;
      f.fillRgb = fillRgb;
      return;
    }
  }
  // Only new names count against the limit; updating an existing one always succeeds.
  if (d.formats.size() >= kMaxFormats) Fail("too many cell formats");
  d.formats.push_back(Format{name, true, fillRgb});
}

bool Workbook::HasFormat(const std::string& name) const {
  const Impl& d = Data();
  return std::any_of(d.formats.begin(), d.formats.end(), [&](const Format& f) { return f.name == name; });
}

// Affects cells written from now on; cells already written keep their format. An empty name turns
// the default off.
void Workbook::SetDefaultFormat(const std::string& name) {
  Impl& d = Data();
  if (name.empty()) {
    d.defaultFormat.clear();
    d.defaultFormatId = 0;
    return;
  }
  for (size_t i = 0; i < d.formats.size(); ++i) {
    if (d.formats[i].name == name) {
      d.defaultFormat = name;
      d.defaultFormatId = static_cast<uint16_t>(i + 1);
      return;
    }
  }
  // The name must already exist, as added by AddBoldFormat or read from a loaded workbook.
  Fail("no cell format named '" + name + "'");
}

const std::string& Workbook::DefaultFormat() const { return Data().defaultFormat; }

}  // namespace sm
