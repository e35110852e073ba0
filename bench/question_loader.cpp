// A process that only loads: LoadQuestions on DIRECTORY/TEST.Q, then one line on standard
// output: the items loaded, the nanoseconds LoadQuestions took, and the process's peak resident
// memory in KiB. load_bench runs it.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "questionnaire/item_list.h"

namespace {

long long NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || chdir(argv[1]) != 0) return 2;
  const long long start = NowNs();
  LoadQuestions();
  const long long took = NowNs() - start;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%d %lld %ld\n", ItemCount, took, usage.ru_maxrss);
  return 0;
}
