#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// A lean pseudo-terminal driver for timing: a program started in an 80x25 pty, its output read
/// as it comes, and "settled" told exactly, without waiting for output to go quiet: the program
/// is blocked waiting for a key (read, or poll without a time limit), it has read the bytes typed
/// at it, and every byte it has written (its write count in /proc/PID/io) has been read back.

/// One program in its pty.
struct BenchProcess {
  pid_t pid = -1;
  int master = -1;
  int syscallFile = -1;  ///< /proc/PID/syscall, kept open and read again at offset 0
  int ioFile = -1;       ///< /proc/PID/io
  /// CLOCK_MONOTONIC nanoseconds taken by the child just before execve.
  long long execNs = 0;
  /// Every byte read from the terminal, in order.
  std::string output;
  bool exited = false;
  int waitStatus = 0;
  /// From the kernel's account of the ended process (wait4).
  long minorFaults = 0;
  long maxResidentKib = 0;
};

/// Monotonic clock in nanoseconds.
long long BenchNowNs();

/// Starts `argv` (argv[0] is the path run) in a fresh 80x25 pty as its controlling terminal,
/// in `directory`, with TERM=xterm-256color and LANG=C.UTF-8. False, with a message on standard
/// error, when the pty or the process cannot be had.
bool BenchStart(BenchProcess& process, const std::vector<std::string>& argv,
                const std::string& directory);

/// The program's read and write counts (rchar, wchar of /proc/PID/io); false once it has gone.
bool BenchIoCounts(BenchProcess& process, long long& bytesRead, long long& bytesWritten);

/// Reads output until the program waits for a key, has read at least `readAtLeast` bytes in
/// all (its rchar) and all it wrote has been read. Gives the monotonic time of that moment, or
/// -1 when the program ended or `timeoutNs` passed first.
long long BenchSettle(BenchProcess& process, long long readAtLeast,
                      long long timeoutNs = 10'000'000'000LL);

/// Types `keys` at the program; gives the monotonic time just before the write.
long long BenchType(BenchProcess& process, std::string_view keys);

/// Waits for the program to end by itself and reads what it wrote before; false on timeout.
bool BenchWaitExit(BenchProcess& process, long long timeoutNs = 10'000'000'000LL);

/// Kills the program if it still runs, reaps it and closes the pty.
void BenchStop(BenchProcess& process);

/// A whole number written in full in `text` (a count on the command line, a figure another
/// program printed); `fallback` when it is not one.
long long BenchParseNumber(const char* text, long long fallback);

/// The value at fraction `q` (0-1) of the sorted samples, by nearest rank; 0 for none.
double BenchQuantile(std::vector<double> samples, double q);
