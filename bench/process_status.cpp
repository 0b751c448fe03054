/*
 * Reads a process's status file word by word until the peak-memory key turns up with a number,
 * else stops the bench.
 */
#include "process_status.hpp"

#include <fstream>
#include <string>

#include "bench_util.hpp"

namespace benchproc {

long peak_rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmHWM:" && status >> value) return value;
  }
  benchutil::fail("no VmHWM in /proc/" + std::to_string(pid) + "/status");
}

}  // namespace benchproc
