// Spreadsheet workbook (.xlsx) held in memory: read from a file or a byte
// buffer, inspected and changed cell by cell, written back to a file or a
// buffer. Cells are addressed by column and row, both counted from 0.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sm {

// Every failure of the workbook (missing or malformed file, a sheet index out
// of range, a cell that does not convert) is reported as this exception.
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A workbook refused because it is larger than the library reads
// (platform/Limits.h: file, part, total and sheet bounds).
class WorkbookLimitError : public WorkbookError {
 public:
  using WorkbookError::WorkbookError;
};

class Workbook;

class Worksheet {
 public:
  enum class CellType { Empty, Number, String, Boolean };

  const std::string& Name() const { return name_; }

  // Last used row and column (0-based); -1 for an empty sheet.
  int LastRow() const;
  int LastCol() const;

  CellType TypeOf(int col, int row) const;
  bool IsEmpty(int col, int row) const { return TypeOf(col, row) == CellType::Empty; }

  // Conversions. AsString gives "" for an empty cell and the shortest
  // round-trip text for a number. AsInteger and AsFloat accept numbers and
  // numeric text (point as decimal separator, surrounding blanks ignored);
  // an empty cell, other text or a non-integral value for AsInteger throws
  // WorkbookError.
  std::string AsString(int col, int row) const;
  int64_t AsInteger(int col, int row) const;
  double AsFloat(int col, int row) const;

  // Writers. A cell written while a default format is set carries it.
  void SetString(int col, int row, const std::string& value);
  void SetInteger(int col, int row, int64_t value);
  void SetFloat(int col, int row, double value);
  void SetBoolean(int col, int row, bool value);
  void Clear(int col, int row);

  // Column width in characters.
  void SetColumnWidth(int col, double width);
  std::optional<double> ColumnWidth(int col) const;

  // Name of the format of a cell ("" when it has none).
  std::string FormatOf(int col, int row) const;

 private:
  friend class Workbook;
  struct Impl;
  explicit Worksheet(Workbook* owner, std::string name);
  Workbook* owner_;
  std::string name_;
  std::shared_ptr<Impl> impl_;
};

class Workbook {
 public:
  // A new workbook with one empty sheet named "Sheet1".
  Workbook();
  ~Workbook();
  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  static Workbook Open(const std::filesystem::path& file);
  static Workbook OpenMemory(const std::string& bytes);

  void Save(const std::filesystem::path& file) const;
  std::string SaveToMemory() const;

  int SheetCount() const;
  Worksheet& Sheet(int index);  // throws WorkbookError when out of range
  const Worksheet& Sheet(int index) const;
  // Index of the sheet with this name, compared without regard to case; -1 if none.
  int FindSheet(const std::string& name) const;
  // Appends a sheet and returns its index.
  int AddSheet(const std::string& name);
  void RenameSheet(int index, const std::string& name);

  // Named cell formats. A bold format with an RGB fill colour (0xRRGGBB).
  void AddBoldFormat(const std::string& name, uint32_t fillRgb);
  bool HasFormat(const std::string& name) const;
  // While a default format is set, every written cell gets it; "" clears it.
  void SetDefaultFormat(const std::string& name);
  const std::string& DefaultFormat() const;

  struct Format {
    std::string name;
    bool bold = false;
    uint32_t fillRgb = 0;
  };

 private:
  friend class Worksheet;
  struct Impl;
  // The state; throws WorkbookError on a moved-from workbook.
  Impl& Data() const;
  Worksheet& AppendSheet(std::string name);
  // Fills this (fresh, sheetless) workbook from the bytes of an .xlsx package;
  // source names it in error messages.
  void Load(const std::string& bytes, const std::string& source);
  std::unique_ptr<Impl> impl_;
};

}  // namespace sm
