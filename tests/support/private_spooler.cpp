/*
 * Runs a throwaway cupsd out of a temporary directory and starts helper programs against it.
 * SpoolerStart writes the configuration, forks the server, polls its socket and only then adds the
 * queue, so a true result means jobs can be sent. The functions share the PrivateSpooler struct,
 * whose pid is positive only while a child is still to be reaped. The capture script and the
 * functions that read its results meet only through files: the captured bytes and a companion list
 * of finished jobs. SpoolerUseForClients has to run before a client is started, and SpoolerRemove
 * comes last, because SpoolerStop leaves the directory in place.
 */
#include "private_spooler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn takes the environment as an argument; passing this one lets started programs see
// what SpoolerUseForClients has set.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// An upper bound, not a fixed wait: SpoolerStart goes on as soon as the socket answers.
constexpr int kStartTimeoutMs = 10000;

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that does not exist reads as an empty string. SpoolerWaitForJobs relies on this, since
// the list of jobs appears only when the first job is done.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// cupsd and lpadmin live in /usr/sbin, which a user's PATH may lack.
std::string ProgramPath(const std::string& name) {
  std::string dirs = getenv("PATH") ? getenv("PATH") : "";
  dirs += ":/usr/sbin:/sbin";
  std::stringstream list(dirs);
  std::string dir;
  while (std::getline(list, dir, ':')) {
    // An unset PATH leaves a leading colon, and so an empty first entry, which is passed over
    // here.
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // Neither posix_spawn nor execv searches PATH, so a bare name is tried in the current directory
  // alone.
  return name;
}

// The socket file may exist before anyone listens on it, so only a successful connect counts as an
// answer.
bool SocketAnswers(const std::string& path) {
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The last byte stays zero from the initialisation above, so the path is always terminated. The
  // paths made here have 36 characters, well inside sun_path.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool answered = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(s);
  return answered;
}

// Polls without blocking: waitpid gives 0 while the child runs. Once the child is reaped its
// number may be given to another process, so pid becomes -1 and later calls answer true without
// waiting or signalling again.
bool ServerExited(PrivateSpooler& spooler) {
  int status;
  if (spooler.pid > 0 && waitpid(spooler.pid, &status, WNOHANG) == spooler.pid) {
    spooler.pid = -1;
    return true;
  }
  return spooler.pid <= 0;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

// The steady clock does not move when the system time is set, so a deadline can neither jump nor
// stall.
std::chrono::steady_clock::time_point DeadlineIn(int ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

bool Passed(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::steady_clock::now() >= deadline;
}

// The line for the job is written after its bytes, and a failed cat exits before it. Whoever
// counts n lines can therefore read the complete bytes of those n jobs. Stripping the prefix turns
// capture:/tmp/x/out into /tmp/x/out.
const char kCaptureBackend[] =
    "#!/bin/sh\n"
    "# A job's bytes appended to the file of the device; one line per job to FILE.jobs after.\n"
    "if [ $# -eq 0 ]; then\n"
    "  echo 'direct capture \"Unknown\" \"Capture to a file\"'\n"
    "  exit 0\n"
    "fi\n"
    "out=${DEVICE_URI#capture:}\n"
    "if [ -n \"$6\" ]; then cat \"$6\" >>\"$out\" || exit 1; else cat >>\"$out\" || exit 1; fi\n"
    "echo \"$1\" >>\"$out.jobs\"\n";

bool WriteConfiguration(const PrivateSpooler& spooler, std::string& error) {
  const std::string& d = spooler.directory;
  std::error_code failed;
  for (const char* sub : {"root", "bin/backend", "spool", "cache", "state", "tmp", "log"}) {
    fs::create_directories(d + "/" + sub, failed);
    if (failed) {
      error = "cannot make " + d + "/" + sub + ": " + failed.message();
      return false;
    }
  }
  for (const fs::directory_entry& entry : fs::directory_iterator("/usr/lib/cups", failed)) {
    const std::string name = entry.path().filename();
    // bin/backend was made above as a real directory, so that the server finds the capture script
    // there and none of the system's backends.
    if (name == "backend") continue;
    fs::create_symlink(entry.path(), d + "/bin/" + name, failed);
  }
  const std::string backend = d + "/bin/backend/capture";
  WriteFile(backend, kCaptureBackend);
  chmod(backend.c_str(), 0700);

  WriteFile(d + "/root/cupsd.conf",
            "Listen " + spooler.socketPath +
                "\n"
                "Browsing No\n"
                "BrowseLocalProtocols none\n"
                "WebInterface No\n"
                "LogLevel warn\n"
                "DefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");

  std::string files = "ServerRoot " + d +
                      "/root\n"
                      "ServerBin " +
                      d +
                      "/bin\n"
                      "DataDir /usr/share/cups\n"
                      "CacheDir " +
                      d +
                      "/cache\n"
                      "StateDir " +
                      d +
                      "/state\n"
                      "RequestRoot " +
                      d +
                      "/spool\n"
                      "TempDir " +
                      d +
                      "/tmp\n"
                      "ErrorLog " +
                      d +
                      "/log/error_log\n"
                      "AccessLog " +
                      d +
                      "/log/access_log\n"
                      "PageLog " +
                      d +
                      "/log/page_log\n"
                      "Printcap " +
                      d + "/printcap\n";
  // Run by someone other than root, the server must act as that user and trust that group.
  if (getuid() != 0) {
    const passwd* user = getpwuid(getuid());
    const group* grp = getgrgid(getgid());
    // An id without an entry in the user or group database gives null; the lines are then left out
    // and cupsd keeps its built-in defaults.
    if (user != nullptr && grp != nullptr) {
      files += std::string("User ") + user->pw_name + "\nGroup " + grp->gr_name + "\nSystemGroup " +
               grp->gr_name + "\n";
    }
  } else {
    files += "SystemGroup root\n";
  }
  WriteFile(d + "/root/cups-files.conf", files);
  return true;
}

}  // namespace

// Reads the output to its end before waiting for the process; waiting first could hang on a
// program that fills the pipe. The list in argv must end with a null pointer.
int SpoolerRunProgram(const char* const* argv, std::string& output) {
  output.clear();
  int ends[2];
  // Close-on-exec keeps both ends out of the child; the copies made by dup2 lack the flag, so its
  // output and error stay connected.
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  const std::string path = ProgramPath(argv[0]);
  pid_t pid;
  const int spawned =
      posix_spawn(&pid, path.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end open, the read loop below would never see the end of the
  // output.
  close(ends[1]);
  // posix_spawn returns the error number itself, hence strerror of the result and not of errno.
  if (spawned != 0) {
    close(ends[0]);
    output = std::string("cannot run ") + argv[0] + ": " + std::strerror(spawned);
    return -1;
  }
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(ends[0], chunk, sizeof chunk);
    if (got > 0) {
      output.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(ends[0]);
  int status;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The struct is reset first, so a server still held in it must be removed beforehand or its pid
// and directory are lost. After a failure the directory stays until SpoolerRemove.
bool SpoolerStart(PrivateSpooler& spooler, bool withQueue, std::string& error) {
  spooler = PrivateSpooler();
  char pattern[] = "/tmp/typetest-spool-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error = std::string("cannot make a directory: ") + std::strerror(errno);
    return false;
  }
  spooler.directory = pattern;
  spooler.socketPath = spooler.directory + "/cups.sock";
  spooler.capturePath = spooler.directory + "/out";
  if (!WriteConfiguration(spooler, error)) return false;

  // Everything the child needs is made before the fork: after it, only exec-safe calls.
  const std::string cupsd = ProgramPath("cupsd");
  const std::string conf = spooler.directory + "/root/cupsd.conf";
  const std::string filesConf = spooler.directory + "/root/cups-files.conf";
  const std::string console = spooler.directory + "/log/console";
  const char* argv[] = {cupsd.c_str(), "-f", "-c", conf.c_str(), "-s", filesConf.c_str(), nullptr};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("cannot fork: ") + std::strerror(errno);
    return false;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Should the parent die between fork and prctl, no death signal would come; the changed parent
    // pid reveals it.
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in >= 0) dup2(in, STDIN_FILENO);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    execv(argv[0], const_cast<char* const*>(argv));
    // _exit skips the exit handlers and the stdio buffers copied from the test process. The parent
    // notices the exit through ServerExited.
    _exit(127);
  }
  spooler.pid = pid;

  const auto deadline = DeadlineIn(kStartTimeoutMs);
  while (!SocketAnswers(spooler.socketPath)) {
    // A server that dies at once, say over a bad configuration, is reported without sitting out
    // the ten seconds.
    if (ServerExited(spooler) || Passed(deadline)) {
      error = "cupsd did not start:\n" + ReadFile(console) + SpoolerLog(spooler);
      SpoolerStop(spooler);
      return false;
    }
    Pause();
  }

  if (withQueue) {
    const std::string device = "capture:" + spooler.capturePath;
    // The -E has to follow -p: there it enables the queue and makes it accept jobs, while ahead of
    // it the option would ask for encryption.
    const char* lpadmin[] = {
        "lpadmin",      "-h",   spooler.socketPath.c_str(), "-p", "Q", "-E", "-v",
        device.c_str(), nullptr};
    std::string said;
    if (SpoolerRunProgram(lpadmin, said) != 0) {
      error = "lpadmin failed: " + said + SpoolerLog(spooler);
      SpoolerStop(spooler);
      return false;
    }
    // Set only after lpadmin has succeeded, so clients are never pointed at a queue that was not
    // added.
    spooler.queue = "Q";
  }
  return true;
}

void SpoolerUseForClients(const PrivateSpooler& spooler) {
  setenv("CUPS_SERVER", spooler.socketPath.c_str(), 1);
  if (spooler.queue.empty()) {
    unsetenv("PRINTER");
  } else {
    setenv("PRINTER", spooler.queue.c_str(), 1);
  }
  // CUPS looks at LPDEST before PRINTER, so a value from the user's shell would win over the queue
  // set above.
  unsetenv("LPDEST");
  setenv("HOME", spooler.directory.c_str(), 1);
}

// The count runs from the server's start, not from the last call: after a second printout, ask for
// 2. The list is read before the clock, so a timeout of 0 still looks once.
bool SpoolerWaitForJobs(const PrivateSpooler& spooler, int count, int timeoutMs) {
  const std::string jobs = spooler.capturePath + ".jobs";
  const auto deadline = DeadlineIn(timeoutMs);
  for (;;) {
    const std::string lines = ReadFile(jobs);
    if (std::count(lines.begin(), lines.end(), '\n') >= count) return true;
    if (Passed(deadline)) return false;
    Pause();
  }
}

// A job in progress may have left part of its bytes here; call SpoolerWaitForJobs first for whole
// jobs.
std::string SpoolerCapturedBytes(const PrivateSpooler& spooler) {
  return ReadFile(spooler.capturePath);
}

std::string SpoolerLog(const PrivateSpooler& spooler) {
  return ReadFile(spooler.directory + "/log/error_log");
}

void SpoolerStop(PrivateSpooler& spooler) {
  if (spooler.pid <= 0) return;
  kill(spooler.pid, SIGTERM);
  const auto deadline = DeadlineIn(5000);
  // SIGKILL is sent once; the loop then goes on until ServerExited has reaped the child and
  // cleared pid.
  bool killed = false;
  while (!ServerExited(spooler)) {
    if (!killed && Passed(deadline)) {
      kill(spooler.pid, SIGKILL);
      killed = true;
    }
    Pause();
  }
}

void SpoolerRemove(PrivateSpooler& spooler) {
  // Nothing of it is kept, so there is no need to wait the second or so a graceful stop takes.
  if (spooler.pid > 0) {
    kill(spooler.pid, SIGKILL);
    // The server must be gone before its directory is deleted, or it could still write files
    // there.
    while (waitpid(spooler.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    spooler.pid = -1;
  }
  if (!spooler.directory.empty()) {
    std::error_code ignored;
    fs::remove_all(spooler.directory, ignored);
  }
  // With pid and directory cleared, a second call finds nothing to do.
  spooler = PrivateSpooler();
}
