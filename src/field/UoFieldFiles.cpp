// The field's files in the log directory: the binary enthalpy restart file,
// the numbered binary temperature files, the text dump and its reader, the
// enthalpy file by layers and the results CSV.
//
// Binary files: three little-endian Int32 (nw, nh, nz), then the doubles.
// Files are written to a temporary name beside the target and renamed over
// it once complete, so a failed write never leaves a truncated file in place
// of a good one.
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/UoLog.h"
#include "field/UoTempField.h"
#include "platform/DelphiFormat.h"
#include "platform/FileWrite.h"
#include "platform/Limits.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// The field files have one writer each: a fixed temporary name beside them.
class AtomicFile : public AtomicFileWriter {
 public:
  // Passes the fixed temporary-name choice, so two writers aimed at the same target at the same
  // time would share one temporary file.
  explicit AtomicFile(const fs::path& target) : AtomicFileWriter(target, false, TempName::Fixed) {}
};

// Casts to unsigned before shifting so that negative values shift cleanly, and emits the lowest
// byte first: 258 becomes bytes 02 01 00 00.
void PutInt32(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
}

// Inverse of PutInt32: reads four bytes, lowest first, so the caller must supply at least four
// readable bytes.
int32_t GetInt32(const unsigned char* p) {
  const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(u);
}

// Folds p[7] down to p[0] so that p[0] ends up as the lowest byte, giving the same value on any
// host byte order before the bits are reinterpreted as a double.
double GetDouble(const unsigned char* p) {
  uint64_t u = 0;
  for (int b = 7; b >= 0; --b) u = u << 8 | p[b];
  return std::bit_cast<double>(u);
}

// Always 12 bytes, which is what ReadEntalphiBLOB reads back and counts in its expected size.
std::string HeaderBytes(int nw, int nh, int nz) {
  std::string h;
  PutInt32(h, nw);
  PutInt32(h, nh);
  PutInt32(h, nz);
  return h;
}

// Writes n doubles little-endian.
void WriteDoubles(AtomicFile& f, const double* v, std::size_t n) {
  // On a little-endian host the doubles already have the file's byte layout and are written as one
  // block; otherwise each value's bits are emitted lowest byte first.
  if constexpr (std::endian::native == std::endian::little) {
    f.Write(v, n * sizeof(double));
  } else {
    std::string buf;
    buf.reserve(n * 8);
    for (std::size_t e = 0; e < n; ++e) {
      const auto u = std::bit_cast<uint64_t>(v[e]);
      for (int b = 0; b < 8; ++b) buf.push_back(static_cast<char>((u >> (8 * b)) & 0xFF));
    }
    f.Write(buf);
  }
}

void WriteBinaryField(const fs::path& path, int nw, int nh, int nz, const double* values) {
  AtomicFile f(path);
  f.Write(HeaderBytes(nw, nh, nz));
  // The count is multiplied in size_t so that a large mesh cannot overflow int; values must hold
  // at least nw*nh*nz doubles.
  WriteDoubles(f, values,
               static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * static_cast<std::size_t>(nz));
  f.Commit();
}

// Splits on '\n' and drops one trailing '\r': "a\r\nb\n" gives {"a","b"}. A final newline adds no
// empty line, inner blank lines stay as empty strings, and empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// Needs exactly three tokens, so "5 5" and "5 5 5 5" both fail. Each token is parsed as 64-bit and
// range-checked before it is narrowed to int.
bool ParseInts(const std::string& line, int (&v)[3]) {
  const auto t = Tokens(line);
  if (t.size() != 3) return false;
  for (int n = 0; n < 3; ++n) {
    int64_t x = 0;
    if (!TryStrToInt(t[static_cast<std::size_t>(n)], x) || x < INT32_MIN || x > INT32_MAX) return false;
    v[n] = static_cast<int>(x);
  }
  return true;
}

