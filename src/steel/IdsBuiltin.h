// The built-in thermophysical property texts of the default steel.
#pragma once

#include <string_view>

namespace sm {

// The property text of steel "10012" (1.0012, C 0.045 wt%) that fills a new
// steel record: 17 header lines and 383 rows from 1600 degC down to 25 degC,
// lines ending CR LF.
std::string_view IdsBuiltinText();

// The same table with the steel number written "1012" in its first line; the
// built-in configuration loads this one.
std::string_view IdsBuiltinText1012();

}  // namespace sm
