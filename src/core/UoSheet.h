// Helpers for the three layouts of the configuration workbook's sheets:
// key/value sheets (key in column 0, value in column 1), record sheets
// (column names in row 0, values below) and list sheets (names in row 0, one
// item per row from row 1).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Workbook.h"

namespace sm::xls {

// Name of the bold header format and its fill colour.
inline const std::string HeaderFormat = "F1";
inline constexpr uint32_t HeaderFill = 0x0FFF00;

// Upper-cased, trimmed text of a cell; "" for an empty cell.
std::string UpperText(const Worksheet& sheet, int col, int row);

// Walks rows 0 .. last used row of a key/value sheet and calls fn with the
// upper-cased key of column 0 and the row. Rows without a key are skipped.
void ForEachKey(const Worksheet& sheet, const std::function<void(const std::string& key, int row)>& fn);

// Writes the column names into row 0 in the header format (registered on
// first use) and clears the default format again.
void WriteHeader(Workbook& xls, int sheet, const std::vector<std::string>& names);

// Writes key/value pairs of a key/value sheet into rows 1, 2, ...
// (value cells are filled by the caller with the row returned).
void WriteKey(Worksheet& sheet, int row, const std::string& key);

// Column of a record sheet whose row-0 name equals `name` (upper-cased
// comparison); -1 when there is none.
int FindColumn(const Worksheet& sheet, const std::string& name);

// Cell conversions that never throw: the fallback is returned (and ok set to
// false when given) when the cell is empty or does not convert.
double FloatOr(const Worksheet& sheet, int col, int row, double fallback, bool* ok = nullptr);
int IntOr(const Worksheet& sheet, int col, int row, int fallback, bool* ok = nullptr);
std::string StringOr(const Worksheet& sheet, int col, int row, const std::string& fallback, bool* ok = nullptr);
bool BoolOr(const Worksheet& sheet, int col, int row, bool fallback, bool* ok = nullptr);

}  // namespace sm::xls
