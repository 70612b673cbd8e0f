// The parts of the smdsm host that need no running model: its command line,
// the mould law, the shell read from a cut.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "MouldLaw.h"
#include "Options.h"
#include "Report.h"

using namespace smdsm;

namespace {

TEST(SmdsmOptions, SweepsAndMeshes) {
  struct SweepCase {
    const char* text;
    bool ok;
    std::vector<double> speeds;
  };
  const SweepCase sweeps[] = {
      {"0.6:1.6:0.2", true, {0.6, 0.8, 1.0, 1.2, 1.4, 1.6}},
      {"1:1:0.1", true, {1.0}},
      {"0.6:1.7:0.5", true, {0.6, 1.1, 1.6}},
      {"1.6:0.6:0.2", false, {}},
      {"0.6:1.6", false, {}},
      {"0.6:1.6:0", false, {}},
      {"0.6:1.6:-0.2", false, {}},
      {"0:1:0.5", false, {}},
      {"0.1:9:0.01", false, {}},  // more than 100 speeds
      {"0.6:1.6:0.2:3", false, {}},
      {"a:b:c", false, {}},
  };
  for (const SweepCase& c : sweeps) {
    SCOPED_TRACE(c.text);
    std::vector<double> speeds{7.0};
    EXPECT_EQ(ParseSweep(c.text, speeds), c.ok);
    if (c.ok) {
      EXPECT_EQ(speeds, c.speeds);  // exact: 0.6 + 5 * 0.2 is printed and fed as 1.6
    }
  }

  struct MeshCase {
    const char* text;
    bool ok;
    std::array<int, 3> mesh;
  };
  const MeshCase meshes[] = {{"10,5,200", true, {10, 5, 200}}, {"10,5", false, {}},     {"10,5,200,3", false, {}},
                             {"10,0,200", false, {}},          {"10,x,200", false, {}}, {"", false, {}}};
  for (const MeshCase& c : meshes) {
    SCOPED_TRACE(c.text);
    std::array<int, 3> mesh{};
    EXPECT_EQ(ParseMesh(c.text, mesh), c.ok);
    if (c.ok) {
      EXPECT_EQ(mesh, c.mesh);
    }
  }
}

TEST(SmdsmOptions, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int rc;  // -1: go on
  };
  const Case cases[] = {
      {{"--speed", "1.4", "--mesh", "10,5,200", "--quiet"}, -1},
      {{"--help"}, 0},
      {{"--speed"}, 2},
      {{"--speed", "fast"}, 2},
      {{"--speed", "0"}, 2},
      {{"--level", "700"}, 2},
      {{"--frobnicate"}, 2},
      {{"--sweep", "1.6:0.6:0.2"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> storage = c.args;
    storage.insert(storage.begin(), "smdsm");
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    Options o;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int rc = ParseArgs(static_cast<int>(argv.size()), argv.data(), o);
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, c.rc) << c.args.front();
    if (rc == 2) {
      EXPECT_NE(err.find("smdsm:"), std::string::npos) << "a message says what was wrong";
    }
  }
  // The last of --speed and --sweep counts.
  std::vector<std::string> storage = {"smdsm", "--sweep", "0.6:1.0:0.2", "--speed", "1.3", "--mesh", "10,5,200"};
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  Options o;
  ASSERT_EQ(ParseArgs(static_cast<int>(argv.size()), argv.data(), o), -1);
  EXPECT_FALSE(o.sweep);
  EXPECT_EQ(o.speeds, std::vector<double>{1.3});
  EXPECT_EQ(o.mesh, (std::array<int, 3>{10, 5, 200}));
}

TEST(SmdsmMouldLaw, MeanFluxOverTheDwellTime) {
  // 900 mm mould, level 100, 1.2 m/min: 40 s below the meniscus; the mean of
  // A - B sqrt(t) over 40 s is A - 2/3 B sqrt(40).
  EXPECT_DOUBLE_EQ(MouldLaw::DwellTime(900, 100, 1.2), 40.0);
  // Savage and Pritchard's 64 - 8 sqrt(t) cal/(cm2 s).
  EXPECT_NEAR(MouldLaw::A, 64 * 41868.0, 0.001 * MouldLaw::A);
  EXPECT_NEAR(MouldLaw::B, 8 * 41868.0, 0.001 * MouldLaw::B);
  EXPECT_NEAR(MouldLaw::MeanFlux(40), 2.68e6 - 2.0 / 3.0 * 3.35e5 * std::sqrt(40.0), 1e-6);
  EXPECT_DOUBLE_EQ(MouldLaw::Ratio(1.0, 1.0, 900, 100), 1.0);
  // More heat per second at a higher speed, less heat per metre of strand,
  // also where the local flux has reached its floor (below 0.93 m/min here).
  double lastRatio = 0, lastPerMetre = 1e9;
  for (double v = 0.1; v <= 2.5; v += 0.05) {
    const double r = MouldLaw::Ratio(v, 1.0, 900, 100);
    EXPECT_GT(r, lastRatio) << v;
    EXPECT_LT(r / v, lastPerMetre) << v;
    lastRatio = r, lastPerMetre = r / v;
  }
  // Far below the law's range the mean tends to the floor; the mean is
  // continuous where the floor begins.
  EXPECT_NEAR(MouldLaw::MeanFlux(1e7), MouldLaw::FloorShare * MouldLaw::A, 1e-3 * MouldLaw::A);
  const double t1 = std::pow((1 - MouldLaw::FloorShare) * MouldLaw::A / MouldLaw::B, 2);
  // (The mean falls by about 1e4 W/m2 per s there: 0.002 W/m2 over the 2e-9 * t1 = 1.7e-7 s apart.)
  EXPECT_NEAR(MouldLaw::MeanFlux(t1 * (1 - 1e-9)), MouldLaw::MeanFlux(t1 * (1 + 1e-9)), 0.01);
}

// The flux the sweep reports is the heat of the water fed over the plates:
// 2560 l/min rising 4.9 K take 874,525.9 W.
TEST(SmdsmMouldLaw, FluxOfTheWater) {
  SmMoldCoolingBlock b{};
  b.FlowSR = b.FlowLR = b.FlowLeft = b.FlowRight = 2560;
  b.DeltaTSR = b.DeltaTLR = b.DeltaTLeft = b.DeltaTRight = 4.9;
  // 1500 x 200 mm slab, 900 mm mould, level 100: 2 * 1.7 m * 0.8 m = 2.72 m2.
  EXPECT_NEAR(MouldLaw::WaterFlux(b, 1500, 200, 900, 100), 4 * 874525.9 / 2.72, 1.0);
  EXPECT_EQ(MouldLaw::WaterFlux(b, 1500, 200, 100, 100), 0.0);
}

TEST(SmdsmMouldLaw, WaterFollowsTheHeat) {
  SmMoldCoolingBlock ref{};
  ref.TwInput = 32;
  ref.FlowSR = ref.FlowLR = 4200, ref.DeltaTSR = ref.DeltaTLR = 6.4;
  ref.FlowLeft = ref.FlowRight = 500, ref.DeltaTLeft = ref.DeltaTRight = 6.0;
  const SmMoldCoolingBlock b = MouldLaw::WaterAt(ref, 1.25);
  EXPECT_DOUBLE_EQ(b.DeltaTSR, 8.0);
  EXPECT_DOUBLE_EQ(b.FlowSR, 4200);
  EXPECT_DOUBLE_EQ(b.DeltaTRight, 7.5);
  EXPECT_DOUBLE_EQ(b.TwInput, 32);
  // A rise the mould would refuse (20 K and more) is held below it and the
  // flow takes the rest of the heat.
  const SmMoldCoolingBlock hot = MouldLaw::WaterAt(ref, 4.0);
  EXPECT_DOUBLE_EQ(hot.DeltaTSR, MouldLaw::MaxRise);
  EXPECT_NEAR(hot.FlowSR * hot.DeltaTSR, 4.0 * 4200 * 6.4, 1e-9);
}

TEST(SmdsmReport, FrontDepthFromACut) {
  // Three slices through a 100 mm section of 11 nodes (10 mm apart):
  // linear from 1000 degC at node 0 to 1500 at node 10; all liquid; all solid.
  Cut c;
  c.n1 = 11;
  c.nz = 3;
  c.v.resize(33);
  for (int i = 0; i < 11; ++i) {
    c.v[static_cast<std::size_t>(i) * 3 + 0] = 1000 + 50 * i;
    c.v[static_cast<std::size_t>(i) * 3 + 1] = 1550;
    c.v[static_cast<std::size_t>(i) * 3 + 2] = 900;
  }
  EXPECT_NEAR(FrontDepth(c, 0, 10, false, 1225, 50), 45.0, 1e-12);   // between nodes 4 and 5
  EXPECT_NEAR(FrontDepth(c, 0, 10, false, 1450, 50), 50.0, 1e-12);   // past the middle: the middle
  EXPECT_EQ(FrontDepth(c, 0, 10, true, 1475, 100), 0.0);     // from the hot face: nothing below the front
  EXPECT_EQ(FrontDepth(c, 0, 10, true, 1510, 100), 100.0);   // everything below it
  EXPECT_EQ(FrontDepth(c, 1, 10, false, 1500, 50), 0.0);   // liquid to the surface
  EXPECT_EQ(FrontDepth(c, 2, 10, false, 1500, 50), 50.0);  // solid throughout
  EXPECT_TRUE(std::isnan(FrontDepth(c, 3, 10, false, 1500, 50)));
}

}  // namespace
