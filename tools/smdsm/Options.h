// Command line of smdsm. Every option is one row of the table in Options.cpp:
// a new option is a field here and a row there.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace smdsm {

struct Options {
  std::string config;            // workbook; empty: the built-in caster
  std::vector<double> speeds{1.0};  // m/min; more than one: a sweep
  bool sweep = false;
  double castTemp = -1;          // degC; negative: liquidus + superheat
  double superheat = 30;         // K above the liquidus when no cast temperature is given
  double level = 100;            // mm below the mould top
  int mode = 3;                  // operation mode
  std::array<int, 3> mesh{};     // nw, nh, nz; 0: as configured
  bool followSpeed = true;       // loop flows and mould heat follow the speed
  double mouldRefSpeed = 1.0;    // m/min at which the configured mould water holds
  std::string workdir;           // empty: a private temporary directory
  bool keepWorkdir = false;
  bool transient = false;        // run the strand to a steady state instead of the library's steady solution
  std::string restart;           // enthalpy field to start from; empty: cold start
  std::string saveRestart;       // where to copy the final enthalpy field
  double timeLimit = 300;        // s of wall-clock time per steady state
  double tolerance = 1.0;        // mm of metallurgical length ...
  double tempTolerance = 0.2;    // ... and K of surface temperature between outputs
  int stableOutputs = 20;        // successive analysed outputs within the tolerances
  int logLevel = 1;
  std::string svg;               // picture of the strand
  std::string fieldXlsx;         // field workbook of the last state
  std::string panel;             // temperature panel picture (.png or .jpg)
  int gside = 0;                 // panel sections: 0 centre, 1 SR face, 3 LR face
  int port = 0;                  // HTTP data server while running; 0: none
  bool quiet = false;
};

// Parses argv into o. Returns -1 to go on, otherwise the exit code (0 after
// --help, 2 after an error, which is reported on stderr).
int ParseArgs(int argc, char** argv, Options& o);
void Usage(FILE* out);

// "A:B:STEP" into the speeds A, A+STEP, ... up to B (at most 100 values).
bool ParseSweep(const std::string& text, std::vector<double>& speeds);
// "NW,NH,NZ" into three positive counts.
bool ParseMesh(const std::string& text, std::array<int, 3>& mesh);

}  // namespace smdsm
