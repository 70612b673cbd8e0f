// The description exports one by one: what they store, the edge cases of
// their ranges, and the host blocks they refuse without changing anything.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "LSmDSMX.h"
#include "boundary/UoMould.h"
#include "core/UoInit.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "equipment/UoSegments.h"
#include "solver/UoSlab.h"
#include "steel/IdsBuiltin.h"
#include "steel/UoSteel.h"
#include "support/TestSupport.h"
#include "test_describe_values.h"

using namespace sm;
using describetest::ModelValues;
using describetest::SteelBlock;

namespace {

// Quiet NaN and infinity are the non-finite inputs that the range checks must refuse. SmSetWidth
// answers them with 2, and the block exports answer with 117, as the cases below expect.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A small caster: 3 segments, 2 loops, rows SR/LR/side 5/5/1 for nozzles and
// 2/2/1 for rollers, 2 pyrometers, 20 m long.
SmCasterBlock SmallCaster() {
  // The block is value-initialised with {}, so every field not set below is zero. The
  // refused-block cases start from this block and change one field each, so any refusal is caused
  // by that field alone.
  SmCasterBlock c{};
  c.CasterType = 0;
  c.NuStrand = 1;
  c.Strand = 1;
  c.MoldHeight = 900;
  c.Radius = 8000;
  c.Angle = 60;
  c.StraightPart = 5000;
  c.Burning = 1000;
  c.Thicknessblank = 205;
  c.Widthblankmin = 900;
  c.Widthblankmax = 1600;
  c.NumberOfSegments = 3;
  c.NumberOfCircuts = 2;
  c.NumberOfNozzles_SR = 5;
  c.NumberOfNozzles_LR = 5;
  c.NumberOfNozzles_SIDE = 1;
  c.NumberOfRollers_SR = 2;
  c.NumberOfRollers_LR = 2;
  c.NumberOfRollers_SIDE = 1;
  c.NumberPyrometers = 2;
  return c;
}

// Z grows by 100 per row, so row 3 lies at 1300, the value the "nozzle row 3 of 5" case reads
// back. Side and row come in as parameters so that the cases can try side 3, side -1 and row 0.
SmNozzleLocBlock NozzleRow(int side, int row) {
  SmNozzleLocBlock r{};
  r.Side = side;
  r.Row = row;
  r.NozzleType = 1;
  r.Z = 1000 + 100 * row;
  r.NumberNozzle = 5;
  r.Loop = 1;
  r.Pitch = 300;
  r.Distance = 200;
  return r;
}

// Z grows by 150 per row, so row 2 lies at 1000 + 300 = 1300, which the "roller row 2 of 2" case
// checks.
SmRollerLocBlock RollerRow(int side, int row) {
  SmRollerLocBlock r{};
  r.Side = side;
  r.Row = row;
  r.Z = 1000 + 150 * row;
  r.Diameter = 150;
  r.Length = 1500;
  r.HTC = 3600;
  r.TempRoller = 190;
  r.T_Amb = 50;
  return r;
}

// The ID of 1 matches the NozzleType that NozzleRow gives each row. Only the first entries of
// Koef_PF and Koef_PFB are set, and the remaining coefficients stay zero.
SmNozzleBlock NozzleType() {
  SmNozzleBlock n{};
  n.ID = 1;
  n.Angle_W = 90;
  n.Angle_L = 30;
  n.Width250 = 500;
  n.Width500 = 950;
  n.Coef_S = 0.002;
  n.Coef_C = 1;
  n.Coef_T = 1.2;
  n.Leidenfrost = 750;
  n.LimitX = 700;
  n.LimitZ = 200;
  n.MinFlow = 4;
  n.MaxFlow = 11;
  n.MinPressure = 2;
  n.MaxPressure = 12;
  n.Koef_PF[0] = 0.5;
  n.Koef_PFB[0] = 3.3;
  return n;
}

// A loop of 300 flow and 10 nozzles with an ambient of 40: the "loop 1" case reads these three
// values back.
SmCoolingLoopBlock Loop(int n) {
  SmCoolingLoopBlock l{};
  l.Loop = n;
  l.Flow = 300;
  l.PressureWater = 3;
  l.Corection = 1;
  l.Speed = 1;
  l.NumberNozzles = 10;
  l.MinFlow = 50;
  l.MaxFlow = 800;
  l.Twater = 28;
  l.Tambient = 40;
  return l;
}

// The five points run at speeds 0.4, 0.7, 1.0, 1.3 and 1.6 with flows 100, 180, 260, 340 and 420.
// Point 4 therefore has speed 0.4 + 0.3 * 4 = 1.6.
SmCoolingCurveBlock Curve(int loop) {
  SmCoolingCurveBlock c{};
  c.Curve = 1;
  c.Loop = loop;
  c.ChC_Min_O = 50;
  c.ChC_Max_O = 800;
  for (int i = 0; i < 5; ++i) {
    c.Speed[i] = 0.4 + 0.3 * i;
    c.Flow[i] = 100 + 80 * i;
  }
  return c;
}

// This dereferences the library's InitData without a check, so it is called only in the fixture
// tests, after SetUp has run SmInit.
TInitData& Init() { return *Library().InitData; }

// The library with the small caster described.
struct SmallCasterFixture : ::testing::Test {
  // The project directory is a member, so gtest builds it before SetUp and destroys it only after
  // TearDown has called SmDone.
  smtest::ProjectDir pd;
  void SetUp() override {
    // An ASSERT in SetUp ends the test before its body runs, so no test body works on a library
    // that failed to start.
    ASSERT_EQ(SmInit(1, 1, 0), 0);
    ASSERT_EQ(SmCaster(SmallCaster()), 0);
  }
  // SmDone after each test means that the next test starts from a fresh SmInit. No description is
  // carried over from one test to the next.
  void TearDown() override { SmDone(); }
};

}  // namespace

