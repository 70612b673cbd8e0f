/*
 * Reads configuration sheet cells without letting a WorkbookError escape: each conversion returns
 * the caller's fallback and reports success through the optional ok flag. Headings and keys are
 * compared upper-cased and trimmed, which is how ForEachKey and FindColumn match names whatever
 * their case or surrounding whitespace. WriteHeader switches the workbook's default format to the
 * bold header format only for the header row.
 */
#include "core/UoSheet.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace sm::xls {

std::string UpperText(const Worksheet& sheet, int col, int row) {
  std::string s;
  try {
    s = sheet.AsString(col, row);
  } catch (const WorkbookError&) {
    return {};
  }
  // Only spaces, tabs and line breaks are trimmed; a cell that holds nothing else counts as empty.
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  s = s.substr(b, e - b + 1);
  // Each byte goes through unsigned char because std::toupper is undefined for negative values
  // other than EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

void ForEachKey(const Worksheet& sheet, const std::function<void(const std::string& key, int row)>& fn) {
  const int last = sheet.LastRow();
  for (int row = 0; row <= last; ++row) {
    const std::string key = UpperText(sheet, 0, row);
    if (!key.empty()) fn(key, row);
  }
}

void WriteHeader(Workbook& xls, int sheet, const std::vector<std::string>& names) {
  if (!xls.HasFormat(HeaderFormat)) xls.AddBoldFormat(HeaderFormat, HeaderFill);
  auto& ws = xls.Sheet(sheet);
  // The default format applies to the header cells only. It is reset to "" on both the normal path
  // and the exception path, so later cells are never bold.
  xls.SetDefaultFormat(HeaderFormat);
  try {
    for (size_t c = 0; c < names.size(); ++c) ws.SetString(static_cast<int>(c), 0, names[c]);
  } catch (...) {
    xls.SetDefaultFormat("");
    throw;
  }
  xls.SetDefaultFormat("");
}

void WriteKey(Worksheet& sheet, int row, const std::string& key) { sheet.SetString(0, row, key); }

int FindColumn(const Worksheet& sheet, const std::string& name) {
  std::string want = name;
  std::transform(want.begin(), want.end(), want.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const int last = sheet.LastCol();
  // Only row 0 is searched, from left to right, so when a name appears twice the first column
  // wins.
  for (int c = 0; c <= last; ++c)
    if (UpperText(sheet, c, 0) == want) return c;
  return -1;
}

double FloatOr(const Worksheet& sheet, int col, int row, double fallback, bool* ok) {
  try {
    const double v = sheet.AsFloat(col, row);
    // A NaN or infinite value counts as not converting and yields the fallback.
    if (std::isfinite(v)) {
      if (ok) *ok = true;
      return v;
    }
  } catch (const WorkbookError&) {
  }
  if (ok) *ok = false;
  return fallback;
}

int IntOr(const Worksheet& sheet, int col, int row, int fallback, bool* ok) {
  try {
    const int64_t v = sheet.AsInteger(col, row);
    // An integer outside int's range is refused rather than truncated: 3000000000 returns the
    // fallback.
    if (v >= INT_MIN && v <= INT_MAX) {
      if (ok) *ok = true;
      return static_cast<int>(v);
    }
  } catch (const WorkbookError&) {
  }
  if (ok) *ok = false;
  return fallback;
}

std::string StringOr(const Worksheet& sheet, int col, int row, const std::string& fallback, bool* ok) {
  try {
    // Any non-empty cell is returned as its text, untrimmed and in its own case.
    if (!sheet.IsEmpty(col, row)) {
      if (ok) *ok = true;
      return sheet.AsString(col, row);
    }
  } catch (const WorkbookError&) {
  }
  if (ok) *ok = false;
  return fallback;
}

bool BoolOr(const Worksheet& sheet, int col, int row, bool fallback, bool* ok) {
  try {
    // Boolean and number cells are true when nonzero, so 0.5 gives true. Text cells accept TRUE,
    // FALSE, 1 or 0 in any case once trimmed; any other text gives the fallback.
    if (sheet.TypeOf(col, row) == Worksheet::CellType::Boolean || sheet.TypeOf(col, row) == Worksheet::CellType::Number) {
      const double v = sheet.AsFloat(col, row);
      if (ok) *ok = true;
      return v != 0;
    }
    const std::string t = UpperText(sheet, col, row);
    if (t == "TRUE" || t == "1") {
      if (ok) *ok = true;
      return true;
    }
    if (t == "FALSE" || t == "0") {
      if (ok) *ok = true;
      return false;
    }
  } catch (const WorkbookError&) {
  }
  if (ok) *ok = false;
  return fallback;
}

}  // namespace sm::xls
