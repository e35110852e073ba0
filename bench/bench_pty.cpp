#include "bench_pty.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// Reads a /proc file again from its start; the kernel makes it afresh for a read at offset 0.
bool ReadProcFile(int descriptor, char* buffer, std::size_t size, std::size_t& length) {
  const ssize_t got = pread(descriptor, buffer, size - 1, 0);
  if (got <= 0) return false;
  length = static_cast<std::size_t>(got);
  buffer[length] = '\0';
  return true;
}

// Waiting for a key: blocked in read, in poll without a limit, or in ppoll without a timespec.
// A poll with a limit is the short wait for the rest of an escape sequence: not settled yet.
bool WaitingForKey(BenchProcess& process) {
  char text[256];
  std::size_t length = 0;
  if (!ReadProcFile(process.syscallFile, text, sizeof text, length)) return false;
  if (text[0] < '0' || text[0] > '9') return false;  // "running"
  char* at = text;
  const long number = std::strtol(at, &at, 10);
  if (number == 0) return true;
  unsigned long long args[3] = {0, 0, 0};
  for (unsigned long long& arg : args) arg = std::strtoull(at, &at, 16);
  if (number == 7) return static_cast<int>(args[2] & 0xFFFFFFFFu) < 0;
  if (number == 271) return args[2] == 0;
  return false;
}

// Takes whatever the terminal holds now, without waiting.
void Drain(BenchProcess& process) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(process.master, buffer, sizeof buffer);
    if (got > 0) {
      process.output.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return;  // EAGAIN: nothing more now; EIO: the program side is closed
  }
}

bool Reap(BenchProcess& process, int flags) {
  if (process.exited) return true;
  int status = 0;
  rusage usage{};
  const pid_t got = wait4(process.pid, &status, flags, &usage);
  if (got == process.pid) {
    process.exited = true;
    process.waitStatus = status;
    process.minorFaults = usage.ru_minflt;
    process.maxResidentKib = usage.ru_maxrss;
  }
  return process.exited;
}

std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name == "TERM" || name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0 ||
        name == "COLUMNS" || name == "LINES") {
      continue;
    }
    env.push_back(text);
  }
  env.emplace_back("TERM=xterm-256color");
  env.emplace_back("LANG=C.UTF-8");
  return env;
}

}  // namespace

long long BenchNowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

bool BenchStart(BenchProcess& process, const std::vector<std::string>& argv,
                const std::string& directory) {
  process = BenchProcess{};
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::fprintf(stderr, "bench: openpty: %s\n", std::strerror(errno));
    return false;
  }
  // Everything the child needs is made before fork, so nothing between fork and exec allocates.
  std::vector<std::string> envText = ChildEnvironment();
  std::vector<char*> env;
  env.reserve(envText.size() + 1);
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  std::vector<std::string> argText = argv;
  std::vector<char*> args;
  args.reserve(argText.size() + 1);
  for (std::string& a : argText) args.push_back(a.data());
  args.push_back(nullptr);
  // The child writes its clock here just before execve: the start of the program's own time.
  void* shared =
      mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    std::fprintf(stderr, "bench: mmap: %s\n", std::strerror(errno));
    return false;
  }
  auto* execTime = static_cast<volatile long long*>(shared);
  *execTime = 0;

  const pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "bench: fork: %s\n", std::strerror(errno));
    return false;
  }
  if (pid == 0) {
    close(master);
    if (login_tty(slave) != 0) _exit(126);
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
    *execTime = BenchNowNs();
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  close(slave);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  process.pid = pid;
  process.master = master;
  const std::string proc = "/proc/" + std::to_string(pid);
  process.syscallFile = open((proc + "/syscall").c_str(), O_RDONLY | O_CLOEXEC);
  process.ioFile = open((proc + "/io").c_str(), O_RDONLY | O_CLOEXEC);
  if (process.syscallFile < 0 || process.ioFile < 0) {
    std::fprintf(stderr, "bench: %s: %s\n", proc.c_str(), std::strerror(errno));
    BenchStop(process);
    munmap(shared, sizeof(long long));
    return false;
  }
  // The clock is set before execve; waiting for it costs nothing the program is charged for.
  while (*execTime == 0 && !Reap(process, WNOHANG)) {
  }
  process.execNs = *execTime;
  munmap(shared, sizeof(long long));
  return !process.exited;
}

bool BenchIoCounts(BenchProcess& process, long long& bytesRead, long long& bytesWritten) {
  char text[512];
  std::size_t length = 0;
  if (!ReadProcFile(process.ioFile, text, sizeof text, length)) return false;
  const char* rchar = std::strstr(text, "rchar:");
  const char* wchar = std::strstr(text, "wchar:");
  if (rchar == nullptr || wchar == nullptr) return false;
  bytesRead = std::strtoll(rchar + 6, nullptr, 10);
  bytesWritten = std::strtoll(wchar + 6, nullptr, 10);
  return true;
}

long long BenchSettle(BenchProcess& process, long long readAtLeast, long long timeoutNs) {
  const long long deadline = BenchNowNs() + timeoutNs;
  for (unsigned spins = 0;; ++spins) {
    Drain(process);
    if (WaitingForKey(process)) {
      // Blocked, so the counts hold still until the next key.
      long long bytesRead = 0;
      long long bytesWritten = 0;
      if (BenchIoCounts(process, bytesRead, bytesWritten) && bytesRead >= readAtLeast) {
        // A pty hands written bytes to the other side through a kernel work queue, so they can
        // still be on their way for a moment after the writer has gone to sleep.
        Drain(process);
        if (static_cast<long long>(process.output.size()) == bytesWritten) return BenchNowNs();
      }
    }
    if ((spins & 1023) == 0) {
      if (Reap(process, WNOHANG)) return -1;
      if (BenchNowNs() > deadline) return -1;
    }
  }
}

long long BenchType(BenchProcess& process, std::string_view keys) {
  const long long now = BenchNowNs();
  while (!keys.empty()) {
    const ssize_t done = write(process.master, keys.data(), keys.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    keys.remove_prefix(static_cast<std::size_t>(done));
  }
  return now;
}

bool BenchWaitExit(BenchProcess& process, long long timeoutNs) {
  const long long deadline = BenchNowNs() + timeoutNs;
  while (!Reap(process, WNOHANG)) {
    Drain(process);
    if (BenchNowNs() > deadline) return false;
    usleep(200);
  }
  Drain(process);
  return true;
}

void BenchStop(BenchProcess& process) {
  if (process.pid > 0 && !process.exited) {
    kill(process.pid, SIGKILL);
    Reap(process, 0);
  }
  for (int* descriptor : {&process.master, &process.syscallFile, &process.ioFile}) {
    if (*descriptor >= 0) close(*descriptor);
    *descriptor = -1;
  }
}

long long BenchParseNumber(const char* text, long long fallback) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text) return fallback;
  while (*end == ' ' || *end == '\n') ++end;
  return *end == '\0' ? value : fallback;
}

double BenchQuantile(std::vector<double> samples, double q) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Nearest rank: the smallest sample with at least a fraction q of the samples at or below it.
  const double rank = std::ceil(q * static_cast<double>(samples.size()));
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return samples[std::min(index, samples.size() - 1)];
}
