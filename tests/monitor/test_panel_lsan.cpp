// Fontconfig, which cairo asks for its fonts, keeps its parsed configuration
// and a few patterns for the life of the process: about 1 KB, the same after
// one picture or fifty (measured under AddressSanitizer). The leak checker
// is told to pass over what that library holds; everything else is checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
