/*
 * Tests TBoundaryCondition on a small strand model. Spray rows, rollers and the mould distribution
 * are assembled into per-face coefficients (Alfa), imposed fluxes (Qtok) and medium temperatures
 * per slice. Those results are then handed off as flat profiles and written to fixed-width files.
 * Each test builds rows or rollers through the fixture, runs Execute and checks values at given
 * slices and cross nodes. Many checks are ratios to a single-row unit value, so the absolute spray
 * coefficient cancels out. Skipped input is checked by counting log lines with a given message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "boundary/UoBoundary.h"
#include "boundary/UoMould.h"
#include "core/UoInit.h"
#include "core/UoLog.h"
#include "equipment/UoCaster.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoNozzles.h"
#include "equipment/UoRollers.h"
#include "equipment/UoSecondary.h"
#include "field/UoTempField.h"
#include "solver/Handoff.h"
#include "solver/UoSlab.h"
#include "support/TestSupport.h"

using namespace sm;
using smtest::CountLogLines;

namespace {

// Face indices pick the Alfa and Qtok arrays and are cast to TSideType; SR and LR are the broad
// faces, SD the narrow one.
constexpr int SR = TBoundaryCondition::FaceSR;
constexpr int LR = TBoundaryCondition::FaceLR;
constexpr int SD = TBoundaryCondition::FaceSide;

// These messages are counted by exact text in the skip tests.
const std::string kIndexError = "[E872] Error of index nozzle";
const std::string kLoopError = "[E874] Error of cooling loop of nozzle row";

// A small strand: 11 nodes across the half width, 5 through the thickness and
// 11 slices, every element 25 mm; meniscus 100 mm below the mould top, so a
// position Z sits at slice (Z - 100) / 25. The mould reaches slice 4.
// Every nozzle type covers 3 x 3 cells centred on its row.
class Boundary : public ::testing::Test {
 protected:
  void SetUp() override {
    // WorkingDirectories() outlives the fixture, so the old log directory is saved here and
    // restored in TearDown. The boundary files are written into the new one.
    oldLog_ = WorkingDirectories().Log;
    WorkingDirectories().Log = pd_.LogDir() / "";

    // Adopt hands ownership to init and returns the pointer that the fixture keeps for setting
    // fields.
    slab = init.VoSlab.Adopt(std::make_unique<TSlab>(&init));
    slab->nw = 11;
    slab->nh = 5;
    slab->nz = 11;
    slab->Width = 500;
    slab->Height = 100;
    slab->Length = 250;
    // Recomputes the element lengths from the counts and sizes. It must follow every change to
    // them, as ExecuteFollowsAChangedMesh does.
    slab->SetElementLengths();

    heat = init.VoHeat.Adopt(std::make_unique<THeat>(&init));
    heat->Level = 100;
    heat->CastSpeed = 1.0;
    caster = init.VoCaster.Adopt(std::make_unique<TCaster>(&init));
    caster->MoldHeight = 200;
    mould = init.VoMould.Adopt(std::make_unique<TMould>(&init));
    init.VoTemperature.Adopt(std::make_unique<TTemperatureFile>(&init));

    nozzles = init.VoNozzles.Adopt(std::make_unique<TNozzles>(&init));
    // Adds type 1 (HeightYes 0) and type 2 (HeightYes 1). Rows name types 1-based, so type 0 is
    // invalid.
    for (int heightYes : {0, 1}) {
      TNozzle* n = nozzles->Add();
      n->LimitX = 50;
      n->LimitZ1 = n->LimitZ2 = 25;
      n->HeightYes = heightYes;
    }
    layout = init.VoNozzleLayout.Adopt(std::make_unique<TNozzleLayout>(&init));

    sc = init.VoSecondaryCooling.Adopt(std::make_unique<TSecondaryCooling>(&init));
    // Creates three loops of flow 100 with 2 nozzles each. Rows name loops 1-based, so Zone 1 is
    // GetZone(0).
    sc->InitLoop(3);
    for (int z = 0; z < 3; ++z) {
      sc->GetZone(z)->SetFlow(100);
      sc->GetZone(z)->NumberNozzles = 2;
    }
    // Water at 25 and air at 30 are the medium temperatures that the tests expect below the mould.
    sc->SetTwater(25);
    sc->SetTambient(30);

    rollers = init.VoRollers.Adopt(std::make_unique<TRollers>(&init));
    bc = init.VoBoundaryCondition.Adopt(std::make_unique<TBoundaryCondition>(&init));
  }
  // Restores the shared log directory so later tests do not write into this fixture's project
  // directory.
  void TearDown() override { WorkingDirectories().Log = oldLog_; }

  static TSideType Side(int face) { return static_cast<TSideType>(face); }

  // A nozzle row on a face; by default type 1 on a broad face, type 2 (which
  // sprays the narrow face) on the side.
  TRowNozzle* AddRow(int face, double z, int number, int zone, int type = -1, double pitch = 0) {
    TRowNozzle* r = layout->Add(Side(face));
    r->Z = z;
    r->NumberNozzle = number;
    r->Zone = zone;
    // A type of -1 selects the default: 2 on the narrow face, 1 on the others.
    r->IDNozzle = type >= 0 ? type : (face == SD ? 2 : 1);
    r->Pitch = pitch;
    r->Excentric = 0;
    return r;
  }
  void ClearRows() {
    // Clears all three faces, so each case in a loop starts with no rows.
    for (int f = 0; f < 3; ++f) layout->Clear(Side(f));
  }

  // The cross node a single nozzle row with no offset is centred on.
  int Centre(int face) const { return face == SD ? slab->nh / 2 : 0; }

  // Checks every coefficient of all three faces for NaN or infinity; used after rows have been
  // skipped.
  bool AllFinite() const {
    for (int f = 0; f < 3; ++f)
      for (double v : bc->Alfa[f].Values())
        if (!std::isfinite(v)) return false;
    return true;
  }

  smtest::ProjectDir pd_;
  TInitData init;
  TSlab* slab = nullptr;
  THeat* heat = nullptr;
  TCaster* caster = nullptr;
  TMould* mould = nullptr;
  TNozzles* nozzles = nullptr;
  TNozzleLayout* layout = nullptr;
  TSecondaryCooling* sc = nullptr;
  TRollers* rollers = nullptr;
  TBoundaryCondition* bc = nullptr;

 private:
  std::filesystem::path oldLog_;
};

// ------------------------------------------------------------------ sprays

TEST_F(Boundary, OverlappingSpraysTakeTheNewValuePlusEightTenthsOfTheOld) {
  // Coefficients scale with the loop correction, so corrections 5 and 3 stand
  // for the coefficients 500 and 300 in units of a correction-1 spray.
  AddRow(LR, 250, 1, 3);
  bc->Execute();
  // Z 250 maps to slice (250 - 100) / 25 = 6, cross node 0.
  const double unit = bc->Alfa[LR](6, 0);
  ASSERT_GT(unit, 0);

  struct Case {
    double first, second, expected;
  };
  // Rows are laid in list order, each on top of the last as new + 0.8 old. So 3 + 0.8 × 5 = 7.0
  // and 5 + 0.8 × 3 = 7.4, and the order matters.
  for (const Case& c : {Case{5, 3, 7.0}, Case{3, 5, 7.4}}) {
    ClearRows();
    sc->GetZone(0)->Corection = c.first;
    sc->GetZone(1)->Corection = c.second;
    AddRow(LR, 250, 1, 1);
    AddRow(LR, 250, 1, 2);
    bc->Execute();
    EXPECT_NEAR(bc->Alfa[LR](6, 0) / unit, c.expected, 1e-12) << c.first << " then " << c.second;
  }
}

TEST_F(Boundary, SmallRadiusRaisesTheLoopCorrectionByFivePercent) {
  AddRow(SR, 250, 1, 1);
  AddRow(LR, 250, 1, 1);
  // The SR pass uses the speed and water temperature the LR pass left in the
  // nozzle type; run twice so that both passes see the same operating point.
  bc->Execute();
  bc->Execute();
  EXPECT_NEAR(bc->Alfa[SR](6, 0) / bc->Alfa[LR](6, 0), 1.05, 1e-12);
}

TEST_F(Boundary, BroadFaceRowsLayRoundHalfTheNozzleCountPlusOnePositions) {
  // Pitch 75 mm = 3 nodes: position m is centred on cross node 3m.
  struct Case {
    int number;
    std::set<int> laid;
  };
  // As laid, 1 nozzle gives one position, 2 give two, 3 to 5 give three and 6 give four. Nodes 0,
  // 3, 6 and 9 are probed.
  const std::vector<Case> cases = {
      {1, {0}}, {2, {0, 3}}, {3, {0, 3, 6}}, {4, {0, 3, 6}}, {5, {0, 3, 6}}, {6, {0, 3, 6, 9}},
  };
  for (int face : {SR, LR}) {
    for (const Case& c : cases) {
      ClearRows();
      AddRow(face, 250, c.number, 1, 1, 75);
      bc->Execute();
      // A node counts as laid when its coefficient is positive; nodes 3m outside the expected set
      // must stay at 0.
      for (int node : {0, 3, 6, 9})
        EXPECT_EQ(bc->Alfa[face](6, node) > 0, c.laid.count(node) == 1)
            << "face " << face << ", " << c.number << " nozzles, node " << node;
    }
  }
}

TEST_F(Boundary, NarrowFaceRowsLayTheirFootprintRepeatedlyAtOnePlace) {
  AddRow(SD, 250, 1, 1);
  bc->Execute();
  // The unit is the coefficient of one nozzle at the narrow face's centre node, nh / 2 = 2.
  const double unit = bc->Alfa[SD](6, Centre(SD));
  ASSERT_GT(unit, 0);
  struct Case {
    int number;
    double factor;  // once: 1, twice: 1 + 0.8, three times: 1 + 0.8 + 0.64
  };
  // Per the cases, 2 nozzles lay once, 3 and 4 lay twice and 5 lay three times. Each repeat adds
  // new + 0.8 old, so 1.8 becomes 1 + 0.8 × 1.8 = 2.44.
  for (const Case& c : {Case{2, 1.0}, Case{3, 1.8}, Case{4, 1.8}, Case{5, 2.44}}) {
    ClearRows();
    AddRow(SD, 250, c.number, 1);
    bc->Execute();
    EXPECT_NEAR(bc->Alfa[SD](6, Centre(SD)) / unit, c.factor, 1e-12) << c.number << " nozzles";
  }
}

TEST_F(Boundary, ARowAtZeroEndsTheWalkOfItsFace) {
  AddRow(SR, 250, 1, 1);
  // Rows are walked in list order. The Z = 0 row stops the SR walk, so the SR row at 350 (slice
  // 10) is never laid.
  AddRow(SR, 0, 1, 1);
  AddRow(SR, 350, 1, 1);
  AddRow(LR, 350, 1, 1);  // other faces walk on
  bc->Execute();
  EXPECT_GT(bc->Alfa[SR](6, 0), 0);
  EXPECT_EQ(bc->Alfa[SR](10, 0), 0);
  EXPECT_GT(bc->Alfa[LR](10, 0), 0);
}

TEST_F(Boundary, MediumTemperaturesFillTheGapsFromTheLastSprayOrAmbientPoint) {
  AddRow(SR, 250, 1, 1);  // slices 5..7 under water (25 degC)
  AddRow(SR, 325, 0, 1);  // no sprays: ambient air (30 degC) from slice 9
  bc->Execute();

  // Slices 0..4 belong to the mould, and its water temperatures are copied unchanged.
  ASSERT_GE(mould->nz_m, 5);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(bc->HorniTok[k], mould->TokoliMR[k]) << k;
  // Slice 8 lies between the spray footprint (slices 5..7) and the ambient row at slice 9, so it
  // keeps the spray's 25. From slice 9 on, air at 30 holds to the end.
  const std::vector<double> below = {25, 25, 25, 25, 30, 30};
  for (int k = 5; k <= 10; ++k) EXPECT_EQ(bc->HorniTok[k], below[k - 5]) << k;
  // A face without rows keeps the mould's last water temperature.
  for (int k = 5; k <= 10; ++k) EXPECT_EQ(bc->DolniTok[k], mould->TokoliVR[4]) << k;
}

TEST_F(Boundary, RowsWithAnInvalidNozzleTypeOrLoopAreSkippedAndLogged) {
  struct Case {
    const char* what;
    int face, type, zone, loopNozzles;
    std::string log;
  };
  // Each case puts a bad row at slice 6 and a good row at slice 10 (loop 2, two nozzles). The bad
  // row must log once, leave slice 6 bare and not end the walk.
  const std::vector<Case> cases = {
      {"type 0", SR, 0, 1, 2, kIndexError},
      {"type past the list", SR, 9, 1, 2, kIndexError},
      {"loop 0", LR, 1, 0, 2, kLoopError},
      {"loop past the list", LR, 1, 9, 2, kLoopError},
      {"LR loop without nozzles", LR, 1, 1, 0, kLoopError},
      {"Side loop without nozzles", SD, 2, 1, 0, kLoopError},
  };
  for (const Case& c : cases) {
    ClearRows();
    // Only loop 1's nozzle count varies. Loop 2 stays at 2, so the following row stays valid.
    sc->GetZone(0)->NumberNozzles = c.loopNozzles;
    sc->GetZone(1)->NumberNozzles = 2;
    AddRow(c.face, 250, 1, c.zone, c.type);
    AddRow(c.face, 350, 1, 2);  // the next row is laid all the same
    // Reset before each count, because every case expects exactly one new line of its message.
    eventlog::ResetRepeatMemory();
    const int before = CountLogLines(c.log);
    bc->Execute();
    EXPECT_EQ(CountLogLines(c.log), before + 1) << c.what;
    // Every cross node of slice 6 must stay at 0, not only the centre.
    for (int node = 0; node < bc->Alfa[c.face].Cols(); ++node) EXPECT_EQ(bc->Alfa[c.face](6, node), 0) << c.what;
    EXPECT_GT(bc->Alfa[c.face](10, Centre(c.face)), 0) << c.what;
    EXPECT_TRUE(AllFinite()) << c.what;
  }
  sc->GetZone(0)->NumberNozzles = 2;
}

TEST_F(Boundary, SmallRadiusLoopWithoutNozzlesSpraysNoWater) {
  // Unlike LR and the narrow face, an SR row whose loop has no nozzles is not logged. Its
  // coefficient is 0, but its water temperature of 25 is still set.
  sc->GetZone(0)->NumberNozzles = 0;
  AddRow(SR, 250, 1, 1);
  eventlog::ResetRepeatMemory();
  bc->Execute();
  EXPECT_EQ(CountLogLines(kLoopError), 0);
  EXPECT_EQ(bc->Alfa[SR](6, 0), 0);
  EXPECT_EQ(bc->HorniTok[6], 25);  // the row is there, its water has no flow
  EXPECT_TRUE(AllFinite());
}

// ----------------------------------------------------------------- rollers

TEST_F(Boundary, RollersImposeTheirHeatFlowOverTheSliceUnderThem) {
  // Every roller here is 200 mm across and 1000 mm long, at 127 against 27 ambient; QFlow is
  // derived from these values.
  auto addRoller = [&](int face, double z) {
    TRoller* r = rollers->Add(Side(face));
    r->Z = z;
    r->Diameter = 200;
    r->Length = 1000;
    r->TempRoller = 127;
    r->T_Amb = 27;
    return r;
  };
  TRoller* sr = addRoller(SR, 175);  // slice 3, inside the mould
  addRoller(SR, 0);                  // ends the walk
  addRoller(SR, 300);
  TRoller* side = addRoller(SD, 175);
  addRoller(LR, 100 + 11 * 25);  // slice nz: past the modelled strand
  bc->Execute();

  // QFlow of about 155.9 is spread over the slice area. On SR that area is 0.025 m × 0.5 m =
  // 0.0125 m², which gives about 12472 per m². On the narrow face it is 0.025 × 0.1 = 0.0025 m².
  ASSERT_NEAR(sr->QFlow(), 155.9, 0.05);
  const double areaSR = 25.0 / 1000 * 500.0 / 1000;
  const double areaSide = 25.0 / 1000 * 100.0 / 1000;
  // Every one of the nw cross nodes of slice 3 carries the roller's flux.
  for (int i = 0; i < slab->nw; ++i) EXPECT_DOUBLE_EQ(bc->Qtok[SR](3, i), sr->QFlow() / areaSR) << i;
  for (int j = 0; j < slab->nh; ++j) EXPECT_DOUBLE_EQ(bc->Qtok[SD](3, j), side->QFlow() / areaSide) << j;
  EXPECT_EQ(bc->Qtok[SR](8, 0), 0);  // the roller after Z = 0
  // Qtok has a row nz and a column nw. The roller at Z 375 maps to slice 11 = nz and leaves that
  // row at 0.
  for (int i = 0; i <= slab->nw; ++i) EXPECT_EQ(bc->Qtok[LR](11, i), 0);
  for (int k = 5; k < 11; ++k) EXPECT_EQ(bc->Qtok[LR](k, 0), 0) << k;
}

TEST_F(Boundary, ARollerBetweenNodesTakesTheSliceItsOffsetTruncatesTo) {
  // Slice k sits at Z = 100 + 25 k. Each roller lies between two slices where
  // truncation toward zero, rounding half to even and flooring disagree.
  bc->Execute();
  // Flux with no rollers is the baseline that every slice not under a roller must keep.
  const THTCFace without = bc->Qtok[SR];

  struct Case {
    double z;
    int slice;
  };
  const std::vector<Case> cases = {
      {85.0, 0},    // -0.6 slices: toward zero, not down to -1 nor off the strand
      {190.0, 3},   // 3.6: rounding would give 4
      {237.5, 5},   // 5.5: half to even would give 6
      {297.5, 7},   // 7.9
  };
  std::vector<TRoller*> laid;
  for (const Case& c : cases) {
    TRoller* r = rollers->Add(TSideType::SmallR);
    r->Z = c.z, r->Diameter = 200, r->Length = 1000, r->TempRoller = 127, r->T_Amb = 27;
    laid.push_back(r);
  }
  bc->Execute();

  // The flux row of a slice, one string per slice so that a misplaced roller
  // reads as one failure.
  auto row = [&](const THTCFace& q, int k) {
    std::string s;
    char buf[32];
    for (int i = 0; i < slab->nw; ++i) {
      // %.17g prints enough digits to round-trip a double, so equal strings mean equal values.
      std::snprintf(buf, sizeof buf, "%.17g ", q(k, i));
      s += buf;
    }
    return s;
  };
  const double area = 25.0 / 1000 * 500.0 / 1000;
  THTCFace expected = without;
  for (size_t n = 0; n < cases.size(); ++n) {
    ASSERT_GT(laid[n]->QFlow(), 0) << cases[n].z;
    // Only the slice a roller truncates to changes; Z 190 gives (190 - 100) / 25 = 3.6, which is
    // slice 3.
    for (int i = 0; i < slab->nw; ++i) expected(cases[n].slice, i) = laid[n]->QFlow() / area;
  }
  for (int k = 0; k < slab->nz; ++k) EXPECT_EQ(row(bc->Qtok[SR], k), row(expected, k)) << "slice " << k;
}

// ------------------------------------------------------------------- mould

TEST_F(Boundary, MouldDistributionLongerThanTheStrandIsCopiedUpToItsEnd) {
  caster->MoldHeight = 900;  // 33 slices of mould against 11 of strand
  eventlog::ResetRepeatMemory();
  bc->Execute();
  ASSERT_GT(mould->nz_m, slab->nz);
  EXPECT_EQ(CountLogLines("[E871] Error compute of heat flow MOLD"), 0);
  for (int k = 0; k < slab->nz; ++k) {
    for (int i = 0; i < slab->nw; ++i) {
      // Coefficients and fluxes on both broad faces and the narrow face come straight from the
      // mould arrays for every strand slice. Slice 10 is still mould, so its coefficient is
      // positive.
      EXPECT_EQ(bc->Alfa[SR](k, i), mould->AlfaMR[k][i]);
      EXPECT_EQ(bc->Qtok[LR](k, i), mould->QtokVR[k][i]);
    }
    for (int j = 0; j < slab->nh; ++j) EXPECT_EQ(bc->Alfa[SD](k, j), mould->AlfaBok[k][j]);
    EXPECT_EQ(bc->BocniTok[k], mould->TokoliBok[k]);
  }
  EXPECT_GT(bc->Alfa[SR](10, 0), 0);
}

TEST_F(Boundary, AFailingMouldIsLoggedAndTheSpraysAreStillLaid) {
  // Releasing the caster from init leaves the mould unable to compute, which logs E871 once.
  init.VoCaster.Release();  // the mould cannot compute without its caster
  AddRow(SR, 250, 1, 1);
  eventlog::ResetRepeatMemory();
  bc->Execute();
  EXPECT_EQ(CountLogLines("[E871] Error compute of heat flow MOLD"), 1);
  EXPECT_GT(bc->Alfa[SR](6, 0), 0);
}

TEST_F(Boundary, ExecuteFollowsAChangedMesh) {
  bc->Execute();
  EXPECT_EQ(bc->nz(), 11);
  // 21 slices over 500 mm keep 25 mm elements, so Z 525 maps to (525 - 100) / 25 = 17.
  slab->nz = 21;
  slab->Length = 500;
  slab->SetElementLengths();
  AddRow(SR, 525, 1, 1);  // slice 17
  bc->Execute();
  EXPECT_EQ(bc->nz(), 21);
  // The arrays hold nz + 1 rows and are resized by the second Execute.
  EXPECT_EQ(bc->Alfa[SR].Rows(), 22);
  EXPECT_EQ(bc->HorniTok.size(), 22u);
  EXPECT_GT(bc->Alfa[SR](17, 0), 0);
}

// --------------------------------------------------------------- MalyTeplo

TEST_F(Boundary, MalyTeploAddsWholeCoefficientsOfTheExperimentType) {
  sc->SetTwater(15);  // the operating point Execute leaves in the nozzle type
  TRowNozzle* row = AddRow(SR, 250, 1, 1);
  row->Experiment = 1;
  bc->Execute();
  const double before = bc->Alfa[SR](6, 0);  // 1.05 h
  ASSERT_GT(before, 0);
  // MalyTeplo adds the type's whole coefficient h without the SR factor 1.05, so the ratio is
  // (1.05 + 1) / 1.05.
  bc->MalyTeplo();
  EXPECT_NEAR(bc->Alfa[SR](6, 0) / before, 2.05 / 1.05, 1e-12);

  row->Experiment = 0;  // the experiment number, not IDNozzle, picks the type
  const double after = bc->Alfa[SR](6, 0);
  eventlog::ResetRepeatMemory();
  // Experiment 0 names no valid type, so the index error is logged once and the coefficient is
  // left unchanged.
  bc->MalyTeplo();
  EXPECT_EQ(CountLogLines(kIndexError), 1);
  EXPECT_EQ(bc->Alfa[SR](6, 0), after);
}

// ---------------------------------------------------------------- hand-off

TEST_F(Boundary, ProfilesGoToTheCalculationLengthIndexFastest) {
  // Three nozzles at pitch 75 lay positions at cross nodes 0, 3 and 6 of slice 6.
  AddRow(SR, 250, 3, 1, 1, 75);
  AddRow(LR, 300, 1, 1);
  AddRow(SD, 275, 1, 1);
  TRoller* r = rollers->Add(TSideType::Side);
  r->Z = 200, r->Diameter = 200, r->Length = 1000, r->TempRoller = 127, r->T_Amb = 27;
  bc->Execute();

  TBoundaryProfiles out;
  bc->FillProfiles(out);
  const int nw = slab->nw, nh = slab->nh, nz = slab->nz;
  ASSERT_EQ(out.nw, nw);
  ASSERT_EQ(out.nh, nh);
  ASSERT_EQ(out.nz, nz);
  for (int k = 0; k < nz; ++k) {
    for (int i = 0; i < nw; ++i) {
      // The flat index is i × nz + k, so the slice varies fastest; node 6 at slice 6 is 6 × 11 + 6
      // = 72.
      const size_t n = static_cast<size_t>(i * nz + k);
      EXPECT_EQ(out.AlfaUpper[n], bc->Alfa[SR](k, i));
      EXPECT_EQ(out.QUpper[n], bc->Qtok[SR](k, i));
      EXPECT_EQ(out.AlfaLower[n], bc->Alfa[LR](k, i));
      EXPECT_EQ(out.QLower[n], bc->Qtok[LR](k, i));
    }
    for (int j = 0; j < nh; ++j) {
      const size_t n = static_cast<size_t>(j * nz + k);
      EXPECT_EQ(out.AlfaSide[n], bc->Alfa[SD](k, j));
      EXPECT_EQ(out.QSide[n], bc->Qtok[SD](k, j));
    }
    // Medium temperatures hold one value per slice and are indexed by k alone.
    EXPECT_EQ(out.TaUpper[static_cast<size_t>(k)], bc->HorniTok[k]);
    EXPECT_EQ(out.TaLower[static_cast<size_t>(k)], bc->DolniTok[k]);
    EXPECT_EQ(out.TaSide[static_cast<size_t>(k)], bc->BocniTok[k]);
  }
  EXPECT_GT(out.AlfaUpper[static_cast<size_t>(6 * nz + 6)], 0);  // position m = 2
  EXPECT_GT(out.QSide[static_cast<size_t>(2 * nz + 4)], 0);     // the roller at slice 4
}

// ------------------------------------------------------------------- files

std::string ReadBytes(const std::filesystem::path& p) {
  // Reads the whole file as bytes; a file that cannot be opened yields an empty string.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits at CR LF; false when a line break is anything else.
bool SplitCrLf(const std::string& text, std::vector<std::string>& lines) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    // Fails on text that does not end in a line break, and on any LF without a CR before it. The
    // lf == start test keeps text[lf - 1] from reaching the previous line or before the text.
    // Empty text gives true with no lines.
    if (lf == std::string::npos || lf == start || text[lf - 1] != '\r') return false;
    // The CR is dropped, so each line holds only its fields.
    lines.push_back(text.substr(start, lf - 1 - start));
    start = lf + 1;
  }
  return true;
}

TEST_F(Boundary, BoundaryFilesHaveFixedWidthLinesForEverySlice) {
  // A full-size strand: 1000 slices over 26000 mm put slice k at 26000 × k / 999 mm, for example
  // 26.026 for k = 1.
  slab->nw = 32;
  slab->nh = 15;
  slab->nz = 1000;
  slab->Width = 1500;
  slab->Height = 205;
  slab->Length = 26000;
  slab->SetElementLengths();
  caster->MoldHeight = 900;
  AddRow(SR, 1000, 5, 1, 1, 150);
  bc->Execute();

  struct Case {
    const char* name;
    std::string header;
    size_t width;
  };
  // Coefficient files have a 10-character position, one 10-character value per node and a
  // 10-character water temperature: 10 + 320 + 10 = 340 for 32 nodes. Flux files use 16-character
  // values and no temperature: 10 + 512 = 522.
  const std::vector<Case> cases = {
      {"High01.DAT", "      1000        32", 10 + 32 * 10 + 10}, {"HighQ01.DAT", "      1000        32", 10 + 32 * 16},
      {"Low01.DAT", "      1000        32", 10 + 32 * 10 + 10},  {"LowQ01.DAT", "      1000        32", 10 + 32 * 16},
      {"Side01.DAT", "      1000        15", 10 + 15 * 10 + 10}, {"SideQ01.DAT", "      1000        15", 10 + 15 * 16},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    ASSERT_TRUE(SplitCrLf(ReadBytes(pd_.LogDir() / c.name), lines)) << c.name;
    // One header line plus one line per slice gives 1 + 1000.
    ASSERT_EQ(lines.size(), 1001u) << c.name;
    EXPECT_EQ(lines[0], c.header) << c.name;
    for (size_t n = 1; n < lines.size(); ++n) ASSERT_EQ(lines[n].size(), c.width) << c.name << " line " << n;
    EXPECT_EQ(lines[1].substr(0, 10), "     0.000") << c.name;
    EXPECT_EQ(lines[2].substr(0, 10), "    26.026") << c.name;  // 26000 / 999
  }

  // Values: coefficient with three decimals, flux with one, water with one.
  std::vector<std::string> high, highQ;
  ASSERT_TRUE(SplitCrLf(ReadBytes(pd_.LogDir() / "High01.DAT"), high));
  ASSERT_TRUE(SplitCrLf(ReadBytes(pd_.LogDir() / "HighQ01.DAT"), highQ));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%10.3f", bc->Alfa[SR](35, 0));
  // Line n + 1 holds slice n. Column 10 starts the first node, and column 330 = 10 + 32 × 10
  // starts the temperature.
  EXPECT_EQ(high[36].substr(10, 10), buf);
  std::snprintf(buf, sizeof buf, "%10.1f", bc->HorniTok[35]);
  EXPECT_EQ(high[36].substr(330, 10), buf);
  std::snprintf(buf, sizeof buf, "%16.1f", bc->Qtok[SR](3, 31));
  EXPECT_EQ(highQ[4].substr(10 + 31 * 16, 16), buf);
}

TEST_F(Boundary, FilesAreNamedAfterTheStrand) {
  // Strand 2 gives the two-digit suffix 02 in each of the six file names.
  init.GlobalStrand = 2;
  bc->Execute();
  for (const char* name : {"High02.DAT", "HighQ02.DAT", "Low02.DAT", "LowQ02.DAT", "Side02.DAT", "SideQ02.DAT"})
    EXPECT_TRUE(std::filesystem::exists(pd_.LogDir() / name)) << name;
}

TEST_F(Boundary, AnUnwritableLogDirectoryIsAnErrorForTheCallerAfterACompleteAssembly) {
  const auto blocker = pd_.Root() / "not-a-directory";
  // A regular file stands where the log directory should be, so any write below it fails.
  std::ofstream(blocker) << "x";
  WorkingDirectories().Log = blocker / "";
  AddRow(SR, 250, 1, 1);
  EXPECT_THROW(bc->Execute(), TBoundaryFileError);
  // All arrays are assembled before the write fails. Slice 6 has its spray, and slice 10 has the
  // water temperature carried from it.
  EXPECT_GT(bc->Alfa[SR](6, 0), 0);
  EXPECT_EQ(bc->HorniTok[10], 25);

  WorkingDirectories().Log = pd_.LogDir() / "";
  // Writing alone succeeds once the directory is usable again.
  EXPECT_NO_THROW(bc->WriteBondaryCondition());
}

TEST(BoundaryAlone, NeedsASlabMesh) {
  smtest::ProjectDir pd;
  TInitData init;
  TBoundaryCondition bc(&init);
  // Without a slab in init there is no mesh, so both calls throw a std::runtime_error.
  EXPECT_EQ(bc.IDClass, 800200);
  EXPECT_EQ(bc.nz(), 0);  // the constructor allocates nothing
  EXPECT_THROW(bc.Execute(), std::runtime_error);
  EXPECT_THROW(bc.LoadOOstrik(), std::runtime_error);
}

}  // namespace
