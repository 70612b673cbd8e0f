/*
 * Moves the caster description between a configuration workbook and the model objects of the
 * owning TInitData. ReadData runs ReadXLSX, which opens the file or an in-memory stream, maps
 * known sheet names to indices and passes them to ReadSheets. When that fails, the built-in caster
 * is loaded instead. In either case SaveXLSX writes what is loaded as an "O-" copy built by
 * BuildWorkbook. FResult keeps the first failure code of that sequence, and SetFileName splits the
 * file name into the four parts that InputPath joins again.
 */
#include "config/UoInputData.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "boundary/UoMould.h"
#include "boundary/UoPowder.h"
#include "config/UoBuiltinCaster.h"
#include "core/UoDef.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "platform/Workbook.h"
#include "solver/UoSlab.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// The objects a workbook fills or is written from. One that is missing (its
// creation failed) ends the read or the write with an error, not a crash.
void RequireObjects(const TInitData& init) {
  // Every object that ReadSheets and BuildWorkbook dereference is checked, including the mould's
  // powder. Inside ReadXLSX the exception becomes code 115; from SaveXLSX it reaches the caller.
  if (!init.VoCaster || !init.VoSlab || !init.VoRollers || !init.VoNozzleLayout || !init.VoMould || !init.VoNozzles ||
      !init.VoSecondaryCooling || !init.VoHeat || !init.VoMould->VoPowder)
    throw std::runtime_error("model objects missing");
}

}  // namespace

TInputData::TInputData(TInitData* owner) : TPersistent(owner, 0) {}

void TInputData::SetFileName(const std::string& value) {
  // Backslash paths of other systems name the same folders here.
  std::string v = value;
  // Backslashes become slashes before a drive letter is split off, so "C:\data\caster.xlsx" gives
  // FDrive "C:/" and v "/data/caster.xlsx".
  std::replace(v.begin(), v.end(), '\\', '/');
  FDrive.clear();
  if (v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0])) && v[1] == ':') {
    FDrive = v.substr(0, 2) + "/";
    v = v.substr(2);
  }
  const fs::path p(v);
  std::string dir = p.parent_path().string();
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  // A leading separator makes the directory absolute; it is kept in FDrive.
  if (!dir.empty() && dir.front() == '/' && FDrive.empty()) {
    FDrive = "/";
    // For "/home/x/a.xlsx" this leaves FDrive "/" and FPath "home/x".
    dir.erase(0, dir.find_first_not_of('/'));
  } else if (p.is_absolute() && FDrive.empty()) {
    // A file directly under the root, such as "/a.xlsx", leaves dir empty once its trailing slash
    // is stripped, so only is_absolute marks it.
    FDrive = "/";
  }
  FPath = dir;
  FFileName = p.stem().string();
  FExt = p.extension().string();
}

fs::path TInputData::InputPath() const {
  // A three-character drive ("C:/") contributes only its "/", so the letter is dropped and
  // "C:/data/caster.xlsx" resolves to "/data/caster.xlsx". An empty FDrive leaves the path
  // relative.
  fs::path dir = FDrive.empty() ? fs::path() : fs::path(FDrive.size() == 3 ? FDrive.substr(2) : FDrive);
  if (!FPath.empty()) dir /= FPath;
  return dir / (FFileName + FExt);
}

// The copy sits beside the input with "O-" before the stem: "cfg/SmCasterKL01.xlsx" gives
// "cfg/O-SmCasterKL01.xlsx".
fs::path TInputData::OutputPath() const { return InputPath().parent_path() / ("O-" + FFileName + FExt); }

void TInputData::ReadData() {
  ReadXLSX(0, nullptr);
  if (!FInitXLSXYes) ReadInternal();
  // The copy is a record of what was loaded: failing to write it does not
  // undo the load, it is reported beside it.
  try {
    SaveXLSX(0, nullptr);
  } catch (const std::exception& e) {
    LogModelEvent(KindWarning, kCopyNotWritten,
                  "Configuration workbook copy " + OutputPath().string() + " not written: " + e.what());
    // A code already set by the read (142, 115 or a refused count) is kept, so 140 shows only
    // after a clean read.
    if (FResult == 0) FResult = kCopyNotWritten;
  }
}

