/*
 * Gives ToSteelGrade access to its composition by element through three tables of member pointers:
 * actual values, minimum limits and maximum limits, all in the same element order. One index
 * therefore picks the matching field in each table. The constructor fills every entry of all three
 * tables from DefaultComposition and resets the library's LastResult. Actual, Min and Max then
 * return a writable reference to the chosen field.
 */
#include "steel/UoSteelList.h"

#include <algorithm>

namespace sm {

namespace {

using DField = double ToSteelGrade::*;

// Entry e is the field for TElement value e, and the three tables are indexed together. An element
// added to one table must go at the same place in the other two.
constexpr DField kActual[NElements] = {&ToSteelGrade::FC,  &ToSteelGrade::FSi, &ToSteelGrade::FMn, &ToSteelGrade::FP,
                                       &ToSteelGrade::FS,  &ToSteelGrade::FNi, &ToSteelGrade::FCu, &ToSteelGrade::FCr,
                                       &ToSteelGrade::Fco, &ToSteelGrade::FAl, &ToSteelGrade::FMo, &ToSteelGrade::FN,
                                       &ToSteelGrade::FNb, &ToSteelGrade::FTi, &ToSteelGrade::FV,  &ToSteelGrade::FCa,
                                       &ToSteelGrade::FB,  &ToSteelGrade::FO,  &ToSteelGrade::FH};
constexpr DField kMin[NElements] = {
    &ToSteelGrade::FC_min,  &ToSteelGrade::FSi_min, &ToSteelGrade::FMn_min, &ToSteelGrade::FP_min,
    &ToSteelGrade::FS_min,  &ToSteelGrade::FNi_min, &ToSteelGrade::FCu_min, &ToSteelGrade::FCr_min,
    &ToSteelGrade::FCo_min, &ToSteelGrade::FAl_min, &ToSteelGrade::FMo_min, &ToSteelGrade::FN_min,
    &ToSteelGrade::FNb_min, &ToSteelGrade::FTi_min, &ToSteelGrade::FV_min,  &ToSteelGrade::FCa_min,
    &ToSteelGrade::FB_min,  &ToSteelGrade::FO_min,  &ToSteelGrade::FH_min};
constexpr DField kMax[NElements] = {
    &ToSteelGrade::FC_max,  &ToSteelGrade::FSi_max, &ToSteelGrade::FMn_max, &ToSteelGrade::FP_max,
    &ToSteelGrade::FS_max,  &ToSteelGrade::FNi_max, &ToSteelGrade::FCu_max, &ToSteelGrade::FCr_max,
    &ToSteelGrade::FCo_max, &ToSteelGrade::FAl_max, &ToSteelGrade::FMo_max, &ToSteelGrade::FN_max,
    &ToSteelGrade::FNb_max, &ToSteelGrade::FTi_max, &ToSteelGrade::FV_max,  &ToSteelGrade::FCa_max,
    &ToSteelGrade::FB_max,  &ToSteelGrade::FO_max,  &ToSteelGrade::FH_max};

// An element outside 0..NElements-1 is pinned to the nearest end. For example, -1 reads entry 0
// (FC, FC_min, FC_max) and NElements reads the last entry.
int Index(TElement e) { return std::clamp(static_cast<int>(e), 0, NElements - 1); }

}  // namespace

ToSteelGrade::ToSteelGrade(TInitData* owner) : TPersistent(owner, 0) {
  Library().LastResult = 0;
  // Actual, minimum and maximum start equal, so each element's range is a single point until one
  // of its limits is set.
  for (int e = 0; e < NElements; ++e) {
    const double v = DefaultComposition(static_cast<TElement>(e));
    this->*kActual[e] = v;
    this->*kMin[e] = v;
    this->*kMax[e] = v;
  }
}

// The returned reference points into this object, so writing through it changes the named field
// directly.
double& ToSteelGrade::Actual(TElement e) { return this->*kActual[Index(e)]; }
double& ToSteelGrade::Min(TElement e) { return this->*kMin[Index(e)]; }
double& ToSteelGrade::Max(TElement e) { return this->*kMax[Index(e)]; }

}  // namespace sm
