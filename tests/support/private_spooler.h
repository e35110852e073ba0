#pragma once

// A private print server for tests, so that printing is tried against a real spooler without
// touching the machine's own.
//
// SpoolerStart makes a fresh directory under /tmp and runs `cupsd -f` (foreground: the pid we
// hold is the server's own) with its own configuration there:
//   root/cupsd.conf       Listen on DIR/cups.sock only (no TCP port), Browsing and the web
//                         interface off, everyone allowed, LogLevel warn
//   root/cups-files.conf  ServerRoot, ServerBin DIR/bin, DataDir /usr/share/cups, CacheDir,
//                         StateDir (which holds cupsd.pid), RequestRoot DIR/spool, TempDir,
//                         the logs in DIR/log and Printcap inside DIR, so nothing is written
//                         outside it
//   bin/                  symlinks to every /usr/lib/cups/* except backend/, and a backend/ of
//                         its own holding only `capture`
//   bin/backend/capture   a sh script, mode 0700 so that cupsd runs it as root (or as the
//                         user running the tests, who then also is the server's User): with no
//                         arguments it names its device; for a job it appends the job's bytes
//                         (the file in $6, else standard input) to the file of its DEVICE_URI,
//                         then one line to that file's ".jobs" companion, which counts the jobs
//                         that have completed
// It waits until the socket accepts a connection, then (with a queue) runs `lpadmin -h
// DIR/cups.sock -p Q -E -v capture:DIR/out`: a raw queue, as no -m is given, and lpadmin returns
// only when the server has added and enabled it. A `file:` device would refuse raw jobs, hence
// the backend. cupsctl is never run against it.
//
// The child asks the kernel to kill it when the test process dies, so a crashed test leaves no
// server behind; SpoolerRemove kills it and deletes the directory. SpoolerUseForClients points
// the lp clients this process starts at the server: CUPS_SERVER=DIR/cups.sock, PRINTER=Q (unset
// without a queue), LPDEST unset, HOME=DIR so that no lpoptions of the user's choose a
// destination. On this machine the whole start, queue included, took 15 to 25 ms.

#include <sys/types.h>
#include <string>

/// One private cupsd: where it lives and its process.
struct PrivateSpooler {
  std::string directory;
  std::string socketPath;
  std::string capturePath;  ///< every job's bytes, appended in the order the jobs completed
  std::string queue;        ///< "Q", or empty for a server without queues
  pid_t pid = -1;
};

/// Starts a private cupsd in a new directory and waits until it answers; with `withQueue` also
/// adds the raw queue Q. False, with the reason (and the server's log) in `error`, on failure.
bool SpoolerStart(PrivateSpooler& spooler, bool withQueue, std::string& error);
/// Sets this process's environment so that lp uses the private server (and its queue, if any).
void SpoolerUseForClients(const PrivateSpooler& spooler);
/// Waits up to `timeoutMs` until `count` jobs have passed through the capture backend.
bool SpoolerWaitForJobs(const PrivateSpooler& spooler, int count, int timeoutMs);
/// The bytes the capture backend has received so far.
std::string SpoolerCapturedBytes(const PrivateSpooler& spooler);
/// The server's error log, for a failing test to show.
std::string SpoolerLog(const PrivateSpooler& spooler);
/// Stops the server (SIGTERM, then SIGKILL if it lingers) and waits for it; files stay.
void SpoolerStop(PrivateSpooler& spooler);
/// Kills the server if it runs and deletes its directory.
void SpoolerRemove(PrivateSpooler& spooler);
/// Runs a program found on PATH (or in /usr/sbin) with its output and error gathered into
/// `output`; the exit status, or -1 when it could not be run or did not exit normally.
int SpoolerRunProgram(const char* const* argv, std::string& output);
