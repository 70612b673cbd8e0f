// Ending the calculation thread from the lifecycle exports.
#pragma once

#include <memory>

#include "core/UoInit.h"

namespace sm {

// Takes the calculation out of the library state (under the model lock).
std::unique_ptr<TPersistent> DetachCalculation();
// Ends the calculation and joins its threads; call without holding the model lock.
void EndCalculation();

}  // namespace sm
