// The field with its sibling objects: building it from the caster
// description, the analysis with the steel, heat and cooling loops, and the
// text file read back as the current field.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "boundary/UoMould.h"
#include "equipment/UoCaster.h"
#include "equipment/UoHeat.h"
#include "equipment/UoNozzleLayout.h"
#include "equipment/UoSecondary.h"
#include "field/FieldFixture.h"
#include "solver/UoSlab.h"
#include "steel/UoSteel.h"

using namespace sm;
using fieldtest::LogScope;

class FieldWithOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    init.VoSlab.Adopt(std::make_unique<TSlab>(&init));
    init.VoCaster.Adopt(std::make_unique<TCaster>(&init));
    init.VoHeat.Adopt(std::make_unique<THeat>(&init));
    init.VoMould.Adopt(std::make_unique<TMould>(&init));
    init.VoNozzleLayout.Adopt(std::make_unique<TNozzleLayout>(&init));
    init.VoSecondaryCooling.Adopt(std::make_unique<TSecondaryCooling>(&init));
    init.VoSteel.Adopt(std::make_unique<ToSteel>(&init));
    init.VoTemperature.Adopt(std::make_unique<TTemperatureFile>(&init));

    TCaster& c = *init.VoCaster;
    c.SetOwner(&init);
    c.Angle = 0;  // no arc: the strand is 900 + 8200 + 900 = 10 m
    c.Radius = 2000;
    c.StraightPart = 8200;
    c.Burning = 900;
    c.NumberOfCircuts = 2;
    c.VSegments->SetNSegments(2);
    c.VSegments->SetStartSegment(0, 1000);
    c.VSegments->SetEndSegment(0, 3000);
    c.VSegments->SetStartSegment(1, 3200);
    c.VSegments->SetEndSegment(1, 6000);
    c.SetPozitionPyrometers(0, 2100);
    c.SetSidePyrometers(0, TOrderType::otSmall);

    TSlab& s = *init.VoSlab;
    s.nw = 6;
    s.nh = 5;
    s.nz = 101;
    s.Length = c.GetLength();
    s.SetElementLengths();

    init.VoHeat->Level = 100;
    init.VoHeat->CastSpeed = 1.0;
    for (TSideType side : {TSideType::SmallR, TSideType::LargeR})
      for (int zone : {1, 2}) {
        TRowNozzle* row = init.VoNozzleLayout->Add(side);
        row->Z = zone == 1 ? 1000 : 1500;
        row->Zone = zone;
        row->IDNozzle = 1;
        row->NumberNozzle = 4;
      }
    init.VoSecondaryCooling->InitLoop(2);
  }

  LogScope log;
  TInitData init;
};

