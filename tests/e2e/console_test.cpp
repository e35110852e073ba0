// The console and the prompt line through a real terminal: console_probe in a pty, its output
// read back through libvterm. What is checked is what a person would see.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_session.h"

namespace {

const std::string kPrintQuestion = "Would you like this result printed out?";
const std::string kNameQuestion = "Please enter your name: ";

// One probe run in a fresh working directory, where its log lands.
struct ProbeRun {
  TemporaryDirectory directory;
  PtySession session;
};

bool StartProbe(ProbeRun& run, const std::vector<std::string>& steps, int columns = 80,
                int rows = 25) {
  PtyOptions options;
  options.argv = {CONSOLE_PROBE};
  options.argv.insert(options.argv.end(), steps.begin(), steps.end());
  options.workingDirectory = run.directory.path;
  options.columns = columns;
  options.rows = rows;
  return PtyStart(run.session, options) && PtySync(run.session);
}

// Types keys and waits until the probe has taken them and waits again (or has ended).
bool Type(ProbeRun& run, std::string_view keys) {
  PtyWrite(run.session, keys);
  return PtySync(run.session);
}

std::string Log(const ProbeRun& run) { return ReadWholeFile(run.directory.path + "/probe.log"); }

std::string Dump(const ProbeRun& run) { return PtyScreenDump(run.session); }

// After the end: the terminal has the modes it had before the probe, autowrap and the cursor
// are on, no alternate screen, and the colours are reset for what comes next. It writes on the
// screen, so it comes last.
void ExpectTerminalGivenBack(ProbeRun& run) {
  PtySession& session = run.session;
  EXPECT_EQ(PtyTerminalModes(session), session.modesAtStart);
  EXPECT_TRUE(PtyAutowrapOn(session)) << Dump(run);
  EXPECT_TRUE(session.cursorVisible) << Dump(run);
  EXPECT_FALSE(session.alternateScreen) << Dump(run);
  const PtyPosition at = PtyCursor(session);
  PtyEmulate(session, "#");
  EXPECT_EQ(PtyCellColours(session, at.column, at.row), PtyColours{})
      << "text written after the end is not in the default colours\n"
      << Dump(run);
}

// The steps that put one question on row 19 in the normal colours, then wait for a key, so the
// screen can be read before the probe ends.
std::vector<std::string> YesNoOnRow19(const std::string& prompt) {
  return {"clear", "normal", "goto", "1", "19", "save", "prompt", prompt, "yesno", "key"};
}

std::vector<std::string> LineOnRow19(const std::string& prompt) {
  return {"clear", "normal", "goto", "1", "19", "save", "prompt", prompt, "line", "key"};
}

// Starts the probe on `steps`, types `keys` and waits: the table tests' one row.
bool RunProbe(ProbeRun& run, const std::vector<std::string>& steps, std::string_view keys) {
  return StartProbe(run, steps) && Type(run, keys);
}

TEST(PromptLine, YesNoQuestionIsHighlightedWithTheKeyEchoedInItsLastCell) {
  ProbeRun run;
  ASSERT_TRUE(StartProbe(run, YesNoOnRow19(kPrintQuestion)));
  // Waiting: the cursor sits on the second trailing blank, where the key will be echoed.
  EXPECT_TRUE(PtyRowIs(run.session, 19, "      Would you like this result printed out? (Y/N)"));
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{53, 19})) << Dump(run);
  EXPECT_EQ(PtyColourRuns(run.session, 19), "1-5 7/0, 6-53 0/7, 54-80 7/0") << Dump(run);

  ASSERT_TRUE(Type(run, "n"));
  EXPECT_TRUE(PtyRowIs(run.session, 19, "      Would you like this result printed out? (Y/N) N"));
  EXPECT_EQ(PtyCellText(run.session, 53, 19, 1), "N");
  EXPECT_EQ(PtyColourRuns(run.session, 19), "1-5 7/0, 6-53 0/7, 54-80 7/0") << Dump(run);
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{54, 19})) << Dump(run);
  EXPECT_EQ(Log(run), "yesno no key=4E cursor=54,19\n");
}

