// Reads and writes the whole caster description as one configuration
// workbook, and falls back to the built-in caster when no workbook can be
// read. One object serves one operation and is then released.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/UoInit.h"

namespace sm {

class Workbook;

class TInputData : public TPersistent {
 public:
  explicit TInputData(TInitData* owner);  // CreateInit

  bool InitXLSXYes() const { return FInitXLSXYes; }

  // Codes of ReadData beside 115 (workbook not read, the built-in caster
  // loaded instead): the workbook was refused for its size (the built-in
  // caster loaded instead), a count in it was refused (the rest was read),
  // the "O-" copy could not be written (what was read stays loaded).
  static constexpr int kWorkbookTooLarge = 142;
  static constexpr int kCopyNotWritten = 140;
  // The outcome of the last ReadData: 0 or the first code met, in the order
  // of the work: 142 or 115 (reading), 141 (a count), 140 (the copy).
  int ResultCode() const { return FResult; }

  // Splits the name into drive, directory, name and extension.
  void SetFileName(const std::string& value);
  const std::string& FileName() const { return FFileName; }
  // Where the workbook is read from, and where its "O-" copy is written.
  std::filesystem::path InputPath() const;
  std::filesystem::path OutputPath() const;

  // ReadXLSX; the built-in caster when that fails; SaveXLSX in both cases.
  void ReadData();
  // iOut = 1: from the bytes in `stream`, otherwise from the file.
  void ReadXLSX(int iOut, const std::string* stream);
  void ReReadXLSX() { ReadXLSX(0, nullptr); }
  // iOut = 1 with a stream: into it, otherwise to the file. Throws when the
  // workbook cannot be written.
  void SaveXLSX(int iOut, std::string* stream);
  // The workbook SaveXLSX writes, built in memory and not yet written: it
  // holds values only, so it can be written after the model objects it was
  // built from have moved on.
  Workbook BuildWorkbook();
  // Fills the model objects with the built-in caster.
  void ReadInternal();

  int NuLists = 0;
  std::vector<std::string> NameList;
  // Index of each known sheet in the workbook read; -1 when it is absent.
  int NuConfig = -1, NuHeat = -1, NuCaster = -1, NuStrand = -1, NuPyrometer = -1, NuSegment = -1, NuRollerLoc = -1,
      NuNozzleLoc = -1, NuMold = -1, NuMold2 = -1, NuBPS = -1, NuNozzle = -1, NuSecondaryCooling = -1,
      NuCoolingCurve = -1;

 private:
  void ReadSheets(Workbook& xls);

  bool FInitXLSXYes = false;
  int FResult = 0;
  std::string FDrive;
  std::string FPath;
  std::string FFileName = "SmCasterKL01";
  std::string FExt = ".xlsx";
};

}  // namespace sm
