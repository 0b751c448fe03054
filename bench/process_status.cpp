#include "process_status.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace benchproc {

long peak_rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmHWM:" && status >> value) return value;
  }
  std::fprintf(stderr, "program_bench: no VmHWM in /proc/%ld/status\n", static_cast<long>(pid));
  std::exit(1);
}

}  // namespace benchproc
