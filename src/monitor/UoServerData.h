// What the HTTP data server serves, behind one small interface: the server
// never touches a model object itself. It asks a TServerData for the bytes of
// a workbook or a picture, or for the status values, on a thread of its own
// (never the thread that reads and writes the sockets), and sends what it
// gets. Whoever implements it decides where the data comes from; the one
// implementation of the library is MakeModelServerData (UoServerDataModel.cpp).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/UoInit.h"

namespace sm {

// The results a plant engineer looks at most, as plain values.
struct TServerStatus {
  int Counter = 0;   // calculation steps (SmCounter)
  int Analyses = 0;  // analysis runs of the field
  bool CalculationRunning = false;
  int Heat = 0, Sequence = 0;
  int SteelId = 0;
  std::string Grade;
  double CastSpeed = 0;        // m/min
  double CastTemperature = 0;  // °C
  double Liquidus = 0, Solidus = 0;
  // mm; the largest over the section (SmMetalurgicalLength, SmLiquidLength)
  // and on the centre line.
  double MetallurgicalLength = 0, LiquidLength = 0;
  double MetallurgicalLengthCenter = 0, LiquidLengthCenter = 0;
  int LiquidAtMachineEnd = -1;  // 1, 0, or -1 before the first analysis
  // Unbending point and end of the cage: position (mm from the mould top),
  // surface temperature (°C) and its deviation from the window (K).
  double UnBendingPosition = 0, UnBendingTemperature = 0, UnBendingDeviation = 0;
  double EndCagePosition = 0, EndCageTemperature = 0, EndCageDeviation = 0;

  struct Segment {
    std::string Name;
    double Start = 0, End = 0;  // mm from the mould top
    // At the end of the segment: surface temperature (°C) and shell (mm) of
    // the small-radius, large-radius and narrow face. The end of segment slot
    // i is segment border i + 1 (border 0 is the meniscus), index i + 1 of
    // SmGetSegmentTemperatures.
    double SurfaceSR = 0, SurfaceLR = 0, SurfaceSide = 0;
    double ShellSR = 0, ShellLR = 0, ShellSide = 0;
  };
  std::vector<Segment> Segments;

  struct Loop {
    int Number = 0;  // from 1
    double SurfaceTemperature = 0;  // °C at the end of the loop
    double Flow = 0;                // actual, l/min
    double RecommendedFlow = 0;     // the model's set point, l/min
    double SetPointFlow = 0;        // the set point given, l/min
    double WaterPressure = 0;       // bar
    int ErrorStatus = 0;            // nozzle check
  };
  std::vector<Loop> Loops;
};

class TServerData {
 public:
  virtual ~TServerData() = default;

  // The calculation's step counter; returns at once (any thread).
  virtual int Counter() = 0;

  // The following may take a while; the server calls them on its data
  // thread, one at a time. nullopt: not available (now, or not at all); an
  // exception: building it failed.
  //
  // The configuration workbook (.xlsx bytes).
  virtual std::optional<std::string> CasterWorkbook() = 0;
  // The temperature-field workbook (.xlsx bytes).
  virtual std::optional<std::string> FieldWorkbook() = 0;
  // The temperature panel as PNG bytes, for a side setting and with or without
  // the footer of loop temperatures and flows.
  virtual std::optional<std::string> PanelPng(int gside, bool footer) = 0;
  virtual std::optional<TServerStatus> Status() = 0;

  // The server stops: a call that waits returns soon (with nullopt); later
  // calls need not do anything. Any thread.
  virtual void Cancel() = 0;
};

// The data of the library's model objects, owned by `model`.
std::unique_ptr<TServerData> MakeModelServerData(TInitData& model);

}  // namespace sm