TEST_F(FieldWithOwner, BuildAnalyseAndReadBack) {
  ASSERT_DOUBLE_EQ(init.VoSlab->dz, 100);
  TTemperatureFile& t = *init.VoTemperature;
  t.VytvorPole();
  EXPECT_EQ(t.Hranice[1], 30);  // middle of the gap at 3100 mm
  EXPECT_EQ(t.Hranice[2], 59);
  EXPECT_EQ(t.Hranice[3], 99);
  // The caster's own unbending point and end of the cage: without an arc
  // they are the mould exit (900 mm) and 900 + 8200 mm.
  EXPECT_EQ(t.FiPozitionUnBending, 8);
  EXPECT_EQ(t.FiPozitionEndCage, 90);
  const TCoolingZone& zone = *init.VoSecondaryCooling->GetZone(0);
  EXPECT_EQ(zone.NumberNozzles, 8);  // taken from the layout
  EXPECT_EQ(zone.TypeNozzle1, 1);
  EXPECT_EQ(zone.NuTypeNozzle1, 8);

  // A field cooling by 2 degrees per slice.
  std::vector<double> T(6 * 5 * 101);
  for (std::size_t c = 0; c < T.size(); ++c) T[c] = 1600 - 2.0 * static_cast<double>(c % 101);
  t.LoadField(T.data(), nullptr);
  t.Analyza();
  EXPECT_EQ(t.G_CastingSpeed, 1.0);
  EXPECT_EQ(t.G_Flow[1], init.VoSecondaryCooling->GetZone(1)->SetFlowDleKrivky(1.0));
  EXPECT_EQ(t.Tmax, 1600);
  EXPECT_EQ(t.Tmin, 1400);

  t.NajdiIzoCary();
  // The fronts lie at the liquidus and solidus of the steel's property table
  // (its rows marked "LIQ" and "SOL"), not at those of the formulas
  // (1530.5 and 1518.9 °C).
  const double tl = 1532.08, ts = 1504.55;
  EXPECT_NEAR(t.LiquidPoolLengthCenter, (1600 - tl) / 2 * 100, 1e-6);
  EXPECT_NEAR(t.MetallurgicalLengthCenter, (1600 - ts) / 2 * 100, 1e-6);
  EXPECT_EQ(t.GetCalculatePyrometerTemperature(0), 1600 - 2 * 20);

  // The dump read back becomes the current field and is evaluated again.
  const double dw = init.VoSlab->dw;
  t.WriteFileTXT();
  t.FileName = "TTTX01.DAT";
  t.LiquidPoolLengthCenter = 0;
  t.ReadFile();
  EXPECT_TRUE(t.FileRead);
  EXPECT_EQ(t.MaxIZ(), 101);
  EXPECT_DOUBLE_EQ(init.VoSlab->Width, dw * 6 * 2);
  EXPECT_EQ(init.VoSlab->nz, 101);
  EXPECT_NEAR(t.Temperature3D(3, 2, 50), 1500, 0.05);
  EXPECT_NEAR(t.LiquidPoolLengthCenter, (1600 - tl) / 2 * init.VoSlab->dz, 1e-6);

  t.FileName = "missing.DAT";  // nothing happens
  t.ReadFile();
  EXPECT_NEAR(t.Temperature3D(3, 2, 50), 1500, 0.05);
}

TEST_F(FieldWithOwner, FrontsTakeTheFormulasWithoutATableThatMarksThem) {
  TTemperatureFile& t = *init.VoTemperature;
  t.VytvorPole();
  std::vector<double> T(6 * 5 * 101);
  for (std::size_t c = 0; c < T.size(); ++c) T[c] = 1600 - 2.0 * static_cast<double>(c % 101);
  t.LoadField(T.data(), nullptr);
  ToSteel& steel = *init.VoSteel;
  const double formulaTl = steel.GetTlikvidus(), formulaTs = steel.GetTSolidus();
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"lookups by formula", [&] { steel.FIDSyes = false; }},
      {"no SOL row", [&] { for (int& z : steel.FZn) z &= ~2; }},
      {"no LIQ row", [&] { for (int& z : steel.FZn) z &= ~1; }},
      {"no valid rows", [&] { steel.FNTemperatures = 0; }},
  };
  for (const Case& c : cases) {
    const bool ids = steel.FIDSyes;
    const std::vector<int> zn = steel.FZn;
    const int rows = steel.FNTemperatures;
    c.change();
    t.NajdiIzoCary();
    EXPECT_NEAR(t.LiquidPoolLengthCenter, (1600 - formulaTl) / 2 * 100, 1e-6) << c.what;
    EXPECT_NEAR(t.MetallurgicalLengthCenter, (1600 - formulaTs) / 2 * 100, 1e-6) << c.what;
    steel.FIDSyes = ids;
    steel.FZn = zn;
    steel.FNTemperatures = rows;
  }
  // The host's queries read the formulas whichever the fronts take.
  EXPECT_NEAR(steel.GetTlikvidus(), 1530.513, 1e-3);
  EXPECT_NEAR(steel.GetTSolidus(), 1518.8809, 1e-4);
}
