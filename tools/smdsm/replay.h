// smdsm --replay: runs the model again on the process data of a recorded
// trend file and writes the model's results beside the recorded ones.
#pragma once

#include <string>
#include <vector>

namespace smdsm {

// True when the command line asks for a replay (an argument "--replay").
bool WantsReplay(int argc, char** argv);

// UTF-8 text to the UTF-16 file names the library takes.
using Utf16Conversion = std::u16string (*)(const std::string&);

// The replay as a program of its own: parses its options, runs, reports.
// Exit codes: 0 done, 1 the model could not run the replay, 2 bad options
// or a file that is no trend file.
int ReplayMain(int argc, char** argv, Utf16Conversion utf16);

// A trend file as read: the column names, the units (empty when the file
// has no unit line) and the text of every field of every data line.
struct TrendTable {
  std::vector<std::string> names;
  std::vector<std::string> units;
  std::vector<std::vector<std::string>> rows;
};

// Reads a semicolon-separated trend file (CR LF or LF). Returns false with
// `error` set when it cannot be read or has no header.
bool ReadTrendTable(const std::string& file, TrendTable& out, std::string& error);

// A field as a number; false for an empty field or other text.
bool FieldNumber(const std::string& field, double& out);

// Time of every row in seconds from the first, and the column it comes from:
// CompTime (the model's time), else DT, else CastTime, each only when it
// parses in every row and never goes back; else 5 s a row.
void RowTimes(const TrendTable& t, std::vector<double>& times, std::string& source);

// "dd/mm/yy hh:mm:ss" as seconds since 2000-01-01 00:00:00; false when the
// text is no such date-time.
bool FieldDateTime(const std::string& field, double& seconds);

}  // namespace smdsm
