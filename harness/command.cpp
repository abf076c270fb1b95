#include "harness/command.h"

#include <charconv>
#include <system_error>

namespace harness {

bool parseSize(const std::string& text, int& width, int& height) {
  const char* end = text.data() + text.size();
  int w = 0;
  int h = 0;
  // from_chars takes no space or plus sign, and a minus sign makes a number that is not positive.
  auto [afterWidth, wrongWidth] = std::from_chars(text.data(), end, w);
  if (wrongWidth != std::errc{} || afterWidth == end || *afterWidth != 'x') return false;
  auto [afterHeight, wrongHeight] = std::from_chars(afterWidth + 1, end, h);
  if (wrongHeight != std::errc{} || afterHeight != end || w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

std::string takeSizeOption(std::vector<std::string>& args, int& width, int& height) {
  if (args.empty() || args[0] != "--size") return "";
  if (args.size() < 2) return "--size needs a value, WIDTHxHEIGHT";
  if (!parseSize(args[1], width, height)) {
    return "--size wants WIDTHxHEIGHT in positive whole pixels, not '" + args[1] + "'";
  }
  args.erase(args.begin(), args.begin() + 2);
  return "";
}

}  // namespace harness
