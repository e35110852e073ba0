#include "platform/printer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Bytes are gathered up to this much before they go down the pipe: the report arrives in many
// small pieces.
constexpr std::size_t kSendBlock = std::size_t{16} * 1024;
// More than enough of what lp says to find its first line; the rest is read and dropped.
constexpr std::size_t kMaxSaid = std::size_t{64} * 1024;

/// The printout in progress: the lp process, our ends of its pipes, and what it has said.
struct PrinterJob {
  bool active = false;
  pid_t pid = -1;
  int input = -1;   ///< our end of lp's standard input
  int output = -1;  ///< our end of lp's standard output and error
  std::string pending;
  std::string said;
  bool failed = false;
  std::string reason;  ///< our own words for a failure lp could not tell
};

PrinterJob Job;

void CloseDescriptor(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

void FailJob(const std::string& reason) {
  if (!Job.failed) Job.reason = reason;
  Job.failed = true;
  Job.pending.clear();
  CloseDescriptor(Job.input);
}

// A pipe whose ends are close-on-exec and above the standard descriptors, so that the dup2 of
// the spawn always makes a fresh descriptor that survives the exec, even when our own standard
// input or output was closed.
bool MakePipe(int ends[2]) {
  int raw[2];
  if (pipe2(raw, O_CLOEXEC) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    ends[i] = fcntl(raw[i], F_DUPFD_CLOEXEC, 3);
    close(raw[i]);
  }
  if (ends[0] >= 0 && ends[1] >= 0) return true;
  CloseDescriptor(ends[0]);
  CloseDescriptor(ends[1]);
  return false;
}

// Reads what lp has written so far, without waiting.
void DrainOutput() {
  char chunk[4096];
  while (Job.output >= 0) {
    const ssize_t got = read(Job.output, chunk, sizeof chunk);
    if (got > 0) {
      const std::size_t room = kMaxSaid - std::min(kMaxSaid, Job.said.size());
      Job.said.append(chunk, std::min(room, static_cast<std::size_t>(got)));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    CloseDescriptor(Job.output);  // end of its output, or an error we cannot act on
  }
}

// Feeds the gathered bytes to lp. lp's output is read meanwhile: a spooler that writes a lot
// before it reads would otherwise block on its full pipe while we block on ours.
void SendPending() {
  std::size_t sent = 0;
  while (sent < Job.pending.size() && Job.input >= 0) {
    pollfd watched[2] = {{Job.input, POLLOUT, 0}, {Job.output, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      FailJob(std::string("cannot wait for lp: ") + std::strerror(errno));
      return;
    }
    if (watched[1].revents != 0) DrainOutput();
    if (watched[0].revents == 0) continue;
    const ssize_t done = write(Job.input, Job.pending.data() + sent, Job.pending.size() - sent);
    if (done > 0) {
      sent += static_cast<std::size_t>(done);
    } else if (done < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      FailJob(std::string("lp stopped reading the printout: ") +
              std::strerror(done < 0 ? errno : EPIPE));
      return;
    }
  }
  Job.pending.clear();
}

// The first line of `text` with something on it, without its trailing blanks and CR.
std::string FirstLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.pop_back();
    }
    if (line.find_first_not_of(" \t") != std::string::npos) return line;
    start = end + 1;
  }
  return {};
}

}  // namespace

void PrinterOpen() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

void PrinterBeginJob() {
  if (Job.active) {
    std::string dropped;
    PrinterEndJob(dropped);
  }
  Job = PrinterJob();
  Job.active = true;

  int toLp[2];
  int fromLp[2];
  if (!MakePipe(toLp)) {
    FailJob(std::string("cannot run lp: ") + std::strerror(errno));
    return;
  }
  if (!MakePipe(fromLp)) {
    const int error = errno;
    close(toLp[0]);
    close(toLp[1]);
    FailJob(std::string("cannot run lp: ") + std::strerror(error));
    return;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toLp[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromLp[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromLp[1], STDERR_FILENO);

  // lp gets its own session: with no controlling terminal it can never ask for a password on
  // our screen or take the person's keys. Our ignored SIGPIPE and any blocked signals are not
  // passed on.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

  char* const argv[] = {const_cast<char*>("lp"),
                        const_cast<char*>("-s"),
                        const_cast<char*>("-o"),
                        const_cast<char*>("raw"),
                        const_cast<char*>("-t"),
                        const_cast<char*>("typetest"),
                        nullptr};
  pid_t pid = -1;
  const int spawnError = posix_spawnp(&pid, "lp", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(toLp[0]);
  close(fromLp[1]);
  if (spawnError != 0) {
    close(toLp[1]);
    close(fromLp[0]);
    FailJob(std::string("cannot run lp: ") + std::strerror(spawnError));
    return;
  }

  Job.pid = pid;
  Job.input = toLp[1];
  Job.output = fromLp[0];
  fcntl(Job.input, F_SETFL, fcntl(Job.input, F_GETFL) | O_NONBLOCK);
  fcntl(Job.output, F_SETFL, fcntl(Job.output, F_GETFL) | O_NONBLOCK);
}

void PrinterWrite(std::string_view bytes) {
  if (!Job.active || Job.failed) return;
  Job.pending.append(bytes);
  if (Job.pending.size() >= kSendBlock) SendPending();
}

bool PrinterEndJob(std::string& message) {
  message.clear();
  if (!Job.active) {
    message = "no printout was started";
    return false;
  }
  if (!Job.failed) SendPending();
  // The end of its input tells lp the printout is complete; then it speaks and ends.
  CloseDescriptor(Job.input);
  while (Job.output >= 0) {
    pollfd watched = {Job.output, POLLIN, 0};
    if (poll(&watched, 1, -1) < 0 && errno != EINTR) break;
    DrainOutput();
  }
  CloseDescriptor(Job.output);

  bool exitedZero = false;
  if (Job.pid > 0) {
    int status = 0;
    pid_t waited;
    do {
      waited = waitpid(Job.pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // How lp ended says more than the broken pipe its end caused, so it goes first.
    if (waited < 0) {
      FailJob(std::string("cannot wait for lp: ") + std::strerror(errno));
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      exitedZero = true;
    } else if (WIFEXITED(status)) {
      Job.failed = false;
      FailJob("lp ended with exit status " + std::to_string(WEXITSTATUS(status)));
    } else if (WIFSIGNALED(status)) {
      Job.failed = false;
      FailJob(std::string("lp was ended by signal ") + std::to_string(WTERMSIG(status)));
    }
  }

  const bool accepted = exitedZero && !Job.failed;
  if (!accepted) {
    message = FirstLine(Job.said);
    if (message.empty()) message = Job.reason;
  }
  Job = PrinterJob();
  return accepted;
}