TEST(PromptLine, HighlightedBlockRunsFromColumn6To14PlusThePromptLength) {
  struct Row {
    std::string prompt;
    std::string shown;  // row 19 after the answer "y"
    std::string highlighted;
    int cursorAfter;
  };
  const Row rows[] = {
      {kPrintQuestion, "      Would you like this result printed out? (Y/N) Y", "6-53", 54},
      {"Same name as last time?", "      Same name as last time? (Y/N) Y", "6-37", 38},
      // The backspace steps back onto the blank after the question mark, so this shows exactly
      // like "Ready to start?".
      {"Ready to start? \\b", "      Ready to start? (Y/N) Y", "6-29", 30},
      {"", "       (Y/N) Y", "6-14", 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prompt);
    ProbeRun run;
    ASSERT_TRUE(RunProbe(run, YesNoOnRow19(row.prompt), "y"));
    EXPECT_TRUE(PtyRowIs(run.session, 19, row.shown));
    EXPECT_EQ(PtyHighlightedRuns(run.session, 19), row.highlighted) << Dump(run);
    EXPECT_EQ(PtyCursor(run.session), (PtyPosition{row.cursorAfter, 19})) << Dump(run);
  }
}

TEST(PromptLine, FirstQuestionBeforeAnyHighlightKeepsTheTerminalsColoursAround) {
  // No HighlightOff first: the indent and the cleared rest of the row keep the start-up colours;
  // after the question the normal colours are in force.
  ProbeRun run;
  ASSERT_TRUE(RunProbe(
      run,
      {"clear", "goto", "1", "19", "save", "prompt", kPrintQuestion, "yesno", "write", "X", "key"},
      "n"));
  EXPECT_TRUE(PtyRowIs(run.session, 19, "      Would you like this result printed out? (Y/N) NX"));
  EXPECT_EQ(PtyColourRuns(run.session, 19), "1-5 d/d, 6-53 0/7, 54 7/0, 55-80 d/d") << Dump(run);
}

