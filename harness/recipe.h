// What docs/kiosk.md tells a person to run, read from the guide itself so
// that the tests run and check the guide's own commands; and the kiosk's
// unit's settings.
#ifndef SHAPES_HARNESS_RECIPE_H
#define SHAPES_HARNESS_RECIPE_H

#include <string>
#include <vector>

namespace harness {

// The lines of the first ```sh block of a Markdown text; empty when it has
// none.
std::vector<std::string> shBlock(const std::string& markdown);

// The recipe's apt-get install commands with --download-only added: what
// fetches into apt's cache all that the recipe installs.
std::vector<std::string> recipeDownloads(const std::vector<std::string>& recipe);

// The last word of the first line of the recipe that starts with
// `command`, its comment left out ("useradd" gives the user it creates,
// "systemctl set-default" the target); empty when no line does.
std::string recipeWord(const std::vector<std::string>& recipe, const std::string& command);

// The value of `key` in the [Service] or [Install] section of the kiosk's
// unit (kiosk/shapes-kiosk.service.in, built in); empty when it has none.
std::string kioskUnitValue(const std::string& key);

}  // namespace harness

#endif
