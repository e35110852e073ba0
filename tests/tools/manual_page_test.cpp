// The manual pages through the formatters that show them: groff with every warning on, and
// mandoc's linter where it is installed. A warning is a page that renders wrongly somewhere.

#include <string>

#include <gtest/gtest.h>

#include "run_command.h"

namespace {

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
