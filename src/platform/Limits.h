// Resource bounds of the library, in one place.
//
// Every size, count and length that comes from outside the library (a file,
// a host's argument block, a workbook cell) is checked against one of these
// before anything is allocated or sized by it; past a bound the input is
// refused with a result code and a log line (docs/LIMITS.md lists each bound,
// why it has the value it has, and what happens past it). The header depends
// on nothing, so that every layer may use it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace sm::limits {

// ---- workbooks (.xlsx) -------------------------------------------------------
// A configuration workbook is a few tens of KiB: its largest sheets (nozzle
// types, roller and nozzle positions) hold a few hundred rows. The caps leave
// room for a hundred times that and keep a crafted archive (a small file whose
// part inflates to gigabytes) from taking more than a few tens of MiB.
inline constexpr uint64_t WorkbookFileBytes = 16ull << 20;   // the .xlsx file as stored
inline constexpr uint64_t WorkbookPartBytes = 4ull << 20;    // one part, inflated
inline constexpr uint64_t WorkbookTotalBytes = 16ull << 20;  // all parts read, inflated
inline constexpr int WorkbookSheets = 256;                   // worksheets of one workbook

// ---- caster description ------------------------------------------------------
// Counts a workbook or a host gives for the lists of the caster. A real slab
// caster has one to two hundred roller pairs and nozzle rows per face; the
// tables per segment, cooling loop and pyrometer have fixed slots.
inline constexpr int RowsPerFace = 1000;  // roller rows, and nozzle rows, on one face
inline constexpr int NozzleTypes = 200;
inline constexpr int Segments = 20;
// Points of the spray grid one nozzle type spans (its footprint over the
// grid step, from the nozzle sheet): 8 MB of doubles per type at most.
inline constexpr long NozzleGridPoints = 1000000;
// ... and of all types together. A real mesh needs a few thousand points per
// type (a 500 mm footprint over 15 mm elements is some 1 500); the finest
// mesh the bounds below allow for a slab caster, some 7 000.
inline constexpr long NozzleGridPointsAll = 500000;
inline constexpr int CoolingZones = 20;
inline constexpr int Pyrometers = 5;

// ---- calculation mesh and field files ------------------------------------------
// Node counts across the half width, through the thickness and along the
// strand, and the nodes of one field in all (a field of that size takes
// 160 MB per array of doubles).
inline constexpr int MeshNodesMin = 2;
inline constexpr int MeshWidthNodesMax = 1000;
inline constexpr int MeshThicknessNodesMax = 1000;
inline constexpr int MeshLengthNodesMax = 100000;
inline constexpr int64_t FieldNodesMax = 20'000'000;
// Element lengths of a mesh, mm: 0.1 mm keeps every caster position (at most
// StrandLengthMax) a node index far inside a 32-bit integer.
inline constexpr double ElementLengthMin = 0.1;
inline constexpr double ElementLengthMax = 10000;
// Extents of the slab the mesh spans, mm.
inline constexpr double SlabWidthMax = 5000;
inline constexpr double SlabThicknessMax = 1000;
inline constexpr double StrandLengthMax = 100000;

// The first fault of a mesh read back from a file, or nullptr when every
// count and element length lies within the bounds above (and the extents
// they span as well). Not-a-number and infinities are faults.
inline const char* MeshFault(int64_t nw, int64_t nh, int64_t nz, double dw, double dh, double dz) {
  if (nw < MeshNodesMin || nh < MeshNodesMin || nz < MeshNodesMin) return "node counts below 2";
  if (nw > MeshWidthNodesMax || nh > MeshThicknessNodesMax || nz > MeshLengthNodesMax)
    return "node counts above the model's limits";
  if (nw * nh * nz > FieldNodesMax) return "field too large";
  for (double d : {dw, dh, dz})
    if (!std::isfinite(d) || d < ElementLengthMin || d > ElementLengthMax) return "element lengths outside the model's range";
  if (2 * dw * static_cast<double>(nw) > SlabWidthMax || dh * static_cast<double>(nh) > SlabThicknessMax ||
      dz * static_cast<double>(nz) > StrandLengthMax)
    return "slab extents outside the model's range";
  return nullptr;
}

// ---- text read from files and hosts ------------------------------------------------
inline constexpr std::size_t IdsTextBytes = 2 * 1024 * 1024;  // steel property text (file or host block)
inline constexpr std::size_t HostStringUnits = 32768;         // UTF-16 units of a file name from the host
inline constexpr std::size_t FileNameBytes = 255;             // one path component, temporary names included

// ---- event log ------------------------------------------------------------------------
inline constexpr uint64_t LogFileBytes = 1048576;  // one log file before it becomes a generation
inline constexpr int LogGenerations = 99;

}  // namespace sm::limits
