// Helpers of the description tests: every value of the model objects that
// a description sets, by name, for comparing two descriptions or a
// description before and after a refused call; a steel block.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "LSmDSMX.h"
#include "core/UoInit.h"

namespace describetest {

using Values = std::map<std::string, std::string>;

// The values of the library's current model objects (taken under the model
// lock). Doubles are written so that different bits give different text.
Values ModelValues();

// Names whose values differ between a and b (present in only one counts).
std::vector<std::string> Differences(const Values& a, const Values& b);

// True when `name` starts with one of the prefixes.
bool StartsWithAny(const std::string& name, const std::vector<std::string>& prefixes);

// A steel block: identifier 4711, group 3, limits max 0.1 + 0.01 e and
// min 0.001 e for element e, and the text.
SmStandardSteelBlock SteelBlock(const char* text);

}  // namespace describetest
