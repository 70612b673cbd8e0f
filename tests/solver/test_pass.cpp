// The auxiliary pass on the real model: its private copy of the model, what
// it publishes, what it allocates.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "LSmDSMX.h"
#include "core/UoInit.h"
#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"
#include "support/TestSupport.h"

namespace smtest {
long AllocationsOnThisThread(const std::function<void()>& f);  // test_kernel.cpp
}

namespace {

using namespace smtest;

TEST(PassProbe, Allocations) {
  ProjectDir pd;
  ASSERT_EQ(SmInit(0, 1, 0), 0);
  const std::u16string name = (pd.Root() / "none.xlsx").u16string();
  ASSERT_EQ(SmInputData(reinterpret_cast<const SM_CHAR16*>(name.c_str())), 115);
  ASSERT_EQ(SmSTechnology(SmTemperatureLiquidus() + 30, 1.0, 100, 3, 0), 0);
  ASSERT_EQ(SmInitThread(), 0);
  auto* k = static_cast<sm::TKontiModel*>(sm::Library().Calculation.get());
  sm::TAuxKmodel& aux = *k->ReCalcWrite();
  aux.Terminate();
  aux.WaitFor();
  auto& peers = static_cast<sm::TModelPeers&>(k->Peers());
  for (int p = 0; p < 12; ++p) {
    for (int s = 0; s < 8; ++s) k->DoStep();
    if (p == 8) peers.SetDumpInterval(0);
    const long n = AllocationsOnThisThread([&] { aux.Pass(); });
    std::printf("pass %d: %ld allocations, icount %d\n", p, n, aux.icount);
  }
  SmDoneThread();
  SmDone();
}

}  // namespace
