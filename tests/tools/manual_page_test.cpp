// The manual pages through the formatters that show them: groff with every warning on, and
// mandoc's linter where it is installed. A warning is a page that renders wrongly somewhere.

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult RunCommand(const std::string& command) {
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

bool HaveProgram(const char* name) {
  return RunCommand(std::string("command -v ") + name + " >/dev/null").status == 0;
}

const char* const kPages[] = {"man/typetest.1", "man/typetest-check.1"};

TEST(ManualPages, RenderWithoutWarnings) {
  if (!HaveProgram("groff")) GTEST_SKIP() << "groff is not installed";
  const bool haveMandoc = HaveProgram("mandoc");
  for (const char* page : kPages) {
    SCOPED_TRACE(page);
    const std::string path = std::string("'" TYPETEST_SOURCE_DIR "/") + page + "'";
    const CommandResult groff = RunCommand("groff -man -Tutf8 -ww -z " + path);
    EXPECT_EQ(groff.status, 0);
    EXPECT_EQ(groff.output, "");
    if (haveMandoc) {
      const CommandResult mandoc = RunCommand("mandoc -Tlint -W style " + path);
      EXPECT_EQ(mandoc.output, "");
    }
  }
}

}  // namespace