TEST(Describe, BeforeInitEveryDescriptionExportGivesTwo) {
  smtest::ProjectDir pd;
  // SmDone comes first so that no library is left initialised. Each description export must then
  // return 2 and nothing else.
  SmDone();
  EXPECT_EQ(SmCaster(SmallCaster()), 2);
  EXPECT_EQ(SmSetWidth(1500), 2);
  EXPECT_EQ(SmNozzleLoc(NozzleRow(0, 1)), 2);
  EXPECT_EQ(SmStandardSteelUM(SteelBlock(nullptr)), 2);
  EXPECT_EQ(SmWriteSteel(), 2);
}

TEST_F(SmallCasterFixture, CasterSizesTheListsAndTheMesh) {
  TInitData& init = Init();
  const TCaster& c = *init.VoCaster;
  EXPECT_EQ(c.VSegments->NSegments(), 3);
  EXPECT_EQ(init.VoNozzleLayout->GetNuRow(TSideType::SmallR), 5);
  EXPECT_EQ(init.VoNozzleLayout->GetNuRow(TSideType::Side), 1);
  EXPECT_EQ(init.VoRollers->GetNuRow(TSideType::LargeR), 2);
  EXPECT_EQ(init.VoSecondaryCooling->NCircle(), 2);
  EXPECT_EQ(c.NumberPyrometers(), 2);
  // arc 8000 * pi / 2 * 60 / 90 = 8377.58 plus 900 + 5000 + 1000.
  EXPECT_EQ(c.FLength, 15277);
  EXPECT_EQ(init.VoSlab->Length, 15277);
  // The nz nodes span the length with nz - 1 intervals between them, so dz is the length divided
  // by nz - 1 and not by nz.
  EXPECT_DOUBLE_EQ(init.VoSlab->dz, 15277.0 / (init.VoSlab->nz - 1));
}

