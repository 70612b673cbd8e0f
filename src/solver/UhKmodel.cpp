#include "solver/UhKmodel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>

#include "core/UoLog.h"
#include "platform/DelphiFormat.h"
#include "platform/SysInfo.h"
#include "solver/ModelResults.h"
#include "solver/SteadyMarch.h"
#include "solver/UhAuxKmodel.h"

namespace sm {

namespace {

constexpr int kWrapCounter = 1000000;
// Rounds of new boundary profiles and a new march for the steady start field,
// and the profile change (relative) below which no further round is made.
constexpr int kSteadyRounds = 3;
constexpr double kSteadyProfileChange = 1e-3;

bool Positive(double v) { return v > 0 && std::isfinite(v); }

}  // namespace

TKontiModel::TKontiModel(TInitData* owner, std::unique_ptr<TCalculationPeers> peers)
    : TPersistent(owner, 0), peers_(std::move(peers)) {
  if (!peers_) peers_ = std::make_unique<TModelPeers>(owner);
  ActualTime = NowDateTime();
  StartTime = ActualTime.load();
  thread_ = std::make_unique<Worker>([this] { Execute(); });
}

TKontiModel::~TKontiModel() {
  // From here on a resumption of the auxiliary thread has no effect.
  if (aux_) aux_->Terminate();
  if (thread_) {
    thread_->Terminate();
    thread_->WaitFor();
  }
  aux_.reset();
  thread_.reset();
}

void TKontiModel::Assign(const TCalculationInputs& in) {
  Heat = in.Heat;
  xek = in.xek, yek = in.yek, zek = in.zek;
  iek = in.iek, jek = in.jek, kk = in.kk;
  tp = in.tp;
  vmpm = in.vmpm;
  ckk = in.ckk;
  tisk = in.tisk;
  tl = in.tl, ts = in.ts;
  alt = in.alt;
  tokoli = in.tokoli;
}

void TKontiModel::Resume() {
  if (!thread_) return;
  loopStartedByHost_ = true;
  thread_->Resume();
}

void TKontiModel::Terminate() {
  if (thread_) thread_->Terminate();
}

void TKontiModel::WaitFor() {
  if (thread_) thread_->WaitFor();
}

bool TKontiModel::AuxiliaryStopped() const { return aux_ && aux_->Finished() && aux_->Failed(); }

void TKontiModel::SetProcessLengths(double drvStrand, double drvTailout, double casterLength) {
  drvStrandIn_ = drvStrand;
  drvTailoutIn_ = drvTailout;
  casterLengthIn_ = casterLength;
}

void TKontiModel::SetStepThreads(int n) {
  stepThreadsChosen_ = true;
  kernel_.SetThreads(n);
}

double TKontiModel::TTT(int i, int j, int k) const {
  if (!kernel_.Configured() || i < 1 || j < 1 || i > kernel_.nw() || j > kernel_.nh() || k < 0 || k > kernel_.nz())
    return 0;
  if (k == 0) return tp.load();
  return kernel_.T()[kernel_.Index(i - 1, j - 1, k - 1)];
}

double TKontiModel::EEE(int i, int j, int k) const {
  if (!kernel_.Configured() || i < 1 || j < 1 || k < 1 || i > kernel_.nw() || j > kernel_.nh() || k > kernel_.nz())
    return 0;
  return kernel_.E()[kernel_.Index(i - 1, j - 1, k - 1)];
}

// ---- preparation ------------------------------------------------------------

void TKontiModel::BuildTables() {
  std::lock_guard<std::mutex> lock(tablesMutex_);
  struct Changed {
    std::atomic<bool>& flag;
    ~Changed() { flag = true; }
  } changed{tablesChanged_};
  const int c = iVlastnosti;
  TCalculationPeers& p = *peers_;
  auto fill = [&](Table& table, auto&& get) {
    for (int t = 1; t <= 1600; ++t) table[static_cast<std::size_t>(t)][c] = get(static_cast<double>(t));
    table[1601][c] = table[1600][c];
    table[0][c] = table[1][c];
  };
  fill(CPOLE0, [&](double t) { return p.GetVlCapacity(t); });
  fill(KPOLE0, [&](double t) { return p.GetVlConductivity(t); });
  fill(RPOLE0, [&](double t) { return p.GetVlHustota(t); });
  const double rho = p.GetVlHustota(1000);
  for (int t = 1; t <= 1600; ++t) EPOLE0[static_cast<std::size_t>(t)][c] = rho * p.GetVlEntalphy(t);
  EPOLE0[1601][c] = EPOLE0[1600][c];
  EPOLE0[0][c] = 0;
}

void TKontiModel::TakeTables() {
  if (!tablesChanged_.exchange(false)) return;
  std::array<double, PropertyRows> e;
  std::array<double, PropertyRows> k;
  {
    std::lock_guard<std::mutex> lock(tablesMutex_);
    for (std::size_t t = 0; t < PropertyRows; ++t) {
      e[t] = EPOLE0[t][static_cast<std::size_t>(iVlastnosti)];
      k[t] = KPOLE0[t][static_cast<std::size_t>(iVlastnosti)];
    }
  }
  kernel_.Tables().Set(e.data(), k.data());
}

void TKontiModel::ZmenaMaterialu() {
  try {
    BuildTables();
  } catch (...) {
    LogModelEvent(KindError, 210, "Exception Change of Steel");
  }
}

bool TKontiModel::StartVypoctu() {
  if (!thread_->IsSuspended() || loopStartedByHost_) {
    LogModelEvent(KindError, 118, "Preparation of calculation failed");
    Library().LastResult = 408;
    return false;
  }
  prepared_ = false;
  ResultsBoard().Statistics().Reset();
  // The peers' own preparation (the pass's private model, held until the
  // preparation ends).
  struct Prepared {
    TCalculationPeers& p;
    ~Prepared() {
      try {
        p.EndWork();
      } catch (...) {
      }
    }
  } prepared{*peers_};
  try {
    peers_->Prepare();
  } catch (...) {
    LogModelEvent(KindError, 118, "Preparation of calculation failed");
    Library().LastResult = 408;
    return false;
  }
  // 1. The auxiliary thread, suspended.
  try {
    aux_.reset();
    auto aux = std::make_unique<TAuxKmodel>(true, Owner);
    aux->Model = this;
    aux_ = std::move(aux);
  } catch (...) {
    LogModelEvent(KindError, 408, "Exception of start auxmiliary theader");
    Library().LastResult = 408;
  }
  try {
    const int nw = iek, nh = jek, nz = kk;
    if (nw < 2 || nh < 2 || nz < 2 || !Positive(xek) || !Positive(yek) || !Positive(zek) || !Positive(ckk) ||
        !Positive(tisk) || !std::isfinite(tp.load()) || !std::isfinite(vmpm.load()))
      throw std::invalid_argument("calculation inputs out of range");
    // 2. Arrays, and the threads of a step: one per processor but the one
    // kept for the auxiliary thread, unless the caller chose.
    kernel_.Configure(nw, nh, nz, xek, yek, zek);
    if (!stepThreadsChosen_) kernel_.SetThreads(TStepKernel::ThreadsForThisMachine(kernel_.Cells()));
    for (int s = 0; s < 2; ++s) {
      published_.Slot(s).Resize(nw, nh, nz);
      profileHandoff_.Slot(s).Resize(nw, nh, nz);
    }
    facts_ = peers_->StrandFacts();
    // The heat's operating mode from the start, so that the first output
    // publishes the strand the start field holds (the auxiliary passes keep
    // it up to date from then on).
    OperationMode = facts_.OperationMode;
    // 3. Property tables.
    BuildTables();
    TakeTables();
    if (!(kernel_.Tables().Enthalpy(1600) > kernel_.Tables().Enthalpy(1)))
      throw std::invalid_argument("steel enthalpy table does not rise");
    // 4. Speed and the enthalpy of the cast steel.
    vps = vmpm / 60;
    EPnula = EnthalpyAt(tp);
    // 5. The stored enthalpy field.
    double* E = kernel_.E();
    peers_->LoadEnthalpyField(EPnula, nw, nh, nz, E);
    // 6. Temperatures from the enthalpies.
    double* T = kernel_.T();
    const double tp0 = tp;
    for (std::size_t c = 0; c < kernel_.Cells(); ++c)
      T[c] = kernel_.Tables().TemperatureFromEnthalpy(tp0, E[c], facts_.Tminimal);
    // 7. First boundary profiles.
    peers_->ComputeBoundaryProfiles(kernel_.Profiles());
    kernel_.ProfilesChanged();
    // 8. Without a stored field, the steady state of the strand.
    StartSteady();
    drvStrandIn_ = facts_.DrvStrandLength;
    drvTailoutIn_ = facts_.DrvTailoutLength;
    casterLengthIn_ = facts_.CasterLength;
    // The stability bound from Tminimal, or from the start field's lowest.
    kernel_.SetLowestTemperature(facts_.Tminimal);
    kernel_.FieldChanged();
    lastControl_ = peers_->PublishedTemperature(0, nh / 2 - 1, nz - 1);
    prepared_ = true;
  } catch (...) {
    LogModelEvent(KindError, 118, "Preparation of calculation failed");
    Library().LastResult = 408;
  }
  return prepared_;
}

// ---- the steady start field -------------------------------------------------

namespace {

// Largest change between two profile sets, relative to the larger value (at
// least 1 W/m2K, W/m2 or degree).
double ProfileChange(const TBoundaryProfiles& a, const TBoundaryProfiles& b) {
  double most = 0;
  auto scan = [&](const std::vector<double>& x, const std::vector<double>& y) {
    for (std::size_t n = 0; n < x.size() && n < y.size(); ++n) {
      double d = std::fabs(x[n] - y[n]) / std::max({1.0, std::fabs(x[n]), std::fabs(y[n])});
      if (std::isnan(d)) d = 1;  // a value that is not a number has changed
      most = std::max(most, d);
    }
  };
  scan(a.AlfaUpper, b.AlfaUpper), scan(a.AlfaLower, b.AlfaLower), scan(a.AlfaSide, b.AlfaSide);
  scan(a.QUpper, b.QUpper), scan(a.QLower, b.QLower), scan(a.QSide, b.QSide);
  scan(a.TaUpper, b.TaUpper), scan(a.TaLower, b.TaLower), scan(a.TaSide, b.TaSide);
  return most;
}

}  // namespace

void TKontiModel::StartSteady() {
  steadyStart_ = false;
  // A stored field is kept: anything but the cast enthalpy everywhere, which
  // is what the loader gives when there is no stored field for this mesh.
  double* E = kernel_.E();
  double* T = kernel_.T();
  const std::size_t cells = kernel_.Cells();
  const double e0 = EPnula;
  std::atomic<double>& startField = ResultsBoard().Statistics().StartField;
  startField.store(TRunStatistics::StartStoredField, std::memory_order_relaxed);
  for (std::size_t c = 0; c < cells; ++c)
    if (E[c] != e0) return;
  startField.store(TRunStatistics::StartUniform, std::memory_order_relaxed);
  const double speed = vmpm;
  const int mode = facts_.OperationMode;
  std::string why;
  if (StartFieldInForce(facts_.StartField) == TStartField::Uniform)
    why = "as set";
  else if (mode == 0 || mode == 11)
    why = "no strand in the machine (mode " + std::to_string(mode) + ")";
  else if (mode == 2)
    why = "the strand starts behind the dummy bar";
  else if (!(vps > 0) || !std::isfinite(vps.load()))
    why = "no casting speed";
  if (!why.empty()) {
    LogModelEvent(KindMessage, 119, "Start field uniform at the cast temperature: " + why);
    return;
  }

  const TBoundaryProfiles first = kernel_.Profiles();
  auto uniform = [&](const std::string& what) {
    const double t0 = kernel_.Tables().TemperatureFromEnthalpy(tp, e0, facts_.Tminimal);
    std::fill(E, E + cells, e0);
    std::fill(T, T + cells, t0);
    kernel_.Profiles().CopyValues(first);
    kernel_.ProfilesChanged();
    LogModelEvent(KindWarning, 119, "Start field uniform at the cast temperature: " + what);
  };
  try {
    const auto began = std::chrono::steady_clock::now();
    TMarchInputs in;
    in.tp = tp, in.EPnula = e0, in.vps = vps, in.Tminimal = facts_.Tminimal;
    TSteadyMarch march;
    TMarchResult r = march.Run(kernel_, in, false);
    int marches = 1, passes = r.passes;
    // The marched field goes to the model's field object through a slot of
    // the published-field hand-off: sized already, and neither side of the
    // hand-off runs yet.
    TPublishedField& field = published_.Slot(0);
    auto show = [&] {
      FillField(field);
      peers_->TakeField(field);
    };
    // The first profiles were built before there was a strand, with assumed
    // surface temperatures. The sprays and the mould depend on the surface
    // they cool: build the profiles again from the marched strand and march
    // again, until they no longer change (a few rounds at most).
    TBoundaryProfiles before = first;
    for (int round = 0; r.converged && round < kSteadyRounds; ++round) {
      show();
      peers_->Analyse();
      peers_->ComputeBoundaryProfiles(kernel_.Profiles());
      kernel_.ProfilesChanged();
      if (ProfileChange(before, kernel_.Profiles()) < kSteadyProfileChange) break;
      before = kernel_.Profiles();
      r = march.Run(kernel_, in, true);
      ++marches, passes += r.passes;
    }
    if (!r.converged) {
      uniform(Format("the steady state was not found (%d passes, last change %.3g K)", {passes, r.lastChange}));
      return;
    }
    // The field object shows the start field until the first output, with
    // its analysis whole. The loops' recommendation reads the temperatures
    // at the loop ends that the isolines give and the speeds the trend
    // channels recorded along the strand, as a pass finds them from the
    // passes before: the channels' first values fill their histories (a
    // strand cast at these process data is what the steady state is).
    show();
    peers_->FindIsolines();
    peers_->UpdateTrend(false);
    peers_->Analyse();
    peers_->PreparedField();
    steadyStart_ = true;
    startField.store(TRunStatistics::StartSteadyState, std::memory_order_relaxed);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    LogModelEvent(KindMessage, 119,
                  Format("Start field: steady state of the strand at %.3f m/min (%d marches, %d passes, %.0f ms)",
                         {speed, marches, passes, ms}));
  } catch (const std::exception& e) {
    uniform(std::string("steady state failed: ") + e.what());
  } catch (...) {
    uniform("steady state failed");
  }
}

// ---- the loop -----------------------------------------------------------------

void TKontiModel::Execute() {
  try {
    if (!prepared_) {
      LogModelEvent(KindError, 118, "Preparation of calculation failed");
    } else {
      BeginLoop();
      while (!CalculationFinished && !thread_->Terminated() && !konec) DoStep();
    }
  } catch (...) {
    LogModelEvent(KindError, 115, "Exception of calculation thread");
  }
  CalculationFinished = true;
  try {
    peers_->PassesEnded();
  } catch (...) {
  }
}

void TKontiModel::BeginLoop() {
  loopStarted_ = true;
  CalculationFinished = false;
  konec = false;
  LogModelEvent(KindMessage, 111, "Start compute VAD XXX");
  if (LogLevel() > 0) {
    static const char* const kPaths[] = {"no vector instructions", "AVX2", "AVX-512"};
    const char* path = kPaths[static_cast<int>(kernel_.ActivePath())];
    LogModelEvent(KindMessage, 123, Format("Time step on %d thread(s) with %s", {kernel_.Threads(), path}));
  }
  Rozdil = 0;
  dtPrev_ = 0;
  countdown_ = tisk;
  counter_.Start();
  ResultsBoard().Statistics().LoopStart.store(sys::MonotonicSeconds(), std::memory_order_relaxed);
  ResultsBoard().Statistics().StepThreads.store(kernel_.Threads(), std::memory_order_relaxed);
  StartTime = 0;
  DrvLength = drvStrandIn_;
  DrvTailOut = drvTailoutIn_;
  lastTailReading_ = DrvTailOut;
  dbIndex_ = 0;
  tailIndex_ = 0;
}

void TKontiModel::DoStep() {
  if (!prepared_) return;
  if (!loopStarted_) BeginLoop();
  TakeTables();
  TakeHostField();

  const double base = ckk;
  const double dt = dtPrev_ == base ? 1.5 * base : base;
  dtPrev_ = dt;
  countdown_ -= dt;

  TKernelInputs in;
  in.vps = vps;
  in.tp = tp;
  in.EPnula = EPnula;
  in.Tminimal = facts_.Tminimal;
  const int n = kernel_.SubSteps(dt, in.vps);
  in.dt = dt / n;
  lastSubSteps_.store(n, std::memory_order_relaxed);
  if (n > 1 && !subdivisionLogged_) {
    subdivisionLogged_ = true;
    LogModelEvent(KindWarning, 116,
                  Format("Time step %.3f s divided into %d steps for stability", {dt, n}));
  }
  TRunStatistics& stats = ResultsBoard().Statistics();
  const double cpu0 = sys::ThreadCpuSeconds();
  for (int s = 0; s < n; ++s) kernel_.Step(in);
  const double cpu1 = sys::ThreadCpuSeconds();
  TRunStatistics::Add(stats.KernelCpu, cpu1 - cpu0);
  TRunStatistics::Add(stats.KernelSteps, n);
  TRunStatistics::Add(stats.Steps, 1);
  TRunStatistics::Add(stats.ModelTime, dt);

  if (Owner) {
    int c = Owner->GlobalCounterModel.load(std::memory_order_relaxed) + 1;
    if (c > kWrapCounter) c = 0;
    Owner->GlobalCounterModel.store(c, std::memory_order_relaxed);
    Library().StepCounter.store(c, std::memory_order_relaxed);
  }
  if (countdown_ <= 0) {
    OutputStep(countdown_);
    TRunStatistics::Add(stats.OutputCpu, sys::ThreadCpuSeconds() - cpu1);
    TRunStatistics::Add(stats.Outputs, 1);
  }
}

void TKontiModel::Publish() {
  // The field's one copy per output, straight into the layout the analysis
  // works on, which takes the slot over without copying it.
  THandoffWrite<TPublishedField> out(published_);
  FillField(*out);
  out->Rozdil = Rozdil;
  out->OutputStep = outputSteps_.load(std::memory_order_relaxed) + 1;
  lastControl_ = out->T(0, kernel_.nh() / 2 - 1, kernel_.nz() - 1);
  out.Commit();
}

void TKontiModel::FillField(TPublishedField& out) {
  const int nw = kernel_.nw(), nh = kernel_.nh(), nz = kernel_.nz();
  const double* T = kernel_.T();
  const double* E = kernel_.E();
  const double marker = facts_.Tminimal - 1;
  const int mode = OperationMode;
  const bool empty = mode == 0 || mode == 11;
  const bool db = DBYes;
  const bool tail = TailYes;
  // Slices k (zero-based) with k + 1 >= dbIndex_ are behind the dummy-bar
  // head, slices with k + 1 <= tailIndex_ behind the tail.
  const int steelFrom = empty ? nz : tail ? std::clamp(tailIndex_, 0, nz) : 0;
  const int steelTo = empty ? nz : db ? std::clamp(dbIndex_ - 1, steelFrom, nz) : nz;
  for (int i = 0; i < nw; ++i) {
    for (int j = 0; j < nh; ++j) {
      const std::size_t base = kernel_.Index(i, j, 0);
      double* pt = out.TemperatureRow(i, j);
      double* pe = out.EnthalpyRow(i, j);
      // Whole rows at a time (the library's block copy, not a loop of
      // single values).
      std::copy(E + base, E + base + static_cast<std::size_t>(nz), pe);
      std::fill(pt, pt + steelFrom, marker);
      std::copy(T + base + static_cast<std::size_t>(steelFrom), T + base + static_cast<std::size_t>(steelTo),
                pt + steelFrom);
      std::fill(pt + std::max(steelTo, steelFrom), pt + nz, marker);
    }
  }
}

void TKontiModel::CopyProfiles() {
  // The newest complete set is taken over by exchanging buffers.
  THandoffRead<TBoundaryProfiles> in(profileHandoff_);
  if (!in || !in->SameShape(kernel_.Profiles())) return;
  kernel_.Profiles().Swap(in.Exchange());
  kernel_.ProfilesChanged();
}

bool TKontiModel::OfferField(const std::vector<double>& temperatures, int nw, int nh, int nz) {
  if (!prepared_ || nw != kernel_.nw() || nh != kernel_.nh() || nz != kernel_.nz() ||
      temperatures.size() != kernel_.Cells())
    return false;
  THandoffWrite<THostField> out(hostField_);
  out->nw = nw, out->nh = nh, out->nz = nz;
  out->T = temperatures;
  out.Commit();
  return true;
}

void TKontiModel::TakeHostField() {
  THandoffRead<THostField> in(hostField_);
  if (!in || in->T.size() != kernel_.Cells()) return;
  double* T = kernel_.T();
  double* E = kernel_.E();
  const TPropertyTables& tables = kernel_.Tables();
  for (std::size_t c = 0; c < kernel_.Cells(); ++c) {
    T[c] = in->T[c];
    E[c] = tables.EnthalpyAt(T[c]);
  }
}

void TKontiModel::OutputStep(double& countdown) {
  const int nh = kernel_.nh(), nz = kernel_.nz();
  const double control = kernel_.T()[kernel_.Index(0, nh / 2 - 1, nz - 1)];
  // 1-2. Control difference, then the field goes out.
  Rozdil = control - lastControl_;
  Publish();
  // 3-5. Countdown, wall-clock interval, drive increments.
  countdown = tisk;
  const double measured = counter_.Stop();
  const double elapsed = fixedElapsed_ >= 0 ? fixedElapsed_ : measured;
  const double drvStrand = drvStrandIn_;
  const double drvTail = drvTailoutIn_;
  DrvLength = drvStrand - DrvLength;
  if (!(DrvLength > 0)) DrvLength = 0;
  DrvTailOut = drvTail - lastTailReading_;
  if (!(DrvTailOut > 0)) DrvTailOut = 0;
  lastTailReading_ = drvTail;
  counter_.Start();
  const double speed = vps;
  const double wallAdvance = elapsed * speed * 1000;
  // 6. Cast length.
  double advance = wallAdvance;
  if (DrvLength > 0) advance = DrvLength;
  else if (TailYes && DrvTailOut > 0) advance = DrvTailOut;
  CastLength = CastLength + advance;
  DrvLength = drvStrand;
  // 7. Slice of the cast length.
  const double L = facts_.SlabLength;
  const double dzs = facts_.SlabDz;
  int ic = 0;
  if (L > 0 && dzs > 0) {
    ic = static_cast<int>(RoundToInt(Frac(CastLength / L) * L / dzs));
    if (ic >= facts_.SlabNz) ic = 0;
  }
  CastLengthIC = ic;
  // 8. Times and computed length.
  ActualTime = NowDateTime();
  CastTime += elapsed;
  ComputeLength += tisk * speed * 1000;
  ComputeTime += tisk;
  // 9. Operating mode.
  const int mode = OperationMode;
  if (mode != OldOperationMode) {
    if (LogLevel() > 0) LogModelEvent(KindMessage, 114, Format("Change of Operation mode %d", {mode}));
    OldOperationMode = mode;
    switch (mode) {
      case 2:
        DBYes = true, TailYes = false, TailLength = 0, DBLength = 0;
        break;
      case 3:
        DBYes = false, TailYes = false, TailLength = 0, DBLength = casterLengthIn_.load();
        break;
      case 7:
        DBYes = false, TailYes = true, TailLength = 0, DBLength = 0;
        break;
      default:
        break;
    }
  }
  // 10-11. Dummy-bar head and strand tail.
  if (DBYes) {
    DBLength += wallAdvance;
    dbIndex_ = dzs > 0 ? static_cast<int>(RoundToInt(DBLength / dzs)) : 0;
  }
  if (TailYes) {
    TailLength += DrvTailOut > 0 ? DrvTailOut : wallAdvance;
    tailIndex_ = dzs > 0 ? static_cast<int>(RoundToInt(TailLength / dzs)) : 0;
    DrvTailOut = drvTail;
  }
  // 12. Progress line, one per ten output steps.
  if (LogLevel() > 0) {
    if (iStepW == 1) {
      LogModelEvent(KindMessage, 113,
                    Format("Step:%10.3f, ST:%10.3f, CT:%10.3f, SL:%10.0f, CL:%10.0f, DT:%12.3f, T: %6.1f,%d",
                           {elapsed, CastTime.load(), ComputeTime.load(), CastLength.load(), ComputeLength.load(),
                            Rozdil.load(), control, ic}));
    }
    if (++iStepW > 10) iStepW = 1;
  }
  outputSteps_.fetch_add(1, std::memory_order_acq_rel);
  // 13. The auxiliary pass.
  if (aux_) {
    if (aux_->Finished()) {
      if (aux_->Failed() && !auxStopLogged_) {
        auxStopLogged_ = true;
        LogModelEvent(KindWarning, 117, "Auxiliary thread ended, boundary conditions are not updated");
      }
    } else {
      aux_->Resume();
    }
  }
  // 14. New speed and cast enthalpy.
  vps = vmpm / 60;
  EPnula = EnthalpyAt(tp);
  // 15. The newest complete boundary profiles.
  CopyProfiles();
}

}  // namespace sm
