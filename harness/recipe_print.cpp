// Prints the commands of a guide's first sh block (docs/kiosk.md's
// recipe), for a booted guest to run as a person would:
//
//   shapes-recipe [--downloads] GUIDE
//
// With --downloads, its apt-get install commands alone, made to fetch what
// they would install and no more. Exits with 0, or 2 when GUIDE cannot be
// read or has no sh block.
#include <cstdio>
#include <string>

#include "harness/process.h"
#include "harness/recipe.h"

int main(int argc, char** argv) {
  const bool downloads = argc == 3 && std::string(argv[1]) == "--downloads";
  if (argc != 2 && !downloads) {
    std::fprintf(stderr, "usage: shapes-recipe [--downloads] GUIDE\n");
    return 2;
  }
  const std::string guide = argv[argc - 1];
  auto recipe = harness::shBlock(harness::readFile(guide));
  if (recipe.empty()) {
    std::fprintf(stderr, "shapes-recipe: no sh block in %s\n", guide.c_str());
    return 2;
  }
  if (downloads) recipe = harness::recipeDownloads(recipe);
  for (const auto& line : recipe) std::printf("%s\n", line.c_str());
  return 0;
}
