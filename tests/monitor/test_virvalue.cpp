// The trend channels: the built-in table, the texts of the trend file, the
// channel list upkeep, the values copied from the model objects, the strand
// buffers, the trend file and the channel workbook.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "boundary/UoMould.h"
#include "LSmDSMX.h"
#include "core/UoInit.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "monitor/UoVirValue.h"
#include "platform/Workbook.h"
#include "solver/UhKmodel.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using sm::TVirtualValues;

namespace {

// ---- the built-in table --------------------------------------------------------

TEST(ChannelTable, HasEveryChannelOnceAnd761Columns) {
  const auto& t = sm::BuiltinVirValues();
  // The table has 1007 rows with IDs 1 to 1007, so the zero-based channel c sits at index c and
  // has ID c + 1.
  ASSERT_EQ(t.size(), 1007u);
  int saved = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].ID, static_cast<int>(i) + 1);
    EXPECT_FALSE(t[i].Name.empty()) << i;
    EXPECT_FALSE(t[i].ShortName.empty()) << i;
    EXPECT_TRUE(t[i].Typ >= 1 && t[i].Typ <= 3) << i;
    EXPECT_TRUE(t[i].Nwidth > 0) << i;
    saved += t[i].Save > 0;
  }
  // There are 761 channels with Save > 0; each line of the trend file written further down carries
  // exactly 761 ';'.
  EXPECT_EQ(saved, 761);
  // Only the date-time is of type 1, the run data of group "All" of type 2.
  for (const auto& r : t) EXPECT_EQ(r.Typ, r.ID == 1 ? 1 : r.Group == "All" ? 2 : 3) << r.Name;
}

// One expected row of the built-in table. The fields follow TiVirValue in order, and lto is
// compared with L_To. L_From is checked to be 0 for every case.
struct RowCase {
  int channel;
  const char* name;
  const char* abbr;
  const char* unit;
  const char* group;
  int ndec, nwidth;
  double min, max, standard, lto;
  int save;
};

// The literal is split after the escape because "\xB0C" would read as one longer hex escape; the
// result is the UTF-8 degree sign followed by C.
const char* const kDeg = "\xC2\xB0" "C";

