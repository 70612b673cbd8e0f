/*
 * These tests cover TInitData and TSetting. GetDirectory picks the log directory: "projectdir" is
 * used when it has a log/qvelt folder, and otherwise TMPDIR is used, with a logged notice of which
 * case applied. They also check the constructor defaults and the strand text. The settings sheet
 * round-trips with upper-case keys in column 0 and values in column 1, and keys are read without
 * regard to case. TSetting takes its directories from a config sheet.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/UoDef.h"
#include "core/UoInit.h"
#include "core/UoLog.h"
#include "platform/Workbook.h"
#include "support/TestSupport.h"

using namespace sm;
namespace fs = std::filesystem;

TEST(WorkingDirectories, ProjectDirWithLogFolderIsUsed) {
  smtest::ProjectDir pd;
  TInitData init;
  init.GetDirectory();
  // Both sides are normalised with a trailing separator, because the stored Log path ends in one.
  EXPECT_EQ(fs::path(WorkingDirectories().Log).lexically_normal(), (pd.LogDir() / "").lexically_normal());
  EXPECT_EQ(smtest::CountLogLines("[M30] Set projectdirlog\\qvelt\\"), 1);
}

TEST(WorkingDirectories, MissingSubfolderOrVariableFallsBackToTemp) {
  smtest::ProjectDir pd;
  smtest::TempDir tmp;
  // TMPDIR points at a known directory so the fallback path can be compared exactly.
  setenv("TMPDIR", tmp.path().c_str(), 1);
  {
    // The folder has no log/qvelt inside, so code 352 is logged instead of 351.
    smtest::TempDir bare;  // no log/qvelt inside
    setenv("projectdir", bare.path().c_str(), 1);
    TInitData init;
    init.GetDirectory();
    EXPECT_EQ(WorkingDirectories().Log, tmp.path() / "");
    EXPECT_EQ(smtest::CountLogLines("[W352] Set temporary path"), 1);
  }
  unsetenv("projectdir");
  // The second fallback logs the same text, "Set temporary path". Without this reset, the repeat
  // memory would drop it and the count would be 0.
  eventlog::ResetRepeatMemory();
  TInitData init;
  init.GetDirectory();
  EXPECT_EQ(WorkingDirectories().Log, tmp.path() / "");
  EXPECT_EQ(smtest::CountLogLines("[W351] Set temporary path"), 1);
  // After the fallback, the event log file is created in the temporary directory.
  EXPECT_TRUE(fs::exists(tmp.path() / "SmDSMX01.log"));
  // TMPDIR is unset so that later tests do not inherit the directory.
  unsetenv("TMPDIR");
}

TEST(InitData, StrandTextAndDefaults) {
  TInitData init;
  EXPECT_EQ(init.Tminimal, 600);
  EXPECT_EQ(init.TimeStep, 0.5);
  EXPECT_EQ(init.FileNameCaster, "SmCasterKL01.xlsx");
  EXPECT_EQ(init.Owner, &init);
  // Strands below 1 (0 and -3) give "01" and also reset GlobalStrand to 1. Strand 2 keeps its own
  // number.
  for (auto [strand, text, after] : {std::tuple{0, "01", 1}, {-3, "01", 1}, {1, "01", 1}, {2, "02", 2}}) {
    init.GlobalStrand = strand;
    EXPECT_EQ(init.StrGlobalStrand(), text);
    EXPECT_EQ(init.GlobalStrand, after);
  }
}

TEST(InitData, SettingsSheetRoundTripsAndKeysIgnoreCase) {
  TInitData a;
  a.TimeStep = 0.25;
  a.GlobalWidth = 1530;
  a.TCP_IPServer = "10.1.2.3";
  Workbook wb;
  a.GetToXLS(wb, 0);
  auto& ws = wb.Sheet(0);
  // Workbook cells are addressed as (column, row). The keys are written upper-case in column 0,
  // with the values beside them.
  EXPECT_EQ(ws.AsString(0, 1), "TMINIMAL");
  EXPECT_EQ(ws.AsString(0, 11), "TCP_IPCLIENT");
  TInitData b;
  b.SetFromXLS(wb, 0);
  EXPECT_EQ(b.TimeStep, 0.25);
  EXPECT_EQ(b.GlobalWidth, 1530);
  EXPECT_EQ(b.TCP_IPServer, "10.1.2.3");

  Workbook wb2;
  auto& s = wb2.Sheet(0);
  // A lower-case key is accepted, and its value sits in column 1 of the same row.
  s.SetString(0, 0, "timestep");
  s.SetFloat(1, 0, 0.125);
  // An unknown key is skipped without affecting the keys around it.
  s.SetString(0, 1, "unknownkey");
  s.SetFloat(1, 1, 99);
  s.SetString(0, 2, "TimeOutput");  // the last used row holds a key: it is read
  s.SetFloat(1, 2, 2.5);
  TInitData c;
  c.SetFromXLS(wb2, 0);
  EXPECT_EQ(c.TimeStep, 0.125);
  EXPECT_EQ(c.TimeOutput, 2.5);

  // A missing sheet or text in a number cell leaves the values unchanged.
  TInitData d;
  // Sheet 7 does not exist, so nothing is read.
  EXPECT_NO_THROW(d.SetFromXLS(wb2, 7));
  // A text in the TimeStep value cell leaves the default of 0.5.
  s.SetString(1, 0, "fast");
  EXPECT_NO_THROW(d.SetFromXLS(wb2, 0));
  EXPECT_EQ(d.TimeStep, 0.5);
}

TEST(Setting, DirectoriesFromConfigSheet) {
  Workbook wb;
  auto& s = wb.Sheet(0);
  s.SetString(0, 0, "OutputDirectory");
  s.SetString(1, 0, "out");
  s.SetString(0, 1, "INPUTDIRECTORY");
  s.SetString(1, 1, "in");
  TSetting set;
  EXPECT_EQ(set.IDClass, 800100);
  set.SetFromXLS(wb, 0);
  // DirOutput gains a trailing "/", while DirInput is stored as written.
  EXPECT_EQ(set.DirOutput, "out/");
  EXPECT_EQ(set.DirInput, "in");
  EXPECT_EQ(set.DirTmp, "tmp/");
  EXPECT_EQ(set.GetZvypRez(2), 2420);
  // Index 7 has no value and returns 0.
  EXPECT_EQ(set.GetZvypRez(7), 0);
}