TEST(PromptLine, TheFirstKeyDecidesAYesNoQuestionAndIsEchoedAsItActs) {
  struct Row {
    const char* name;
    std::string keys;
    std::string logged;
    std::string echoCell;  // column 53 of row 19
    PtyPosition cursor;
    int bells;
  };
  const Row rows[] = {
      {"y", "y", "yesno yes key=59 cursor=54,19", "Y", {54, 19}, 0},
      {"Y", "Y", "yesno yes key=59 cursor=54,19", "Y", {54, 19}, 0},
      {"n", "n", "yesno no key=4E cursor=54,19", "N", {54, 19}, 0},
      {"N", "N", "yesno no key=4E cursor=54,19", "N", {54, 19}, 0},
      {"a", "a", "yesno no key=41 cursor=54,19", "A", {54, 19}, 0},
      {"blank", " ", "yesno no key=20 cursor=54,19", " ", {54, 19}, 0},
      // Letters above the ASCII range are not upper-cased; é is CP437 82h.
      {"e acute", "\xC3\xA9", "yesno no key=82 cursor=54,19", "\xC3\xA9", {54, 19}, 0},
      // Control keys take their console effect, or show as their glyphs.
      {"Esc", "\x1b", "yesno no key=1B cursor=54,19", "\xE2\x86\x90", {54, 19}, 0},
      {"Tab", "\t", "yesno no key=09 cursor=54,19", "\xE2\x97\x8B", {54, 19}, 0},
      {"Enter", "\r", "yesno no key=0D cursor=1,19", "", {1, 19}, 0},
      {"Backspace (DEL)", "\x7f", "yesno no key=08 cursor=52,19", "", {52, 19}, 0},
      {"Backspace (BS)", "\b", "yesno no key=08 cursor=52,19", "", {52, 19}, 0},
      {"Ctrl-J", "\n", "yesno no key=0A cursor=53,20", "", {53, 20}, 0},
      {"Ctrl-G", "\a", "yesno no key=07 cursor=53,19", "", {53, 19}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeRun run;
    ASSERT_TRUE(RunProbe(run, YesNoOnRow19(kPrintQuestion), row.keys));
    EXPECT_EQ(Log(run), row.logged + "\n");
    EXPECT_TRUE(PtyRowIs(run.session, 19,
                         "      Would you like this result printed out? (Y/N) " + row.echoCell));
    EXPECT_EQ(PtyCursor(run.session), row.cursor) << Dump(run);
    EXPECT_EQ(run.session.bells, row.bells);
    // One key, one answer: the probe now waits for its closing key.
    EXPECT_EQ(PtyStatusText(run.session), "running");
  }
}

TEST(PromptLine, SpecialKeyAnswersNoAndItsScanCodeAnswersTheNextQuestion) {
  struct Row {
    const char* name;
    std::string keys;
    std::string scanCode;  // hex
    std::string echo;      // the scan code's character, echoed by the second question
  };
  const Row rows[] = {
      {"Up", "\x1b[A", "48", "H"},
      {"F1 (SS3)", "\x1bOP", "3B", ";"},
      {"Delete", "\x1b[3~", "53", "S"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeRun run;
    ASSERT_TRUE(RunProbe(run,
                         {"clear", "normal", "goto", "1", "10", "save", "prompt", "First", "yesno",
                          "goto", "1", "12", "save", "prompt", "Second", "yesno", "key"},
                         row.keys));
    EXPECT_EQ(Log(run),
              "yesno no key=00 cursor=20,10\nyesno no key=" + row.scanCode + " cursor=21,12\n");
    // The zero is echoed as an empty cell, still inside the highlighted block.
    EXPECT_TRUE(PtyRowIs(run.session, 10, "      First (Y/N)"));
    EXPECT_EQ(PtyHighlightedRuns(run.session, 10), "6-19") << Dump(run);
    EXPECT_TRUE(PtyRowIs(run.session, 12, "      Second (Y/N) " + row.echo));
    EXPECT_EQ(PtyStatusText(run.session), "running");
  }
}

TEST(PromptLine, ScanCodeLeftOverAtALineQuestionIsDropped) {
  ProbeRun run;
  ASSERT_TRUE(RunProbe(run,
                       {"clear", "normal", "goto", "1", "10", "save", "prompt", "First", "yesno",
                        "goto", "1", "12", "save", "prompt", kNameQuestion, "line", "key"},
                       "\x1b[Aab\r"));
  EXPECT_EQ(Log(run), "yesno no key=00 cursor=20,10\nline length=2 text=ab cursor=1,13\n");
  EXPECT_TRUE(PtyRowIs(run.session, 12, "     Please enter your name: ab"));
}

TEST(PromptLine, KeysTypedAheadAnswerTheNextQuestions) {
  ProbeRun run;
  // All at once, while only the first question is on the screen.
  ASSERT_TRUE(
      RunProbe(run, {"clear", "normal", "goto", "1",    "10",     "save",        "prompt", "First",
                     "yesno", "goto",   "1",    "12",   "save",   "prompt",      "Second", "yesno",
                     "goto",  "1",      "14",   "save", "prompt", kNameQuestion, "line",   "key"},
               "nyAnn\r"));
  EXPECT_EQ(Log(run),
            "yesno no key=4E cursor=20,10\n"
            "yesno yes key=59 cursor=21,12\n"
            "line length=3 text=Ann cursor=1,15\n");
  EXPECT_TRUE(PtyRowIs(run.session, 14, "     Please enter your name: Ann"));
}

TEST(PromptLine, LineQuestionIsNotHighlightedAndEchoesAfterThePrompt) {
  ProbeRun run;
  ASSERT_TRUE(StartProbe(run, LineOnRow19(kNameQuestion)));
  EXPECT_TRUE(PtyRowIs(run.session, 19, "     Please enter your name:"));
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{30, 19})) << Dump(run);
  ASSERT_TRUE(Type(run, "Ann"));
  EXPECT_TRUE(PtyRowIs(run.session, 19, "     Please enter your name: Ann"));
  EXPECT_EQ(PtyColourRuns(run.session, 19), "1-80 7/0") << Dump(run);
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{33, 19})) << Dump(run);
  ASSERT_TRUE(Type(run, "\r"));
  EXPECT_EQ(Log(run), "line length=3 text=Ann cursor=1,20\n");
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{1, 20})) << Dump(run);
}