// One line of nw numbers: separated by blanks, or in fields of 7 characters
// as the dump writes them (wide numbers may touch their neighbour).
bool ParseRow(const std::string& line, int nw, double* out) {
  // Blank-separated tokens are tried first; if their count differs from nw, for example when
  // 1234.5 and -1234.5 run together as one token, the line is read as fixed 7-character fields.
  const auto t = Tokens(line);
  if (static_cast<int>(t.size()) == nw) {
    for (int i = 0; i < nw; ++i)
      if (!TryStrToFloat(t[static_cast<std::size_t>(i)], out[i]) || !std::isfinite(out[i])) return false;
    return true;
  }
  std::string s = line;
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  // After trailing blanks are stripped, the fixed-width form must be exactly nw*7 characters long:
  // nw = 3 needs 21.
  if (s.size() != static_cast<std::size_t>(nw) * 7) return false;
  for (int i = 0; i < nw; ++i)
    if (!TryStrToFloat(std::string_view(s).substr(static_cast<std::size_t>(i) * 7, 7), out[i]) ||
        !std::isfinite(out[i]))
      return false;
  return true;
}

}  // namespace

// ---- names ---------------------------------------------------------------

fs::path TTemperatureFile::EnthalpyFilePath() const { return WorkingDirectories().Log / ("EEEX" + Strand() + ".BIN"); }

fs::path TTemperatureFile::TemperatureFilePath() const {
  return WorkingDirectories().Log / ("Temperature" + Strand() + "_" + FormatInt(cislovypoctu, 0, 8) + ".BIN");
}

fs::path TTemperatureFile::TextFilePath() const { return WorkingDirectories().Log / ("TTTX" + Strand() + ".DAT"); }

fs::path TTemperatureFile::EnthalpyByLayerFilePath() const {
  return WorkingDirectories().Log / ("EEEX" + Strand() + "_KJI.BIN");
}

// Only the file-name part of FileNameVysledky is used, with up to two extensions removed:
// "run.dat.txt" becomes "run.CSV" and "a.b.c.d" becomes "a.b.CSV". An empty name gives an empty
// path, which WriteFileCSV takes as nothing to write.
fs::path TTemperatureFile::ResultsCsvPath() const {
  fs::path name = fs::path(FileNameVysledky).filename();
  if (name.empty()) return {};
  for (int n = 0; n < 2 && name.has_extension(); ++n) name = name.stem();
  name += ".CSV";
  return WorkingDirectories().Log / name;
}

// ---- enthalpy restart file ---------------------------------------------

void TTemperatureFile::InitEnt(double iEnt) {
  if (!Allocated()) return;
  for (int i = 0; i < iek; ++i)
    for (int j = 0; j < jek; ++j) std::fill_n(&FEnt[EntIndex(i, j, 0)], kk, iEnt);
}

void TTemperatureFile::WriteEntalphiBLOB() {
  // Failures, including a missing buffer, are logged as error 451 and not passed on to the caller.
  try {
    if (!EntalphiBLOB) throw std::logic_error("no field");
    WriteBinaryField(EnthalpyFilePath(), iek, jek, kk, EntalphiBLOB.get());
  } catch (...) {
    LogModelEvent(KindError, 451, "I/O Error write entalphi field");
  }
}

