// Helpers of the field tests: a log directory per test and small fields.
#pragma once

#include <functional>

#include "core/UoInit.h"
#include "core/UoLog.h"
#include "field/UoTempField.h"
#include "support/TestSupport.h"

namespace fieldtest {

// A private project directory whose log folder is the library's log
// directory for the lifetime of the object.
class LogScope {
 public:
  LogScope() : old_(sm::WorkingDirectories().Log) {
    sm::WorkingDirectories().Log = pd_.LogDir();
    sm::eventlog::ResetRepeatMemory();
  }
  ~LogScope() { sm::WorkingDirectories().Log = old_; }
  std::filesystem::path Dir() const { return pd_.LogDir(); }

 private:
  smtest::ProjectDir pd_;
  std::filesystem::path old_;
};

// A layout of nw x nh x nz nodes with spacing dz along the strand and the
// mould level 100 mm; no segments, rows or zones.
inline sm::TFieldLayout Mesh(int nw, int nh, int nz, double dz, double width = 440, double height = 200) {
  sm::TFieldLayout L;
  L.nw = nw;
  L.nh = nh;
  L.nz = nz;
  L.dz = dz;
  L.Width = width;
  L.Height = height;
  L.Length = dz * (nz - 1);
  L.Level = 100;
  L.CasterLength = L.Length;
  return L;
}

// Sets every node below (nw, nh, nz) to f(i, j, k).
inline void FillT(sm::TTemperatureFile& t, const std::function<double(int, int, int)>& f) {
  for (int i = 0; i < t.nw(); ++i)
    for (int j = 0; j < t.nh(); ++j)
      for (int k = 0; k < t.nz(); ++k) t.Temperature3D(i, j, k) = f(i, j, k);
}

inline void FillE(sm::TTemperatureFile& t, const std::function<double(int, int, int)>& f) {
  for (int i = 0; i < t.nw(); ++i)
    for (int j = 0; j < t.nh(); ++j)
      for (int k = 0; k < t.nz(); ++k) t.SetEntalpie(i, j, k, f(i, j, k));
}

}  // namespace fieldtest