TEST(ChannelTable, RowsOfEveryKindAndTheIrregularOnes) {
  // The rows include the ends of each numbered family together with irregular entries: 219 has LS
  // in its name but LR in its abbreviation, 806 "A orig 11" is abbreviated Aorig10, and 918 has
  // the unit "l.min". Loop n, item k sits at 576 + 23 (n - 1) + k, so "V cast avg 2" is 593 + 23 =
  // 616 and "Beta 4" is 591 + 69 = 660.
  const RowCase cases[] = {
      {0, "DateTime", "DT", "dd/mm/yy hh:mm:ss", "All", 0, 17, 0, 0, 0, 0, 1},
      {10, "Speed", "Speed", "m/min", "Technology", 2, 4, 0, 2, 1, 25, 1},
      {11, "CastTemperature", "Tcast", kDeg, "Technology", 1, 6, 1200, 1600, 1560, 0.7, 1},
      {18, "SegmentSurfaceTemperature_SR_00", "T_SR_00", kDeg, "Temperature", 1, 6, 600, 1600, 1560, 26000, 1},
      {37, "SegmentSurfaceTemperature_SR_19", "T_SR_19", kDeg, "Temperature", 1, 6, 600, 1600, 1560, 26000, 0},
      {118, "SegmentShell_LR_00", "Shell_LR_00", "mm", "Shell", 1, 6, 0, 200, 1560, 26000, 1},
      {128, "SegmentShell_LR_10", "Shell_LR_10", "mm", "Shell", 1, 6, 0, 200, 1560, 26000, 0},
      {219, "CoolingShell_LS_01", "CShell_LR_01", "mm", "Shell", 1, 6, 0, 200, 1560, 26000, 1},
      {258, "MeasurePyrometerTemperature_0", "Tpm_0", kDeg, "Pyrometer", 1, 6, 600, 1400, 900, 26000, 1},
      {262, "MeasurePyrometerTemperature_4", "Tpm_4", kDeg, "Pyrometer", 1, 6, 600, 1400, 900, 26000, 0},
      {274, "MoldPressureWaterInput", "Mpinput", "MPa", "Mold", 2, 5, 5, 80, 20, 700, 1},
      {292, "IDSteel", "Steel", "", "Steel", 0, 6, 1, 9999999, 1, 26000, 1},
      {305, "N", "C", "%", "Steel", 2, 6, 0, 100, 1, 26000, 1},
      {313, "SecFlow_01", "SF_01", "l/min", "Secondary", 2, 6, 0, 100, 1, 26000, 1},
      {321, "SecFlow_09", "SF_09", "l/min", "Secondary", 2, 6, 0, 100, 1, 26000, 1},
      {332, "SecFlow_20", "SF_20", "l/min", "Secondary", 2, 6, 0, 100, 1, 26000, 0},
      {403, "Aux", "Aux", kDeg, "Secondary", 1, 6, 600, 1400, 1, 26000, 0},
      {489, "HeatLost_00", "HeatLost_00", "J", "Temperature", 2, 10, 600, 1600, 1560, 26000, 1},
      {518, "SecFlowPerkg_10", "SFkg_10", "l/min/kg", "Secondary", 3, 6, 0, 100, 1, 26000, 0},
      {519, "SecFlowPerkg_11", "SFkg_11", "l/min/kg", "Secondary", 3, 6, 0, 100, 1, 26000, 1},
      {572, "Time residence", "TimeRes", "s", "Secondary", 3, 9, 0, 1600, 10, 26000, 1},
      // Loop blocks: 576 + 23 (n - 1) + k.
      {576, "A orig 1", "Aorig1", "-", "Secondary", 3, 9, 0, 1600, 1000, 26000, 1},
      {590, "T model  1", "Terror1", kDeg, "Secondary", 3, 9, 0, 1600, 1000, 26000, 1},
      {591, "Beta 1", "Beta 1", "-", "Secondary", 3, 9, 0, 1600, 1000, 26000, 1},
      {593, "V cast avg 1", "Vca1", "m/min", "Secondary", 2, 5, 0, 2, 1, 26000, 1},
      {594, "V cast efk 1", "Vce1", "m/min", "Secondary", 2, 5, 0, 2, 1, 26000, 1},
      {595, "T super avg 1", "Tsupa1", kDeg, "Secondary", 2, 6, 0, 160, 30, 26000, 1},
      {596, "T super efk 1", "Tsupe1", kDeg, "Secondary", 2, 6, 0, 160, 30, 26000, 1},
      {597, "aux", "aux", "-", "Secondary", 2, 6, 0, 160, 30, 26000, 0},
      {616, "V cast avg 2", "Vca12", "m/min", "Secondary", 2, 5, 0, 2, 1, 26000, 1},
      {619, "T super efk 2", "TsupE2", kDeg, "Secondary", 2, 6, 0, 160, 30, 26000, 1},
      {660, "Beta 4", "Beta4", "-", "Secondary", 3, 9, 0, 1600, 1000, 26000, 1},
      {748, "Weight 2 8", "We28", "-", "Secondary", 3, 9, 0, 1600, 1000, 26000, 1},
      {751, "T error 8", "Terror8", kDeg, "Secondary", 3, 9, 0, 1600, 1000, 26000, 1},
      {806, "A orig 11", "Aorig10", "-", "Secondary", 3, 9, 0, 1600, 1000, 26000, 1},
      {821, "Beta 11", "Beta10", "-", "Secondary", 3, 9, 0, 1600, 1000, 26000, 1},
      {827, "aux", "aux", "-", "Secondary", 2, 6, 0, 160, 30, 26000, 1},
      {874, "aux", "aux", "-", "Secondary", 2, 6, 0, 160, 30, 26000, 1},
      {875, "Operative Mode", "OperMode", "-", "Technology", 0, 2, 0, 16, 6, 26000, 1},
      {878, "NetWeightSteelLadle", "NetWeightSteelLadle", "kg", "Technology", 1, 10, 0, 1e6, 1e6, 700, 1},
      {900, "RollerWaterFlow_01", "RlrWtrFlw_01", "l/min", "Roller", 2, 2, 0, 16, 6, 26000, 1},
      {902, "RollerTemperatureOutputWater_01", "RlrTmpOutWtr_01", kDeg, "Roller", 2, 2, 0, 16, 6, 26000, 1},
      {918, "RollerWaterFlow_07", "RlrWtrFlw_07", "l.min", "Roller", 2, 2, 0, 16, 6, 26000, 1},
      {938, "RollerTemperatureOutputWater_13", "RlrTmpOutWtr_13", kDeg, "Roller", 2, 2, 0, 16, 6, 26000, 0},
      {940, "SegmentPressure_01", "SgmPrs_01", "kPa", "Driver", 2, 2, 0, 16, 6, 26000, 1},
      {977, "SegmentSoftClamped_13", "SgmSftClm_13", "-", "Driver", 2, 2, 0, 16, 6, 26000, 0},
      {978, "GlobalCounterSpeed", "GCS", "-", "Mould", 0, 10, 0, 0, 0, 26000, 1},
      {1002, "ChPressure_20", "Chp_20", "kPa", "Secondary", 2, 6, 0, 100, 1, 26000, 0},
      {1006, "PozPyrometr", "PozPyr", "mm", "Secondary", 1, 6, 0, 100, 1, 26000, 1},
  };
  const auto& t = sm::BuiltinVirValues();
  for (const RowCase& c : cases) {
    // The channel number is the zero-based index into the table, not the ID.
    const sm::TiVirValue& r = t[static_cast<size_t>(c.channel)];
    SCOPED_TRACE("channel " + std::to_string(c.channel));
    EXPECT_EQ(r.Name, c.name);
    EXPECT_EQ(r.ShortName, c.abbr);
    EXPECT_EQ(r.FUnit, c.unit);
    EXPECT_EQ(r.Group, c.group);
    EXPECT_EQ(r.Ndec, c.ndec);
    EXPECT_EQ(r.Nwidth, c.nwidth);
    EXPECT_EQ(r.Minimum, c.min);
    EXPECT_EQ(r.Maximum, c.max);
    EXPECT_EQ(r.Standard, c.standard);
    EXPECT_EQ(r.L_From, 0);
    EXPECT_EQ(r.L_To, c.lto);
    EXPECT_EQ(r.Save, c.save);
  }
}

// ---- trend-file texts --------------------------------------------------------------

std::string Number(double v, int width, int ndec) {
  std::string s;
  sm::AppendTrendNumber(s, v, width, ndec);
  return s;
}

// This is the reference text. 512 bytes hold the widest case: 1e300 with 2 decimals needs 301
// digits, the point and ".00".
std::string Printf(double v, int width, int ndec) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%*.*f", width, ndec, v);
  return buf;
}