void TTemperatureFile::ReadEntalphiBLOB(double iEnt) {
  const fs::path path = EnthalpyFilePath();
  std::error_code ec;
  // A missing file, a failed existence check or an unallocated field leads to the uniform start
  // without a warning.
  if (!Allocated() || !fs::exists(path, ec)) {
    InitEnt(iEnt);
    return;
  }
  // Every rejection logs warning 452 and leaves a uniform field, never a partly loaded one.
  auto refuse = [&](const std::string& why) {
    LogModelEvent(KindWarning, 452,
                  "Stored enthalpy field " + path.filename().string() + " not used (" + why + "), uniform start");
    InitEnt(iEnt);
  };
  const std::size_t n = FlatSize();
  // A 12-byte header plus 8 bytes per node: 10 x 20 x 100 nodes make 20000 values, so 160012
  // bytes.
  const uintmax_t expected = 12 + static_cast<uintmax_t>(n) * 8;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return refuse("unreadable");

  std::ifstream in(path, std::ios::binary);
  unsigned char header[12];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return refuse("unreadable");
  const int fw = GetInt32(header), fh = GetInt32(header + 4), fz = GetInt32(header + 8);
  // The header is checked before the size so that a mesh mismatch is reported as such; the size
  // check then rejects files with a correct header that are truncated or have trailing bytes.
  if (fw != iek || fh != jek || fz != kk)
    return refuse("mesh " + std::to_string(fw) + " x " + std::to_string(fh) + " x " + std::to_string(fz) +
                  ", field " + std::to_string(iek) + " x " + std::to_string(jek) + " x " + std::to_string(kk));
  if (size != expected)
    return refuse("size " + std::to_string(size) + " bytes, expected " + std::to_string(expected));

  // The whole payload is decoded and checked for finite values in a temporary before LoadField
  // runs, so one NaN anywhere rejects the entire file.
  std::vector<unsigned char> raw(n * 8);
  if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size())))
    return refuse("unreadable");
  std::vector<double> values(n);
  for (std::size_t e = 0; e < n; ++e) {
    values[e] = GetDouble(&raw[e * 8]);
    if (!std::isfinite(values[e])) return refuse("invalid value");
  }
  LoadField(nullptr, values.data());
}

void TTemperatureFile::WriteTemperatureBLOB() {
  try {
    if (!TemperatureBLOB) throw std::logic_error("no field");
    WriteBinaryField(TemperatureFilePath(), iek, jek, kk, TemperatureBLOB.get());
  } catch (...) {
    LogModelEvent(KindError, 450, "I/O Error write temperature field");
  }
}

void TTemperatureFile::WriteFileEntalpie() {
  // Unlike the restart and temperature writers, this one throws to the caller instead of logging.
  if (!Allocated()) throw std::logic_error("no field");
  std::vector<double> values;
  values.reserve(FlatSize());
  // k is the outer loop and i the inner, so the file holds one layer per strand slice, with width
  // running fastest inside each layer.
  for (int k = 0; k < kk; ++k)
    for (int j = 0; j < jek; ++j)
      for (int i = 0; i < iek; ++i) values.push_back(EntAt(i, j, k));
  AtomicFile f(EnthalpyByLayerFilePath());
  f.Write(HeaderBytes(iek, jek, kk));
  WriteDoubles(f, values.data(), values.size());
  f.Commit();
}

// ---- text files ------------------------------------------------------------

void TTemperatureFile::WriteFileTXT(double castLength, double castTime, double dw, double dh, double dz) {
  if (!Allocated()) throw std::logic_error("no field");
  std::string out;
  // A capacity hint: each slice has a 12-character position plus CRLF (14), and jek rows of 7*iek
  // characters plus CRLF; 200 covers the three header lines.
  out.reserve(static_cast<std::size_t>(kk) * (14 + static_cast<std::size_t>(jek) * (7 * iek + 2)) + 200);
  // ParseFieldText does not read this line; it looks for the node counts on the second line, or on
  // the third.
  out += FormatFixed(castLength, 15, 1) + " " + FormatFixed(castTime, 15, 1) + " " + FormatInt(cislovypoctu, 15) + CRLF;
  out += FormatInt(iek, 5) + FormatInt(jek, 5) + FormatInt(kk, 5) + CRLF;
  out += FormatFixed(dw, 12, 5) + FormatFixed(dh, 12, 5) + FormatFixed(dz, 12, 5) + CRLF;
  for (int k = 0; k < kk; ++k) {
    out += FormatFixed(k * dz, 12, 5) + CRLF;
    for (int j = 0; j < jek; ++j) {
      // 1500.0 fills six of its seven characters, while -1234.5 fills all seven and touches its
      // neighbour, which ParseRow reads back by fixed fields.
      for (int i = 0; i < iek; ++i) out += FormatFixed(Temperature3D(i, j, k), 7, 1);
      out += CRLF;
    }
  }
  AtomicFile f(TextFilePath());
  f.Write(out);
  f.Commit();
}

