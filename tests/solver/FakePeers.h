// A stand-in for the model objects around the calculation: the fixture steel,
// a stored enthalpy field, process data set by the test, boundary profiles
// that carry the number of the pass that built them, and a record of every
// call of an auxiliary pass. Like the real objects it is used with the model
// mutex held; tests read it under the same mutex.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "SolverFixtures.h"
#include "solver/UhKmodel.h"

namespace smtest {

class FakePeers : public sm::TCalculationPeers {
 public:
  FixtureSteel steel;
  bool brokenConductivity = false;  // GetVlConductivity throws above 800 °C
  double conductivityScale = 1;     // the steel's conductivity times this
  double storedTemperature = 0;     // > 0: the stored field is this temperature everywhere
  double published = 0;             // PublishedTemperature
  sm::TStrandFacts facts;
  sm::TProcessData process;
  double castTemperatureSet = 0;
  sm::TCastBookkeeping bookkeeping;
  std::vector<std::string> calls;   // the pass's calls in order
  std::vector<std::uint64_t> fieldsTaken;  // OutputStep of every field taken
  bool fieldsWhole = true;          // every field taken had its size and finite values
  double rozdil = 0;
  int profileSets = 0;
  double profileAlfa = 500;         // coefficient of every node of a profile set
  std::function<void()> onAnalyse;  // e.g. throw, or block
  std::function<void(int)> onProfiles;  // called between filling half of the set and the rest

  FakePeers() {
    facts.SlabLength = 26000;
    facts.SlabDz = 26000.0 / 999;
    facts.SlabNz = 1000;
    facts.CasterLength = 26000;
    process.TCast = 1550;
    process.CastSpeed = 1.0;
    process.Tlikvidus = steel.tl;
    process.Tsolidus = steel.ts;
    process.LatentHeat = steel.L;
    process.Tokoli = 30;
    process.OperationMode = 3;
    // The stepping tests start from the uniform field; the steady start
    // field has tests of its own.
    facts.StartField = sm::TStartField::Uniform;
  }

  double GetVlCapacity(double t) override { return steel.Capacity(t); }
  double GetVlConductivity(double t) override {
    if (brokenConductivity && t > 800) throw std::runtime_error("no conductivity");
    return conductivityScale * steel.Conductivity(t);
  }
  double GetVlHustota(double t) override { return steel.Density(t); }
  double GetVlEntalphy(double t) override { return steel.Enthalpy(t); }
  void LoadEnthalpyField(double iEnt, int nw, int nh, int nz, double* flat) override {
    const std::size_t n = static_cast<std::size_t>(nw) * nh * nz;
    const double v = storedTemperature > 0 ? steel.Density(1000) * steel.Enthalpy(storedTemperature) : iEnt;
    for (std::size_t c = 0; c < n; ++c) flat[c] = v;
  }
  double PublishedTemperature(int, int, int) override { return published; }
  sm::TStrandFacts StrandFacts() override { return facts; }
  void ComputeBoundaryProfiles(sm::TBoundaryProfiles& out) override {
    calls.push_back("Profiles");
    ++profileSets;
    const double a = profileAlfa + profileSets;
    const std::size_t half = out.AlfaUpper.size() / 2;
    for (std::size_t c = 0; c < half; ++c) out.AlfaUpper[c] = a;
    if (onProfiles) onProfiles(profileSets);
    for (std::size_t c = half; c < out.AlfaUpper.size(); ++c) out.AlfaUpper[c] = a;
    for (auto* v : {&out.AlfaLower, &out.AlfaSide}) v->assign(v->size(), a);
    for (auto* v : {&out.QUpper, &out.QLower, &out.QSide}) v->assign(v->size(), 0.0);
    for (auto* v : {&out.TaUpper, &out.TaLower, &out.TaSide}) v->assign(v->size(), 30.0);
  }
  void ReadProcess(sm::TProcessData& d) override {
    calls.push_back("ReadProcess");
    d = process;
  }
  void SetCastTemperature(double t) override {
    calls.push_back("SetCastTemperature");
    castTemperatureSet = t;
    process.TCast = t;
  }
  void WriteBookkeeping(const sm::TCastBookkeeping& b) override {
    calls.push_back("WriteBookkeeping");
    bookkeeping = b;
  }
  void TakeField(sm::TPublishedField& f) override {
    calls.push_back("TakeField");
    fieldsTaken.push_back(f.OutputStep);
    if (f.Temperature3D.Extent(0) != f.nw + 1 || f.Temperature3D.Extent(1) != f.nh + 1 ||
        f.Temperature3D.Extent(2) != f.nz + 1 ||
        f.FEnt.size() != static_cast<std::size_t>(f.nw + 1) * (f.nh + 1) * (f.nz + 1))
      fieldsWhole = false;
    for (int i = 0; i < f.nw && fieldsWhole; ++i)
      for (int j = 0; j < f.nh && fieldsWhole; ++j)
        for (int k = 0; k < f.nz && fieldsWhole; ++k)
          if (!std::isfinite(f.T(i, j, k)) || !(f.E(i, j, k) > 0)) fieldsWhole = false;
  }
  void SetTemperatureDifference(double r) override {
    calls.push_back("SetTemperatureDifference");
    rozdil = r;
  }
  void Analyse() override {
    calls.push_back("Analyse");
    if (onAnalyse) onAnalyse();
  }
  void FindIsolines() override { calls.push_back("FindIsolines"); }
  void MoveBlob() override { calls.push_back("MoveBlob"); }
  void StoreEnthalpy() override { calls.push_back("StoreEnthalpy"); }
  void UpdateTrend(bool writeRow) override { calls.push_back(writeRow ? "TrendRow" : "Trend"); }
  void CountAnalysis() override { calls.push_back("CountAnalysis"); }

  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }
};

// Inputs of a small strand (the default cross-section, 2 m long).
inline sm::TCalculationInputs SmallStrand() {
  sm::TCalculationInputs in;
  in.Heat = 4711;
  in.xek = 0.75, in.yek = 0.205, in.zek = 2.0;
  in.iek = 8, in.jek = 6, in.kk = 40;
  in.tp = 1550;
  in.vmpm = 1.0;
  in.ckk = 0.5;
  in.tisk = 5.0;
  in.tl = 1515, in.ts = 1470, in.alt = 260000, in.tokoli = 30;
  return in;
}

}  // namespace smtest
