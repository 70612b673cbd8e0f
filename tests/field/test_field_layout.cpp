// The field object: the host-visible array image, construction, the layout
// of borders and nozzles along the strand, the cuts and the accessors.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "equipment/UoCaster.h"
#include "field/FieldFixture.h"
#include "solver/UoSlab.h"

using namespace sm;
using fieldtest::FillT;
using fieldtest::LogScope;
using fieldtest::Mesh;

namespace {

// What a host sees: the element count 4 bytes before a reference, the
// reference count 8 bytes before it.
int32_t CountOf(const void* ref) {
  int32_t n;
  std::memcpy(&n, static_cast<const char*>(ref) - 4, 4);
  return n;
}
int32_t RefCountOf(const void* ref) {
  int32_t n;
  std::memcpy(&n, static_cast<const char*>(ref) - 8, 4);
  return n;
}
const void* RefAt(const void* block, int index) {
  const void* r;
  std::memcpy(&r, static_cast<const char*>(block) + index * sizeof(void*), sizeof(void*));
  return r;
}
double DoubleAt(const void* row, int index) {
  double v;
  std::memcpy(&v, static_cast<const char*>(row) + index * 8, 8);
  return v;
}

}  // namespace

TEST(DynDoubleArray, HostSeesNestedDynamicArrays) {
  DynDoubleArray a;
  EXPECT_EQ(*a.Address(), nullptr);

  a.Allocate(2, 3, 4);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k) a(i, j, k) = 100 * i + 10 * j + k;
  const void* outer = *a.Address();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(CountOf(outer), 2);
  EXPECT_EQ(RefCountOf(outer), 1);
  for (int i = 0; i < 2; ++i) {
    const void* plane = RefAt(outer, i);
    EXPECT_EQ(CountOf(plane), 3);
    for (int j = 0; j < 3; ++j) {
      const void* row = RefAt(plane, j);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(row) % 8, 0u);
      EXPECT_EQ(CountOf(row), 4);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(DoubleAt(row, k), 100 * i + 10 * j + k);
    }
  }

  const void* const* address = a.Address();
  a.Allocate(5, 7);
  EXPECT_EQ(a.Address(), address);  // the variable stays, the reference changes
  a(4, 6) = 3.5;
  const void* row4 = RefAt(*a.Address(), 4);
  EXPECT_EQ(CountOf(*a.Address()), 5);
  EXPECT_EQ(CountOf(row4), 7);
  EXPECT_EQ(DoubleAt(row4, 6), 3.5);
  a.Clear();
  EXPECT_EQ(*a.Address(), nullptr);
}

TEST(TemperatureField, ConstructionValues) {
  TTemperatureFile t;
  EXPECT_EQ(t.Tmax, 600);
  EXPECT_EQ(t.Tmin, 1600);
  EXPECT_EQ(t.LimitLiquidLengthMin, 15000);
  EXPECT_EQ(t.LimitMetalurgicalLengthMax, 21000);
  EXPECT_EQ(t.LimitSurfaceTemperatureUnBendingMin, 850);
  EXPECT_EQ(t.LimitSurfaceTemperatureEndCageMax, 750);
  EXPECT_EQ(t.SurfaceTemperatureSegmentBand, 50);
  const double limits[20] = {1060, 1060, 1040, 980, 980, 880, 880, 850, 850, 800, 800, 750, 750, 0, 0, 0, 0, 0, 0, 0};
  for (int s = 0; s < 20; ++s) EXPECT_EQ(t.LimitSurfaceTemperatureSegment[s], limits[s]);
  EXPECT_FALSE(t.Allocated());
  EXPECT_EQ(t.TemperatureBLOB, nullptr);
  EXPECT_EQ(t.nw() + t.nh() + t.nz(), 0);
}