TEST(TrendText, NumbersAsPrintfGivesThemAndNothingForNonNumbers) {
  struct Case {
    double v;
    int width, ndec;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // Halves of the last decimal go to even as the exact binary value says.
  const Case cases[] = {{0.125, 6, 2},  {0.375, 6, 2},     {2.5, 4, 0},       {3.5, 4, 0},   {1.005, 6, 2},
                        {-0.001, 6, 2}, {-0.0, 3, 0},      {0, 8, 2},         {1560, 6, 1},  {1234567.891, 4, 2},
                        {1e300, 6, 2},  {-1e17, 6, 3},     {9.9995, 6, 3},    {0.05, 4, 2},  {1.0 / 3, 9, 3},
                        {99999.5, 2, 0}, {4503599627370497.0, 2, 0}, {1.23456789, 12, 9}, {0.5, 1, 12}};
  for (const Case& c : cases) EXPECT_EQ(Number(c.v, c.width, c.ndec), Printf(c.v, c.width, c.ndec)) << c.v;
  // NaN and the infinities give an empty field, where printf would have printed text.
  for (double v : {nan, inf, -inf}) EXPECT_EQ(Number(v, 6, 2), "");

  // A sweep over the magnitudes and decimals of the channel table, with
  // values placed on and next to halves of the last decimal.
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> mantissa(-1, 1);
  // The ranges span the magnitudes, decimals and widths that the channel table uses.
  std::uniform_int_distribution<int> exponent(-4, 7), decimals(0, 3), width(2, 10), tie(0, 2);
  for (int n = 0; n < 200000; ++n) {
    const int d = decimals(gen);
    double v = mantissa(gen) * std::pow(10.0, exponent(gen));
    // One draw in three is moved onto a half of its last decimal. For example, with d = 2 and v =
    // 0.1234: round(12.34) = 12, plus 0.5 gives 12.5, divided by 100 gives 0.125.
    if (tie(gen) == 0) v = (std::round(v * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d);
    const int w = width(gen);
    // ASSERT stops the sweep at the first mismatch instead of reporting up to 200000 failures.
    ASSERT_EQ(Number(v, w, d), Printf(v, w, d)) << v << " " << w << " " << d;
  }
}

TEST(TrendText, DateTimes) {
  struct Case {
    double dt;
    const char* text;
  };
  // Day 0 is 30/12/99, and the fraction of a day gives the time. 3723 s is 1 h 2 min 3 s.
  // 45000.9999999999 rounds to whole seconds and so reaches the next midnight. -1.25 shows the day
  // is -1 and 0.25 of a day (06:00) is read as a positive time. NaN and an out-of-range 1e12 give
  // an empty text.
  const Case cases[] = {
      {0, "30/12/99 00:00:00"},
      {45000.5, "15/03/23 12:00:00"},
      {36526 + 1.0 / 86400 * 3723, "01/01/00 01:02:03"},
      {45000.9999999999, "16/03/23 00:00:00"},  // rounds up past midnight
      {-1.25, "29/12/99 06:00:00"},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {1e12, ""},
  };
  for (const Case& c : cases) {
    std::string s;
    sm::AppendTrendDateTime(s, c.dt);
    EXPECT_EQ(s, c.text) << c.dt;
  }
}

// ---- channel list upkeep -------------------------------------------------------------

TEST(ChannelList, UpkeepKeepsTheNumbering) {
  TVirtualValues set;
  EXPECT_EQ(set.NMaxChannels(), 0);
  // An empty set already has room for 1000 values.
  EXPECT_EQ(set.LenOfValue(), 1000);
  EXPECT_EQ(set.GetChannel(5).ID, 0);  // no channels: a blank one, no crash
  for (int i = 0; i < 3; ++i) set.Add().Name = "c" + std::to_string(i);
  // ReNumber gives the three channels the IDs 1, 2 and 3.
  set.ReNumber();
  // AddZa(0) inserts after place 0, and the whole list is renumbered, so every ID still equals its
  // place + 1.
  set.AddZa(0);  // new channel at place 1
  set.GetChannel(1).Name = "new";
  std::vector<std::string> names;
  for (int i = 0; i < set.NMaxChannels(); ++i) names.push_back(set.GetChannel(i).Name);
  EXPECT_EQ(names, (std::vector<std::string>{"c0", "new", "c1", "c2"}));
  for (int i = 0; i < set.NMaxChannels(); ++i) EXPECT_EQ(set.GetChannel(i).ID, i + 1);
  // Deleting place 1 moves c1 down to place 1, and it takes ID 2, so Delete renumbers as well.
  set.Delete(1);
  set.Delete(7);  // not a channel: nothing happens
  EXPECT_EQ(set.NMaxChannels(), 3);
  EXPECT_EQ(set.GetChannel(1).Name, "c1");
  EXPECT_EQ(set.GetChannel(1).ID, 2);
  // Outside the list: channel 0; writes outside it are ignored.
  EXPECT_EQ(&set.GetChannel(-1), &set.GetChannel(0));
  EXPECT_EQ(&set.GetChannel(3), &set.GetChannel(0));
  set.SetChannel(3, 7);
  set.SetChannel(-1, 7);
  // Both out-of-range writes of 7 were ignored and did not land in channel 0.
  EXPECT_EQ(set.GetChannel(0).Value(), 0);
  set.Clear();
  EXPECT_EQ(set.NMaxChannels(), 0);

  // The capacity grows in steps of 10.
  for (int i = 0; i < 1001; ++i) set.Add();
  EXPECT_EQ(set.LenOfValue(), 1010);
}

// ---- a model to take values from ---------------------------------------------------

// The model objects of one owner, created directly; the trend files go to a
// private log directory.
struct Model {
  smtest::ProjectDir pd;
  // The log directory setting is global, so the previous value is kept here and restored by the
  // destructor.
  fs::path oldLog;
  sm::TInitData init;
  sm::THeat* heat;
  sm::TSlab* slab;
  sm::TCaster* caster;
  sm::TSecondaryCooling* cooling;
  sm::TTemperatureFile* field;
  sm::TMould* mould;
  sm::ToSteel* steel;
  sm::TRollers* rollers;
  TVirtualValues* vv;
  std::unique_ptr<sm::TKontiModel> calc;

  // Each object is adopted by init, and the raw pointer returned is kept for the tests. nz = 40
  // gives strand buffers of 41 elements (0 to 40). dz = 25 mm feeds the residence time. Zone z
  // gets the flow 10 + z. The heat number 4711 names the trend file. TechnologyCallCount belongs
  // to the library and decides whether WriteRow writes, so it starts at 0 for every model.
  explicit Model(int zones = 8) {
    oldLog = sm::WorkingDirectories().Log;
    sm::WorkingDirectories().Log = pd.LogDir() / "";
    heat = init.VoHeat.Adopt(std::make_unique<sm::THeat>(&init));
    slab = init.VoSlab.Adopt(std::make_unique<sm::TSlab>(&init));
    caster = init.VoCaster.Adopt(std::make_unique<sm::TCaster>(&init));
    cooling = init.VoSecondaryCooling.Adopt(std::make_unique<sm::TSecondaryCooling>(&init));
    field = init.VoTemperature.Adopt(std::make_unique<sm::TTemperatureFile>(&init));
    mould = init.VoMould.Adopt(std::make_unique<sm::TMould>(&init));
    steel = init.VoSteel.Adopt(std::make_unique<sm::ToSteel>(&init));
    rollers = init.VoRollers.Adopt(std::make_unique<sm::TRollers>(&init));
    slab->nz = 40;
    slab->dz = 25;
    caster->NumberOfCircuts = zones;
    cooling->InitLoop(zones);
    for (int z = 0; z < zones; ++z) cooling->GetZone(z)->SetFlow(10 + z);
    heat->NuHeat = 4711;
    vv = init.VVirtualValues.Adopt(std::make_unique<TVirtualValues>(&init));
    vv->SetValues();
    calc = std::make_unique<sm::TKontiModel>(&init);
    init.VKontiModel = calc.get();
    sm::Library().TechnologyCallCount = 0;
  }
  ~Model() {
    // Members are destroyed in reverse order, so calc goes before init. Clearing init's pointer to
    // it first means init never holds a pointer to a destroyed model.
    init.VKontiModel = nullptr;
    init.VVirtualValues.Release();
    sm::WorkingDirectories().Log = oldLog;
  }
  // An out-of-range channel reads as channel 0, as ChannelList shows.
  double Ch(int c) { return vv->GetChannel(c).Value(); }
  // For the default heat this is VValue01_4711.CSV in the private log directory.
  fs::path TrendFile() const { return pd.LogDir() / ("VValue01_" + std::to_string(heat->NuHeat) + ".CSV"); }
};

// The edge cases of the channel values in one table: each case sets up the
// model, runs ActualValue once and checks.
TEST(ChannelValues, EdgeCases) {
  // Each case builds a fresh Model, runs its setup, calls ActualValue once and then checks, so the
  // cases cannot affect each other.
  struct Case {
    const char* what;
    std::function<void(Model&)> setup;
    std::function<void(Model&)> check;
  };
  const Case cases[] = {
      {"8 zones: flows of zones 9 to 20 read 0 and loop 9's channels too",
       [](Model& m) {
         // All twenty flow channels are set to -1 first, so a 0 afterwards shows that ActualValue
         // wrote it.
         for (int z = 0; z < 20; ++z) m.vv->SetChannel(313 + z, -1);
       },
       [](Model& m) {
         for (int z = 0; z < 8; ++z) EXPECT_EQ(m.Ch(313 + z), 10 + z) << z;
         for (int z = 8; z < 20; ++z) EXPECT_EQ(m.Ch(313 + z), 0) << z;
         // With only 8 zones, channel 321 (SF_09) reads 0, but its Save flag from the table is
         // unchanged.
         EXPECT_EQ(m.vv->GetChannel(321).Save, 1);  // SF_09 is still a column
       }},
      {"casting speed 0.05 m/min: residence time 0",
       [](Model& m) {
         m.calc->vmpm = 0.05;
         m.vv->SetChannel(572, -1);
       },
       [](Model& m) { EXPECT_EQ(m.Ch(572), 0); }},
      {"casting speed 0.06 m/min: dz / 1000 / 0.001", [](Model& m) { m.calc->vmpm = 0.06; },
       [](Model& m) { EXPECT_NEAR(m.Ch(572), 25.0 / 1000 / 0.001, 1e-9); }},
      {"GetChannel(-1) and GetChannel(count) give channel 0", [](Model&) {},
       [](Model& m) {
         EXPECT_EQ(&m.vv->GetChannel(-1), &m.vv->GetChannel(0));
         EXPECT_EQ(&m.vv->GetChannel(m.vv->NMaxChannels()), &m.vv->GetChannel(0));
       }},
      {"first ActualValue at element 1 fills the whole buffer",
       [](Model& m) {
         // On the first pass at element 1, all 41 buffer elements take the speed and FInitYes is
         // set.
         m.calc->CastLengthIC = 1;
         m.calc->vmpm = 1.25;
       },
       [](Model& m) {
         const auto& b = m.vv->GetChannel(10).FVirLong;
         ASSERT_EQ(b.size(), 41u);
         for (double v : b) EXPECT_EQ(v, 1.25);
         EXPECT_TRUE(m.vv->FInitYes);
       }},
      {"first ActualValue at element 5 fills element 5 and the gap behind it only",
       [](Model& m) {
         // On a first pass at element 5, only elements 0 to 5 are filled, FInitYes stays false and
         // FiiLast records 5.
         m.calc->CastLengthIC = 5;
         m.calc->vmpm = 1.25;
       },
       [](Model& m) {
         const auto& b = m.vv->GetChannel(10).FVirLong;
         for (int i = 0; i < 41; ++i) EXPECT_EQ(b[static_cast<size_t>(i)], i <= 5 ? 1.25 : 0) << i;
         EXPECT_FALSE(m.vv->FInitYes);
         EXPECT_EQ(m.vv->FiiLast, 5);
       }},
      {"sources: every family from its own object",
       [](Model& m) {
         // Every source gets a distinct value, so each channel's number shows which object it was
         // read from.
         m.heat->OperationMode = 3;
         m.heat->FSeqence = 12;
         m.calc->Heat = 4711;
         m.calc->CastLength = 12345;
         m.field->SegmentShell_Side[0] = 31;
         m.field->SegmentShell_LR[0] = 32;
         m.field->SetCalculatePyrometerTemperature(1, 901);
         m.field->TemperatureEnd[19] = 777;
         m.mould->FlowLEFT = 444;
         m.steel->FN = 0.007;
         m.cooling->GetZone(2)->SetPointFlowDSM = 55;
         m.cooling->GetZone(1)->Tsupereff = 33;
         m.heat->SegmentSoftClamped[9] = 9;
         m.rollers->FTemperatureOutputWater[9] = 29;
         m.caster->SetPozitionPyrometers(0, 15000);
         m.heat->TCast = m.steel->GetTlikvidus() + 25;
         sm::Library().TechnologyCallCount = 17;
       },
       [](Model& m) {
         EXPECT_EQ(m.Ch(9), 3);
         EXPECT_EQ(m.Ch(875), 3);
         EXPECT_EQ(m.Ch(7), 12);
         EXPECT_EQ(m.Ch(8), 4711);
         EXPECT_EQ(m.Ch(3), 12345);
         EXPECT_EQ(m.Ch(98), 32);   // SegmentShell_LR
         EXPECT_EQ(m.Ch(118), 31);  // SegmentShell_Side under the LR names
         EXPECT_EQ(m.Ch(264), 901);
         EXPECT_EQ(m.Ch(488), 777);
         EXPECT_EQ(m.Ch(285), 444);
         EXPECT_EQ(m.Ch(305), 0.007);
         EXPECT_EQ(m.Ch(375), 55);
         // 576 + 23 + 20 = 619 is "T super efk 2", that is loop 2, filled from zone index 1.
         EXPECT_EQ(m.Ch(576 + 23 + 20), 33);
         EXPECT_EQ(m.Ch(941 + 27), 9);
         EXPECT_EQ(m.Ch(902 + 27), 29);
         EXPECT_EQ(m.Ch(1006), 15000);
         // Channel 569 is the superheat: TCast minus the liquidus, set 25 above it.
         EXPECT_NEAR(m.Ch(569), 25, 1e-9);
         // GlobalCounterSpeed (978) reads the library's TechnologyCallCount of 17.
         EXPECT_EQ(m.Ch(978), 17);
       }},
      {"superheat at or below zero reads 0 and leaves the result code alone",
       [](Model& m) {
         // TCast 5 below the liquidus gives a superheat of 0. LastResult is zeroed first, so any
         // code set by ActualValue would show.
         m.heat->TCast = m.steel->GetTlikvidus() - 5;
         sm::Library().LastResult = 0;
       },
       [](Model& m) {
         EXPECT_EQ(m.Ch(569), 0);
         EXPECT_EQ(sm::Library().LastResult, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    c.setup(m);
    m.vv->ActualValue();
    c.check(m);
  }
}

TEST(ChannelValues, LoopsBeyondThirteenHaveNoBlock) {
  // With 20 zones, loop 13 starts at 576 + 23 × 12 = 852 and reads zone 12's Aorig of 112. A loop
  // 14 would start at 875, which is OperMode.
  Model m(20);
  for (int z = 0; z < 20; ++z) m.cooling->GetZone(z)->Aorig = 100 + z;
  m.heat->OperationMode = 7;
  m.vv->ActualValue();
  EXPECT_EQ(m.Ch(576 + 23 * 12), 112);  // loop 13
  EXPECT_EQ(m.Ch(875), 7);              // not overwritten by a loop 14
}

TEST(ChannelValues, StrandBufferFillsGapsAndIsReadByTheDynamicRule) {
  Model m;
  auto pass = [&](int element, double speed) {
    m.calc->CastLengthIC = element;
    m.calc->vmpm = speed;
    m.vv->ActualValue();
  };
  // Element 0 with no earlier pass fills all 41 elements with 1.0.
  pass(0, 1.0);  // fills everything
  // From element 0 to 4, the gap 0 to 4 takes 1.2.
  pass(4, 1.2);  // elements 0 .. 4
  pass(5, 1.4);
  // From element 5 to 38, elements 5 to 38 take 0.8, which overwrites the 1.4 at element 5.
  pass(38, 0.8);  // gap 5 .. 37
  // The element falls back from 38 to 2, and only element 2 is written: 0 and 1 keep 1.2, and 39
  // and 40 keep 1.0.
  pass(2, 0.9);   // wrapped: 39 and 40 keep their values
  const std::vector<double>& b = m.vv->GetChannel(10).FVirLong;
  const std::vector<std::pair<int, double>> expected = {{0, 1.2}, {1, 1.2}, {2, 0.9}, {3, 1.2}, {4, 1.2},
                                                        {5, 0.8}, {20, 0.8}, {38, 0.8}, {39, 1.0}, {40, 1.0}};
  for (auto [i, v] : expected) EXPECT_EQ(b[static_cast<size_t>(i)], v) << i;
  EXPECT_EQ(m.vv->FiiLast, 2);

  // The secondary cooling reads the same buffer through its owner.
  ASSERT_TRUE(m.cooling->ChannelHistory);
  double out = 0;
  // Element 20 lies in the 5 to 38 stretch and reads 0.8. Element 41 is past the 41-element
  // buffer, channel 5000 does not exist, and a set with no channels also gives false.
  EXPECT_TRUE(m.cooling->ChannelHistory(&m.init, sm::ChannelSpeed, 20, out));
  EXPECT_EQ(out, 0.8);
  EXPECT_FALSE(m.cooling->ChannelHistory(&m.init, sm::ChannelSpeed, 41, out));
  EXPECT_FALSE(m.cooling->ChannelHistory(&m.init, 5000, 1, out));
  sm::TInitData other;  // a set without channels
  EXPECT_FALSE(m.cooling->ChannelHistory(&other, sm::ChannelSpeed, 1, out));
}

TEST(ChannelValues, StatisticsRunPerHeat) {
  smtest::TempDir cwd;
  // VirValue.xlsx is written to the current directory, so the test works in a temporary one. The
  // inner block destroys the Model before the directory is restored.
  const fs::path old = fs::current_path();
  fs::current_path(cwd.path());
  {
    Model m;
    m.heat->NuHeat = 10;
    m.vv->MarkHeatBoundary();
    // The NaN is not counted, which leaves 4 samples. The mean is 1.1, and the squared deviations
    // 0.01 + 0.01 + 0.09 + 0.09 = 0.2 are divided by n - 1 = 3.
    const double speeds[] = {1.0, 1.2, std::numeric_limits<double>::quiet_NaN(), 0.8, 1.4};
    for (double v : speeds) {
      m.calc->vmpm = v;
      m.vv->ActualValue();
    }
    const sm::TVirtualValue& s = m.vv->GetChannel(10);
    EXPECT_EQ(s.Samples(), 4);
    EXPECT_EQ(s.MinValue(), 0.8);
    EXPECT_EQ(s.MaxValue(), 1.4);
    EXPECT_NEAR(s.Average(), 1.1, 1e-12);
    EXPECT_NEAR(s.Deviation(), std::sqrt(0.2 / 3), 1e-12);  // sample deviation of 1.0, 1.2, 0.8, 1.4
    // The workbook is not written until the next heat boundary.
    EXPECT_FALSE(fs::exists("VirValue.xlsx"));

    // The next heat: the workbook gets heat 10's statistics and the next
    // pass starts afresh.
    m.heat->NuHeat = 11;
    m.vv->MarkHeatBoundary();
    m.calc->vmpm = 0.5;
    m.vv->ActualValue();
    EXPECT_EQ(m.vv->StatisticsHeat(), 11);
    EXPECT_EQ(s.Samples(), 1);
    EXPECT_EQ(s.Average(), 0.5);
    EXPECT_EQ(s.Deviation(), 0);
    // Row 11 holds channel 10 (ID 11, with the header in row 0), and columns 16, 17 and 18 hold
    // its minimum, maximum and average for heat 10.
    sm::Workbook book = sm::Workbook::Open("VirValue.xlsx");
    const sm::Worksheet& ws = book.Sheet(0);
    EXPECT_EQ(ws.AsFloat(16, 11), 0.8);
    EXPECT_EQ(ws.AsFloat(17, 11), 1.4);
    EXPECT_NEAR(ws.AsFloat(18, 11), 1.1, 1e-12);
  }
  fs::current_path(old);
}

// ---- the trend file ----------------------------------------------------------------------

int Fields(const std::string& line) { return static_cast<int>(std::count(line.begin(), line.end(), ';')); }

std::string ReadAll(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TrendFile, HeaderOnceOneLinePerTechnologyCallNewFilePerHeat) {
  Model m;
  // OpenFile writes the two header lines. Of the next three WriteRow calls, only the first and the
  // third write a line, because the second sees no new technology call. The reopen adds no header,
  // and the last call writes once more: 2 + 3 = 5 lines.
  m.vv->OpenFile();
  ASSERT_TRUE(m.vv->FileOpen());
  m.vv->ActualValue();
  m.vv->WriteRow();
  m.vv->WriteRow();  // no technology call in between: no line
  sm::Library().TechnologyCallCount += 1;
  m.calc->vmpm = std::numeric_limits<double>::quiet_NaN();
  m.vv->ActualValue();
  m.vv->WriteRow();
  // Reopening the same heat's file adds no header.
  m.vv->OpenFile();
  sm::Library().TechnologyCallCount += 1;
  m.vv->WriteRow();
  const fs::path first = m.TrendFile();
  const std::string text = ReadAll(first);
  const auto lines = smtest::ReadLines(first);
  ASSERT_EQ(lines.size(), 5u);
  // Every line ends in CRLF, with no lone LF anywhere.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
  EXPECT_EQ(text.find("\n", 0), text.find("\r\n", 0) + 1);
  for (const auto& l : lines) EXPECT_EQ(Fields(l), 761);
  EXPECT_TRUE(lines[0].starts_with("DT;CastTime;CompTime;CastLength;CompLength;DBLength;")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("dd/mm/yy hh:mm:ss;hh:mm:ss;hh:mm:ss;mm;mm;mm;mm;;;;m/min;")) << lines[1];
  // Data: the date-time, the speed in width 4 with 2 decimals; NaN empty.
  EXPECT_EQ(lines[2].find(';'), 17u);
  const size_t speedColumn = 10;  // channels 0 .. 10 are all columns
  // Skips n separators and returns the text up to the next one.
  auto field = [](const std::string& l, size_t n) {
    size_t a = 0;
    for (size_t i = 0; i < n; ++i) a = l.find(';', a) + 1;
    return l.substr(a, l.find(';', a) - a);
  };
  EXPECT_EQ(field(lines[0], speedColumn), "Speed");
  // A speed of 0 at width 4 with 2 decimals is "0.00", and the NaN row leaves the field empty.
  EXPECT_EQ(field(lines[2], speedColumn), "0.00");
  EXPECT_EQ(field(lines[3], speedColumn), "");

  // A new heat number: a new file with both header lines.
  m.heat->NuHeat = 4712;
  m.vv->OpenFile();
  sm::Library().TechnologyCallCount += 1;
  m.vv->WriteRow();
  const auto second = smtest::ReadLines(m.TrendFile());
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0], lines[0]);
  EXPECT_EQ(second[1], lines[1]);
  m.vv->CloseFile();
  EXPECT_FALSE(m.vv->FileOpen());
}

// The auxiliary pass keeps a working copy of the channel list in a model of
// its own: its lines go into the model's file under the counts the pass was
// given, its values come back to the model's set, and a heat boundary marked
// on the model's set is handed over once.
TEST(TrendFile, WorkingCopyWritesIntoTheModelsFile) {
  Model m;
  m.vv->SetChannel(10, 1.25);
  // A TVirtualValues on a model with no slab gets strand buffers of one element.
  sm::TInitData privateModel;  // no slab: strand buffers of one element
  TVirtualValues work(&privateModel);
  work.CopyChannelsFrom(*m.vv);
  ASSERT_EQ(m.vv->NMaxChannels(), work.NMaxChannels());
  EXPECT_EQ(work.GetChannel(10).Value(), 1.25);
  EXPECT_EQ(work.GetChannel(10).Abbreviation, m.vv->GetChannel(10).Abbreviation);
  EXPECT_EQ(work.GetChannel(10).FVirLong.size(), 1u);

  m.vv->OpenFile();
  sm::Library().TechnologyCallCount = 9;  // a call after the pass took its counts
  work.SetChannel(10, 1.5);
  // The count passed in (7), not the library's 9, decides whether a line is written, so a second
  // call with 7 adds none and a call with 8 adds one.
  m.vv->WriteRow(work, 7);
  m.vv->WriteRow(work, 7);  // the same call: no second line
  work.SetChannel(10, 1.75);
  m.vv->WriteRow(work, 8);
  const auto lines = smtest::ReadLines(m.TrendFile());
  ASSERT_EQ(lines.size(), 4u);
  auto speed = [](const std::string& l) {
    size_t a = 0;
    for (int i = 0; i < 10; ++i) a = l.find(';', a) + 1;
    return l.substr(a, l.find(';', a) - a);
  };
  EXPECT_EQ(speed(lines[2]), "1.50");
  EXPECT_EQ(speed(lines[3]), "1.75");
  // The set's own lines compare the library's count (9) with the count of
  // the last line (8).
  m.vv->WriteRow();
  EXPECT_EQ(smtest::ReadLines(m.TrendFile()).size(), 5u);

  m.vv->CopyValuesFrom(work);
  EXPECT_EQ(m.Ch(10), 1.75);
  // TakeHeatBoundary reports a marked boundary once and then clears it.
  EXPECT_FALSE(m.vv->TakeHeatBoundary());
  m.vv->MarkHeatBoundary();
  EXPECT_TRUE(m.vv->TakeHeatBoundary());
  EXPECT_FALSE(m.vv->TakeHeatBoundary());
  m.vv->CloseFile();
}

TEST(TrendFile, FileThatCannotBeOpenedIsLoggedOnce) {
  Model m;
  // The log directory is a plain file: nothing can be created below it.
  const fs::path blocker = m.pd.Root() / "blocker";
  { std::ofstream(blocker) << "x"; }
  // Log/ under a plain file cannot be created. Both OpenFile calls fail, but only one log line is
  // written.
  sm::WorkingDirectories().Log = blocker / "";
  m.vv->OpenFile();
  m.vv->OpenFile();
  EXPECT_FALSE(m.vv->FileOpen());
  sm::Library().TechnologyCallCount += 1;
  m.vv->WriteRow();  // nothing to write to, nothing happens
  EXPECT_EQ(smtest::CountLogLines("[E3] Trend file cannot be opened: " + (blocker / "VValue01_4711.CSV").string()), 1);

  // The next heat finds the directory again.
  sm::WorkingDirectories().Log = m.pd.LogDir() / "";
  m.heat->NuHeat = 4712;
  m.vv->OpenFile();
  EXPECT_TRUE(m.vv->FileOpen());
  // The technology call counted earlier has not yet been written, so this gives 2 header lines + 1
  // = 3.
  m.vv->WriteRow();
  EXPECT_EQ(smtest::ReadLines(m.TrendFile()).size(), 3u);
}

TEST(TrendFile, FullDiskIsLoggedOnceAndTheFileGivenUpUntilTheNextHeat) {
  Model m;
  // On Linux, writes to /dev/full fail for lack of space, so the header write fails through the
  // link. The second OpenFile for the same heat does not retry, and the error is logged once.
  fs::create_symlink("/dev/full", m.TrendFile());
  m.vv->OpenFile();  // the header does not get through
  EXPECT_FALSE(m.vv->FileOpen());
  sm::Library().TechnologyCallCount += 1;
  m.vv->WriteRow();
  m.vv->OpenFile();
  EXPECT_FALSE(m.vv->FileOpen());
  EXPECT_EQ(smtest::CountLogLines("[E3] Write error to CSV file"), 1);

  // Heat 4712 has a different file name, not the link, so writing works again and the row still
  // pending gives 3 lines.
  m.heat->NuHeat = 4712;
  m.vv->OpenFile();
  EXPECT_TRUE(m.vv->FileOpen());
  m.vv->WriteRow();
  EXPECT_EQ(smtest::ReadLines(m.TrendFile()).size(), 3u);
}

// ---- the channel workbook -------------------------------------------------------------------

TEST(ChannelWorkbook, ListsEveryChannelAndFallsBackToTheLogDirectory) {
  Model m;
  // The text of channel 0 appears in column 15 of its row.
  m.vv->GetChannel(0).StrValue = "01/02/03 04:05:06";
  const fs::path file = m.pd.Root() / "list.xlsx";
  m.vv->WriteCfgXLS(file);
  sm::Workbook book = sm::Workbook::Open(file);
  const sm::Worksheet& ws = book.Sheet(0);
  // Row 0 is the header and rows 1 to 1007 hold the channels. Row r holds the channel with ID r,
  // so row 220 is channel 219 and column 0 of the last row is 1007.
  EXPECT_EQ(ws.LastRow(), 1007);
  EXPECT_EQ(ws.LastCol(), 19);
  EXPECT_EQ(ws.AsString(0, 0), "ID");
  EXPECT_EQ(ws.AsString(19, 0), "Deviation");
  EXPECT_EQ(ws.AsInteger(0, 1008 - 1), 1007);
  EXPECT_EQ(ws.AsString(1, 220), "CoolingShell_LS_01");
  EXPECT_EQ(ws.AsString(15, 1), "01/02/03 04:05:06");
  // Save is stored as the number 0, not as an empty cell.
  EXPECT_EQ(ws.TypeOf(13, 33), sm::Worksheet::CellType::Number);  // Save of channel 32
  EXPECT_EQ(ws.AsInteger(13, 33), 0);

  // The current directory cannot be written (it is gone): the log directory.
  smtest::TempDir gone;
  const fs::path old = fs::current_path();
  // The current directory is removed while it is in use, so writing there fails and the workbook
  // goes to the log directory with a W207 line.
  fs::current_path(gone.path());
  fs::remove(gone.path());
  const fs::path where = m.vv->WriteCfgXLS();
  fs::current_path(old);
  EXPECT_EQ(where, m.pd.LogDir() / "VirValue.xlsx");
  EXPECT_TRUE(fs::exists(m.pd.LogDir() / "VirValue.xlsx"));
  EXPECT_EQ(smtest::FindLogLine("[W207] Channel list written to " + (m.pd.LogDir() / "VirValue.xlsx").string()) >= 0,
            true);
}

}  // namespace

// ---- the channels for the host ------------------------------------------------------------

namespace {

TEST(ChannelExport, CopiesAsManyValuesAsAskedAndRefusesBadArguments) {
  smtest::ProjectDir pd;
  // Filling with -1 shows which entries a call wrote.
  std::vector<double> v(1100, -1.0);
  EXPECT_EQ(SmGetVirtualValues(v.data(), 5), 2);  // before SmInit
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  // A null buffer or a negative count returns 3 and writes nothing.
  EXPECT_EQ(SmGetVirtualValues(nullptr, 5), 3);
  EXPECT_EQ(SmGetVirtualValues(v.data(), -1), 3);
  EXPECT_EQ(v[0], -1.0);
  sm::Library().InitData->VVirtualValues->SetChannel(4, 42);
  // A count of 5 copies channels 0 to 4 only.
  EXPECT_EQ(SmGetVirtualValues(v.data(), 5), 0);
  EXPECT_EQ(v[4], 42);
  EXPECT_EQ(v[5], -1.0);
  // Asking for 1100 copies the 1007 channels and leaves the rest of the buffer as it was.
  EXPECT_EQ(SmGetVirtualValues(v.data(), static_cast<int32_t>(v.size())), 0);
  EXPECT_EQ(v[1006], 0);
  EXPECT_EQ(v[1007], -1.0);  // no channel 1007
  SmDone();
}

}  // namespace
