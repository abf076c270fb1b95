/*
 * Takes a snapshot of the processes listed under /proc and answers questions about it. carries and
 * descendants work on that snapshot alone, while ended reads /proc again for a single pid.
 */
#include "support/processes.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "harness/process.h"

namespace {

// The fields of /proc/PID/stat, from the state on (the name, in
// parentheses, may hold spaces); empty when the process is gone.
std::vector<std::string> statFields(const std::string& dir, std::string* name = nullptr) {
  std::string stat = harness::readFile(dir + "/stat");
  size_t open = stat.find('(');
  // Searched from the end because the name may itself hold a parenthesis: "7 (a) b) S 1" gives the
  // name "a) b" and fields from S on.
  size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return {};
  if (name != nullptr) *name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 2));
  std::vector<std::string> fields;
  for (std::string f; rest >> f;) fields.push_back(f);
  return fields;
}

}  // namespace

std::vector<Running> running() {
  std::vector<Running> all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // A process's folder is its pid; /proc/self and the others are not.
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string dir = entry.path().string();
    Running r;
    const std::vector<std::string> field = statFields(dir, &r.name);
    // state, parent, ..., the start time (stat's field 22).
    if (field.size() < 20) continue;
    r.pid = std::atoi(pid.c_str());
    r.zombie = field[0] == "Z" || field[0] == "X";
    r.parent = std::atoi(field[1].c_str());
    r.started = field[19];
    std::istringstream environ(harness::readFile(dir + "/environ"));
    for (std::string e; std::getline(environ, e, '\0');) r.environment.push_back(e);
    all.push_back(r);
  }
  return all;
}

bool carries(const Running& r, const std::string& entry) {
  for (const auto& e : r.environment) {
    if (e == entry) return true;
  }
  return false;
}

std::set<pid_t> descendants(const std::set<pid_t>& roots, const std::vector<Running>& all) {
  std::set<pid_t> tree = roots;
  // Parents may be listed after their children, so passes repeat until one adds nothing. From root
  // 10, with 30 (parent 20) listed before 20 (parent 10), the first pass adds 20 and the second
  // 30.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& r : all) grew |= tree.count(r.parent) > 0 && tree.insert(r.pid).second;
  }
  return tree;
}

// A zombie counts as ended although its parent has not collected it yet.
bool ended(pid_t pid) {
  const std::vector<std::string> field = statFields("/proc/" + std::to_string(pid));
  return field.empty() || field[0] == "Z" || field[0] == "X";
}
