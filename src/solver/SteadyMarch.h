// The steady state of the moving strand, found by marching its cross-section
// from the meniscus down to the end of the caster.
//
// A strand cast at a constant speed through constant cooling settles into a
// field that no longer changes: every node then passes on exactly the
// enthalpy it receives. The explicit time step reaches that field only after
// the steel has travelled the whole machine (about 1 450 steps on the default
// mesh at 1 m/min). The march finds the same field directly.
//
// The balance of node (i, j) of slice k in the stepped field is
//
//   A v (E[k-1] - E[k])                      enthalpy carried in and out
//   + conduction to slices k-1 and k+1
//   + conduction to the nodes around it in the slice
//   + exchange through the cooled faces of the slice         = 0,
//
// with the step's mesh, per-degree tables, conductivity at the mean face
// temperature and surface coefficients (SurfaceHTC). Slice 0 keeps the cast
// temperature and carries in the cast enthalpy, a node hotter than the cast
// temperature is held at it, as in the step. Each slice therefore depends on
// the one above it: given slice k-1, slice k is the solution of a small
// nonlinear system of its own (an implicit step over the residence time
// dz / v), relaxed node by node with the node's own Newton factor until its
// temperatures stop changing. The only link downstream, the conduction to
// slice k+1, is taken from the previous pass in the form that makes a pass
// reduce its error about Pe-fold (Pe = v dz / diffusivity, some tens), so two
// to four passes down the strand reach the explicit scheme's steady state to
// a thousandth of a degree.
#pragma once

#include <vector>

#include "solver/StepKernel.h"

namespace sm {

// What the march takes besides the kernel's mesh, tables and profiles.
struct TMarchInputs {
  double tp = 1550;       // cast temperature, °C: the inlet and the cap
  double EPnula = 0;      // enthalpy at tp, J/m3
  double vps = 0;         // casting speed, m/s
  double Tminimal = 600;  // temperature of a node without enthalpy
};

struct TMarchResult {
  bool converged = false;   // the last pass changed no temperature by more than the tolerance
  int passes = 0;           // passes down the strand
  long sweeps = 0;          // relaxation sweeps over a slice, all passes together
  int slowSlices = 0;       // slices whose relaxation hit its limit in the last pass
  double lastChange = 0;    // largest temperature change of the last pass, K
};

class TSteadyMarch {
 public:
  // Largest temperature change (K) of a pass down the strand that ends the
  // march, and the limits that keep it bounded.
  static constexpr double PassTolerance = 1e-3;
  static constexpr double LooseSlice = 1e-3;
  static constexpr int MaxPasses = 12;
  static constexpr int MaxSweeps = 200;

  // Replaces the kernel's field by the steady state of the strand moving at
  // in.vps (> 0) with the kernel's tables and profiles. `warm`: the kernel
  // holds a steady state for other profiles (or another speed) to start from;
  // otherwise the march starts from the inlet alone. The field is complete
  // whatever the result; a caller that asks for convergence checks it.
  // Throws std::invalid_argument for a speed that is not above 0.
  TMarchResult Run(TStepKernel& kernel, const TMarchInputs& in, bool warm);

 private:
  void Prepare(const TStepKernel& kernel, const TMarchInputs& in);
  // One pass down the strand, each slice relaxed until no temperature
  // changes by `tolerance` (K) in a sweep; returns the largest temperature
  // change of the pass.
  double Pass(const TStepKernel& kernel, const TMarchInputs& in, bool axial, double tolerance, TMarchResult& r);
  // Relaxes slice k (k >= 1) in place; returns the sweeps used.
  int RelaxSlice(const TStepKernel& kernel, const TMarchInputs& in, int k, bool axial, double tolerance);

  int nw_ = 0, nh_ = 0, nz_ = 0;
  std::vector<double> gx_, gy_, gu_;  // per (i, j) or i: conductance factors per metre of slice
  std::vector<double> gz_, a_;        // per (i, j): towards the next slice; cross-section times speed
  // The field slice by slice, [k][i*nh + j], and the face profiles, [k][i]
  // (broad faces) and [k][j] (narrow face).
  std::vector<double> T_, E_;
  std::vector<double> aU_, qU_, aL_, qL_, aS_, qS_;
  // Per (i, j) of the slice being relaxed: the fixed flow to the slice
  // below, net inflow and conductance sum of a sweep, the slice before the
  // pass and the slice above before the pass.
  std::vector<double> Fdn_, S_, G_, oldT_, oldE_, oldUpE_;
};

}  // namespace sm
