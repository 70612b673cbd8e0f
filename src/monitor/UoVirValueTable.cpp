// The built-in channel table, kept as families: one row describes a single
// channel or a run of numbered channels that share everything but the number
// in their name and abbreviation. The blocks of the 13 cooling loops, the
// channels written into no trend column and a few irregular names follow the
// families. BuiltinVirValues expands them into one row per channel.
#include <cstdio>
#include <stdexcept>
#include <string>

#include "monitor/UoVirValue.h"

namespace sm {

namespace {

// Used as the unit of every temperature row in both tables below, so the degree text is spelled in
// one place.
constexpr const char* kDeg = "\xC2\xB0" "C";  // °C

// One row of kFamilies stands for count channels. Member m (0 .. count-1) lands on channel first +
// m * stride, and its name and abbreviation carry the number from + m. For example, {313, 20, 1,
// 1, "SecFlow_{nn}", ...} fills channels 313 .. 332 as SecFlow_01 .. SecFlow_20. {900, 13, 3, 1,
// ...} fills 900, 903, .. 936 as RollerWaterFlow_01 .. _13 and leaves 901 and 902 to the next two
// families. A single channel is a family with count 1 and a name without a placeholder.
struct Family {
  int first;         // channel of the first member
  int count;         // members
  int stride;        // channels between two members
  int from;          // number of the first member
  const char* name;  // "{nn}": the number in two digits, "{n}": as it is
  // Uses the same placeholders as name and gets the same number.
  const char* abbr;
  // Unit and group are copied as they stand into FUnit and Group of each member.
  const char* unit;
  const char* group;
  // Copied to Typ, Ndec and Nwidth. Typ must not be 0: BuildTable takes a row with Typ 0 as one
  // that no family reached, and throws.
  int typ, ndec, nwidth;
  // Copied, in this order, to Minimum, Maximum, Standard, L_From and L_To of each member.
  double min, max, standard, lfrom, lto;
};

// clang-format off
const Family kFamilies[] = {
  // first cnt st from name                                  abbreviation               unit         group         typ nd  nw   min   max      std     from to
  {   0,  1, 1, 0, "DateTime",                            "DT",                      "dd/mm/yy hh:mm:ss", "All", 1, 0, 17,    0,    0,       0,      0, 0},
  {   1,  1, 1, 0, "CastTime",                            "CastTime",                "hh:mm:ss",  "All",        2, 2,  8,    0,    0,       0,      0, 0},
  {   2,  1, 1, 0, "CompTime",                            "CompTime",                "hh:mm:ss",  "All",        2, 2,  8,    0,    0,       0,      0, 0},
  {   3,  1, 1, 0, "CastLength",                          "CastLength",              "mm",        "All",        2, 0, 10,    0,    0,       0,      0, 0},
  {   4,  1, 1, 0, "CompLength",                          "CompLength",              "mm",        "All",        2, 0, 10,    0,    0,       0,      0, 0},
  {   5,  1, 1, 0, "DBLength",                            "DBLength",                "mm",        "All",        2, 0, 10,    0,    0,       0,      0, 0},
  {   6,  1, 1, 0, "TailLength",                          "TailLength",              "mm",        "All",        2, 0, 10,    0,    0,       0,      0, 0},
  {   7,  1, 1, 0, "Sequnce",                             "Sequn",                   "",          "All",        2, 0,  6,    0,    0,       0,      0, 0},
  {   8,  1, 1, 0, "Heat",                                "Heat",                    "",          "All",        2, 0,  6,    0,    0,       0,      0, 0},
  {   9,  1, 1, 0, "Mode",                                "Mode",                    "",          "All",        2, 0,  3,    0,    0,       0,      0, 0},
  {  10,  1, 1, 0, "Speed",                               "Speed",                   "m/min",     "Technology", 3, 2,  4,    0,    2,       1,      0, 25},
  {  11,  1, 1, 0, "CastTemperature",                     "Tcast",                   kDeg,        "Technology", 3, 1,  6, 1200, 1600,    1560,      0, 0.7},
  {  12,  1, 1, 0, "MetallurgicalLengthMax",              "MetallurgicalLengthMax",  "mm",        "Solidify",   3, 0,  6,    1, 26000, 20000,     0, 26000},
  {  13,  1, 1, 0, "LiquidPoolLengthMax",                 "LiquidPoolLengthMax",     "mm",        "Solidify",   3, 0,  6,    1, 26000, 15000,     0, 26000},
  {  14,  1, 1, 0, "MetallurgicalLengthCenter",           "MetallurgicalLengthCenter", "mm",      "Solidify",   3, 0,  6,    1, 26000,  1560,     0, 26000},
  {  15,  1, 1, 0, "LiquidPoolLengthCenter",              "LiquidPoolLengthCenter",  "mm",        "Solidify",   3, 0,  6,    1, 26000,  1560,     0, 26000},
  {  16,  1, 1, 0, "SolidificationConst",                 "SolidificationConst",     "-",         "Solidify",   3, 3,  6,    0,  100,   1560,     0, 26000},
  {  17,  1, 1, 0, "SolidifyTimeMax",                     "SolidifyTimeMax",         "s",         "Solidify",   3, 3,  6,    0,   26,   1560,     0, 26000},
  {  18, 20, 1, 0, "SegmentSurfaceTemperature_SR_{nn}",   "T_SR_{nn}",               kDeg,        "Temperature",3, 1,  6,  600, 1600,   1560,     0, 26000},
  {  38, 20, 1, 0, "SegmentSurfaceTemperature_LR_{nn}",   "T_LR_{nn}",               kDeg,        "Temperature",3, 1,  6,  600, 1600,   1560,     0, 26000},
  {  58, 20, 1, 0, "SegmentSurfaceTemperature_Side_{nn}", "T_Side_{nn}",             kDeg,        "Temperature",3, 1,  6,  600, 1600,   1560,     0, 26000},
  {  78, 20, 1, 0, "SegmentShell_SR_{nn}",                "Shell_SR_{nn}",           "mm",        "Shell",      3, 1,  6,    0,  200,   1560,     0, 26000},
  {  98, 20, 1, 0, "SegmentShell_LR_{nn}",                "Shell_LR_{nn}",           "mm",        "Shell",      3, 1,  6,    0,  200,   1560,     0, 26000},
  // The narrow-face shells carry the names of the large-radius ones.
  { 118, 20, 1, 0, "SegmentShell_LR_{nn}",                "Shell_LR_{nn}",           "mm",        "Shell",      3, 1,  6,    0,  200,   1560,     0, 26000},
  { 138, 20, 1, 0, "CoolingSurfaceTemperature_SR_{nn}",   "TcSR_{nn}",               kDeg,        "Temperature",3, 1,  6,  600, 1600,   1560,     0, 26000},
  { 158, 20, 1, 0, "CoolingSurfaceTemperature_LR_{nn}",   "TcLR_{nn}",               kDeg,        "Temperature",3, 1,  6,  600, 1600,   1560,     0, 26000},
  { 178, 20, 1, 0, "CoolingSurfaceTemperature_Side_{nn}", "TcSide_{nn}",             kDeg,        "Temperature",3, 1,  6,  600, 1600,   1560,     0, 26000},
  { 198, 20, 1, 0, "CoolingShell_SR_{nn}",                "CShell_SR_{nn}",          "mm",        "Shell",      3, 1,  6,    0,  200,   1560,     0, 26000},
  { 218, 20, 1, 0, "CoolingShell_LR_{nn}",                "CShell_LR_{nn}",          "mm",        "Shell",      3, 1,  6,    0,  200,   1560,     0, 26000},
  { 238, 20, 1, 0, "CoolingShell_Side_{nn}",              "CShell_Side_{nn}",        "mm",        "Shell",      3, 1,  6,    0,  200,   1560,     0, 26000},
  { 258,  5, 1, 0, "MeasurePyrometerTemperature_{n}",     "Tpm_{n}",                 kDeg,        "Pyrometer",  3, 1,  6,  600, 1400,    900,     0, 26000},
  { 263,  5, 1, 0, "CalcPyrometerTemperature_{n}",        "Tpc_{n}",                 kDeg,        "Pyrometer",  3, 1,  6,  600, 1400,    900,     0, 26000},
  { 268,  5, 1, 0, "ErrorPyrometerTemperature_{n}",       "errTp_{n}",               kDeg,        "Pyrometer",  3, 1,  6,  600, 1400,    900,     0, 26000},
  { 273,  1, 1, 0, "MoldTWaterInput",                     "MTinput",                 kDeg,        "Mold",       3, 1,  5,    5,   80,     20,     0, 700},
  { 274,  1, 1, 0, "MoldPressureWaterInput",              "Mpinput",                 "MPa",       "Mold",       3, 2,  5,    5,   80,     20,     0, 700},
  { 275,  1, 1, 0, "MoldTwInputSR",                       "MTwInputSR",              kDeg,        "Mold",       3, 2,  5,    5,   80,     20,     0, 700},
  { 276,  1, 1, 0, "MoldTwOutputSR",                      "MTwOutputSR",             kDeg,        "Mold",       3, 2,  5,    5,   80,     25,     0, 700},
  { 277,  1, 1, 0, "MoldFlowSR",                          "MFlowSR",                 "l/min",     "Mold",       3, 1,  6,    5,   80,   2000,     0, 700},
  { 278,  1, 1, 0, "MoldDtSR",                            "MDtSR",                   kDeg,        "Mold",       3, 2,  5,    5,   80,      5,     0, 700},
  { 279,  1, 1, 0, "MoldTwInputLR",                       "MTwInputLR",              kDeg,        "Mold",       3, 2,  5,    5,   80,     20,     0, 700},
  { 280,  1, 1, 0, "MoldTwOutputLR",                      "MTwOutputLR",             kDeg,        "Mold",       3, 2,  5,    5,   80,     25,     0, 700},
  { 281,  1, 1, 0, "MoldFlowLR",                          "MFlowLR",                 "l/min",     "Mold",       3, 1,  6,    5,   80,   2000,     0, 700},
  { 282,  1, 1, 0, "MoldDtLR",                            "MDtLR",                   kDeg,        "Mold",       3, 2,  5,    5,   80,      5,     0, 700},
  { 283,  1, 1, 0, "MoldTwInputSideL",                    "MTwInputSideL",           kDeg,        "Mold",       3, 2,  5,    5,   80,     20,     0, 700},
  { 284,  1, 1, 0, "MoldTwOutputSideL",                   "MTwOutputSideL",          kDeg,        "Mold",       3, 2,  5,    5,   80,     25,     0, 700},
  { 285,  1, 1, 0, "MoldFlowSideL",                       "MFlowSideL",              "l/min",     "Mold",       3, 1,  6,    5,   80,   2000,     0, 700},
  { 286,  1, 1, 0, "MoldDtSideL",                         "MDtSideL",                kDeg,        "Mold",       3, 2,  5,    5,   80,      5,     0, 700},
  { 287,  1, 1, 0, "MoldTwInputSideR",                    "MTwInputSideR",           kDeg,        "Mold",       3, 2,  5,    5,   80,     20,     0, 700},
  { 288,  1, 1, 0, "MoldTwOutputSideR",                   "MTwOutputSideR",          kDeg,        "Mold",       3, 2,  5,    5,   80,     25,     0, 700},
  { 289,  1, 1, 0, "MoldFlowSideR",                       "MFlowSideR",              "l/min",     "Mold",       3, 1,  6,    5,   80,   2000,     0, 700},
  { 290,  1, 1, 0, "MoldDtSideR",                         "MDtSideR",                kDeg,        "Mold",       3, 2,  5,    5,   80,      5,     0, 700},
  { 291,  1, 1, 0, "MoldLevel",                           "MLevel",                  "mm",        "Mold",       3, 1,  5,    0,  200,    100,     0, 700},
  { 292,  1, 1, 0, "IDSteel",                             "Steel",                   "",          "Steel",      3, 0,  6,    1, 9999999,   1,     0, 26000},
  { 293,  1, 1, 0, "IDGroup",                             "Group",                   "",          "Steel",      3, 0,  6,    1, 9999999,   1,     0, 26000},
  { 294,  1, 1, 0, "C",                                   "C",                       "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 295,  1, 1, 0, "Si",                                  "Si",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 296,  1, 1, 0, "S",                                   "S",                       "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 297,  1, 1, 0, "P",                                   "P",                       "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 298,  1, 1, 0, "Mn",                                  "Mn",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 299,  1, 1, 0, "Ni",                                  "Ni",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 300,  1, 1, 0, "Cu",                                  "Cu",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 301,  1, 1, 0, "Cr",                                  "Cr",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 302,  1, 1, 0, "Co",                                  "Co",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 303,  1, 1, 0, "Al",                                  "Al",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 304,  1, 1, 0, "Mo",                                  "Mo",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  // Nitrogen has the abbreviation of carbon.
  { 305,  1, 1, 0, "N",                                   "C",                       "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 306,  1, 1, 0, "Nb",                                  "Nb",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 307,  1, 1, 0, "Ti",                                  "Ti",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 308,  1, 1, 0, "V",                                   "V",                       "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 309,  1, 1, 0, "Ca",                                  "Ca",                      "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 310,  1, 1, 0, "B",                                   "B",                       "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 311,  1, 1, 0, "O",                                   "O",                       "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 312,  1, 1, 0, "H",                                   "H",                       "%",         "Steel",      3, 2,  6,    0,  100,      1,     0, 26000},
  { 313, 20, 1, 1, "SecFlow_{nn}",                        "SF_{nn}",                 "l/min",     "Secondary",  3, 2,  6,    0,  100,      1,     0, 26000},
  { 333, 20, 1, 1, "SecPressure_{nn}",                    "Sp_{nn}",                 "kPa",       "Secondary",  3, 2,  6,    0,  100,      1,     0, 26000},
  { 353, 20, 1, 1, "SecCurveFlow_{nn}",                   "SCurF_{nn}",              "l/min",     "Secondary",  3, 2,  6,    0,  100,      1,     0, 26000},
  { 373, 20, 1, 1, "SecDSMFlow_{nn}",                     "SDSMF_{nn}",              "l/min",     "Secondary",  3, 2,  6,    0,  100,      1,     0, 26000},
  { 393,  1, 1, 0, "TemperatureUnbendig",                 "Tunbendig",               kDeg,        "Secondary",  3, 1,  6,  600, 1400,      1,     0, 26000},
  { 394,  1, 1, 0, "TemperatureEnd",                      "Tend",                    kDeg,        "Secondary",  3, 1,  6,  600, 1400,      1,     0, 26000},
  { 395,  1, 1, 0, "SetTemperatureUnbendigMin",           "SetTunbendigMin",         kDeg,        "Secondary",  3, 1,  6,  600, 1400,      1,     0, 26000},
  { 396,  1, 1, 0, "SetTemperatureUnbendigMax",           "SetTunbendigMax",         kDeg,        "Secondary",  3, 1,  6,  600, 1400,      1,     0, 26000},
  { 397,  1, 1, 0, "SetTemperatureEndMin",                "SetTendMin",              kDeg,        "Secondary",  3, 1,  6,  600, 1400,      1,     0, 26000},
  { 398,  1, 1, 0, "SetTemperatureEndMax",                "SetTendMax",              kDeg,        "Secondary",  3, 1,  6,  600, 1400,      1,     0, 26000},
  { 399,  1, 1, 0, "ErrorTemperatureUnbendig",            "ErrTunbendig",            kDeg,        "Secondary",  3, 1,  6,  600, 1400,      1,     0, 26000},
  { 400,  1, 1, 0, "ErrorTemperatureEnd",                 "ErrTend",                 kDeg,        "Secondary",  3, 1,  6,  600, 1400,      1,     0, 26000},
  { 401,  1, 1, 0, "SetLiquidLengthMin",                  "SetLLMin",                "mm",        "Secondary",  3, 1,  6,  600, 26000,     1,     0, 26000},
  { 402,  1, 1, 0, "SetMetalurgicalLengthMax",            "SetMLMax",                "mm",        "Secondary",  3, 1,  6,  600, 26000,     1,     0, 26000},
  { 403,  6, 1, 0, "Aux",                                 "Aux",                     kDeg,        "Secondary",  3, 1,  6,  600, 1400,      1,     0, 26000},
  { 409, 20, 1, 0, "TemperatureFall_{nn}",                "T_fall_{nn}",             kDeg,        "Temperature",3, 2,  6,  600, 1600,   1560,     0, 26000},
  { 429, 20, 1, 0, "TemperatureGrad_{nn}",                "T_Grad_{nn}",             kDeg,        "Temperature",3, 2,  6,  600, 1600,   1560,     0, 26000},
  { 449, 20, 1, 0, "TemperatureProfile_{nn}",             "T_Profile_{nn}",          kDeg,        "Temperature",3, 2,  6,  600, 1600,   1560,     0, 26000},
  { 469, 20, 1, 0, "TemperatureEnd_{nn}",                 "T_End_{nn}",              kDeg,        "Temperature",3, 2,  6,  600, 1600,   1560,     0, 26000},
  { 489, 20, 1, 0, "HeatLost_{nn}",                       "HeatLost_{nn}",           "J",         "Temperature",3, 2, 10,  600, 1600,   1560,     0, 26000},
  { 509, 20, 1, 1, "SecFlowPerkg_{nn}",                   "SFkg_{nn}",               "l/min/kg",  "Secondary",  3, 3,  6,    0,  100,      1,     0, 26000},
  { 529, 20, 1, 1, "SecCurveFlowPerkg_{nn}",              "ScrFkg_{nn}",             "l/min/kg",  "Secondary",  3, 3,  6,    0,  100,      1,     0, 26000},
  { 549, 20, 1, 1, "SecDSMFlowPerkg_{nn}",                "SDSMFkg_{nn}",            "l/min/kg",  "Secondary",  3, 3,  6,    0,  100,      1,     0, 26000},
  { 569,  1, 1, 0, "Tsuper",                              "Tsuper",                  kDeg,        "Technology", 3, 1,  6, 1200, 1600,   1560,     0, 26000},
  { 570,  1, 1, 0, "TLikvidus",                           "TLikvidus",               kDeg,        "Technology", 3, 1,  6, 1200, 1600,   1560,     0, 26000},
  { 571,  1, 1, 0, "Tsolidus",                            "Tsolidus",                kDeg,        "Technology", 3, 1,  6, 1200, 1600,   1560,     0, 26000},
  { 572,  1, 1, 0, "Time residence",                      "TimeRes",                 "s",         "Secondary",  3, 3,  9,    0, 1600,     10,     0, 26000},
  { 573,  1, 1, 0, "Time residence all",                  "TimeResAll",              "s",         "Secondary",  3, 1,  9,    0, 1600,   1000,     0, 26000},
  { 574,  1, 1, 0, "Water total",                         "WatterAll",               "l",         "Secondary",  3, 1,  9,    0, 1600,   1000,     0, 26000},
  { 575,  1, 1, 0, "HTC total",                           "HTCAll",                  "W/m2K",     "Secondary",  3, 1,  9,    0, 1600,   1000,     0, 26000},
  // 576 .. 874: the blocks of the cooling loops (kLoopBlock).
  { 875,  1, 1, 0, "Operative Mode",                      "OperMode",                "-",         "Technology", 3, 0,  2,    0,   16,      6,     0, 26000},
  { 876,  1, 1, 0, "LadleStopper",                        "LadleStopper",            "%",         "Technology", 3, 1,  2,    0,  100,    100,     0, 700},
  { 877,  1, 1, 0, "TundishStopper",                      "TundishStopper",          "%",         "Technology", 3, 2,  2,    0,   16,    100,     0, 700},
  { 878,  1, 1, 0, "NetWeightSteelLadle",                 "NetWeightSteelLadle",     "kg",        "Technology", 3, 1, 10,    0, 1000000, 1000000, 0, 700},
  { 879,  1, 1, 0, "NetWeightSteelTundish",               "NetWeightSteelTundish",   "kg",        "Technology", 3, 1, 10,    0, 1000000, 1000000, 0, 700},
  { 880,  1, 1, 0, "LadleTemperature",                    "LadleTemperature",        kDeg,        "Technology", 3, 0,  4,    0, 1600,   1560,     0, 700},
  { 881,  1, 1, 0, "STROperationMode",                    "STROperationMode",        "-",         "Technology", 3, 0,  2,    0,   16,      6,     0, 26000},
  { 882,  1, 1, 0, "STRStrandCasting",                    "STRStrandCasting",        "-",         "Technology", 3, 0,  2,    0,   16,      6,     0, 26000},
  { 883,  1, 1, 0, "STRCloseWarning",                     "STRCloseWarning",         "-",         "Technology", 3, 2,  2,    0,   16,      6,     0, 26000},
  { 884,  1, 1, 0, "STRCloseStrand",                      "STRCloseStrand",          "-",         "Technology", 3, 2,  2,    0,   16,      6,     0, 26000},
  { 885,  1, 1, 0, "DRVStrandLength",                     "DRVStrandLength",         "mm",        "Technology", 3, 0, 10,    0,    0,      6,     0, 26000},
  { 886,  1, 1, 0, "DRVTailoutLength",                    "DRVTailoutLength",        "mm",        "Technology", 3, 0, 10,    0,    0,      0,     0, 26000},
  { 887,  1, 1, 0, "DRVCastingSpeed",                     "DRVCastingSpeed",         "m/min",     "Technology", 3, 2,  5,    0,    2,      1,     0, 26000},
  { 888,  1, 1, 0, "Oscillation Frequency",               "Frequency",               "1/min",     "Mold",       3, 2,  2,    0,  100,     57,     0, 700},
  { 889,  1, 1, 0, "Oscillation Amplitude",               "Amplitude",               "mm",        "Mold",       3, 2,  5,    0,  100,     16,     0, 700},
  { 890,  1, 1, 0, "NegativeStrip",                       "NegativeStrip",           "s",         "Mold",       3, 2,  2,    0,   16,      6,     0, 26000},
  { 891,  1, 1, 0, "Thickness",                           "Thickness",               "mm",        "Mold",       3, 0,  4,  100,  203,    203,     0, 26000},
  { 892,  1, 1, 0, "ActualWidth",                         "ActualWidth",             "mm",        "Mold",       3, 0,  4,  500, 1880,   1530,     0, 26000},
  { 893,  1, 1, 0, "WidthChangeMode",                     "WidthChangeMode",         "-",         "Mold",       3, 0,  2,    0,   16,      6,     0, 26000},
  { 894,  1, 1, 0, "OldWidth",                            "OldWidth",                "mm",        "Mold",       3, 2,  2,  500, 1880,      6,     0, 26000},
  { 895,  1, 1, 0, "NewWidth",                            "NewWidth",                "mm",        "Mold",       3, 2,  2,  500, 1880,      6,     0, 26000},
  { 896,  1, 1, 0, "IDPowder",                            "IDPowder",                "-",         "Mold",       3, 0,  4,    0, 1000,      1,     0, 26000},
  { 897,  1, 1, 0, "RollerTemperatureInputWater",         "RollerTempInWat",         kDeg,        "Roller",     3, 1,  6,   10,   99,     15,     0, 26000},
  { 898,  1, 1, 0, "RollerPressureInputWater",            "RollerPresInWat",         "kPa",       "Roller",     3, 2,  2,    0,   16,      6,     0, 26000},
  { 899,  1, 1, 0, "WaterFlowPerAllRoller",               "WatFlowAllRoller",        "l/min",     "Roller",     3, 2,  2,    0,   16,      6,     0, 26000},
  // Three channels per roller cooling loop 01 .. 13, interleaved.
  { 900, 13, 3, 1, "RollerWaterFlow_{nn}",                "RlrWtrFlw_{nn}",          "l/min",     "Roller",     3, 2,  2,    0,   16,      6,     0, 26000},
  { 901, 13, 3, 1, "RollerWaterPressure_{nn}",            "RlrWtrPr_{nn}",           "kPa",       "Roller",     3, 2,  2,    0,   16,      6,     0, 26000},
  { 902, 13, 3, 1, "RollerTemperatureOutputWater_{nn}",   "RlrTmpOutWtr_{nn}",       kDeg,        "Roller",     3, 2,  2,    0,   16,      6,     0, 26000},
  // Three channels per segment drive 01 .. 13, interleaved.
  { 939, 13, 3, 1, "DRVDriveForce_{nn}",                  "DRVDrvFor_{nn}",          "N",         "Driver",     3, 2,  2,    0,   16,      6,     0, 26000},
  { 940, 13, 3, 1, "SegmentPressure_{nn}",                "SgmPrs_{nn}",             "kPa",       "Driver",     3, 2,  2,    0,   16,      6,     0, 26000},
  { 941, 13, 3, 1, "SegmentSoftClamped_{nn}",             "SgmSftClm_{nn}",          "-",         "Driver",     3, 2,  2,    0,   16,      6,     0, 26000},
  { 978,  1, 1, 0, "GlobalCounterSpeed",                  "GCS",                     "-",         "Mould",      3, 0, 10,    0,    0,      0,     0, 26000},
  { 979,  1, 1, 0, "GlobalCounterCooling",                "GCC",                     "-",         "Mould",      3, 0, 10,    0,    0,      0,     0, 26000},
  { 980,  1, 1, 0, "LevelDef",                            "LevelDef",                "mm",        "Mould",      3, 1,  6,    0,  200,    100,     0, 26000},
  { 981,  1, 1, 0, "LevelMin",                            "LevelMin",                "mm",        "Mould",      3, 1,  6,    0,  200,      0,     0, 26000},
  { 982,  1, 1, 0, "LevelMax",                            "LevelMax",                "mm",        "Mould",      3, 1,  6,    0,  200,    200,     0, 26000},
  { 983, 20, 1, 1, "ChPressure_{nn}",                     "Chp_{nn}",                "kPa",       "Secondary",  3, 2,  6,    0,  100,      1,     0, 26000},
  {1003,  1, 1, 0, "TempInputWater",                      "TinpWatS",                kDeg,        "Secondary",  3, 2,  6,    0,  100,      1,     0, 26000},
  {1004,  1, 1, 0, "PressureInputWater",                  "PinpWatS",                "kPa",       "Secondary",  3, 2,  6,    0,  100,      1,     0, 26000},
  {1005,  1, 1, 0, "WaterFlowPerStrand",                  "FlowWatS",                "l/min",     "Secondary",  3, 2,  6,    0,  100,      1,     0, 26000},
  {1006,  1, 1, 0, "PozPyrometr",                         "PozPyr",                  "mm",        "Secondary",  3, 1,  6,    0,  100,      1,     0, 26000},
};

// One channel of a cooling loop's block: k = 0 .. 22 within the block.
struct LoopChannel {
  const char* name;  // the loop number follows after one blank
  const char* abbr;  // the loop number follows directly
  // Copied to FUnit. Group, typ and the L_From/L_To limits are not kept per entry;
  // ExpandLoopBlocks sets them alike for every loop row.
  const char* unit;
  // Copied to Ndec and Nwidth.
  int ndec, nwidth;
  // Copied to Minimum, Maximum and Standard.
  double min, max, standard;
};

// The layout of every loop block, in order. Index k is the offset of a channel inside each block,
// and ExpandLoopBlocks singles out entries by k: 14 is "T model ", 15 and 16 are Beta and Delta,
// 17 .. 20 are the avg and efk cast speed and superheat, and 21 and 22 are the two "aux" entries
// that get no loop number.
const LoopChannel kLoopBlock[vch::LoopBlockSize] = {
  {"A orig",      "Aorig",   "-",     3, 9, 0, 1600, 1000},
  {"B orig",      "Borig",   "-",     3, 9, 0, 1600, 1000},
  {"C orig",      "Corig",   "-",     3, 9, 0, 1600, 1000},
  {"D orig",      "Dorig",   "-",     3, 9, 0, 1600, 1000},
  {"E orig",      "Eorig",   "-",     3, 9, 0, 1600, 1000},
  {"A",           "A",       "-",     3, 9, 0, 1600, 1000},
  {"B",           "B",       "-",     3, 9, 0, 1600, 1000},
  {"C",           "C",       "-",     3, 9, 0, 1600, 1000},
  {"D",           "D",       "-",     3, 9, 0, 1600, 1000},
  {"E",           "E",       "-",     3, 9, 0, 1600, 1000},
  {"Weight 1",    "We1",     "-",     3, 9, 0, 1600, 1000},
  {"Weight 2",    "We2",     "-",     3, 9, 0, 1600, 1000},
  {"Weight 3",    "We3",     "-",     3, 9, 0, 1600, 1000},
  {"T target",    "Ttarget", kDeg,    3, 9, 0, 1600, 1000},
  {"T model ",    "Terror",  kDeg,    3, 9, 0, 1600, 1000},
  {"Beta",        "Beta",    "-",     3, 9, 0, 1600, 1000},
  {"Delta",       "Delta",   "-",     3, 9, 0, 1600, 1000},
  {"V cast avg",  "Vca1",    "m/min", 2, 5, 0,    2,    1},
  {"V cast efk",  "Vce1",    "m/min", 2, 5, 0,    2,    1},
  {"T super avg", "Tsupa",   kDeg,    2, 6, 0,  160,   30},
  {"T super efk", "TsupE",   kDeg,    2, 6, 0,  160,   30},
  {"aux",         "aux",     "-",     2, 6, 0,  160,   30},
  {"aux",         "aux",     "-",     2, 6, 0,  160,   30},
};

// Channels that are no column of the trend file: 246 of them.
const int kNotSaved[][2] = {
  {32, 37},   {52, 57},   {72, 77},   {92, 97},   {112, 117}, {128, 137}, {152, 157}, {172, 177},
  {192, 197}, {212, 217}, {232, 237}, {252, 257}, {259, 262}, {264, 267}, {269, 272}, {326, 332},
  {346, 352}, {366, 372}, {386, 392}, {403, 408}, {423, 428}, {443, 448}, {463, 468}, {483, 488},
  {503, 508}, {518, 518}, {522, 528}, {542, 548}, {562, 568}, {597, 598}, {620, 621}, {643, 644},
  {666, 667}, {689, 690}, {712, 713}, {735, 736}, {758, 759}, {781, 805}, {927, 938}, {966, 977},
  {996, 1002},
};
// clang-format on

std::string Numbered(const char* pattern, int number) {
  // Puts number into the first placeholder of pattern. "{nn}" is tried first and gets at least two
  // digits; "{n}" gets the plain digits. ("T_SR_{nn}", 7) gives "T_SR_07", ("Tpm_{n}", 3) gives
  // "Tpm_3", and ("SecFlow_{nn}", 120) gives "SecFlow_120". A pattern with neither placeholder
  // comes back unchanged, so all six members of the "Aux" family are named "Aux".
  std::string out(pattern);
  // Large enough for any int printed with "%02d" plus the terminating zero.
  char digits[16];
  // Only the first placeholder is replaced; a second one in the same pattern would stay as literal
  // text.
  if (const auto p = out.find("{nn}"); p != std::string::npos) {
    std::snprintf(digits, sizeof digits, "%02d", number);
    // Replaces the 4 characters of "{nn}"; the other branch replaces the 3 characters of "{n}".
    out.replace(p, 4, digits);
  } else if (const auto q = out.find("{n}"); q != std::string::npos) {
    out.replace(q, 3, std::to_string(number));
  }
  return out;
}

// Writes every member of every family into its row of rows, which must already hold vch::Count
// entries. Families are applied in table order. A later family would overwrite an earlier one on
// the same channel without notice, and rows.at throws std::out_of_range if a family reaches past
// the end. ID and Save are not touched here.
void ExpandFamilies(std::vector<TiVirValue>& rows) {
  for (const Family& f : kFamilies) {
    for (int m = 0; m < f.count; ++m) {
      // Channel of member m. For DRVDriveForce {939, 13, 3, 1}, the last member m = 12 goes to 939
      // + 36 = 975.
      TiVirValue& r = rows.at(static_cast<size_t>(f.first + m * f.stride));
      // The number shown is from + m, not the channel. SecFlow (from 1) puts SecFlow_01 on row
      // 313, while T_SR (from 0) puts T_SR_00 on row 18.
      r.Name = Numbered(f.name, f.from + m);
      r.ShortName = Numbered(f.abbr, f.from + m);
      r.FUnit = f.unit;
      r.Group = f.group;
      r.Typ = f.typ;
      r.Ndec = f.ndec;
      r.Nwidth = f.nwidth;
      r.Minimum = f.min;
      r.Maximum = f.max;
      r.Standard = f.standard;
      r.L_From = f.lfrom;
      r.L_To = f.lto;
    }
  }
}

// Fills the cooling-loop rows from kLoopBlock. Loop n (1 .. vch::LoopBlockCount) owns the
// vch::LoopBlockSize rows starting at vch::LoopBlocks + LoopBlockSize * (n - 1). With the 576 ..
// 874 span noted in kFamilies and 23 channels per block, loop 2 starts at row 599 and its Beta (k
// = 15) is row 614. This runs after ExpandFamilies, so it overwrites any family row in its range.
void ExpandLoopBlocks(std::vector<TiVirValue>& rows) {
  // Names carry the true loop number n; only abbreviations use tag. Loop 11 entry 5 is therefore
  // "A 11" by name but "A10" by abbreviation.
  for (int n = 1; n <= vch::LoopBlockCount; ++n) {
    // The abbreviations of loop 11 carry the number 10.
    const std::string tag = std::to_string(n == 11 ? 10 : n);
    for (int k = 0; k < vch::LoopBlockSize; ++k) {
      const LoopChannel& c = kLoopBlock[k];
      // Block start plus k; loop 1, k = 0 is row vch::LoopBlocks itself.
      TiVirValue& r = rows.at(static_cast<size_t>(vch::LoopBlocks + vch::LoopBlockSize * (n - 1) + k));
      std::string name = c.name;
      std::string abbr = c.abbr;
      // Only loop 8 renames entry 14. Every other loop keeps "T model ", whose trailing blank plus
      // the blank added below gives "T model  3" for loop 3. The abbreviation stays "Terror" plus
      // tag in every loop.
      if (k == 14 && n == 8) name = "T error";
      // Entries 21 and 22 get no number, so every loop has rows named and abbreviated plain "aux".
      if (k <= 20) {
        name += " " + std::to_string(n);
        // Beta and Delta of loops 1 .. 3 get a blank before the number: loop 2 gives "Beta 2",
        // loop 4 gives "Beta4", and loop 11 gives "Beta10".
        if ((k == 15 || k == 16) && n <= 3) abbr += " ";
        abbr += tag;
      }
      // These loop-1 overrides come after the tag was appended. "Vca1" + "1" would be "Vca11", so
      // it is reset to "Vca1", while loop 2 keeps "Vca12". The same holds for "Vce1". Entry 20
      // becomes "Tsupe1" instead of "TsupE1".
      if (n == 1 && k == 17) abbr = "Vca1";
      if (n == 1 && k == 18) abbr = "Vce1";
      if (n == 1 && k == 20) abbr = "Tsupe1";
      r.Name = name;
      r.ShortName = abbr;
      r.FUnit = c.unit;
      // Group, Typ and the L_From/L_To range are the same for every loop row. Typ 3 is non-zero,
      // so these rows pass the check in BuildTable.
      r.Group = "Secondary";
      r.Typ = 3;
      r.Ndec = c.ndec;
      r.Nwidth = c.nwidth;
      r.Minimum = c.min;
      r.Maximum = c.max;
      r.Standard = c.standard;
      r.L_From = 0;
      r.L_To = 26000;
    }
  }
}

// Builds the table in a fixed order. First come default rows with ID and the Typ 0 marker, then
// families, loop blocks, irregular texts and Save flags, and last the check that every row was
// filled. The irregular fixes must follow both expansions, which would otherwise overwrite them.
// Throws std::logic_error for the first row left with Typ 0. rows.at throws std::out_of_range if a
// family, loop block or kNotSaved range reaches past vch::Count.
std::vector<TiVirValue> BuildTable() {
  // One row per channel, indexed by channel number 0 .. vch::Count - 1.
  std::vector<TiVirValue> rows(static_cast<size_t>(vch::Count));
  for (size_t i = 0; i < rows.size(); ++i) {
    // IDs are 1-based: channel 0 (DateTime) has ID 1, which is why the error below prints ID - 1.
    rows[i].ID = static_cast<int>(i) + 1;
    rows[i].Typ = 0;  // marks a row no family has filled yet
  }
  ExpandFamilies(rows);
  ExpandLoopBlocks(rows);
  // Irregular texts.
  rows[219].Name = "CoolingShell_LS_01";
  // 918 = 900 + 3 * 6 is member m = 6 of the stride-3 RollerWaterFlow family, numbered from + m =
  // 7. Its unit text then differs from the "l/min" of its siblings.
  rows[900 + 3 * 6].FUnit = "l.min";  // RollerWaterFlow_07
  // Both bounds of each range are inclusive, so {518, 518} clears one row and {781, 805} clears
  // 25. Neither expansion writes Save, so this step may come anywhere after them. Rows outside the
  // ranges keep the Save value TiVirValue starts with.
  for (const auto& range : kNotSaved)
    for (int c = range[0]; c <= range[1]; ++c) rows.at(static_cast<size_t>(c)).Save = 0;
  // Catches a channel that neither a family nor a loop block covered, for example after a family
  // row is removed. The message gives the channel number, not the ID.
  for (const TiVirValue& r : rows)
    if (r.Typ == 0) throw std::logic_error("channel table: row " + std::to_string(r.ID - 1) + " has no family");
  return rows;
}

}  // namespace

// The table is built once, on the first call, and kept for the rest of the program; C++ makes this
// initialization thread-safe. If BuildTable throws, the exception reaches the caller and the next
// call tries the build again. Callers get a const reference and cannot change rows.
const std::vector<TiVirValue>& BuiltinVirValues() {
  static const std::vector<TiVirValue> table = BuildTable();
  return table;
}

}  // namespace sm
