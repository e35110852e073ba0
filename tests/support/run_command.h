#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

/// What a shell command printed (standard output and standard error together) and its status.
struct CommandResult {
  int status = -1;  ///< the exit status; -1 when it did not exit normally
  std::string output;
};

/// Runs `command` through the shell and collects what it prints.
inline CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char block[4096];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) result.output.append(block, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

/// True when the shell finds `name` on the PATH.
inline bool HaveProgram(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null").status == 0;
}
