// A host that sets the spray water before it builds the calculation (SmInit,
// SmInputData, the process data, then SmInitThread), as level-2 hosts do.
// The loops learn their nozzles from the layout when the field is built; the
// early call must not check a loop against an inventory it does not have yet
// (which took the loop's nozzle count to 0 and left it without a pressure
// range for good).
#include <gtest/gtest.h>

#include "HostModel.h"
#include "equipment/UoCoolingZone.h"
#include "equipment/UoSecondary.h"

using namespace hosttest;

TEST(CoolingBeforeTheField, LoopsKeepTheirNozzlesAndTheirPressureRange) {
  HostModel host;
  ASSERT_TRUE(host.Ok());
  SmSecondaryCoolingBlock sc{};
  sc.Twater = 28;
  for (int i = 0; i < 20; ++i) sc.Flow[i] = 100, sc.Pressure[i] = 3;
  SmSSecondaryCooling(sc);
  ASSERT_EQ(SmInitThread(), 0);
  SmSSecondaryCooling(sc);
  EXPECT_LT(smtest::FindLogLine("[E75]"), 0);
  EXPECT_LT(smtest::FindLogLine("[E414]"), 0);
  EXPECT_LT(smtest::FindLogLine("[E416]"), 0);
  Locked([](sm::TInitData& init) {
    const sm::TSecondaryCooling& sc = *init.VoSecondaryCooling;
    ASSERT_GT(sc.NCircle(), 0);
    for (int i = 0; i < sc.NCircle(); ++i) {
      const sm::TCoolingZone& z = *sc.GetZone(i);
      SCOPED_TRACE(testing::Message() << "loop " << i + 1);
      EXPECT_TRUE(z.InitYes);
      EXPECT_GE(z.TypeNozzle1, 1);
      EXPECT_GT(z.NumberNozzles, 0);
      EXPECT_LT(z.MinPressure, z.MaxPressure);
    }
  });
}
