/*
 * Small Linux process and system helpers: environment lookup with nested $VAR expansion, choice of
 * the temporary directory, the executable and its arguments read from /proc/self, a file writer
 * built on plain system calls, per-thread CPU and monotonic clocks, and a UTF-16 to UTF-8
 * converter. The functions do not depend on each other and keep no state. They report failure by
 * empty values, zero or false.
 */
#include "platform/SysInfo.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace sm::sys {

namespace fs = std::filesystem;

namespace {
// Replaces each $NAME (letters, digits, underscore) or ${NAME} with that variable's value, itself
// expanded, and drops undefined names. Nesting stops after five levels, so a self-referencing
// variable ends. With HOME=/h, "${HOME}/x" gives "/h/x".
std::string Expand(const std::string& value, int depth) {
  if (depth > 4) return value;
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '$' && i + 1 < value.size()) {
      size_t j = i + 1;
      std::string name;
      if (value[j] == '{') {
        const auto close = value.find('}', j);
        // A ${ with no closing brace is kept literally: the $ is copied and the scan goes on at
        // the brace.
        if (close == std::string::npos) {
          out += value[i];
          continue;
        }
        name = value.substr(j + 1, close - j - 1);
        j = close + 1;
      } else {
        while (j < value.size() && (std::isalnum(static_cast<unsigned char>(value[j])) || value[j] == '_')) name += value[j++];
      }
      // A $ followed by no name, as in "$-" or "${}", stays a literal $.
      if (name.empty()) {
        out += value[i];
        continue;
      }
      const char* v = std::getenv(name.c_str());
      if (v) out += Expand(v, depth + 1);
      // Resumes after the name; the loop's ++i lands on j.
      i = j - 1;
    } else {
      out += value[i];
    }
  }
  return out;
}
}  // namespace

std::optional<std::string> GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return Expand(v, 0);
}

fs::path TempDirectory() {
  const char* t = std::getenv("TMPDIR");
  // TMPDIR is used only when it is set, non-empty and an existing directory. Otherwise the
  // library's choice is used, and /tmp when that fails.
  if (t && *t && DirectoryExists(t)) return fs::path(t);
  std::error_code ec;
  auto p = fs::temp_directory_path(ec);
  if (ec) return fs::path("/tmp");
  return p;
}

fs::path ExecutablePath() {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return p;
}

std::string ExecutableName() { return ExecutablePath().stem().string(); }

std::string CommandLineParameters() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string out;
  // /proc/self/cmdline holds the arguments, each ended by a NUL. The first is the program and is
  // skipped, so "a b" and "c" give "a b c".
  size_t pos = all.find('\0');  // skip the program itself
  if (pos == std::string::npos) return out;
  ++pos;
  while (pos < all.size()) {
    const auto end = all.find('\0', pos);
    const std::string arg = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!out.empty()) out += ' ';
    out += arg;
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out;
}

bool WriteWholeFile(const fs::path& file, const char* data, size_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  // write may take fewer bytes than asked, so the rest is written in a loop. An interrupted call
  // is retried, and a zero return counts as failure so the loop cannot spin.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  // close can report a write error that surfaces late, so its failure also makes the result false.
  if (::close(fd) != 0) ok = false;
  return ok;
}

double ThreadCpuSeconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool DirectoryExists(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec);
}

std::string Utf16ToUtf8(const char16_t* text, size_t maxUnits) {
  std::string out;
  if (!text) return out;
  // Encodes one code point in 1 to 4 bytes according to its range; U+00E9 gives 0xC3 0xA9.
  auto put = [&out](uint32_t cp) {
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
  };
  for (size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
    const uint32_t u = text[i];
    // A high surrogate followed, within maxUnits, by a low one forms one code point. D83D DE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is four UTF-8 bytes.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      put(0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      put(0xFFFD);
    } else {
      put(u);
    }
  }
  return out;
}

}  // namespace sm::sys
