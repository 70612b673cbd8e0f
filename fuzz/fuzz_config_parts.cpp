// The configuration workbook reader on well-formed packages: the input is a
// list of parts, each opened by a line "#part <name>", which are packed into
// a valid zip archive before the reader sees it. The fuzzer then spends its
// time on the sheets and their cells instead of on the container.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "ConfigTarget.h"

namespace {

constexpr std::string_view kMarker = "#part ";

// Splits "#part <name>\n<data>\n#part <name>\n<data>..." into a package: a
// part's data runs up to the line feed before the next marker line. Bytes
// before the first marker go to the workbook part.
std::string Package(std::string_view in) {
  const std::string next = std::string("\n").append(kMarker);
  smfuzz::ZipWriter zip;
  std::size_t at = 0;
  if (in.substr(0, kMarker.size()) != kMarker) {
    const std::size_t end = std::min(in.find(next), in.size());
    zip.Add("xl/workbook.xml", in.substr(0, end));
    at = end == in.size() ? end : end + 1;
  }
  while (at < in.size()) {
    const std::size_t eol = in.find('\n', at);
    if (eol == std::string_view::npos) break;
    const std::string name(in.substr(at + kMarker.size(), eol - at - kMarker.size()));
    const std::size_t end = std::min(in.find(next, eol), in.size());
    zip.Add(name, in.substr(eol + 1, end - eol - 1));
    at = end == in.size() ? end : end + 1;
  }
  return zip.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  smfuzz::Home();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  smfuzz::ReadConfiguration(Package(in));
  return 0;
}
