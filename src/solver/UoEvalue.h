// Assignment of material and process data to the calculation.
#pragma once

#include "core/UoInit.h"

namespace sm {

class TEvalue : public TPersistent {
 public:
  explicit TEvalue(TInitData* owner = nullptr);  // CreateEvalue

  // True while PrirazeniDoVypoctu runs; an exception leaves it set, and
  // later calls then return at once.
  bool Semafor1 = false;

  // Assignment to the trend channels: AuxCalculate.
  void PrirazeniDoKanalu();
  // Called after a field file has been read; nothing to do.
  void PrirazeniDoObjektu();
  // Called after a field file has been read; nothing to do.
  void AuxCalculate();
  // Re-reads the steel's property file, recomputes the boundary conditions
  // and copies the current inputs into the calculation thread (the same
  // values SmInitThread copies).
  void PrirazeniDoVypoctu();
};

}  // namespace sm
