/*
 * Parses the arguments the harness's commands share and runs the picture checks. checkPictures has
 * takeSizeOption strip a leading size, which parseSize reads, so that what stays in the list is
 * the picture paths. The parsers fill locals first and assign their outputs only on success, so a
 * caller can preset defaults.
 */
#include "harness/command.h"

#include <charconv>
#include <cstdio>
#include <system_error>

namespace harness {

bool parseSize(const std::string& text, int& width, int& height) {
  const char* end = text.data() + text.size();
  int w = 0;
  int h = 0;
  // from_chars takes no space or plus sign, and a minus sign makes a number that is not positive.
  auto [afterWidth, wrongWidth] = std::from_chars(text.data(), end, w);
  // The test against `end` must come before the dereference: "640" stops at `end`, while "640x480"
  // stops at the "x", and the height is read from just after it.
  if (wrongWidth != std::errc{} || afterWidth == end || *afterWidth != 'x') return false;
  auto [afterHeight, wrongHeight] = std::from_chars(afterWidth + 1, end, h);
  if (wrongHeight != std::errc{} || afterHeight != end || w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

bool parseCount(const std::string& text, int& count) {
  const char* end = text.data() + text.size();
  int n = 0;
  auto [after, wrong] = std::from_chars(text.data(), end, n);
  // "12a" stops at the "a", short of `end`, and a number too big for int sets `wrong`; both are
  // refused.
  if (text.empty() || wrong != std::errc{} || after != end || n <= 0) return false;
  count = n;
  return true;
}

std::string takeSizeOption(std::vector<std::string>& args, int& width, int& height) {
  if (args.empty() || args[0] != "--size") return "";
  if (args.size() < 2) return "--size needs a value, WIDTHxHEIGHT";
  if (!parseSize(args[1], width, height)) {
    return "--size wants WIDTHxHEIGHT in positive whole pixels, not '" + args[1] + "'";
  }
  // Erased only once the value has parsed, so a refused option leaves the list whole.
  args.erase(args.begin(), args.begin() + 2);
  return "";
}

int checkPictures(const std::string& command, std::vector<std::string> args,
                  const std::string& what,
                  const std::function<std::vector<std::string>(const Image&)>& mismatches) {
  // Zero means no size was asked for; parseSize never yields it.
  int width = 0;
  int height = 0;
  if (auto wrong = takeSizeOption(args, width, height); !wrong.empty()) {
    std::fprintf(stderr, "%s: %s\n", command.c_str(), wrong.c_str());
    return 2;
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: %s [--size WxH] PICTURE...\n", command.c_str());
    return 2;
  }
  int status = 0;
  for (const auto& path : args) {
    auto image = readPicture(path);
    if (!image) {
      std::fprintf(stderr, "%s: cannot read %s\n", command.c_str(), path.c_str());
      // Ends the whole run, replacing a 1 that an earlier picture earned.
      return 2;
    }
    const std::string size = std::to_string(image->width) + "x" + std::to_string(image->height);
    if (width != 0 && (image->width != width || image->height != height)) {
      std::printf("%s: %s, expected %dx%d\n", path.c_str(), size.c_str(), width, height);
      status = 1;
      // A picture of the wrong size never reaches `mismatches`, and later good ones leave `status`
      // at 1.
      continue;
    }
    const auto wrong = mismatches(*image);
    if (wrong.empty()) {
      std::printf("%s: %s, shows %s\n", path.c_str(), size.c_str(), what.c_str());
      continue;
    }
    status = 1;
    std::printf("%s: %s, not %s, %zu wrong\n", path.c_str(), size.c_str(), what.c_str(),
                wrong.size());
    for (const auto& w : wrong) std::printf("  %s\n", w.c_str());
  }
  return status;
}

}  // namespace harness
