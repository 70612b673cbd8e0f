/*
 * Implements the root TInitData, which owns the model objects, the settings and the HTTP data
 * server. It chooses the temporary, log and program directories, runs the per-strand event log and
 * reads and writes its own key/value settings sheet. GetDirectory must run before anything logs,
 * since it picks dirs.Log and starts the log there. StartEventLog writes the opening banner and
 * arms the closing one that the destructor writes. Teardown goes through DoneObjets, server first.
 */
#include "core/UoInit.h"

#include <cstdio>

#include "core/UoDef.h"
#include "core/UoLog.h"
#include "core/UoSheet.h"
#include "platform/DelphiFormat.h"
#include "platform/SysInfo.h"

namespace sm {

namespace fs = std::filesystem;

namespace {

// Trailing slashes are removed and one is appended, so "/tmp//" becomes "/tmp/". An empty path
// stays empty.
fs::path WithSeparator(fs::path p) {
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  if (s.empty()) return {};
  return fs::path(s + "/");
}

const char* kLibraryVersion = "0.1.0";

std::string RightAlignedAt80(const std::string& left, const std::string& right) {
  const size_t used = left.size() + right.size();
  // Pads with spaces so that `right` ends at column 80: a 20-character left and a 5-character
  // right get 55 spaces. At 80 or more characters, a single space joins them.
  if (used >= 80) return left + " " + right;
  return left + std::string(80 - used, ' ') + right;
}

}  // namespace

// The root is its own Owner.
TInitData::TInitData() : TPersistent(nullptr, 800000) { Owner = this; }

TInitData::~TInitData() {
  // Each release step is wrapped so that no exception leaves the destructor. The footer is written
  // only if StartEventLog ran.
  try {
    DoneObjets();
  } catch (...) {
  }
  try {
    VVirtualValues.Release();
    Setting.Release();
  } catch (...) {
    LogInterfaceEvent(KindError, 897, "Error Done Temperature Field");
  }
  if (footerDue_) {
    const std::string app = sys::ExecutableName();
    eventlog::WriteRaw({RightAlignedAt80("<<<< Stop  " + app, "{now}"), std::string(80, '*'), ""});
  }
}

bool CountWithinLimit(TInitData* owner, const std::string& what, int64_t value, int64_t max) {
  // Negative values and values above max are refused. The code goes to the owner's RefuseRead, and
  // ReadXLSX takes its result from ReadRefusal after the read.
  if (value >= 0 && value <= max) return true;
  LogModelEvent(KindError, CountRefusedCode,
                "Count outside the model's limits, value kept: " + what + " " + std::to_string(value) + " (0 .. " +
                    std::to_string(max) + ")");
  if (owner) owner->RefuseRead(CountRefusedCode);
  return false;
}

std::string TInitData::StrGlobalStrand() {
  // A strand number of 0 or below is stored back as 1 before formatting.
  if (GlobalStrand <= 0) GlobalStrand = 1;
  return FormatInt(GlobalStrand, 0, 2);
}

fs::path DefaultLogDirectory() {
  const fs::path temp = WithSeparator(sys::TempDirectory());
  // Makes the same choice as GetDirectory, without logging: the project's log/qvelt folder when it
  // exists, otherwise the temporary directory.
  if (const auto pd = sys::GetEnv("projectdir")) {
    const fs::path dir = WithSeparator(fs::path(*pd)) / "log" / "qvelt" / "";
    if (sys::DirectoryExists(dir)) return dir;
  }
  return temp;
}

void TInitData::GetDirectory() {
  auto& dirs = WorkingDirectories();
  std::string kind, text;
  int code = 0;
  try {
    dirs.Temp = WithSeparator(sys::TempDirectory());
    // A failure in the project lookup caught here still lets the program directory be set. The
    // outer catch covers the temporary and executable paths.
    try {
      if (const auto pd = sys::GetEnv("projectdir")) {
        const fs::path dir = WithSeparator(fs::path(*pd)) / "log" / "qvelt" / "";
        if (sys::DirectoryExists(dir)) {
          dirs.Log = dir;
          // The message waits in kind, code and text until the log is started below. Codes 351 and
          // 352 tell an unset variable from a missing folder.
          kind = KindMessage, code = 30, text = "Set projectdirlog\\qvelt\\";
        } else {
          dirs.Log = dirs.Temp;
          kind = KindWarning, code = 352, text = "Set temporary path";
        }
      } else {
        dirs.Log = dirs.Temp;
        kind = KindWarning, code = 351, text = "Set temporary path";
      }
    } catch (...) {
      // The message follows once the log has its place.
      dirs.Log = dirs.Temp;
      kind = KindError, code = 402, text = "Error of set directory for temporary and log files";
      Library().LastResult = 402;
    }
    dirs.Program = WithSeparator(sys::ExecutablePath().parent_path());
  } catch (...) {
    kind = KindError, code = 419, text = "Exception of temporary directory";
    Library().LastResult = 419;
  }
  // The log must be writable where it goes: else the temporary directory
  // takes it, and when that cannot either, stderr says so.
  const std::string base = "SmDSMX" + StrGlobalStrand();
  std::string reason, fallbackText;
  int fallback = 0;
  if (!eventlog::CanWrite(dirs.Log, base, &reason)) {
    const fs::path refused = dirs.Log;
    std::string tempReason = reason;
    // tempReason starts as the first reason, so when the log directory already is the temporary
    // one the message still says why. That directory is not tried twice.
    if (refused != dirs.Temp && eventlog::CanWrite(dirs.Temp, base, &tempReason)) {
      dirs.Log = dirs.Temp;
      fallback = kLogFolderNotWritable;
      fallbackText = "Log folder " + refused.string() + " cannot be written (" + reason + "), log in " +
                     dirs.Temp.string();
    } else {
      fallback = kNoLogFolder;
      fallbackText = "No folder for the event log can be written: " + dirs.Log.string() + " (" + tempReason + ")";
      // With no writable folder the event log cannot carry this message, so it also goes to
      // stderr.
      std::fprintf(stderr, "LSmDSMX: E%d %s\n", fallback, fallbackText.c_str());
    }
    // A code already set by the directory lookup wins over the fallback code.
    if (Library().LastResult == 0) Library().LastResult = fallback;
  }
  // The log of this strand lives in the log directory from now on.
  eventlog::Start(dirs.Log, base);
  // The held messages are written only now, into the log just started.
  if (code != 0) LogInterfaceEvent(kind, code, text);
  if (fallback != 0) LogInterfaceEvent(fallback == kLogFolderNotWritable ? KindWarning : KindError, fallback, fallbackText);
}

void TInitData::StartEventLog() {
  eventlog::Start(WorkingDirectories().Log, "SmDSMX" + StrGlobalStrand());
  const std::string app = sys::ExecutableName();
  eventlog::WriteRaw({"",
                      std::string(80, '*'),
                      RightAlignedAt80(">>>> Start " + app + "  v " + kLibraryVersion, "{now}"),
                      std::string(12, ' ') + "From : " + sys::ExecutablePath().string(),
                      std::string(12, ' ') + "Prms : " + sys::CommandLineParameters(),
                      ""});
  // Arms the closing banner that the destructor writes.
  footerDue_ = true;
}

std::unique_ptr<TPersistent> TInitData::TakeServices() {
  // The HTTP data server is the one service; a server added later goes here.
  return VTCPHttpDaemonXLS.Take();
}

void TInitData::DoneObjets() {
  try {
    // The server reads the objects below from threads of its own: it stops first.
    VTCPHttpDaemonXLS.Release();
    VoTemperature.Release();
    VoBoundaryCondition.Release();
    VoEvalue.Release();
    VoHeat.Release();
    VoSecondaryCooling.Release();
    VoNozzleLayout.Release();
    VoNozzles.Release();
    VoRollers.Release();
    VoMould.Release();
    VoSteel.Release();
    VoCaster.Release();
    VoSlab.Release();
  } catch (...) {
    LogInterfaceEvent(KindError, 899, "Error Done Temperature Field");
  }
}

void TInitData::SetFromXLS(Workbook& xls, int NuList) {
  try {
    const Worksheet& ws = xls.Sheet(NuList);
    xls::ForEachKey(ws, [&](const std::string& key, int row) {
      // Values come from column 1, and unknown keys are ignored. A WorkbookError stops the scan,
      // keeping the keys read before it.
      if (key == "TMINIMAL") Tminimal = ws.AsFloat(1, row);
      else if (key == "TMAXIMAL") Tmaximal = ws.AsFloat(1, row);
      else if (key == "TIMEOUTPUT") TimeOutput = ws.AsFloat(1, row);
      else if (key == "TIMESTEP") TimeStep = ws.AsFloat(1, row);
      else if (key == "GLOBALWIDTH") GlobalWidth = static_cast<int>(ws.AsInteger(1, row));
      else if (key == "GLOBALTHICKNESS") GlobalThickness = static_cast<int>(ws.AsInteger(1, row));
      else if (key == "GLOBALSTRAND") GlobalStrand = static_cast<int>(ws.AsInteger(1, row));
      else if (key == "TCPPORTSERVER") TCPportServer = static_cast<int>(ws.AsInteger(1, row));
      else if (key == "TCPPORTCLIENT") TCPportClient = static_cast<int>(ws.AsInteger(1, row));
      else if (key == "TCP_IPSERVER") TCP_IPServer = ws.AsString(1, row);
      else if (key == "TCP_IPCLIENT") TCP_IPClient = ws.AsString(1, row);
    });
  } catch (const WorkbookError&) {
    // A missing sheet or a bad cell leaves the remaining settings unchanged.
  }
}

void TInitData::GetToXLS(Workbook& xls, int NuList) {
  Worksheet& ws = xls.Sheet(NuList);
  int row = 1;
  auto key = [&](const char* k) {
    xls::WriteKey(ws, row, k);
    // The row is returned before it is incremented, so each key and its value share a row, and the
    // eleven keys fill rows 1 to 11 in this order.
    return row++;
  };
  ws.SetFloat(1, key("TMINIMAL"), Tminimal);
  ws.SetFloat(1, key("TMAXIMAL"), Tmaximal);
  ws.SetFloat(1, key("TIMEOUTPUT"), TimeOutput);
  ws.SetFloat(1, key("TIMESTEP"), TimeStep);
  ws.SetInteger(1, key("GLOBALWIDTH"), GlobalWidth);
  ws.SetInteger(1, key("GLOBALTHICKNESS"), GlobalThickness);
  ws.SetInteger(1, key("GLOBALSTRAND"), GlobalStrand);
  ws.SetInteger(1, key("TCPPORTSERVER"), TCPportServer);
  ws.SetInteger(1, key("TCPPORTCLIENT"), TCPportClient);
  ws.SetString(1, key("TCP_IPSERVER"), TCP_IPServer);
  ws.SetString(1, key("TCP_IPCLIENT"), TCP_IPClient);
}

}  // namespace sm