TEST(TemperatureField, BlobsUseTheFlatLayout) {
  TTemperatureFile t;
  t.VytvorPole(Mesh(32, 15, 1000, 26));
  EXPECT_EQ(t.iDimBLOB, 3'840'000);
  t.Temperature3D(1, 2, 3) = 1234.5;
  t.SetEntalpie(1, 2, 3, 7.25);
  t.MoveBLOB();
  EXPECT_EQ(t.TemperatureBLOB[17003], 1234.5);
  EXPECT_EQ(t.EntalphiBLOB[17003], 7.25);
  // The guard layer exists and stays 0.
  EXPECT_EQ(t.Temperature3D(32, 15, 1000), 0);
  EXPECT_EQ(t.GetEntalpie(32, 15, 1000), 0);
}

// Three segments, a nozzle layout on three faces, unbending and cage end.
class FieldLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = Mesh(6, 5, 101, 100);  // 10 m, level 100 mm
    L.CasterLength = 9000;
    // Gap middles 2950 and 5200 -> nodes 28.5 -> 28 (ties to even) and 51.
    L.SegmentStart = {1000, 3000, 5400};
    L.SegmentEnd = {2900, 5000, 8000};
    L.EndRadius = 4040;  // unbending point and end of the cage, mm from the mould top
    L.EndCage = 4560;
    auto& sr = L.Rows[static_cast<int>(TSideType::SmallR)];
    sr = {{1000, 1, 1, 3}, {1200, 1, 2, 3}, {1400, 2, 1, 3}, {1600, 2, 1, 3}, {1800, 3, 1, 3}};
    L.Rows[static_cast<int>(TSideType::LargeR)] = {{1100, 1, 5, 4}, {1500, 2, 5, 4}};
    L.Rows[static_cast<int>(TSideType::Side)] = {{1050, 1, 7, 2}};
    L.NCircle = 3;
  }
  LogScope log;
  TFieldLayout L;
};

TEST_F(FieldLayoutTest, SegmentBordersUnbendingAndCageEnd) {
  TTemperatureFile t;
  t.VytvorPole(L);
  const int expected[6] = {0, 28, 51, 79, 89, 0};
  for (int s = 0; s < 6; ++s) EXPECT_EQ(t.Hranice[s], expected[s]) << s;
  EXPECT_EQ(t.FiPozitionUnBending, 39);  // (4040 - 100) / 100 = 39.4
  EXPECT_EQ(t.FiPozitionEndCage, 45);    // 44.6
  EXPECT_EQ(t.SegmentShell_SR[7], 100);
  EXPECT_EQ(t.SegmentShell_Side[7], 220);
}

TEST_F(FieldLayoutTest, RebuildStartsTheResultsAfresh) {
  TTemperatureFile t;
  t.VytvorPole(L);
  t.CoolingShell_SR[3] = 7;
  t.CoolingShell_Side[3] = 7;
  t.CoolingSurfaceTemperature_LR[3] = 900;
  t.LiquidAtMachineEnd = 1;
  t.VytvorPole(L);
  EXPECT_EQ(t.CoolingShell_SR[3], 100);  // half the thickness
  EXPECT_EQ(t.CoolingShell_Side[3], 220);  // half the width
  EXPECT_EQ(t.CoolingSurfaceTemperature_LR[3], 0);
  EXPECT_EQ(t.LiquidAtMachineEnd, -1);  // no analysis of the new field yet
}

