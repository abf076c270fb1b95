#include "harness/command.h"

#include <cstdio>

namespace harness {

bool takeSizeOption(std::vector<std::string>& args, int& width, int& height) {
  if (args.empty() || args[0] != "--size") return true;
  int w = 0;
  int h = 0;
  if (args.size() < 2 || std::sscanf(args[1].c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) {
    return false;
  }
  width = w;
  height = h;
  args.erase(args.begin(), args.begin() + 2);
  return true;
}

}  // namespace harness
