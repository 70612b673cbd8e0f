// The public header compiles as C++ and its exports link with C linkage.
#include "LSmDSMX.h"

#include <cstdio>
#include <type_traits>

static_assert(std::is_same_v<decltype(&SmInit), int32_t (*)(int32_t, int32_t, int32_t)>);
static_assert(std::is_same_v<decltype(&SmDone), int32_t (*)()>);

int main() {
  std::printf("header ok: %d\n", SmDone());
  return 0;
}
