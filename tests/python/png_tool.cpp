// Converts a PNG picture to PPM (P6) on standard output, so that the Python
// checks can look at pixels without an imaging package.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Picture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: png_tool FILE.png > FILE.ppm\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    const sm::img::Image image = sm::img::DecodePng(bytes);
    std::printf("P6\n%d %d\n255\n", image.Width, image.Height);
    std::fwrite(image.Pixels.data(), 1, image.Pixels.size(), stdout);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "png_tool: %s: %s\n", argv[1], e.what());
    return 1;
  }
}