// The cases run in array order and share the library, and some checks depend on that. The NaN
// width expects the 1880 set by the case before it, and the count-6 pyrometer case expects the 0
// left by the clearing case.
TEST_F(SmallCasterFixture, EdgeCasesOfTheRanges) {
  TInitData& init = Init();
  // Nozzle type 1 is registered first, so rows that name type 1 resolve to IDNozzle 1 and the name
  // "1".
  ASSERT_EQ(SmNozzle(NozzleType()), 0);
  // Two pyrometers are set here so that the count-0 case below has slots to clear.
  SmCasterPyrometersBlock two{};
  two.Count = 2;
  two.Side[0] = 1;
  two.Side[1] = 3;
  two.Position[0] = 5000;
  two.Position[1] = 12000;
  ASSERT_EQ(SmCasterPyrometers(two), 0);

  struct Case {
    const char* what;
    std::function<int()> call;
    int code;
    std::function<void()> check;  // what must hold afterwards
  };
  // Segment n starts at 100n and ends 50 later, so segment 4 covers 400 to 450.
  auto segment = [](int n) {
    SmSegmentLocBlock s{};
    s.Segment = n;
    s.Start = 100.0 * n;
    s.End = 100.0 * n + 50;
    return s;
  };
  // With 3 segments, the number count + 1 (4) is accepted, while 0 and count + 2 (5) are refused
  // with 10. Rows and rollers must lie on side 0 to 2, and anything else gives 11.
  const Case cases[] = {
      {"width 100 (bound excluded)", [] { return SmSetWidth(100); }, 2,
       [&] { EXPECT_EQ(init.VoSlab->Width, 1500); }},
      {"width 1880", [] { return SmSetWidth(1880); }, 0, [&] { EXPECT_EQ(init.VoSlab->Width, 1880); }},
      {"width not a number", [] { return SmSetWidth(kNaN); }, 2, [&] { EXPECT_EQ(init.VoSlab->Width, 1880); }},
      {"segment 0", [&] { return SmSegmentLoc(segment(0)); }, 10, [] {}},
      {"segment count + 2", [&] { return SmSegmentLoc(segment(5)); }, 10, [] {}},
      {"segment count + 1", [&] { return SmSegmentLoc(segment(4)); }, 0,
       [&] {
         // Segment 4 lands in slot 3, because segment numbers count from 1 and the slots count
         // from 0.
         EXPECT_EQ(init.VoCaster->VSegments->GetStartSegment(3), 400);
         EXPECT_EQ(init.VoCaster->VSegments->GetEndSegment(3), 450);
       }},
      {"nozzle side 3", [] { return SmNozzleLoc(NozzleRow(3, 1)); }, 11, [] {}},
      {"nozzle side -1", [] { return SmNozzleLoc(NozzleRow(-1, 1)); }, 11, [] {}},
      {"nozzle row 0 ignored", [] { return SmNozzleLoc(NozzleRow(0, 0)); }, 0,
       [&] { EXPECT_EQ(init.VoNozzleLayout->GetNozzle(0, TSideType::SmallR)->Z, 0); }},
      {"nozzle row 3 of 5", [] { return SmNozzleLoc(NozzleRow(0, 3)); }, 0,
       [&] {
         // Row 3 is read at index 2. The experiment, surface and ambient values are not in
         // NozzleRow's block, so the export must fill them in itself.
         const TRowNozzle& r = *init.VoNozzleLayout->GetNozzle(2, TSideType::SmallR);
         EXPECT_EQ(r.Z, 1300);
         EXPECT_EQ(r.IDNozzle, 1);
         EXPECT_EQ(r.Nozzle, "1");
         EXPECT_EQ(r.Experiment, 1);
         EXPECT_EQ(r.TSurface, 1000);
         EXPECT_EQ(r.TAmbient, 25);
       }},
      {"roller row 3 of 2 (nozzle rows are 5)", [] { return SmRollerLoc(RollerRow(0, 3)); }, 0,
       [&] { EXPECT_EQ(init.VoRollers->GetNuRow(TSideType::SmallR), 2); }},
      {"roller row 2 of 2", [] { return SmRollerLoc(RollerRow(0, 2)); }, 0,
       [&] {
         // Roller row 2 is stored at index 1 and keeps its number 2.
         const TRoller& r = *init.VoRollers->GeTRoller(1, TSideType::SmallR);
         EXPECT_EQ(r.Z, 1300);
         EXPECT_EQ(r.Number, 2);
         EXPECT_EQ(r.HTC, 3600);
       }},
      {"roller side 3", [] { return SmRollerLoc(RollerRow(3, 1)); }, 11, [] {}},
      {"pyrometer count 0 clears all five", [] {
         SmCasterPyrometersBlock p{};
         return SmCasterPyrometers(p);
       }, 0,
       [&] {
         TCaster& c = *init.VoCaster;
         EXPECT_EQ(c.NumberPyrometers(), 0);
         // The count is raised to 5 so that all five slots can be read after the clearing, and it
         // is then set back to 0 for the cases that follow.
         c.SetNumberPyrometers(5);
         for (int i = 0; i < 5; ++i) {
           EXPECT_EQ(c.GetSidePyrometers(i), TOrderType::otSmall);
           EXPECT_EQ(c.GetPozitionPyrometers(i), 0);
         }
         c.SetNumberPyrometers(0);
       }},
      {"pyrometer count 6", [] {
         // A count of 6 is refused with 210, and the count stays at the 0 that the previous case
         // left.
         SmCasterPyrometersBlock p{};
         p.Count = 6;
         return SmCasterPyrometers(p);
       }, 210, [&] { EXPECT_EQ(init.VoCaster->NumberPyrometers(), 0); }},
      {"loop beyond the caster sets only the water", [] {
         // Loop 3 lies beyond the caster's 2 loops. The call still returns 0, but only the water
         // temperature of 31 arrives.
         SmCoolingLoopBlock l = Loop(3);
         l.Twater = 31;
         return SmSecondaryCooling(l);
       }, 0, [&] { EXPECT_EQ(init.VoSecondaryCooling->Twater(), 31); }},
      {"loop 1 gives the ambient of the secondary cooling", [] { return SmSecondaryCooling(Loop(1)); }, 0,
       [&] {
         EXPECT_EQ(init.VoSecondaryCooling->Tambient(), 40);
         EXPECT_EQ(init.VoSecondaryCooling->GetZone(0)->GetFlow(), 300);
         EXPECT_EQ(init.VoSecondaryCooling->GetZone(0)->NumberNozzles, 10);
       }},
      {"curve of loop 0 ignored", [] { return SmRCoolingCurve(Curve(0)); }, 0, [] {}},
      {"curve of loop 2: five points", [] {
         // Loop 2's curve goes to zone index 1, and NuChladiciKrivka takes the curve number 1.
         SmCoolingCurveBlock c = Curve(2);
         c.Speed[5] = 2.0;  // beyond the five points taken
         c.Speed[1] = 0;    // a point at speed 0 is unused
         return SmRCoolingCurve(c);
       }, 0,
       [&] {
         const TCoolingZone& z = *init.VoSecondaryCooling->GetZone(1);
         // The zeroed speed at point 1 reads back with a flow of 0 as well, so that point is
         // dropped whole. Speed[5] is never taken.
         EXPECT_EQ(z.GetChC_V(0), 0.4);
         EXPECT_EQ(z.GetChC_V(1), 0);
         EXPECT_EQ(z.GetChC_Flow(1), 0);
         EXPECT_EQ(z.GetChC_V(4), 0.4 + 0.3 * 4);
         EXPECT_EQ(z.GetChC_V(5), 0);
         EXPECT_EQ(z.ChK_Max_O, 800);
         EXPECT_EQ(init.VoSecondaryCooling->NuChladiciKrivka, 1);
       }},
      {"breakout prediction ignored", [] { return SmBPSLoc(SmBPSLocBlock{}) + SmSBPS(SmBPSBlock{}); }, 0, [] {}},
  };
  // Each case checks its code first and then its check, and the trace names the case on any
  // failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.code);
    c.check();
  }
}