TEST_F(FieldLayoutTest, CoolingZoneBordersAndExtents) {
  TTemperatureFile t;
  t.VytvorPole(L);
  // Zones 1, 1, 2, 2, 3 give three starts and the closing entry.
  ASSERT_EQ(t.NuHraniceC_SR, 4);
  const int nodes[4] = {9, 13, 17, 17}, zones[4] = {1, 2, 3, 3};
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(t.HraniceC_SR[r].Node, nodes[r]);
    EXPECT_EQ(t.HraniceC_SR[r].Zone, zones[r]);
  }
  EXPECT_EQ(t.NuHraniceC_LR, 3);
  EXPECT_EQ(t.NuHraniceC_SIDE, 2);

  EXPECT_DOUBLE_EQ(t.COZmin_SR[0], 1000);
  EXPECT_DOUBLE_EQ(t.COZmax_SR[0], 1300);
  EXPECT_DOUBLE_EQ(t.COZmin_SR[1], 1300);
  EXPECT_DOUBLE_EQ(t.COZmax_SR[1], 1700);
  EXPECT_DOUBLE_EQ(t.COZmin_SR[2], 1700);
  EXPECT_DOUBLE_EQ(t.COZmax_SR[2], 1900);  // last row: half the distance from the row before
  EXPECT_DOUBLE_EQ(t.COZmin_LR[1], 1300);
  EXPECT_DOUBLE_EQ(t.COZmax_LR[1], 1700);
  // A zone without a row on a face, and a face with a single row.
  EXPECT_EQ(t.COZmin_LR[2], 0);
  EXPECT_EQ(t.COZmax_LR[2], 0);
  EXPECT_DOUBLE_EQ(t.COZmin_SIDE[0], 1050);
  EXPECT_DOUBLE_EQ(t.COZmax_SIDE[0], 1050);

  EXPECT_EQ(t.NuTrysek_SR[0], 6);
  EXPECT_EQ(t.NuTrysek_LR[0], 4);
  EXPECT_EQ(t.NuTrysek_SIDE[0], 2);
  EXPECT_EQ(t.NuTrysek[0], 6 + 4 + 2 * 2);
  EXPECT_EQ(t.NuTrysek[2], 3);
  EXPECT_EQ(t.NuRuznychTyTrysek_SR[0], 2);
  EXPECT_EQ(t.TyTrysek_SR[0][1], 2);
  EXPECT_EQ(t.NuTyTrysek_SR[1][0], 6);
}

TEST_F(FieldLayoutTest, NozzleInventoryGoesIntoTheZone) {
  TTemperatureFile t;
  t.VytvorPole(L);

  TZoneNozzleSettings none;  // configured with 0 nozzles: takes the layout count
  none.NumberNozzles = 0;
  t.ApplyNozzleInventory(0, none);
  EXPECT_EQ(none.NumberNozzles, 14);
  EXPECT_EQ(none.NumberTypeNozzle, 2);
  // LR, SR, Side in turn: later faces overwrite the types, the counts add up
  // and narrow-face counts are doubled.
  EXPECT_EQ(none.TypeNozzle1, 7);
  EXPECT_EQ(none.NuTypeNozzle1, 4 + 3 + 2 * 2);
  EXPECT_EQ(none.TypeNozzle2, 2);
  EXPECT_EQ(none.NuTypeNozzle2, 3);
  EXPECT_EQ(smtest::CountLogLines("[E74] Error number of nozzle 14-14"), 1);

  TZoneNozzleSettings other;
  other.NumberNozzles = 10;
  t.ApplyNozzleInventory(0, other);
  EXPECT_EQ(other.NumberNozzles, 10);
  EXPECT_EQ(smtest::CountLogLines("[E74] Error number of nozzle 14-10"), 1);
}

TEST_F(FieldLayoutTest, TooManyNozzleTypesSkipsTheZone) {
  auto& lr = L.Rows[static_cast<int>(TSideType::LargeR)];
  lr.clear();
  for (int n = 0; n < 11; ++n) lr.push_back({1000.0 + 10 * n, 1, 20 + n, 1});
  TTemperatureFile t;
  t.VytvorPole(L);
  EXPECT_EQ(smtest::CountLogLines("[E75] Zone: 0"), 1);
  EXPECT_EQ(t.NuTrysek[0], 0);
  EXPECT_EQ(t.NuTrysek[1], 6);  // the next zone is still counted
}

