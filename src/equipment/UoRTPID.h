// Discrete PID controller for a fixed sample period: a positional form
// (type 0) with a smoothed four-point derivative and conditional integration,
// and an incremental form (any other type). Both filter the measured value,
// limit the rate of change of the output and clamp it.
#pragma once

#include "core/UoInit.h"

namespace sm {

class TRTPID : public TPersistent {
 public:
  // RTInitPIDStat: all error terms 0.
  explicit TRTPID(TInitData* owner = nullptr);

  void RTResetErrorTerms();
  // ptype positional/incremental, setpnt set point, steadstat steady state, prop/integ/deriv gains,
  // lowclmp/highclmp/rateclmp clamps, sampleper sampling period, filterconst filter constant.
  void RTSetPIDParameters(int ptype, double setpnt, double steadstat, double prop, double integ, double deriv,
                          double lowclmp, double highclmp, double rateclmp, double sampleper, double filterconst);
  // One step of the controller. The positional form returns the output, the
  // incremental form the change the caller adds to its actuator value.
  double RTCalcPID(double currentval, double setpnt);

  // Steady-state output, output clamps (high/low), rate clamp and measured-value filter.
  double steadystate() const { return Fsteadystate; }
  void steadystate(double v) { Fsteadystate = v; }
  double highclamp() const { return Fhighclamp; }
  void highclamp(double v) { Fhighclamp = v; }
  double lowclamp() const { return Flowclamp; }
  void lowclamp(double v) { Flowclamp = v; }
  double rateclamp() const { return Frateclamp; }
  void rateclamp(double v) { Frateclamp = v; }
  double mvfilter() const { return Fmvfilter; }
  void mvfilter(double v) { Fmvfilter = v; }

  // The state, readable for inspection.
  double olderror() const { return Folderror; }
  double newerror() const { return Fnewerror; }
  double e1() const { return Fe1; }
  double e2() const { return Fe2; }
  double e3() const { return Fe3; }
  double sumerror() const { return Fsumerror; }
  double setpoint() const { return Fsetpoint; }
  double sampleperiod() const { return Fsampleperiod; }
  double kp() const { return Fkp; }
  double ki() const { return Fki; }
  double kd() const { return Fkd; }
  double lastmv() const { return Flastmv; }
  double lastPIDValue() const { return FlastPIDValue; }
  int PIDType() const { return FPIDType; }

 private:
  double FilterError(double currentval, double setpnt, double& mv);
  bool RateLimited(double change, double& limited) const;
  double PositionalStep(double currentval, double setpnt);
  double IncrementalStep(double currentval, double setpnt);

  // Controller state: previous and new error, last errors e1..e3, error sum, set point, sampling period.
  double Folderror = 0;
  double Fnewerror = 0;
  double Fe1 = 0, Fe2 = 0, Fe3 = 0;
  double Fsumerror = 0;
  double Fsteadystate = 0;
  double Fsetpoint = 0;
  double Fsampleperiod = 0;
  // Proportional, integral and derivative gains.
  double Fkp = 0, Fki = 0, Fkd = 0;
  double Fhighclamp = 0, Flowclamp = 0;
  double Frateclamp = 0;
  double Fmvfilter = 0;
  // Last filtered measured value (mv) and last output.
  double Flastmv = 0;
  double FlastPIDValue = 0;
  int FPIDType = 0;
};

}  // namespace sm
