// Start-up: from execve to the introduction painted and the program blocked reading its first
// key, beside a floor program that writes the very same bytes and blocks in read.
//
//   startup_bench FLOOR QUESTION_FILE RUNS PROGRAM [OTHER_BUILD...]
//
// The program's first output is captured once and handed to the floor; every later run of
// either must write exactly those bytes, or the run is counted as a mismatch.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_pty.h"

namespace {

// One start: the time from execve to settled in microseconds, or a negative value on failure.
double TimeStart(const std::vector<std::string>& argv, const std::string& directory,
                 std::size_t expectedBytes, std::string& output, long* minorFaults = nullptr) {
  BenchProcess process;
  if (!BenchStart(process, argv, directory)) return -1;
  long long settled = -1;
  // The expected count guards against taking a read of the loader for the key read.
  do {
    settled = BenchSettle(process, 0);
  } while (settled >= 0 && process.output.size() < expectedBytes);
  const long long start = process.execNs;
  output = process.output;
  BenchStop(process);
  if (minorFaults != nullptr) *minorFaults = process.minorFaults;
  if (settled < 0) return -1;
  return static_cast<double>(settled - start) / 1000.0;
}

struct Side {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> times;
  std::vector<double> faults;
  int mismatches = 0;
  int failures = 0;
};

void Report(const Side& side) {
  std::printf(
      "  %-26s median %7.1f us  p99 %7.1f us  min %7.1f us  page faults %4.0f"
      "  (%zu runs)\n",
      side.name.c_str(), BenchQuantile(side.times, 0.5), BenchQuantile(side.times, 0.99),
      BenchQuantile(side.times, 0.0), BenchQuantile(side.faults, 0.5), side.times.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: startup_bench FLOOR QUESTION_FILE RUNS PROGRAM [OTHER_BUILD...]\n");
    return 2;
  }
  const std::string questions = argv[2];
  const int runs = static_cast<int>(BenchParseNumber(argv[3], 0));
  if (runs < 1) {
    std::fprintf(stderr, "startup_bench: RUNS must be a number of at least 1\n");
    return 2;
  }

  char directoryTemplate[] = "/tmp/typetest-bench-XXXXXX";
  if (mkdtemp(directoryTemplate) == nullptr) return 1;
  const std::string directory = directoryTemplate;
  std::filesystem::copy_file(questions, directory + "/TEST.Q");
  const std::string bytesFile = directory + "/first_output.bin";

  // The floor first, then the program, then any other builds of it; each floor takes the
  // bytes file, each program nothing.
  std::vector<Side> sides(1);
  sides[0].name = "floor";
  sides[0].argv = {std::filesystem::absolute(argv[1]), bytesFile};
  for (int i = 4; i < argc; ++i) {
    Side side;
    side.argv = {std::filesystem::absolute(argv[i])};
    side.name = std::filesystem::path(side.argv[0]).filename();
    if (side.name.rfind("floor", 0) == 0) side.argv.push_back(bytesFile);
    sides.push_back(side);
  }

  // The capture: the program's real bytes up to its first key read.
  std::string captured;
  if (TimeStart(sides[1].argv, directory, 1, captured) < 0 || captured.empty()) {
    std::fprintf(stderr, "startup_bench: the program did not reach its first key read\n");
    std::filesystem::remove_all(directory);
    return 1;
  }
  std::ofstream(bytesFile, std::ios::binary) << captured;

  for (int run = 0; run < runs; ++run) {
    // Taking turns at going first keeps any drift of the machine from favouring one side.
    for (std::size_t turn = 0; turn < sides.size(); ++turn) {
      Side& side = sides[(turn + static_cast<std::size_t>(run)) % sides.size()];
      std::string output;
      long faults = 0;
      const double time = TimeStart(side.argv, directory, captured.size(), output, &faults);
      if (time < 0) {
        ++side.failures;
        continue;
      }
      if (output != captured) ++side.mismatches;
      side.times.push_back(time);
      side.faults.push_back(static_cast<double>(faults));
    }
  }
  std::filesystem::remove_all(directory);

  std::printf("Start-up: exec to first key read, %zu bytes written before it\n", captured.size());
  for (const Side& side : sides) Report(side);
  const Side& floor = sides[0];
  int failures = 0;
  for (std::size_t i = 1; i < sides.size(); ++i) {
    const Side& side = sides[i];
    const bool isFloor = side.name.rfind("floor", 0) == 0;
    std::printf("  %-26s ratio of medians %.2f%s, of p99 %.2f\n", side.name.c_str(),
                BenchQuantile(side.times, 0.5) / BenchQuantile(floor.times, 0.5),
                isFloor ? "" : " (goal <= 1.5)",
                BenchQuantile(side.times, 0.99) / BenchQuantile(floor.times, 0.99));
  }
  for (const Side& side : sides) {
    if (side.mismatches + side.failures > 0) {
      std::printf("  %s: %d runs wrote other bytes than the capture, %d failed\n",
                  side.name.c_str(), side.mismatches, side.failures);
    }
    failures += side.failures;
  }
  return failures == 0 ? 0 : 1;
}