TEST_F(FieldLayoutTest, BorderTableKeepsTwentyEntries) {
  auto& sr = L.Rows[static_cast<int>(TSideType::SmallR)];
  sr.clear();
  for (int n = 0; n < 30; ++n) sr.push_back({1000.0 + 100 * n, 1 + n % 2, 1, 1});
  L.NCircle = 2;
  TTemperatureFile t;
  t.VytvorPole(L);
  EXPECT_EQ(t.NuHraniceC_SR, 20);
  EXPECT_EQ(t.HraniceC_SR[19].Zone, 2);
  EXPECT_EQ(smtest::CountLogLines("[E76] Too many cooling zone borders on face 0"), 1);
}

TEST(TemperatureField, CutsMatchTheFieldAsTheHostSeesThem) {
  TTemperatureFile t;
  t.VytvorPole(Mesh(4, 5, 6, 10));
  FillT(t, [](int i, int j, int k) { return 1000.0 + 100 * i + 10 * j + k; });
  TFlowInputs in;
  t.Analyza(in);
  auto hostRow = [](const DynDoubleArray& a, int r) { return RefAt(*a.Address(), r); };
  for (int k = 0; k < 6; ++k) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(DoubleAt(hostRow(t.Temperature_SR, i), k), t.Temperature3D(i, 0, k));
      EXPECT_EQ(DoubleAt(hostRow(t.Temperature_LR, i), k), t.Temperature3D(i, 4, k));
      EXPECT_EQ(DoubleAt(hostRow(t.Temperature_CW, i), k), t.Temperature3D(i, 2, k));
    }
    for (int j = 0; j < 5; ++j) {
      EXPECT_EQ(DoubleAt(hostRow(t.Temperature_Side, j), k), t.Temperature3D(3, j, k));
      EXPECT_EQ(DoubleAt(hostRow(t.Temperature_CH, j), k), t.Temperature3D(0, j, k));
    }
  }
  EXPECT_EQ(CountOf(*t.Temperature_Side.Address()), 5);
  EXPECT_EQ(CountOf(hostRow(t.Temperature_Side, 0)), 6);
}

namespace {

// A field whose owner has a slab of 10 m, for the fallback 1300 - 500 z / 10000.
struct FieldOnSlab {
  FieldOnSlab() {
    init.VoSlab.Adopt(std::make_unique<TSlab>(&init));
    init.VoSlab->Length = 10000;
  }
  TInitData init;
  TTemperatureFile t{&init};
  const double fallback7 = 1300 - 500.0 * 7 / 10000;
};

}  // namespace

TEST(TemperatureField, SurfaceAccessorsAndFallback) {
  FieldOnSlab f;
  TTemperatureFile& t = f.t;
  const double fallback7 = f.fallback7;

  EXPECT_DOUBLE_EQ(t.GetTSR(0, 7), fallback7);  // no field yet
  t.VytvorPole(Mesh(4, 5, 10, 10));
  // All nodes 0: every face falls back.
  EXPECT_DOUBLE_EQ(t.GetTSR(1, 7), fallback7);
  EXPECT_DOUBLE_EQ(t.GetTLR(1, 7), fallback7);
  EXPECT_DOUBLE_EQ(t.GetTSIDE(1, 7), fallback7);

  FillT(t, [](int i, int j, int) { return 1000.0 + 100 * i + 10 * j; });
  EXPECT_DOUBLE_EQ(t.GetTSR(1, 7), 1150);
  EXPECT_DOUBLE_EQ(t.GetTLR(1, 7), 1190);
  EXPECT_DOUBLE_EQ(t.GetTSIDE(2, 7), 1325);
  // The last width node is averaged with the zero guard layer.
  EXPECT_DOUBLE_EQ(t.GetTSR(3, 7), 650);
  t.Temperature3D(3, 0, 7) = 1100;
  EXPECT_DOUBLE_EQ(t.GetTSR(3, 7), fallback7);
  // Indices outside the arrays fall back too.
  EXPECT_DOUBLE_EQ(t.GetTSR(-1, 7), fallback7);
  EXPECT_DOUBLE_EQ(t.GetTSIDE(5, 7), fallback7);
  EXPECT_DOUBLE_EQ(t.GetTLR(0, 11), 1300 - 500.0 * 11 / 10000);
}