TEST_F(SmallCasterFixture, SegmentBeyondTheTwentySlotsIsRefused) {
  SmCasterBlock c = SmallCaster();
  // The caster is re-described with 20 segments, the most that the 21-segment case below shows is
  // refused.
  c.NumberOfSegments = 20;
  ASSERT_EQ(SmCaster(c), 0);
  SmSegmentLocBlock s{};
  s.Segment = 20;
  s.End = 100;
  EXPECT_EQ(SmSegmentLoc(s), 0);
  // The count + 1 rule alone would accept 21, so this refusal comes from the twenty slots.
  s.Segment = 21;  // number of segments + 1, but there is no slot 20
  EXPECT_EQ(SmSegmentLoc(s), 10);
}

// Blocks the model cannot take: the call gives its code and a log line, and
// no value of the description changes.
TEST_F(SmallCasterFixture, RefusedBlocksChangeNothing) {
  // A nozzle type and loop 1 are described first, so that the refused blocks have stored values
  // that must stay as they are.
  ASSERT_EQ(SmNozzle(NozzleType()), 0);
  ASSERT_EQ(SmSecondaryCooling(Loop(1)), 0);
  // These strings are static so that the capture-less lambdas below can use them.
  static const std::string shortText(80, 'x');
  // This text is 10 bytes longer than MaxIdsTextBytes, so the length check refuses it.
  static const std::string hugeText = std::string(MaxIdsTextBytes + 10, 'x');
  // The text has three header lines and six data lines, nine in all, which is too few lines for
  // the property text and gives 603.
  const std::string ids9 = "#<1>\n#\n#\n1600 1 1 1 1 1 1 1 *\n1500 1 1 1 1 1 1 1 *\n1400 1 1 1 1 1 1 1 *\n"
                           "1300 1 1 1 1 1 1 1 *\n1200 1 1 1 1 1 1 1 *\n25 1 1 1 1 1 1 1 *\n";
  // The built-in text stays valid except that its first "1600.00" becomes "1600.0x", which is one
  // number that cannot be parsed. The find runs on a second copy of the same text, so the position
  // is the same.
  const std::string idsBad = std::string(IdsBuiltinText()).replace(std::string(IdsBuiltinText()).find("1600.00"), 7,
                                                                    "1600.0x");
  // The XML has empty STEEL and ThermoPhysical elements, so a required part is missing and the
  // call gives 602.
  const std::string xmlBad = "<SMSTEEL><Version>1.0</Version><STEEL></STEEL><ThermoPhysical></ThermoPhysical></SMSTEEL>";
  struct Case {
    const char* what;
    std::function<int()> call;
    int code;
    const char* log;  // part of the line that says why
  };
  // The helper applies one edit to the small caster and sends the result through SmCaster.
  auto caster = [](auto&& edit) {
    SmCasterBlock c = SmallCaster();
    edit(c);
    return SmCaster(c);
  };
  const Case cases[] = {
      {"caster radius NaN", [&] { return caster([](SmCasterBlock& c) { c.Radius = kNaN; }); }, 117, "SmCaster: value"},
      {"caster burning 1e300", [&] { return caster([](SmCasterBlock& c) { c.Burning = 1e300; }); }, 117, "1e+300"},
      {"caster of negative length", [&] { return caster([](SmCasterBlock& c) { c.StraightPart = -50000; }); }, 117,
       "strand length"},
      {"21 segments", [&] { return caster([](SmCasterBlock& c) { c.NumberOfSegments = 21; }); }, 117, "segments"},
      {"21 loops", [&] { return caster([](SmCasterBlock& c) { c.NumberOfCircuts = 21; }); }, 117, "loops"},
      {"negative rows", [&] { return caster([](SmCasterBlock& c) { c.NumberOfNozzles_LR = -1; }); }, 117, "nozzle rows"},
      {"10^9 roller rows", [&] { return caster([](SmCasterBlock& c) { c.NumberOfRollers_SR = 1000000000; }); }, 117,
       "roller rows"},
      {"6 pyrometers", [&] { return caster([](SmCasterBlock& c) { c.NumberPyrometers = 6; }); }, 117, "pyrometers"},
      {"caster type 4", [&] { return caster([](SmCasterBlock& c) { c.CasterType = 4; }); }, 117, "caster type"},
      {"pyrometer side 4", [] {
         SmCasterPyrometersBlock p{};
         p.Count = 1;
         p.Side[0] = 4;
         return SmCasterPyrometers(p);
       }, 117, "side"},
      {"pyrometer position inf", [] {
         SmCasterPyrometersBlock p{};
         p.Count = 1;
         p.Position[0] = kInf;
         return SmCasterPyrometers(p);
       }, 117, "position"},
      {"mould flow NaN", [] {
         SmMoldDescriptionBlock m{};
         m.FlowSR = kNaN;
         return SmMold(m);
       }, 117, "SmMold"},
      {"segment end NaN", [] {
         SmSegmentLocBlock s{};
         s.Segment = 1;
         s.End = kNaN;
         return SmSegmentLoc(s);
       }, 117, "end"},
      {"row position -inf", [] {
         SmNozzleLocBlock r = NozzleRow(0, 1);
         r.Z = -kInf;
         return SmNozzleLoc(r);
       }, 117, "SmNozzleLoc: value refused"},
      {"roller HTC NaN", [] {
         SmRollerLocBlock r = RollerRow(0, 1);
         r.HTC = kNaN;
         return SmRollerLoc(r);
       }, 117, "SmRollerLoc: value refused"},
      {"nozzle coefficient inf", [] {
         SmNozzleBlock n = NozzleType();
         n.Koef_PFB[2] = kInf;
         return SmNozzle(n);
       }, 117, "Koef_PFB"},
      {"loop flow NaN", [] {
         SmCoolingLoopBlock l = Loop(1);
         l.Flow = kNaN;
         return SmSecondaryCooling(l);
       }, 117, "loop value"},
      {"curve speed NaN", [] {
         SmCoolingCurveBlock c = Curve(1);
         c.Speed[2] = kNaN;
         return SmRCoolingCurve(c);
       }, 117, "speed"},
      {"composition NaN", [] {
         SmCompositionBlock c{};
         c.Mn = kNaN;
         return SmActualChemicalComposition(c);
       }, 117, "content"},
      {"parameters null", [] { return SmParameters(nullptr); }, 71, "no values"},
      {"parameters inf", [] {
         // Twenty parameters are passed, and only the last is infinite, so the check must reach
         // the end of the array.
         double p[20] = {};
         p[19] = kInf;
         return SmParameters(p);
       }, 117, "parameter"},
      {"pressure-loss coefficient NaN", [] {
         SmCoefPFZoneBlock b{};
         b.Coef[0] = kNaN;
         return SmCoefPFZone(b);
       }, 117, "coefficient"},
      {"steel text null", [] { return SmStandardSteelUM(SteelBlock(nullptr)); }, 604, "null pointer"},
      {"steel text of 80 characters", [] { return SmStandardSteel(SteelBlock(shortText.c_str())); }, 604,
       "80 characters"},
      {"steel text beyond 2 MiB", [] { return SmStandardSteelUM(SteelBlock(hugeText.c_str())); }, 604, "longer than"},
      {"steel limit NaN", [] {
         SmStandardSteelBlock b = SteelBlock(IdsBuiltinText().data());
         b.Limits[3].Min = kNaN;
         return SmStandardSteelUM(b);
       }, 117, "limit"},
      {"property text of 9 lines", [&] { return SmStandardSteelUM(SteelBlock(ids9.c_str())); }, 603, "too few lines"},
      {"property text with a bad number", [&] { return SmStandardSteelUM(SteelBlock(idsBad.c_str())); }, 603,
       "not a number"},
      {"XML without positions", [&] { return SmStandardSteel(SteelBlock(xmlBad.c_str())); }, 602, "is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A snapshot of every model value is taken before the call, so that Differences can show any
    // value the refused block touched.
    const auto before = ModelValues();
    // Counting the log lines beforehand lets FindLogLine search only the lines this call wrote. A
    // negative result means not found, so a result at or past logLine means a new line exists.
    const int logLine = static_cast<int>(smtest::LogLines().size());
    EXPECT_EQ(c.call(), c.code);
    EXPECT_GE(smtest::FindLogLine(c.log, logLine), logLine) << "no log line with \"" << c.log << "\"";
    const auto changed = describetest::Differences(before, ModelValues());
    // gtest builds the streamed message only when the expectation fails, so front() is read only
    // when changed holds at least one name.
    EXPECT_TRUE(changed.empty()) << "changed: " << changed.front();
  }
}

TEST_F(SmallCasterFixture, ValuesOfTheBlocksArrive) {
  TInitData& init = Init();
  SmMoldDescriptionBlock m{};
  // The minimum level of 150 lies above the maximum of 50, and the block is still accepted. A
  // level of 95 arrives as the mould's Level_DEF and as the heat's Level.
  m.TwInputSR = 31, m.TwOutputSR = 37.5, m.FlowSR = 4100;
  m.Amplitude = 4, m.Frequency = 120, m.IDpowder = 3, m.Level_MIN = 150, m.Level_MAX = 50, m.Level = 95;
  ASSERT_EQ(SmMold(m), 0);
  EXPECT_EQ(init.VoMould->TwOutputSR, 37.5);
  // The output temperature of 37.5 also becomes the mould's default, FdefTW_Output_SR.
  EXPECT_EQ(init.VoMould->FdefTW_Output_SR, 37.5);
  EXPECT_EQ(init.VoMould->Level_DEF, 95);
  EXPECT_EQ(init.VoHeat->Level, 95);
  EXPECT_EQ(init.VoMould->IDpowder, 3);

  SmNozzleBlock n = NozzleType();
  n.ID = 7;
  // Setting only the second experiment slot yields NumberExperiments 1, and its air pressure of
  // 1.5 reads back at index 1.
  n.Experiment[1] = 12;
  n.PressureAir[1] = 1.5;
  ASSERT_EQ(SmNozzle(n), 0);
  ASSERT_EQ(init.VoNozzles->NuNozzle(), 1);
  const TNozzle& t = *init.VoNozzles->GetNozzle(0);
  EXPECT_EQ(t.ID, 7);
  // The LimitZ of 200 arrives split into two halves: LimitZ1 and LimitZ2 are 100 each.
  EXPECT_EQ(t.LimitZ1, 100);
  EXPECT_EQ(t.LimitZ2, 100);
  EXPECT_EQ(t.NumberExperiments, 1);
  EXPECT_EQ(t.GetPressureAir(1), 1.5);
  EXPECT_GT(t.GetFlow(5, 0), 0);  // the characteristic was built

  SmCompositionBlock comp{};
  // C and H arrive as given. Mn at 5 % lies beyond its limit, so FMn_ready stays false and warning
  // W612 is logged.
  comp.C = 0.2, comp.Mn = 5.0, comp.H = 0.0001;
  ASSERT_EQ(SmActualChemicalComposition(comp), 0);
  EXPECT_EQ(init.VoSteel->FC, 0.2);
  EXPECT_EQ(init.VoSteel->FH, 0.0001);
  EXPECT_FALSE(init.VoSteel->FMn_ready);  // 5 % is beyond the limit: warning 612
  EXPECT_GE(smtest::FindLogLine("[W612] Composition Mn of range"), 0);

  double p[20];
  // Parameter i is i * 0.5, so the last one, at index 19, is 9.5.
  for (int i = 0; i < 20; ++i) p[i] = i * 0.5;
  ASSERT_EQ(SmParameters(p), 0);
  EXPECT_EQ(init.VoHeat->Parameters[19], 9.5);

  SmCoefPFZoneBlock pf{};
  // Mode and Coef at index 1 belong to loop 2 and arrive in zone 1.
  pf.Mode[1] = 2;
  pf.Coef[1] = 17.5;
  ASSERT_EQ(SmCoefPFZone(pf), 0);
  EXPECT_EQ(init.VoSecondaryCooling->GetZone(1)->ModeConversionPressures, 2);
  EXPECT_EQ(init.VoSecondaryCooling->GetZone(1)->Coef_PF_Zone, 17.5);
}
