// Facts about the process and the system the model needs: environment
// variables, the temporary directory, the host executable and its arguments.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sm::sys {

// Value of an environment variable with $VAR / ${VAR} references expanded;
// nullopt when the variable is not defined.
std::optional<std::string> GetEnv(const std::string& name);

// The system temporary directory (TMPDIR, else /tmp).
std::filesystem::path TempDirectory();

// Full path of the host executable, its file name without extension and its
// command-line parameters joined by blanks.
std::filesystem::path ExecutablePath();
std::string ExecutableName();
std::string CommandLineParameters();

bool DirectoryExists(const std::filesystem::path& dir);

// Writes `size` bytes as the whole content of `file` (created or truncated)
// with plain system calls, allocating nothing; false when it cannot.
bool WriteWholeFile(const std::filesystem::path& file, const char* data, size_t size);

// CPU seconds the calling thread has used (0 where the system cannot tell).
double ThreadCpuSeconds();
// Seconds of a monotonic clock (for intervals only).
double MonotonicSeconds();

// Converts a zero-terminated UTF-16 string to UTF-8 (unpaired surrogates
// become U+FFFD). A null pointer gives "". At most maxUnits code units are read.
std::string Utf16ToUtf8(const char16_t* text, size_t maxUnits = 32768);

}  // namespace sm::sys
