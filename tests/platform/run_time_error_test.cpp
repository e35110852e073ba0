/*
 * Checks how an errno value becomes a run-time error number, and how such an error ends the
 * program. The mapping is a plain function call, tested from a table. The ending needs a child
 * process for each case, because RunTimeError does not return. An exit handler in the child writes
 * the screen model to standard error, where the parent matches it along with the exit code.
 */
#include "platform/run_time_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.h"
#include "platform/text_console.h"
#include "screen_on_exit.h"

namespace {

TEST(RunTimeErrorNumberFor, FollowsTheDosNumbers) {
  struct Row {
    int error;
    bool writing;
    int expected;
  };
  // The direction decides only for some errors: EIO is 100 when reading and 101 when writing, but
  // ENOENT is 2 both ways.
  const Row rows[] = {
      {ENOENT, false, 2},  {ENOENT, true, 2},    {ENOTDIR, true, 3},   {ENAMETOOLONG, true, 3},
      {EMFILE, false, 4},  {ENFILE, true, 4},    {EACCES, true, 5},    {EPERM, true, 5},
      {EISDIR, false, 5},  {EISDIR, true, 5},    {ENOSPC, true, 101},  {EFBIG, true, 101},
      {EDQUOT, true, 101}, {EROFS, true, 150},   {ENOMEM, false, 203}, {EIO, false, 100},
      {EIO, true, 101},    {EINVAL, false, 100}, {EBADF, true, 101},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(strerrorname_np(row.error)) + (row.writing ? " writing" : " reading"));
    EXPECT_EQ(RunTimeErrorNumberFor(row.error, row.writing), row.expected);
  }
}

TEST(RunTimeErrorDeathTest, ReportsAtTheCursorEndsTheLineAndExitsWithTheNumber) {
  struct Row {
    int number;
    const char* place;
    int row;  // the cursor stands after "Saving... " on this row when the error comes
    const char* expected;
  };
  const Row rows[] = {
      {101, "SaveResults", 12,
       "row 12: \\[Saving... Runtime error 101 at SaveResults\\.\\]\ncursor 1,13\n"},
      // On the bottom row the line end scrolls, so the report ends up one row higher.
      {2, "LoadQuestions", 25,
       "row 24: \\[Saving... Runtime error 2 at LoadQuestions\\.\\]\ncursor 1,25\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.place);
    // The handler must be registered before RunTimeError exits, or the parent would have no screen
    // text to match.
    EXPECT_EXIT(
        {
          ConsoleResetForTest();
          ShowScreenOnExit();
          ConsoleGotoXY(1, row.row);
          ConsoleWriteText("Saving... ");
          RunTimeError(row.number, row.place);
        },
        ::testing::ExitedWithCode(row.number), row.expected);
  }
}

}  // namespace
