// An entry of the steel grade list.
#include <gtest/gtest.h>

#include "core/UoInit.h"
#include "steel/UoSteelList.h"

using namespace sm;

TEST(SteelGrade, NewEntryIsTheDefaultGrade) {
  // A nonzero preset shows that constructing an entry resets LastResult to 0.
  Library().LastResult = 9;
  ToSteelGrade g;
  EXPECT_EQ(Library().LastResult, 0);
  EXPECT_EQ(g.IDClass, 0);
  EXPECT_EQ(g.ID, 0);
  EXPECT_EQ(g.FID_Steel, 10012);
  EXPECT_EQ(g.FSTEEL_NUMBER, "1.0012");
  EXPECT_EQ(g.FGrade, "C15");
  EXPECT_EQ(g.FSTANDARD, "ISO");
  EXPECT_EQ(g.FGroup, 1);
  EXPECT_EQ(g.FGroupName, "");
  EXPECT_EQ(g.FQuality, TQuality::none);
  EXPECT_EQ(g.Tlikvidus(), 1536.0);
  EXPECT_EQ(g.TSolidus(), 1480.0);
  EXPECT_EQ(g.FLatentHeat, 267900.0);
  EXPECT_EQ(g.FDensity, 0.0);
  EXPECT_EQ(g.FCekvivalent, 0.0);
  // For each element, actual, minimum and maximum must all equal the default composition; the
  // symbol names the failing element.
  for (int e = 0; e < NElements; ++e) {
    const auto el = static_cast<TElement>(e);
    EXPECT_EQ(g.Actual(el), DefaultComposition(el)) << ElementSymbol(el);
    EXPECT_EQ(g.Min(el), DefaultComposition(el)) << ElementSymbol(el);
    EXPECT_EQ(g.Max(el), DefaultComposition(el)) << ElementSymbol(el);
  }
  EXPECT_EQ(g.FN, 0.006);
  EXPECT_EQ(g.FCo_max, 0.0);
}
