/*
 * Scans text line by line: shBlock cuts the recipe out of a guide, recipeDownloads and recipeWord
 * work on the lines it returns, and kioskUnitValue searches the built-in unit text.
 */
#include "harness/recipe.h"

#include <sstream>

#include "harness/kiosk_unit.h"

namespace harness {

std::vector<std::string> shBlock(const std::string& markdown) {
  std::istringstream text(markdown);
  std::vector<std::string> lines;
  bool in = false;
  for (std::string line; std::getline(text, line);) {
    if (!in) {
      in = line == "```sh";
      continue;
    }
    if (line == "```") return lines;
    lines.push_back(line);
  }
  // A block that is never closed counts as none, so the lines gathered so far are dropped.
  return {};
}

std::vector<std::string> recipeDownloads(const std::vector<std::string>& recipe) {
  const std::string install = "apt-get install ";
  std::vector<std::string> downloads;
  for (const auto& line : recipe) {
    if (line.rfind(install, 0) == 0) {
      downloads.push_back(install + "--download-only " + line.substr(install.size()));
    }
  }
  return downloads;
}

std::string recipeWord(const std::vector<std::string>& recipe, const std::string& command) {
  for (const auto& line : recipe) {
    if (line.rfind(command + " ", 0) != 0) continue;
    // With no '#', find gives npos, which less the command's length still reaches past the line's
    // end, where substr stops.
    std::istringstream words(line.substr(command.size(), line.find('#') - command.size()));
    std::string last;
    for (std::string word; words >> word;) last = word;
    return last;
  }
  return "";
}

std::string kioskUnitValue(const std::string& key) {
  std::istringstream unit(KIOSK_UNIT);
  for (std::string line; std::getline(unit, line);) {
    // The "=" keeps a key from matching a longer one that begins with it.
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

}  // namespace harness
