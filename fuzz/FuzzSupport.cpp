/*
 * Supplies what the fuzz targets share: a per-process working folder, file helpers, a small field
 * layout, a reader that turns input bytes into values, and a writer of uncompressed zip archives.
 * Home creates the folder on first use, points the project directory, the current folder and the
 * library's event log into it, and registers its removal at exit. LogDir goes through Home, so any
 * call to it sets the folder up. Bytes hands out values by taking bytes from its input, so the
 * results depend on the order of calls. ZipWriter collects entries through Add and builds the
 * archive in Finish.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <system_error>

#include "core/UoInit.h"
#include "core/UoLog.h"

namespace fs = std::filesystem;

// Fontconfig, which cairo asks for its fonts when a panel is drawn, keeps
// its parsed configuration for the life of the process (about 1 KB, the same
// after one picture or fifty). The leak checker passes over what that
// library holds; everything else is checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace smfuzz {

// Read once per process, so setting or clearing the variable later has no effect.
bool Verbose() {
  static const bool verbose = std::getenv("SMFUZZ_VERBOSE") != nullptr;
  return verbose;
}

namespace {

fs::path& HomePath() {
  static fs::path home;
  return home;
}

// Runs at exit. With verbose output the folder stays for inspection. Otherwise the process first
// moves to the temp folder so it is not standing in the folder it removes, and errors are
// swallowed through ec.
void RemoveHome() {
  if (Verbose()) {
    std::fprintf(stderr, "working folder kept: %s\n", HomePath().c_str());
    return;
  }
  std::error_code ec;
  fs::current_path(fs::temp_directory_path(ec), ec);
  fs::remove_all(HomePath(), ec);
}

}  // namespace

const fs::path& Home() {
  fs::path& home = HomePath();
  if (!home.empty()) return home;
  // The name joins the pid and a random number. There are up to 100 tries, because
  // create_directory returns false when the name already exists; after that the process aborts.
  std::random_device rd;
  for (int attempt = 0; attempt < 100 && home.empty(); ++attempt) {
    const fs::path p = fs::temp_directory_path() / ("smfuzz-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) home = p;
  }
  if (home.empty()) {
    std::fprintf(stderr, "fuzz: cannot create a working folder\n");
    std::abort();
  }
  // The folder and the environment variable are set before the current folder and the event log.
  // LogDir calls Home again, which returns at once because home is no longer empty.
  fs::create_directories(home / "log" / "qvelt");
  setenv("projectdir", home.c_str(), 1);
  fs::current_path(home);
  sm::WorkingDirectories().Log = LogDir();
  sm::eventlog::Start(LogDir(), "SmDSMX01");
  std::atexit(RemoveHome);
  return home;
}

fs::path LogDir() { return Home() / "log" / "qvelt"; }

sm::TFieldLayout SmallLayout(int nw, int nh, int nz) {
  sm::TFieldLayout L;
  L.nw = nw;
  L.nh = nh;
  L.nz = nz;
  L.dz = 10;
  L.Width = 440;
  L.Height = 200;
  // The length follows from the spacing: nz = 5 with dz 10 gives 40, and nz = 1 gives 0.
  L.Length = L.dz * (nz - 1);
  L.Level = 100;
  L.CasterLength = L.Length;
  return L;
}

// Any old file is truncated. The result is false when opening or writing failed.
bool WriteFile(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened yields an empty string.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Bytes -------------------------------------------------------------------

int64_t Bytes::Range(int64_t lo, int64_t hi) {
  // Both bounds are inclusive, and hi <= lo returns lo without taking any bytes. A span wider than
  // 32 bits draws a second word for the high half. The full 64-bit span uses v unreduced, since
  // span + 1 would wrap to 0. Example: Range(3, 7) with a raw word of 12 gives 3 + 12 % 5 = 5.
  if (hi <= lo) return lo;
  const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
  uint64_t v = Raw<uint32_t>();
  if (span > 0xFFFFFFFFull) v |= static_cast<uint64_t>(Raw<uint32_t>()) << 32;
  return static_cast<int64_t>(static_cast<uint64_t>(lo) + (span == UINT64_MAX ? v : v % (span + 1)));
}

double Bytes::Hostile() {
  static constexpr double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::infinity(),
                                        -std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::max(),
                                        -std::numeric_limits<double>::max(),
                                        std::numeric_limits<double>::denorm_min(),
                                        -0.0,
                                        0.0,
                                        -1.0,
                                        1e-300,
                                        1e300,
                                        2147483648.0,
                                        -2147483649.0,
                                        1.0,
                                        100.0,
                                        1550.0};
  // Bytes 0–63 pick a special value and 64–127 take raw bits. The rest give a 16-bit integer times
  // 10^(how % 7 − 2), a factor from 0.01 to 10000. For example, how = 200 gives 200 % 7 = 4, a
  // factor of 100.
  const uint8_t how = U8();
  if (how < 64) return kSpecial[how % std::size(kSpecial)];
  if (how < 128) return Raw<double>();
  // A plausible value, scaled.
  return static_cast<double>(Raw<int16_t>()) * std::pow(10.0, static_cast<int>(how % 7) - 2);
}

int32_t Bytes::HostileInt() {
  static constexpr int32_t kSpecial[] = {0, -1, 1, 2, 3, 5, 19, 20, 21, 100, 1000, 65535,
                                         std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  const uint8_t how = U8();
  // Half the byte values pick from the table; the other half take raw bits.
  if (how < 128) return kSpecial[how % std::size(kSpecial)];
  return Raw<int32_t>();
}

std::string Bytes::Str(std::size_t most) {
  // The length is drawn first and then clipped to what is left, so a short input gives a shorter
  // string instead of reading past its end.
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(Range(0, static_cast<int64_t>(most))), n_);
  std::string s(reinterpret_cast<const char*>(p_), k);
  p_ += k;
  n_ -= k;
  return s;
}

std::string Bytes::Rest() {
  std::string s(reinterpret_cast<const char*>(p_), n_);
  p_ += n_;
  n_ = 0;
  return s;
}

// ---- ZipWriter -----------------------------------------------------------------

namespace {

uint32_t Crc32(std::string_view data) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Computes a table-driven CRC-32 with inversion before and after, which is the checksum the zip
  // format records.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

void ZipWriter::Add(const std::string& name, std::string_view data) {
  const uint32_t crc = Crc32(data);
  const auto size = static_cast<uint32_t>(data.size());
  // The local header's offset is stored in the central record. Because these fields are 32 bits
  // wide, sizes and offsets must stay below 4 GiB.
  const auto offset = static_cast<uint32_t>(out_.size());
  Put32(out_, 0x04034b50);
  Put16(out_, 20);  // version needed
  Put16(out_, 0);   // flags
  Put16(out_, 0);   // stored
  Put16(out_, 0);   // time
  Put16(out_, 0x21);  // date 1980-01-01
  Put32(out_, crc);
  Put32(out_, size);
  Put32(out_, size);
  Put16(out_, static_cast<uint32_t>(name.size()));
  Put16(out_, 0);
  out_ += name;
  out_.append(data);

  // Each entry also gets a central directory record, kept apart and appended after all local
  // entries by Finish.
  Put32(central_, 0x02014b50);
  Put16(central_, 20);  // made by
  Put16(central_, 20);  // needed
  Put16(central_, 0);
  Put16(central_, 0);
  Put16(central_, 0);
  Put16(central_, 0x21);
  Put32(central_, crc);
  Put32(central_, size);
  Put32(central_, size);
  Put16(central_, static_cast<uint32_t>(name.size()));
  Put16(central_, 0);  // extra
  Put16(central_, 0);  // comment
  Put16(central_, 0);  // disk
  Put16(central_, 0);  // internal attributes
  Put32(central_, 0);  // external attributes
  Put32(central_, offset);
  central_ += name;
  ++entries_;
}

std::string ZipWriter::Finish() {
  // Works on a copy, so Add may still be used and Finish called again. The end record gives the
  // entry count twice, then the directory's size and its offset.
  std::string zip = out_;
  const auto cdOffset = static_cast<uint32_t>(zip.size());
  zip += central_;
  Put32(zip, 0x06054b50);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, entries_);
  Put16(zip, entries_);
  Put32(zip, static_cast<uint32_t>(central_.size()));
  Put32(zip, cdOffset);
  Put16(zip, 0);
  return zip;
}

}  // namespace smfuzz