TEST(PromptLine, LineQuestionTakesPrintableKeysAndBackspaceOnly) {
  struct Row {
    const char* name;
    std::string keys;
    std::string logged;  // after "line "
    std::string shown;   // row 19
  };
  const Row rows[] = {
      {"Enter alone", "\r", "length=0 text= cursor=1,20", "     Please enter your name:"},
      {"Backspace (DEL) edits", "Anx\x7fn\r", "length=3 text=Ann cursor=1,20",
       "     Please enter your name: Ann"},
      {"Backspace (BS) edits", "Anx\bn\r", "length=3 text=Ann cursor=1,20",
       "     Please enter your name: Ann"},
      // Backspace on an empty line must not eat into the prompt.
      {"Backspace at the start",
       "\x7f\x7f"
       "Ann\r",
       "length=3 text=Ann cursor=1,20", "     Please enter your name: Ann"},
      {"control keys dropped",
       "A\tB\x01"
       "C\x02"
       "D\r",
       "length=4 text=ABCD cursor=1,20", "     Please enter your name: ABCD"},
      {"special keys dropped", "A\x1b[AB\x1b[3~C\x1bOPD\r", "length=4 text=ABCD cursor=1,20",
       "     Please enter your name: ABCD"},
      {"CP437 letter", "Jos\xC3\xA9\r", "length=4 text=Jos\\x82 cursor=1,20",
       "     Please enter your name: Jos\xC3\xA9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeRun run;
    ASSERT_TRUE(RunProbe(run, LineOnRow19(kNameQuestion), row.keys));
    EXPECT_EQ(Log(run), "line " + row.logged + "\n");
    EXPECT_TRUE(PtyRowIs(run.session, 19, row.shown));
    EXPECT_TRUE(PtyRowIs(run.session, 20, ""));
  }
}

std::string Digits(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

TEST(PromptLine, HundredCharacterLineKeepsEightyAndItsWrappedRowStaysAfterClearing) {
  ProbeRun run;
  ASSERT_TRUE(StartProbe(run, {"clear", "normal", "goto", "1", "19", "save", "prompt",
                               kNameQuestion, "line", "key", "clearprompt", "key"}));
  const std::string typed = Digits(100);
  ASSERT_TRUE(Type(run, typed));
  // Columns 30-80 take the first 51, the rest continues on the next row.
  EXPECT_TRUE(PtyRowIs(run.session, 19, "     Please enter your name: " + typed.substr(0, 51)));
  EXPECT_TRUE(PtyRowIs(run.session, 20, typed.substr(51)));
  ASSERT_TRUE(Type(run, "\r"));
  EXPECT_EQ(Log(run), "line length=80 text=" + typed.substr(0, 80) + " cursor=1,21\n");
  ASSERT_TRUE(Type(run, "k"));
  EXPECT_TRUE(PtyRowIs(run.session, 19, ""));
  EXPECT_TRUE(PtyRowIs(run.session, 20, typed.substr(51)));
}

TEST(PromptLine, BackspaceRemovesCharactersAcrossTheWrappedRow) {
  ProbeRun run;
  ASSERT_TRUE(StartProbe(run, LineOnRow19(kNameQuestion)));
  const std::string typed = Digits(52);
  ASSERT_TRUE(Type(run, typed));
  EXPECT_TRUE(PtyRowIs(run.session, 20, typed.substr(51)));
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{2, 20})) << Dump(run);
  ASSERT_TRUE(Type(run, "\x7f\x7f"));
  EXPECT_TRUE(PtyRowIs(run.session, 19, "     Please enter your name: " + typed.substr(0, 50)));
  EXPECT_TRUE(PtyRowIs(run.session, 20, ""));
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{80, 19})) << Dump(run);
  ASSERT_TRUE(Type(run, "x\r"));
  EXPECT_EQ(Log(run), "line length=51 text=" + typed.substr(0, 50) + "x cursor=1,21\n");
}

