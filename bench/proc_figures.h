// What /proc says about a benchmarked child, and the time between two
// moments, for the pseudo-terminal benchmarks.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// A quiet NaN marks a figure that was not taken. It compares unequal even to itself, so test for
// it with std::isnan and not with ==.
inline const double not_measured = std::numeric_limits<double>::quiet_NaN();

// The list is empty when the directory cannot be opened, for instance because the process is gone,
// and the sums built on it then come to 0.
inline std::vector<std::string> task_ids(pid_t pid) {
  std::vector<std::string> ids;
  const std::string path = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ids.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  return ids;
}

// Nanoseconds on the CPU, all threads: schedstat has ns precision where
// /proc/<pid>/stat has clock ticks.
inline long long cpu_ns(pid_t pid) {
  long long total = 0;
  for (const auto& tid : task_ids(pid)) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + tid + "/schedstat");
    long long ns = 0;
    // A thread that ends between the listing and this read fails the extraction and adds nothing.
    if (in >> ns) total += ns;
  }
  return total;
}

// Gives -1 when the file cannot be read or has no such name. The colon test makes the name match
// whole, not as a prefix, and atoll skips the blanks before the number and stops at a unit after
// it.
inline long long status_value(const std::string& path, std::string_view name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() &&
        line[name.size()] == ':') {
      return std::atoll(line.c_str() + name.size() + 1);
    }
  }
  return -1;
}

inline long long voluntary_switches(pid_t pid) {
  long long total = 0;
  for (const auto& tid : task_ids(pid)) {
    total += status_value("/proc/" + std::to_string(pid) + "/task/" + tid + "/status",
                          "voluntary_ctxt_switches");
  }
  return total;
}

inline double peak_rss_mib(pid_t pid) {
  const long long kib = status_value("/proc/" + std::to_string(pid) + "/status", "VmHWM");
  // The kernel reports this in kB units of 1024 bytes, so 2048 becomes 2.0.
  return kib < 0 ? not_measured : static_cast<double>(kib) / 1024.0;
}

inline double ms_between(std::chrono::steady_clock::time_point from,
                         std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace bench