void TInputData::ReadInternal() { LoadBuiltinCaster(*Owner); }

void TInputData::ReadXLSX(int iOut, const std::string* stream) {
  // A count refused inside ReadSheets lands in ReadRefusal and becomes FResult only when the whole
  // read has finished.
  FResult = 0;
  Owner->ReadRefusal = 0;
  try {
    Workbook xls = iOut == 1 && stream ? Workbook::OpenMemory(*stream) : Workbook::Open(InputPath());
    NuLists = xls.SheetCount();
    NameList.clear();
    for (int i = 0; i < NuLists; ++i) {
      std::string name = xls.Sheet(i).Name();
      // Names are upper-cased so the match ignores case. When two sheets share a name, the later
      // one's index wins.
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
      NameList.push_back(name);
    }
    for (int i = 0; i < NuLists; ++i) {
      const std::string& n = NameList[static_cast<size_t>(i)];
      if (n == "CONFIG") NuConfig = i;
      else if (n == "SM_CASTER") NuCaster = i;
      else if (n == "SM_STRAND") NuStrand = i;
      else if (n == "SM_SEGMENT") NuSegment = i;
      else if (n == "SM_ROLLER_LOC") NuRollerLoc = i;
      else if (n == "SM_NOZZLE_LOC") NuNozzleLoc = i;
      else if (n == "SM_MOLD") NuMold = i;
      else if (n == "SM_MOLD_DISTRIBUTION") NuMold2 = i;
      else if (n == "SM_BPS") NuBPS = i;
      else if (n == "SM_NOZZLE") NuNozzle = i;
      else if (n == "SM_SEC_COOLING") NuSecondaryCooling = i;
      else if (n == "SM_PRACT_COOL_LOOP") NuCoolingCurve = i;
      else if (n == "SM_PYROMETERS") NuPyrometer = i;
      else if (n == "HEAT") NuHeat = i;
    }
    ReadSheets(xls);
    // This is set only after every sheet reader has returned, so an exception in any of them sends
    // ReadData to the built-in caster.
    FInitXLSXYes = true;
    FResult = Owner->ReadRefusal;
  } catch (const WorkbookLimitError& e) {
    // Each failure logs the generic 115 line first and a detailed line after it. A size refusal
    // keeps its own code 142 instead of 115.
    LogModelEvent(KindError, 115, "Excel file not exist");
    LogModelEvent(KindError, kWorkbookTooLarge, "Configuration workbook " + InputPath().string() + " refused: " + e.what());
    FInitXLSXYes = false;
    FResult = kWorkbookTooLarge;
  } catch (const std::exception& e) {
    LogModelEvent(KindError, 115, "Excel file not exist");
    LogModelEvent(KindError, 115, "Configuration workbook " + InputPath().string() + ": " + e.what());
    FInitXLSXYes = false;
    FResult = 115;
  } catch (...) {
    LogModelEvent(KindError, 115, "Excel file not exist");
    FInitXLSXYes = false;
    FResult = 115;
  }
}