TEST(PromptLine, EnterOnTheBottomRowScrollsTheAnsweredQuestionUp) {
  ProbeRun run;
  ASSERT_TRUE(StartProbe(
      run, {"clear", "normal", "rows", "24", "save", "prompt", kNameQuestion, "line", "key"}));
  EXPECT_TRUE(PtyRowIs(run.session, 1, "Row 1"));
  EXPECT_TRUE(PtyRowIs(run.session, 25, "     Please enter your name:"));
  ASSERT_TRUE(Type(run, "Ann\r"));
  EXPECT_TRUE(PtyRowIs(run.session, 1, "Row 2"));
  EXPECT_TRUE(PtyRowIs(run.session, 23, "Row 24"));
  EXPECT_TRUE(PtyRowIs(run.session, 24, "     Please enter your name: Ann"));
  EXPECT_TRUE(PtyRowIs(run.session, 25, ""));
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{1, 25})) << Dump(run);
  EXPECT_EQ(Log(run), "line length=3 text=Ann cursor=1,25\n");
}

TEST(PromptLine, ClearPromptLineLeavesOtherRowsAlone) {
  ProbeRun run;
  ASSERT_TRUE(StartProbe(run, {"clear", "normal", "goto", "1", "18", "write", "A message above",
                               "lineend", "save", "write", "old question text", "lineend", "write",
                               "below", "clearprompt", "write", "new", "key"}));
  EXPECT_TRUE(PtyRowIs(run.session, 18, "A message above"));
  EXPECT_TRUE(PtyRowIs(run.session, 19, "new"));
  EXPECT_TRUE(PtyRowIs(run.session, 20, "below"));
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{4, 19})) << Dump(run);
}

TEST(ConsoleBreak, CaretCLineEndExit255AndTheTerminalGivenBack) {
  struct Row {
    const char* name;
    std::vector<std::string> steps;
    std::string typedFirst;  // typed and taken in before the break
    std::string keys;        // empty: SIGINT from outside instead
    std::string shown;
  };
  // At a yes/no question the cursor is on the echo cell, column 53.
  const Row rows[] = {
      {"Ctrl-C at a yes/no question", YesNoOnRow19(kPrintQuestion), "", "\x03",
       "      Would you like this result printed out? (Y/N) ^C"},
      {"SIGINT at a yes/no question", YesNoOnRow19(kPrintQuestion), "", "",
       "      Would you like this result printed out? (Y/N) ^C"},
      {"Ctrl-C in a typed line", LineOnRow19(kNameQuestion), "An", "\x03",
       "     Please enter your name: An^C"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeRun run;
    ASSERT_TRUE(StartProbe(run, row.steps));
    if (!row.typedFirst.empty()) {
      ASSERT_TRUE(Type(run, row.typedFirst));
    }
    if (row.keys.empty()) {
      PtySignal(run.session, SIGINT);
    } else {
      PtyWrite(run.session, row.keys);
    }
    ASSERT_TRUE(PtyWaitExit(run.session));
    EXPECT_EQ(PtyStatusText(run.session), "exit 255");
    EXPECT_TRUE(PtyRowIs(run.session, 19, row.shown));
    EXPECT_EQ(PtyCursor(run.session), (PtyPosition{1, 20})) << Dump(run);
    EXPECT_EQ(Log(run), "");
    ExpectTerminalGivenBack(run);
  }
}

TEST(ConsoleBreak, SignalsThatEndTheProgramGiveTheTerminalBack) {
  for (int signalNumber : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signalNumber));
    ProbeRun run;
    ASSERT_TRUE(StartProbe(run, YesNoOnRow19(kPrintQuestion)));
    PtySignal(run.session, signalNumber);
    ASSERT_TRUE(PtyWaitExit(run.session));
    EXPECT_EQ(PtyExitSignal(run.session), signalNumber) << PtyStatusText(run.session);
    // The screen stays as it was, the cursor where the question had it.
    EXPECT_TRUE(PtyRowIs(run.session, 19, "      Would you like this result printed out? (Y/N)"));
    EXPECT_EQ(PtyCursor(run.session), (PtyPosition{53, 19})) << Dump(run);
    ExpectTerminalGivenBack(run);
  }
}

TEST(ConsoleEnd, NormalEndLeavesTheFinalScreenAndTheCursorWhereTheyWere) {
  ProbeRun run;
  ASSERT_TRUE(RunProbe(
      run, {"clear", "normal", "goto", "1", "19", "save", "prompt", kPrintQuestion, "yesno"}, "y"));
  ASSERT_TRUE(PtyWaitExit(run.session));
  EXPECT_EQ(PtyStatusText(run.session), "exit 0");
  EXPECT_TRUE(PtyRowIs(run.session, 19, "      Would you like this result printed out? (Y/N) Y"));
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{54, 19})) << Dump(run);
  ExpectTerminalGivenBack(run);
}