void TTemperatureFile::WriteFileCSV() {
  const fs::path path = ResultsCsvPath();
  if (path.empty()) return;
  std::error_code ec;
  // A failed existence check counts as a new file, which gets an extra leading CRLF; every call
  // appends one CRLF after that.
  const bool existed = fs::exists(path, ec);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) throw std::runtime_error("cannot open " + path.string());
  if (!existed) out << CRLF;
  out << CRLF;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

TFieldText TTemperatureFile::ParseFieldText(const fs::path& file) {
  // The whole file is read into memory and split into lines before parsing.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file.string());
  std::ostringstream buf;
  buf << in.rdbuf();
  const auto lines = SplitLines(buf.str());
  auto fail = [&](const std::string& why) -> TFieldText {
    throw std::runtime_error(file.filename().string() + ": " + why);
  };

  TFieldText t;
  int counts[3] = {0, 0, 0};
  std::size_t at = 0;
  // Counts are taken from the second line, else the third; the line right after them must hold the
  // three spacings.
  if (lines.size() > 1 && ParseInts(lines[1], counts))
    at = 2;
  else if (lines.size() > 2 && ParseInts(lines[2], counts))
    at = 3;
  else
    return fail("no node counts");
  t.nw = counts[0];
  t.nh = counts[1];
  t.nz = counts[2];
  if (lines.size() <= at) return fail("no spacings");
  const auto sp = Tokens(lines[at++]);
  double d[3] = {0, 0, 0};
  if (sp.size() != 3) return fail("no spacings");
  for (int e = 0; e < 3; ++e)
    if (!TryStrToFloat(sp[static_cast<std::size_t>(e)], d[e])) return fail("bad spacings");
  t.dw = d[0];
  t.dh = d[1];
  t.dz = d[2];
  // Every geometric value is checked before anything is sized or placed by it.
  if (const char* fault = limits::MeshFault(t.nw, t.nh, t.nz, t.dw, t.dh, t.dz))
    return fail(std::string(fault) + " (" + std::to_string(t.nw) + " x " + std::to_string(t.nh) + " x " +
                std::to_string(t.nz) + " nodes, " + FloatToStr(t.dw) + " x " + FloatToStr(t.dh) + " x " +
                FloatToStr(t.dz) + " mm)");
  // The product is taken in size_t only after MeshFault has accepted the counts.
  const std::size_t n = static_cast<std::size_t>(t.nw) * static_cast<std::size_t>(t.nh) * static_cast<std::size_t>(t.nz);
  // Each slice takes nh + 1 lines; the file must hold them all.
  if (lines.size() < at + (static_cast<std::size_t>(t.nh) + 1) * static_cast<std::size_t>(t.nz))
    return fail("file too short");

  t.T.assign(n, 0.0);
  std::vector<double> row(static_cast<std::size_t>(t.nw));
  for (int k = 0; k < t.nz; ++k) {
    // Skips the slice-position line that WriteFileTXT writes before each slice; its value is not
    // checked.
    ++at;  // the line before each slice
    for (int j = 0; j < t.nh; ++j, ++at) {
      // at + 1 turns the zero-based index into the one-based line number shown in the message.
      if (!ParseRow(lines[at], t.nw, row.data()))
        return fail("bad values in line " + std::to_string(at + 1));
      // Stored with k fastest: index = (i*nh + j)*nz + k, so with nh = 3 and nz = 4 the node i=1,
      // j=2, k=0 lands at 20.
      for (int i = 0; i < t.nw; ++i)
        t.T[(static_cast<std::size_t>(i) * static_cast<std::size_t>(t.nh) + static_cast<std::size_t>(j)) *
                static_cast<std::size_t>(t.nz) +
            static_cast<std::size_t>(k)] = row[static_cast<std::size_t>(i)];
    }
  }
  return t;
}

}  // namespace sm
