/*
 * Reads the steel and process inputs through TModelPeers, recomputes the boundary conditions, and
 * copies the resulting inputs into the owner's calculation thread. The channel and object
 * assignments do nothing.
 */
#include "solver/UoEvalue.h"

#include "solver/UhAuxKmodel.h"
#include "solver/UhKmodel.h"

namespace sm {

TEvalue::TEvalue(TInitData* owner) : TPersistent(owner, 0) {}

void TEvalue::PrirazeniDoKanalu() { AuxCalculate(); }

void TEvalue::PrirazeniDoObjektu() {}

void TEvalue::AuxCalculate() {}

void TEvalue::PrirazeniDoVypoctu() {
  if (Semafor1) return;
  Semafor1 = true;
  TModelPeers peers(Owner);
  peers.ReadIDS();
  peers.ExecuteBoundary();
  // Without an owner or calculation thread, the inputs are still read and the boundaries computed,
  // but nothing is copied.
  if (Owner && Owner->VKontiModel) {
    TKontiModel& model = *Owner->VKontiModel;
    model.CalculationFinished = false;
    model.Assign(peers.CalculationInputs());
  }
  Semafor1 = false;
}

}  // namespace sm
