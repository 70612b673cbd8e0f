// The event log. Every noteworthy event of the library is one line
// "<date time> [<kind><code>] <text>" in the log file of the log directory.
// Two routines write them, one for the model objects and calculation
// threads, one for the exports; each remembers the last text it wrote and
// writes a text equal to it only once.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sm {

inline const std::string KindError = "E";
inline const std::string KindWarning = "W";
inline const std::string KindMessage = "M";

void LogModelEvent(const std::string& kind, int code, const std::string& text);
void LogInterfaceEvent(const std::string& kind, int code, const std::string& text);

namespace eventlog {

// Points the log at <directory>/<baseName>.log (1 MiB files, 99 generations).
// Until this is called, lines go to the default place: the log directory the
// working-directory rules give, base name "SmDSMX01".
void Start(const std::filesystem::path& directory, const std::string& baseName);

// Whether the log file <directory>/<baseName>.log can be appended to (and
// created); `reason` gets the system's message when not.
bool CanWrite(const std::filesystem::path& directory, const std::string& baseName, std::string* reason);

// Code of the notice "<n> lines of this log were lost ..." that opens the
// first block written after the file could not be written.
inline constexpr int LinesLostCode = 444;

// Writes lines as they stand (header and footer blocks); "{now}" in them is
// replaced by the current date and time.
void WriteRaw(const std::vector<std::string>& lines);

std::filesystem::path ActiveFile();

// Forgets the last texts of both routines (a fresh start of the library).
void ResetRepeatMemory();

}  // namespace eventlog
}  // namespace sm
