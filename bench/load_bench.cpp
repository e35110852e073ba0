// Loading: LoadQuestions on a question file of 32767 items (the most the 16-bit item numbers
// allow) made of the shipped file's items over and over, so the lines have its lengths, beside
// `wc -l` of the same file; and the peak memory of a process that only loads.
//
//   load_bench generate SOURCE OUT COUNT          writes COUNT items cycled from SOURCE to OUT
//   load_bench compare DIRECTORY RUNS LOADER...   runs each LOADER (question_loader, or another
//                                                 build of it) and wc -l on DIRECTORY/TEST.Q in
//                                                 turns, RUNS times each
//
// Both sides are whole processes started the same way, so both pay an exec; the loader's own
// time inside its process is reported beside them, against the same line count done inside
// this process, to tell the loading from the starting.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench_pty.h"

extern char** environ;

namespace {

int Generate(const char* source, const char* out, long count) {
  std::ifstream in(source, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The source's items, four CR LF lines each.
  std::vector<std::string> items;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    for (int line = 0; line < 4 && end != std::string::npos; ++line) {
      end = text.find("\r\n", end);
      if (end != std::string::npos) end += 2;
    }
    if (end == std::string::npos) break;
    items.push_back(text.substr(at, end - at));
    at = end;
  }
  if (items.empty()) {
    std::fprintf(stderr, "load_bench: no items of four CR LF lines in %s\n", source);
    return 1;
  }
  std::ofstream file(out, std::ios::binary);
  for (long i = 0; i < count; ++i) file << items[static_cast<std::size_t>(i) % items.size()];
  return file ? 0 : 1;
}

// Counts the line ends of a file the way wc -l does, in this process: the floor of reading it.
long long CountLinesNs(const std::string& path, long& lines) {
  static char buffer[1 << 16];
  const long long start = BenchNowNs();
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  lines = 0;
  ssize_t got;
  while ((got = read(file, buffer, sizeof buffer)) > 0) {
    for (const char* p = buffer;
         (p = static_cast<const char*>(
              std::memchr(p, '\n', static_cast<std::size_t>(buffer + got - p)))) != nullptr;
         ++p) {
      ++lines;
    }
  }
  close(file);
  return BenchNowNs() - start;
}

struct Run {
  double wallUs = 0;
  std::string output;
};

// Runs a program with its standard output into a pipe; false when it cannot be run or fails.
bool TimeProcess(const std::vector<std::string>& argv, Run& run) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<std::string> argText = argv;
  std::vector<char*> args;
  args.reserve(argText.size() + 1);
  for (std::string& a : argText) args.push_back(a.data());
  args.push_back(nullptr);
  const long long start = BenchNowNs();
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (failed != 0) {
    close(pipeEnds[0]);
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.wallUs = static_cast<double>(BenchNowNs() - start) / 1000.0;
  char buffer[4096];
  run.output.clear();
  ssize_t got;
  while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The three figures a loader prints: items, nanoseconds, KiB.
bool ParseFigures(const std::string& text, long long figures[3]) {
  const char* at = text.c_str();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    figures[i] = std::strtoll(at, &end, 10);
    if (end == at) return false;
    at = end;
  }
  return true;
}

struct Side {
  std::string name;
  std::vector<std::string> argv;
  std::vector<double> wall;
  std::vector<double> inside;  // the loaders' own LoadQuestions time
  long items = 0;
  long maxResidentKib = 0;
};

int Compare(const char* directory, int runs, const std::vector<std::string>& loaders) {
  const std::string file = std::string(directory) + "/TEST.Q";
  struct stat info;
  if (stat(file.c_str(), &info) != 0) return 1;
  // wc in the C locale: its fastest way through a file.
  setenv("LC_ALL", "C", 1);
  std::vector<Side> sides(1);
  sides[0].name = "wc -l";
  sides[0].argv = {"/usr/bin/wc", "-l", file};
  for (const std::string& loader : loaders) {
    Side side;
    side.argv = {std::filesystem::absolute(loader), directory};
    side.name = std::filesystem::path(loader).filename();
    sides.push_back(side);
  }
  std::vector<double> countInside;
  long wcLines = 0;
  for (int run = 0; run < runs; ++run) {
    // Taking turns at going first keeps any drift of the machine from favouring one side.
    for (std::size_t turn = 0; turn < sides.size(); ++turn) {
      Side& side = sides[(turn + static_cast<std::size_t>(run)) % sides.size()];
      Run result;
      if (!TimeProcess(side.argv, result)) {
        std::fprintf(stderr, "load_bench: %s failed\n", side.name.c_str());
        return 1;
      }
      side.wall.push_back(result.wallUs);
      if (&side == &sides[0]) {
        wcLines = std::strtol(result.output.c_str(), nullptr, 10);  // "LINES FILE"
        continue;
      }
      long long figures[3];
      if (!ParseFigures(result.output, figures)) {
        std::fprintf(stderr, "load_bench: %s printed \"%s\"\n", side.name.c_str(),
                     result.output.c_str());
        return 1;
      }
      side.items = static_cast<long>(figures[0]);
      const long long insideNs = figures[1];
      const long kib = static_cast<long>(figures[2]);
      side.maxResidentKib = std::max(side.maxResidentKib, kib);
      side.inside.push_back(static_cast<double>(insideNs) / 1000.0);
    }
    long lines = 0;
    countInside.push_back(static_cast<double>(CountLinesNs(file, lines)) / 1000.0);
  }
  const double fileKib = static_cast<double>(info.st_size) / 1024.0;
  const double allowedKib = 2 * fileKib + 4096;
  const double wcMedian = BenchQuantile(sides[0].wall, 0.5);
  const double countMedian = BenchQuantile(countInside, 0.5);
  std::printf("Loading: %ld items, %lld bytes, %ld lines by wc -l; %d runs each\n", sides[1].items,
              static_cast<long long>(info.st_size), wcLines, runs);
  for (const Side& side : sides) {
    std::printf("  %-34s median %8.1f us  p99 %8.1f us", side.name.c_str(),
                BenchQuantile(side.wall, 0.5), BenchQuantile(side.wall, 0.99));
    if (&side != &sides[0]) {
      std::printf("  ratio of medians %.2f (goal <= 2)", BenchQuantile(side.wall, 0.5) / wcMedian);
    }
    std::printf("\n");
  }
  std::printf("  inside a process: counting the lines median %.1f us\n", countMedian);
  for (std::size_t i = 1; i < sides.size(); ++i) {
    const Side& side = sides[i];
    std::printf("  %-34s LoadQuestions median %8.1f us (%.1f x the count)\n", side.name.c_str(),
                BenchQuantile(side.inside, 0.5), BenchQuantile(side.inside, 0.5) / countMedian);
  }
  std::printf("  peak memory allowed: 2 x %.0f KiB + 4096 KiB = %.0f KiB\n", fileKib, allowedKib);
  for (std::size_t i = 1; i < sides.size(); ++i) {
    const Side& side = sides[i];
    std::printf("  %-34s peak memory %6ld KiB (ratio %.2f, goal <= 1)\n", side.name.c_str(),
                side.maxResidentKib, static_cast<double>(side.maxResidentKib) / allowedKib);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "generate" && argc == 5) {
    const long long count = BenchParseNumber(argv[4], 0);
    if (count >= 1) return Generate(argv[2], argv[3], static_cast<long>(count));
  }
  if (mode == "compare" && argc >= 5) {
    const long long runs = BenchParseNumber(argv[3], 0);
    if (runs >= 1) {
      return Compare(argv[2], static_cast<int>(runs),
                     std::vector<std::string>(argv + 4, argv + argc));
    }
  }
  std::fprintf(stderr,
               "usage: load_bench generate SOURCE OUT COUNT | compare DIRECTORY RUNS LOADER...\n");
  return 2;
}
