// The cast slab and the calculation mesh: half the width, the full thickness
// and the strand length, each with its node count and element length.
#pragma once

#include "core/UoInit.h"

namespace sm {

class TSlab : public TPersistent {
 public:
  explicit TSlab(TInitData* owner = nullptr);  // CreateSlab

  static constexpr int DefaultNw = 32;
  static constexpr int DefaultNh = 15;
  static constexpr int DefaultNz = 1000;

  double Width = 1500;   // mm
  double Height = 205;   // mm, slab thickness
  double Length = 26000; // mm, strand length covered by the mesh
  double dw = 0;         // mm, across the half width
  double dh = 0;         // mm, through the thickness
  double dz = 0;         // mm, along the strand
  // True: the counts are given and the element lengths follow; false: the
  // element lengths are given and the counts follow.
  bool nodeyes = true;
  int nw = DefaultNw;
  int nh = DefaultNh;
  int nz = DefaultNz;

  // Element lengths from the node counts. A count below 2 cannot span an
  // element and is replaced by its default first.
  void SetElementLengths();
  // Node counts from the element lengths; an element length below 1 mm is
  // taken as 1 mm.
  void SetNumbersOfNodes();
  void SetMesh();
  void SetWidth(double iWidth);
  // The slab has no sheet of its own.
  void SetFromXLS(Workbook& xls, int NuList);
};

}  // namespace sm
