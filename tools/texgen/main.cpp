// Command line of the texture generator: mp_texgen NAME OUT.png, or mp_texgen --list.
#include <cstdio>
#include <exception>
#include <string>

#include "Patterns.h"
#include "Png.h"

// Lists the textures with their sizes, or renders one by name and saves it as a PNG, returning 2
// for wrong usage and 1 for an exception.
int main(int argc, char** argv) {
  using namespace mp::texgen;
  if (argc == 2 && std::string(argv[1]) == "--list") {
    for (const auto& info : textureList()) std::printf("%s %d\n", info.name.c_str(), info.size);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: mp_texgen NAME OUT.png | mp_texgen --list\n");
    return 2;
  }
  try {
    const std::string name = argv[1];
    // Stays 0 for an unknown name, but renderTexture then throws before any file is opened.
    int size = 0;
    for (const auto& info : textureList())
      if (info.name == name) size = info.size;
    writePngRgb(argv[2], size, size, renderTexture(name));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mp_texgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
