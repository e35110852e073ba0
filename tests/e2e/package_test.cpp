// The Debian package as a user gets it: made by cpack from this build tree, unpacked with
// `dpkg -x` into a scratch root, and the installed program started in a pty on the installed
// question file, copied into a folder of its own as the manual page tells people to do.

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_session.h"
#include "run_command.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

/// One package per test program: made on first use, unpacked, removed at the end.
struct BuiltPackage {
  TemporaryDirectory scratch;
  std::string deb;   ///< the .deb file
  std::string root;  ///< where it is unpacked
  std::string failure;
};

BuiltPackage* Package = nullptr;

void BuildPackage(BuiltPackage& package) {
  const std::string out = package.scratch.path + "/out";
  const CommandResult cpack =
      RunCommand(Quoted(CPACK_COMMAND) + " -G DEB --config " +
                 Quoted(TYPETEST_BINARY_DIR "/CPackConfig.cmake") + " -B " + Quoted(out));
  if (cpack.status != 0) {
    package.failure = "cpack failed:\n" + cpack.output;
    return;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".deb") package.deb = entry.path().string();
  }
  if (package.deb.empty()) {
    package.failure = "cpack made no .deb:\n" + cpack.output;
    return;
  }
  package.root = package.scratch.path + "/root";
  const CommandResult unpack =
      RunCommand("dpkg-deb -x " + Quoted(package.deb) + " " + Quoted(package.root));
  if (unpack.status != 0) package.failure = "dpkg-deb -x failed:\n" + unpack.output;
}

class PackageTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    delete Package;
    Package = nullptr;
  }

  void SetUp() override {
    // Only a machine without the Debian tools may skip; a package that fails to build fails.
    if (!fs::exists(CPACK_COMMAND) || !HaveProgram("dpkg-deb")) {
      GTEST_SKIP() << "cpack or dpkg-deb is not installed";
    }
    if (Package == nullptr) {
      Package = new BuiltPackage;
      ASSERT_FALSE(Package->scratch.path.empty());
      BuildPackage(*Package);
    }
    ASSERT_EQ(Package->failure, "");
  }

  static std::string Installed(const std::string& path) { return Package->root + "/" + path; }

  static std::string Field(const std::string& name) {
    const CommandResult field = RunCommand("dpkg-deb -f " + Quoted(Package->deb) + " " + name);
    std::string value = field.output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
};

TEST_F(PackageTest, DeclaresItsNameSectionAndDependencies) {
  EXPECT_EQ(Field("Package"), "typetest");
  EXPECT_EQ(Field("Section"), "games");
  EXPECT_NE(Field("Maintainer").find('@'), std::string::npos) << Field("Maintainer");
  EXPECT_NE(Field("Description").find("personality questionnaire"), std::string::npos);
  // Found by dpkg-shlibdeps in the binaries, so they cannot fall out of step with the build.
  const std::string depends = Field("Depends");
  for (const char* library : {"libc6", "libstdc++6", "libgcc-s1"}) {
    SCOPED_TRACE(library);
    EXPECT_NE(depends.find(library), std::string::npos) << depends;
  }
  EXPECT_EQ(Field("Recommends"), "cups-client");
}

TEST_F(PackageTest, InstallsTheProgramsDataAndPagesOwnedByRoot) {
  struct Row {
    const char* installed;
    const char* source;  ///< the file it must equal byte for byte; nullptr for the programs
  };
  const Row rows[] = {
      {"usr/bin/typetest", nullptr},
      {"usr/bin/typetest-check", nullptr},
      {"usr/share/typetest/TEST.Q", "data/TEST.Q"},
      {"usr/share/man/man1/typetest.1", "man/typetest.1"},
      {"usr/share/man/man1/typetest-check.1", "man/typetest-check.1"},
      {"usr/share/doc/typetest/question-file.md", "docs/question-file.md"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.installed);
    bool found = false;
    const std::string installed = ReadWholeFile(Installed(row.installed), &found);
    ASSERT_TRUE(found);
    if (row.source == nullptr) {
      struct stat info;
      ASSERT_EQ(stat(Installed(row.installed).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0755u);
    } else {
      // The question file above all: CR LF line ends must survive the packaging.
      EXPECT_EQ(installed, ReadWholeFile(std::string(TYPETEST_SOURCE_DIR "/") + row.source));
    }
  }

  const CommandResult listing = RunCommand("dpkg-deb -c " + Quoted(Package->deb));
  ASSERT_EQ(listing.status, 0) << listing.output;
  std::istringstream lines(listing.output);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_NE(line.find(" root/root "), std::string::npos) << line;
  }
}

TEST_F(PackageTest, InstalledProgramRunsOnTheInstalledQuestionFile) {
  TemporaryDirectory work;
  ASSERT_FALSE(work.path.empty());
  fs::copy_file(Installed("usr/share/typetest/TEST.Q"), work.path + "/TEST.Q");

  PtySession session;
  PtyOptions options;
  options.argv = {Installed("usr/bin/typetest")};
  options.workingDirectory = work.path;
  ASSERT_TRUE(PtyStart(session, options));
  ASSERT_TRUE(PtySync(session));
  EXPECT_TRUE(PtyRowIs(
      session, 2, "    ╔════════════════════════════════════════════════════════════════════╗"));
  EXPECT_TRUE(PtyRowIs(
      session, 13, "    ║  There are 70 items in this test.  No answer is either \"right\" or  ║"));
  EXPECT_TRUE(PtyRowIs(session, 19, "      Ready to start? (Y/N)"));

  PtyWrite(session, "n");
  ASSERT_TRUE(PtyWaitExit(session));
  EXPECT_EQ(PtyStatusText(session), "exit 0");
  EXPECT_TRUE(PtyRowIs(session, 19, "      Ready to start? (Y/N) N"));
  // Declining writes nothing: the folder holds only the question file.
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(work.path)) {
    files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files, std::vector<std::string>{"TEST.Q"});
}

TEST_F(PackageTest, InstalledCheckerPassesTheInstalledQuestionFile) {
  const std::string questions = Installed("usr/share/typetest/TEST.Q");
  const CommandResult check =
      RunCommand(Quoted(Installed("usr/bin/typetest-check")) + " " + Quoted(questions));
  EXPECT_EQ(check.output, questions + ": 70 items, no findings\n");
  EXPECT_EQ(check.status, 0);
}

TEST_F(PackageTest, InstalledManualPagesRender) {
  if (!HaveProgram("man")) GTEST_SKIP() << "man is not installed";
  for (const char* page : {"typetest.1", "typetest-check.1"}) {
    SCOPED_TRACE(page);
    const CommandResult shown =
        RunCommand("MANWIDTH=80 man -l " + Quoted(Installed("usr/share/man/man1/") + page));
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(shown.output.find("EXIT STATUS"), std::string::npos) << shown.output;
  }
}

}  // namespace