void TInputData::ReadSheets(Workbook& xls) {
  TInitData& init = *Owner;
  RequireObjects(init);
  // A sheet that is absent has the index -1: its reader leaves its object as it is.
  if (init.Setting) init.Setting->SetFromXLS(xls, NuConfig);
  TCaster& caster = *init.VoCaster;
  // The caster is read first because the slab length and the roller, nozzle and circuit counts
  // below come from it.
  caster.SetFromXLS(xls, NuCaster, NuPyrometer, NuStrand);
  // An all-zero MeshCounts means the sheet named no mesh. Otherwise a 0 entry keeps the slab's
  // count, so {0, 40, 0} changes only nh.
  if (init.Setting && init.Setting->MeshCounts != std::array<int, 3>{}) {
    TSlab& slab = *init.VoSlab;
    std::array<int, 3> mesh{};
    CheckMeshCounts(init.Setting->MeshCounts, {slab.nw, slab.nh, slab.nz},
                    {TSlab::DefaultNw, TSlab::DefaultNh, TSlab::DefaultNz}, "the CONFIG sheet", mesh);
    slab.nw = mesh[0], slab.nh = mesh[1], slab.nz = mesh[2];
  }
  init.VoSlab->Length = caster.GetLength();
  init.VoSlab->SetElementLengths();
  if (caster.VSegments) caster.VSegments->SetFromXLS(xls, NuSegment);
  // InitData sizes each object from the caster's counts before its sheet fills it. The nozzle
  // layout and cooling loops follow the same order.
  init.VoRollers->InitData(caster.NumberOfRollers_SR, caster.NumberOfRollers_LR, caster.NumberOfRollers_SIDE);
  init.VoRollers->SetFromXLS(xls, NuRollerLoc);
  init.VoNozzleLayout->InitData(caster.NumberOfNozzles_SR, caster.NumberOfNozzles_LR, caster.NumberOfNozzles_SIDE);
  init.VoNozzleLayout->SetFromXLS(xls, NuNozzleLoc);
  init.VoMould->SetFromXLS(xls, NuMold, NuMold2);
  init.VoMould->SetBPSFromXLS(xls, NuBPS);
  // The nozzle sheet holds the whole list: it replaces the types held.
  if (NuNozzle >= 0) {
    init.VoNozzles->Clear();
    init.VoNozzles->SetFromXLS(xls, NuNozzle);
  }
  init.VoSecondaryCooling->InitLoop(caster.NumberOfCircuts);
  init.VoSecondaryCooling->SetFromXLS(xls, NuSecondaryCooling);
  init.VoSecondaryCooling->SetCurveFromXLS(xls, 1, NuCoolingCurve);
  // The written workbook has no heat sheet; without one the heat stays as it is.
  if (NuHeat >= 0) init.VoHeat->SetFromXLS(xls, NuHeat, 0);
}

void TInputData::SaveXLSX(int iOut, std::string* stream) {
  Workbook xls = BuildWorkbook();
  if (iOut == 1 && stream)
    *stream = xls.SaveToMemory();
  else
    xls.Save(OutputPath());
}

Workbook TInputData::BuildWorkbook() {
  TInitData& init = *Owner;
  RequireObjects(init);
  Workbook xls;
  // Each writer's index is its sheet's position in the order added. The caster gets 1, 3, 2
  // because its arguments are caster, pyrometer, strand, the same order SetFromXLS takes.
  xls.RenameSheet(0, "CONFIG");
  for (const char* name : {"SM_CASTER", "SM_STRAND", "SM_PYROMETERS"}) xls.AddSheet(name);
  init.VoCaster->GetToXLS(xls, 1, 3, 2);
  xls.AddSheet("SM_SEGMENT");
  if (init.VoCaster->VSegments) init.VoCaster->VSegments->GetToXLS(xls, 4);
  xls.AddSheet("SM_ROLLER_LOC");
  init.VoRollers->GetToXLS(xls, 5);
  xls.AddSheet("SM_NOZZLE_LOC");
  init.VoNozzleLayout->GetToXLS(xls, 6);
  xls.AddSheet("SM_NOZZLE");
  init.VoNozzles->GetFromXLS(xls, 7);
  xls.AddSheet("SM_MOLD");
  xls.AddSheet("SM_MOLD_DISTRIBUTION");
  init.VoMould->GetToXLS(xls, 8, 9);
  xls.AddSheet("SM_SEC_COOLING");
  init.VoSecondaryCooling->GetToXLS(xls, 10);
  xls.AddSheet("SM_PRACT_COOL_LOOP");
  init.VoSecondaryCooling->GetCurveFromXLS(xls, 1, 11);
  xls.AddSheet("SM_POWDER");
  init.VoMould->VoPowder->GetToXLS(xls, 12);
  return xls;
}

}  // namespace sm