// What the console writes, as the terminal shows it: the DOS rules of the model survive the
// painting (wrap without the terminal's own pending wrap, glyphs for control bytes, BEL acting).
TEST(ConsolePaint, WrittenTextShowsByTheDosRules) {
  struct Row {
    const char* name;
    std::string text;  // escapes decoded by the probe
    std::string row1;
    std::string row2;
    PtyPosition cursor;
    int bells;
  };
  const std::string eighty(80, 'x');
  const Row rows[] = {
      {"backspace moves left without erasing", "AB\\bC", "AC", "", {3, 1}, 0},
      {"backspace in column 1 stays", "\\bA", "A", "", {2, 1}, 0},
      {"carriage return", "abc\\rX", "Xbc", "", {2, 1}, 0},
      {"line feed goes down only", "a\\nb", "a", " b", {3, 2}, 0},
      {"wrap after column 80", eighty + "y", eighty, "y", {2, 2}, 0},
      {"full row leaves the cursor on the next row", eighty, eighty, "", {1, 2}, 0},
      {"bell sounds and shows nothing", "a\\a\\ab", "ab", "", {3, 1}, 2},
      {"control bytes as glyphs",
       "\\x01\\x02\\t\\x1b\\x7f",
       "\xE2\x98\xBA\xE2\x98\xBB"
       "\xE2\x97\x8B\xE2\x86\x90\xE2\x8C\x82",
       "",
       {6, 1},
       0},
      {"frame characters",
       "\\xC9\\xCD\\xBB\\xBA\\xC8\\xBC",
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xE2\x95\x91\xE2\x95\x9A\xE2\x95\x9D",
       "",
       {7, 1},
       0},
      {"FF shows as a no-break space",
       "a\\xFFb",
       "a\xC2\xA0"
       "b",
       "",
       {4, 1},
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeRun run;
    ASSERT_TRUE(StartProbe(run, {"clear", "write", row.text, "key"}));
    EXPECT_TRUE(PtyRowIs(run.session, 1, row.row1));
    EXPECT_TRUE(PtyRowIs(run.session, 2, row.row2));
    EXPECT_EQ(PtyCursor(run.session), row.cursor) << Dump(run);
    EXPECT_EQ(run.session.bells, row.bells);
  }
}

TEST(ConsolePaint, ScrollingAtTheBottomRowAlsoOnALargerTerminal) {
  for (PtyPosition size : {PtyPosition{80, 25}, PtyPosition{100, 30}}) {
    SCOPED_TRACE(std::to_string(size.column) + "x" + std::to_string(size.row));
    ProbeRun run;
    ASSERT_TRUE(StartProbe(run, {"clear", "normal", "rows", "30", "write", "end", "key"},
                           size.column, size.row));
    // The model scrolls at its row 25, whatever the terminal's own height.
    EXPECT_TRUE(PtyRowIs(run.session, 1, "Row 7"));
    EXPECT_TRUE(PtyRowIs(run.session, 24, "Row 30"));
    EXPECT_TRUE(PtyRowIs(run.session, 25, "end"));
    for (int extra = 26; extra <= size.row; ++extra) EXPECT_TRUE(PtyRowIs(run.session, extra, ""));
    for (int r = 1; r <= 25; ++r) {
      EXPECT_EQ(PtyCellText(run.session, 81, r, size.column - 80),
                std::string(size.column - 80, ' '))
          << "row " << r << "\n"
          << Dump(run);
    }
    EXPECT_EQ(PtyCursor(run.session), (PtyPosition{4, 25})) << Dump(run);
  }
}

TEST(ConsolePaint, FirstClearScreenCoversWhatTheTerminalShowedBefore) {
  TemporaryDirectory here;
  PtySession session;
  PtyOptions options;
  // A shell's leftovers on the terminal before the program starts.
  options.argv = {"/bin/sh",
                  "-c",
                  "printf 'leftover text %s\\r\\n' 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 "
                  "19 20 21 22 23 24 25 26; exec \"$0\" \"$@\"",
                  CONSOLE_PROBE,
                  "clear",
                  "write",
                  "Hello",
                  "key"};
  options.workingDirectory = here.path;
  ASSERT_TRUE(PtyStart(session, options) && PtySync(session));
  EXPECT_EQ(PtyScreenText(session), "Hello\n" + std::string(24, '\n')) << PtyScreenDump(session);
  EXPECT_EQ(PtyCursor(session), (PtyPosition{6, 1})) << PtyScreenDump(session);
}

TEST(ConsoleSize, SmallTerminalShowsTheNoticeUntilItIsLargeEnough) {
  ProbeRun run;
  const std::vector<std::string> steps = {"clear", "normal", "write", "Hello",  "goto",
                                          "1",     "19",     "save",  "prompt", kPrintQuestion,
                                          "yesno", "key"};
  ASSERT_TRUE(StartProbe(run, steps, 80, 24));
  // A plain notice of the size needed and the size there is; none of the program's screen.
  std::string notice = PtyScreenText(run.session);
  EXPECT_EQ(notice.find("Hello"), std::string::npos) << Dump(run);
  EXPECT_NE(notice.find("80"), std::string::npos) << Dump(run);
  EXPECT_NE(notice.find("25"), std::string::npos) << Dump(run);
  EXPECT_NE(notice.find("24"), std::string::npos) << Dump(run);

  PtyResize(run.session, 80, 25);
  ASSERT_TRUE(PtySync(run.session));
  EXPECT_TRUE(PtyRowIs(run.session, 1, "Hello"));
  for (int r = 2; r <= 18; ++r) EXPECT_TRUE(PtyRowIs(run.session, r, ""));
  EXPECT_TRUE(PtyRowIs(run.session, 19, "      Would you like this result printed out? (Y/N)"));
  EXPECT_EQ(PtyColourRuns(run.session, 19), "1-5 7/0, 6-53 0/7, 54-80 7/0") << Dump(run);
  EXPECT_EQ(PtyCursor(run.session), (PtyPosition{53, 19})) << Dump(run);

  // Too narrow in the middle of the question, then wide enough again: all of it back.
  PtyResize(run.session, 79, 25);
  ASSERT_TRUE(PtySync(run.session));
  EXPECT_EQ(PtyScreenText(run.session).find("Hello"), std::string::npos) << Dump(run);
  PtyResize(run.session, 80, 25);
  ASSERT_TRUE(PtySync(run.session));
  EXPECT_TRUE(PtyRowIs(run.session, 1, "Hello"));
  EXPECT_TRUE(PtyRowIs(run.session, 19, "      Would you like this result printed out? (Y/N)"));
  EXPECT_EQ(PtyColourRuns(run.session, 19), "1-5 7/0, 6-53 0/7, 54-80 7/0") << Dump(run);

  ASSERT_TRUE(Type(run, "y"));
  EXPECT_EQ(Log(run), "yesno yes key=59 cursor=54,19\n");
}

// Without a controlling terminal the program cannot work; it must say so, not hang or crash.
TEST(ConsoleStart, NoControllingTerminalGivesAMessageAndAFailingExit) {
  TemporaryDirectory here;
  int errPipe[2];
  ASSERT_EQ(pipe(errPipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setsid();  // a new session has no controlling terminal
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(errPipe[1], 2);
    close(errPipe[0]);
    if (chdir(here.path.c_str()) != 0) _exit(126);
    execl(CONSOLE_PROBE, CONSOLE_PROBE, "yesno", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errPipe[1]);
  std::string message;
  pollfd p{errPipe[0], POLLIN, 0};
  char buffer[512];
  // The pipe closes when the probe ends; ten seconds is far more than it needs.
  while (poll(&p, 1, 10000) > 0) {
    const ssize_t n = read(errPipe[0], buffer, sizeof buffer);
    if (n <= 0) break;
    message.append(buffer, static_cast<std::size_t>(n));
  }
  close(errPipe[0]);
  int status = 0;
  bool ended = false;
  for (int tries = 0; tries < 1000 && !ended; ++tries) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the probe did not end without a terminal";
  }
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_FALSE(message.empty());
}

}  // namespace
