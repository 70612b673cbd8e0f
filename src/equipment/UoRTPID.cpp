/*
 * Runs a discrete PID controller. RTSetPIDParameters fixes the gains, clamps and sample period.
 * Each RTCalcPID call filters the measurement, shifts the error history held in the members by one
 * sample and returns either an output or an output change.
 */
#include "equipment/UoRTPID.h"

#include <cmath>

namespace sm {

TRTPID::TRTPID(TInitData* owner) : TPersistent(owner, 0) { RTResetErrorTerms(); }

void TRTPID::RTResetErrorTerms() {
  Folderror = 0;
  Fnewerror = 0;
  Fe1 = 0;
  Fe2 = 0;
  Fe3 = 0;
  Fsumerror = 0;
}

void TRTPID::RTSetPIDParameters(int ptype, double setpnt, double steadstat, double prop, double integ, double deriv,
                                double lowclmp, double highclmp, double rateclmp, double sampleper,
                                double filterconst) {
  FPIDType = ptype;
  Fsetpoint = setpnt;
  Fsteadystate = steadstat;
  Fhighclamp = highclmp;
  Flowclamp = lowclmp;
  Frateclamp = rateclmp;
  Fsampleperiod = sampleper;
  FlastPIDValue = steadstat;
  Flastmv = 0;
  Fmvfilter = filterconst;
  const double T = sampleper;
  if (ptype == 0) {
    Fkp = prop;
    // In the positional form, T scales the integral of the running error sum, and the smoothed
    // difference is divided by T.
    Fki = prop * T * integ;
    Fkd = prop * deriv / T;
  } else {
    // In the velocity form, these three weight the current error, the previous error and the one
    // before it, in that order, in IncrementalStep.
    Fkp = prop * (1 + T * integ + deriv / T);
    Fki = -prop * (1 + 2 * deriv / T);
    Fkd = prop * deriv / T;
  }
}

double TRTPID::RTCalcPID(double currentval, double setpnt) {
  return FPIDType == 0 ? PositionalStep(currentval, setpnt) : IncrementalStep(currentval, setpnt);
}

double TRTPID::FilterError(double currentval, double setpnt, double& mv) {
  // First-order filter: with filterconst 0.5, a reading of 10 and a last filtered value of 0 give
  // 5.
  mv = (1 - Fmvfilter) * currentval + Fmvfilter * Flastmv;
  Fsetpoint = setpnt;
  return setpnt - mv;
}

// True when a change of the output exceeds rateclamp per unit of time;
// `limited` is then the largest change allowed, with the sign of the change.
bool TRTPID::RateLimited(double change, double& limited) const {
  const double r = change / Fsampleperiod;
  // Example: with T = 0.5 and rateclamp 2, a change of 3 is a rate of 6, so the change is cut to
  // 1.
  if (!(std::fabs(r) > Frateclamp)) return false;
  limited = (r < 0 ? -1.0 : 1.0) * Frateclamp * Fsampleperiod;
  return true;
}

double TRTPID::PositionalStep(double currentval, double setpnt) {
  double mv = 0;
  const double e = FilterError(currentval, setpnt, mv);
  Folderror = Fnewerror;
  Fe3 = Fe2;
  Fe2 = Fe1;
  Fe1 = Folderror;
  // The sum takes the previous error. It is stored below only when the output stays inside the
  // clamps, which keeps the integral from winding up.
  const double sum = Fsumerror + Folderror;
  Fnewerror = e;
  const double d = (e + 3 * (Fe1 - Fe2) - Fe3) / 6;
  double u = Fkp * e + Fki * sum + Fkd * d + Fsteadystate;
  double step = 0;
  if (RateLimited(u - FlastPIDValue, step)) u = FlastPIDValue + step;
  if (u > Fhighclamp)
    u = Fhighclamp;
  else if (u < Flowclamp)
    u = Flowclamp;
  else
    Fsumerror = sum;  // the integral grows only inside the limits
  Flastmv = mv;
  FlastPIDValue = u;
  return u;
}

double TRTPID::IncrementalStep(double currentval, double setpnt) {
  double mv = 0;
  const double e = FilterError(currentval, setpnt, mv);
  Fe2 = Fe1;
  Fe1 = Fnewerror;
  Fnewerror = e;
  double delta = Fkp * Fnewerror + Fki * Fe1 + Fkd * Fe2;
  double step = 0;
  if (RateLimited(delta, step)) delta = step;
  // Here the clamps bound the change itself.
  if (delta > Fhighclamp)
    delta = Fhighclamp;
  else if (delta < Flowclamp)
    delta = Flowclamp;
  Flastmv = mv;
  FlastPIDValue = delta;
  return delta;
}

}  // namespace sm
