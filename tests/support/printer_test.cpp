#include "platform/printer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "private_spooler.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every byte value once, so that a channel that drops, translates or stops at any byte shows.
std::string AllByteValues() {
  std::string bytes;
  for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  return bytes;
}

// The client environment lp reads, saved and put back, so one test's spooler cannot leak into
// the next when the tests share a process.
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_.clear();
    for (const char* name : kSaved) {
      const char* value = getenv(name);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
    PrinterOpen();
  }

  void TearDown() override {
    SpoolerRemove(spooler_);
    for (std::size_t i = 0; i < std::size(kSaved); ++i) {
      if (saved_[i]) {
        setenv(kSaved[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(kSaved[i]);
      }
    }
    if (!fakeDirectory_.empty()) fs::remove_all(fakeDirectory_);
    fakeDirectory_.clear();
  }

  void StartSpooler(bool withQueue) {
    std::string error;
    ASSERT_TRUE(SpoolerStart(spooler_, withQueue, error)) << error;
    SpoolerUseForClients(spooler_);
  }

  // Puts an `lp` of our own, running `body`, first on PATH; it can leave what it saw in
  // FakeFile("...").
  void InstallFakeLp(const std::string& body) {
    char pattern[] = "/tmp/typetest-fake-lp-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fakeDirectory_ = pattern;
    const std::string script = fakeDirectory_ + "/lp";
    std::ofstream(script) << "#!/bin/sh\ndir=" << fakeDirectory_ << "\n" << body << "\n";
    chmod(script.c_str(), 0700);
    const char* path = getenv("PATH");
    setenv("PATH", (fakeDirectory_ + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }

  std::string FakeFile(const std::string& name) { return ReadFile(fakeDirectory_ + "/" + name); }

  static constexpr const char* kSaved[] = {"PATH", "CUPS_SERVER", "PRINTER", "LPDEST", "HOME"};
  std::vector<std::optional<std::string>> saved_;
  PrivateSpooler spooler_;
  std::string fakeDirectory_;
};

TEST_F(PrinterTest, TwoPrintoutsReachTheQueueAsOneUnchangedStream) {
  StartSpooler(true);
  const std::string first = "\r\n                 Test results for Ann\r\n\r\n" + AllByteValues();
  const std::string second = "\r\nsecond printout \x81\xE9\xFF ends unended.";

  std::string message;
  PrinterBeginJob();
  PrinterWrite(first.substr(0, 10));
  PrinterWrite(first.substr(10));
  ASSERT_TRUE(PrinterEndJob(message)) << message << SpoolerLog(spooler_);
  EXPECT_EQ(message, "");
  // Each printout is its own job, handed over when it ends, not when the program does.
  ASSERT_TRUE(SpoolerWaitForJobs(spooler_, 1, 10000)) << SpoolerLog(spooler_);
  EXPECT_EQ(SpoolerCapturedBytes(spooler_), first);

  PrinterBeginJob();
  PrinterWrite(second);
  ASSERT_TRUE(PrinterEndJob(message)) << message << SpoolerLog(spooler_);
  ASSERT_TRUE(SpoolerWaitForJobs(spooler_, 2, 10000)) << SpoolerLog(spooler_);
  EXPECT_EQ(SpoolerCapturedBytes(spooler_), first + second);
}

TEST_F(PrinterTest, NoDestinationFailsWithWhatLpSaid) {
  StartSpooler(false);
  // What lp itself says about this server, run by hand.
  const char* const lp[] = {"lp", "-s", "-o", "raw", "-t", "typetest", nullptr};
  std::string said;
  ASSERT_NE(SpoolerRunProgram(lp, said), 0);
  const std::string firstLine = said.substr(0, said.find('\n'));
  ASSERT_NE(firstLine, "");

  PrinterBeginJob();
  PrinterWrite("\r\nnobody will read this\r\n");
  std::string message;
  EXPECT_FALSE(PrinterEndJob(message));
  EXPECT_EQ(message, firstLine);
}

TEST_F(PrinterTest, ServerGoneBetweenPrintoutsFailsOnlyTheSecond) {
  StartSpooler(true);
  std::string message;
  PrinterBeginJob();
  PrinterWrite("\r\nfirst\r\n");
  ASSERT_TRUE(PrinterEndJob(message)) << message;
  ASSERT_TRUE(SpoolerWaitForJobs(spooler_, 1, 10000)) << SpoolerLog(spooler_);

  SpoolerStop(spooler_);
  PrinterBeginJob();
  PrinterWrite("\r\nsecond\r\n");
  EXPECT_FALSE(PrinterEndJob(message));
  EXPECT_EQ(message.rfind("lp: ", 0), 0u) << message;
  EXPECT_EQ(SpoolerCapturedBytes(spooler_), "\r\nfirst\r\n");
}

TEST_F(PrinterTest, LpGetsTheFixedArgumentsAndEveryByte) {
  InstallFakeLp("printf '%s|' \"$@\" >\"$dir/args\"\ncat >\"$dir/job\"");
  PrinterBeginJob();
  PrinterWrite(AllByteValues());
  std::string message;
  ASSERT_TRUE(PrinterEndJob(message)) << message;
  EXPECT_EQ(FakeFile("args"), "-s|-o|raw|-t|typetest|");
  EXPECT_EQ(FakeFile("job"), AllByteValues());
}

TEST_F(PrinterTest, TalkativeLpIsReadWhileItIsFed) {
  // An lp that says a megabyte before it reads fills its output pipe; if that pipe were not
  // drained while we feed it, both sides would wait for ever. The alarm turns a hang into a
  // failure.
  InstallFakeLp("head -c 1048576 /dev/zero | tr '\\0' 'x' >&2\ncat >\"$dir/job\"");
  alarm(120);
  std::string printout;
  for (int i = 0; i < 4096; ++i) printout += AllByteValues();
  PrinterBeginJob();
  for (std::size_t at = 0; at < printout.size(); at += 1000)
    PrinterWrite(printout.substr(at, 1000));
  std::string message;
  EXPECT_TRUE(PrinterEndJob(message)) << message;
  alarm(0);
  EXPECT_EQ(FakeFile("job"), printout);
}

TEST_F(PrinterTest, FailingLpGivesItsFirstLineOrOurReason) {
  struct Row {
    const char* name;
    const char* body;
    std::size_t bytes;  // how much the printout holds
    const char* message;
  };
  const Row rows[] = {
      {"refuses after reading, first non-empty line taken",
       "cat >/dev/null\nprintf '\\n  \\nlp: Error - queue Q is not accepting jobs.\\r\\nmore\\n' "
       ">&2\n"
       "exit 1",
       100, "lp: Error - queue Q is not accepting jobs."},
      {"said something on standard output", "cat >/dev/null\necho 'lp: no such queue'\nexit 1", 100,
       "lp: no such queue"},
      // With SIGPIPE ignored the writes into the closed pipe fail instead of ending the program.
      {"gone before reading a large printout", "echo 'lp: gone' >&2\nexit 1", 1 << 20, "lp: gone"},
      {"silent failure", "cat >/dev/null\nexit 2", 100, "lp ended with exit status 2"},
      {"killed", "kill -9 $$", 100, "lp was ended by signal 9"},
      {"said something but exited 0 after refusing to read",
       "echo 'lp: warning' >&2\nexec 0<&-\nsleep 0.2\nexit 0", 1 << 20, "lp: warning"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    InstallFakeLp(row.body);
    PrinterBeginJob();
    PrinterWrite(std::string(row.bytes, 'x'));
    std::string message;
    EXPECT_FALSE(PrinterEndJob(message));
    EXPECT_EQ(message, row.message);
    TearDown();
    SetUp();
  }
}

TEST_F(PrinterTest, LpThatCannotBeStartedIsNamedWithTheReason) {
  char pattern[] = "/tmp/typetest-no-lp-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  fakeDirectory_ = pattern;
  setenv("PATH", pattern, 1);
  PrinterBeginJob();
  PrinterWrite("\r\nlost\r\n");
  std::string message;
  EXPECT_FALSE(PrinterEndJob(message));
  EXPECT_EQ(message, "cannot run lp: No such file or directory");

  // The next printout tries again rather than remembering the failure.
  TearDown();
  SetUp();
  InstallFakeLp("cat >\"$dir/job\"");
  PrinterBeginJob();
  PrinterWrite("again");
  EXPECT_TRUE(PrinterEndJob(message)) << message;
  EXPECT_EQ(FakeFile("job"), "again");
}

}  // namespace