TEST(TemperatureField, SteelSurfaceForTheCoolingLaws) {
  FieldOnSlab f;
  TTemperatureFile& t = f.t;
  const double fallback7 = f.fallback7;
  EXPECT_DOUBLE_EQ(t.GetTSteel(TSideType::SmallR, 0, 7), fallback7);  // no field yet
  t.VytvorPole(Mesh(4, 5, 10, 10));
  EXPECT_DOUBLE_EQ(t.GetTSteel(TSideType::LargeR, 0, 7), fallback7);  // never written

  // A cold surface is the surface's temperature, where GetTSR falls back.
  FillT(t, [](int i, int j, int) { return 500.0 + 10 * i + j; });
  EXPECT_DOUBLE_EQ(t.GetTSteel(TSideType::SmallR, 1, 7), 515);
  EXPECT_DOUBLE_EQ(t.GetTSR(1, 7), fallback7);
  EXPECT_DOUBLE_EQ(t.GetTSteel(TSideType::LargeR, 1, 7), 519);
  EXPECT_DOUBLE_EQ(t.GetTSteel(TSideType::Side, 2, 7), 532.5);
  // No steel: the marker Tminimal - 1 on either node, or an index outside.
  t.Temperature3D(0, 0, 7) = f.init.Tminimal - 1;
  EXPECT_DOUBLE_EQ(t.GetTSteel(TSideType::SmallR, 0, 7), fallback7);
  struct Outside {
    TSideType side;
    int ix1, ix2;
  } outside[] = {{TSideType::SmallR, -1, 7}, {TSideType::SmallR, 3, 7}, {TSideType::Side, 4, 7},
                 {TSideType::LargeR, 0, 10}, {TSideType::LargeR, 0, -1}};
  for (const Outside& o : outside)
    EXPECT_DOUBLE_EQ(t.GetTSteel(o.side, o.ix1, o.ix2), t.Tsurface(o.ix2)) << o.ix1 << " " << o.ix2;
}

TEST(TemperatureField, OneTemperatureOutsideTheField) {
  LogScope log;
  TTemperatureFile t;
  t.VytvorPole(Mesh(4, 5, 6, 10));
  FillT(t, [](int i, int j, int k) { return 1000.0 + 100 * i + 10 * j + k; });
  t.Tmin = 777;
  EXPECT_EQ(t.GetOneTemperature3D(0, 0, 0), 1000);
  EXPECT_EQ(t.GetOneTemperature3D(3, 4, 5), 1345);
  const int bad[][3] = {{4, 0, 0}, {0, 5, 0}, {0, 0, 6}, {-1, 0, 0}, {0, 0, -1}};
  for (const auto& b : bad) {
    Library().LastResult = 0;
    EXPECT_EQ(t.GetOneTemperature3D(b[0], b[1], b[2]), 777);
    EXPECT_EQ(Library().LastResult, 420);
  }
  EXPECT_EQ(smtest::CountLogLines("[E420] Index out of range"), 1);  // repeats are suppressed
  Library().LastResult = 0;
}

TEST(TemperatureField, PyrometerIndexIsClamped) {
  TInitData init;
  init.VoCaster.Adopt(std::make_unique<TCaster>(&init));
  init.VoCaster->SetNumberPyrometers(2);
  TTemperatureFile t(&init);
  t.SetMeasurePyrometerTemperature(3, 900);  // beyond the count: slot 2
  EXPECT_EQ(t.GetMeasurePyrometerTemperature(2), 900);
  t.SetCalculatePyrometerTemperature(-4, 800);
  EXPECT_EQ(t.GetCalculatePyrometerTemperature(0), 800);

  TTemperatureFile alone;  // without a caster: the five slots
  alone.SetErrorPyrometerTemperature(9, 5);
  EXPECT_EQ(alone.GetErrorPyrometerTemperature(4), 5);
}
