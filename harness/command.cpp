#include "harness/command.h"

#include <charconv>
#include <system_error>

namespace harness {

bool takeSizeOption(std::vector<std::string>& args, int& width, int& height) {
  if (args.empty() || args[0] != "--size") return true;
  if (args.size() < 2) return false;
  // WxH in decimal digits and nothing else: no sign, space or trailing text.
  const char* end = args[1].data() + args[1].size();
  int w = 0;
  int h = 0;
  auto [afterWidth, wrongWidth] = std::from_chars(args[1].data(), end, w);
  if (wrongWidth != std::errc{} || afterWidth == end || *afterWidth != 'x') return false;
  auto [afterHeight, wrongHeight] = std::from_chars(afterWidth + 1, end, h);
  if (wrongHeight != std::errc{} || afterHeight != end || w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  args.erase(args.begin(), args.begin() + 2);
  return true;
}

}  // namespace harness
