/*
 * Checks that PaintDifference sends the bytes that bring a terminal from one Screen to another,
 * and no more than needed. Small edits are compared with the exact bytes expected. Larger ones go
 * through FakeTerminal, which applies the bytes to its own cells, and ExpectShows then compares
 * these with the model. FakeTerminal also counts glyphs, moves and colour sequences, which the
 * random test holds against the figures CountChanges works out from the two models. There one
 * terminal lives through all the steps, so an error in one paint shows in the comparison after it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace {

// An 80x25 terminal with autowrap off that knows only what the painter may send: cursor moves,
// colour sequences, bells and UTF-8 text. Anything else, a raw control byte above all, fails
// the test. It counts what it was sent, so a test can see the painter's economy.
struct FakeTerminal {
  // A fresh cell holds a glyph and colours that the first test's screen never combines, so a cell
  // left out by the full paint fails the comparison.
  struct Cell {
    char32_t glyph = U'?';
    int foreground = 3;
    int background = 5;
  };
  // Indexed from zero with the row first, while `row` and `column` count from 1 as in the
  // terminal's own sequences.
  Cell cells[kScreenRows][kScreenColumns];
  int column = 40;
  int row = 12;
  // Left over from whatever ran before: the painter must not count on it.
  int foreground = 3;
  int background = 5;
  int bells = 0;
  int glyphs = 0;
  int moves = 0;
  int colourSequences = 0;

  // Takes one parameter of a colour sequence. 30 to 37 give colours 0 to 7 and 90 to 97 give 8 to
  // 15, so 97 is 15. 0, 39 and 49 go back to the start-up colour. Bright backgrounds are not
  // accepted.
  void Colour(int parameter) {
    if (parameter == 0) {
      foreground = background = kStartupColour;
    } else if (parameter >= 30 && parameter <= 37) {
      foreground = parameter - 30;
    } else if (parameter >= 90 && parameter <= 97) {
      foreground = parameter - 90 + 8;
    } else if (parameter == 39) {
      foreground = kStartupColour;
    } else if (parameter >= 40 && parameter <= 47) {
      background = parameter - 40;
    } else if (parameter == 49) {
      background = kStartupColour;
    } else {
      ADD_FAILURE() << "unexpected SGR " << parameter;
    }
  }

  void Put(char32_t glyph) {
    ++glyphs;
    cells[row - 1][column - 1] = Cell{glyph, foreground, background};
    // With autowrap off the cursor stays on column 80, where a second glyph would overwrite the
    // first. The painter therefore has to send a move to reach the next row.
    if (column < kScreenColumns) ++column;
  }

  // Each call must be given whole sequences, as nothing is carried over to the next. A failed
  // ASSERT_ leaves only this function, with the remaining bytes not applied.
  void Apply(const std::string& bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences";
        std::size_t end = i + 2;
        while (end < bytes.size() &&
               ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
          ++end;
        }
        ASSERT_LT(end, bytes.size());
        // Starts with a single 0, so a sequence without digits reads as parameter 0. "0;39;49"
        // becomes {0, 39, 49}, each digit multiplying what came before by ten.
        std::vector<int> parameters{0};
        for (std::size_t k = i + 2; k < end; ++k) {
          if (bytes[k] == ';') {
            parameters.push_back(0);
          } else {
            parameters.back() = parameters.back() * 10 + (bytes[k] - '0');
          }
        }
        if (bytes[end] == 'H') {
          // Both numbers must be sent, the row first; the short form without them is refused.
          ASSERT_EQ(parameters.size(), 2u);
          row = parameters[0];
          column = parameters[1];
          // Put uses these as indices, so a position off the screen would write outside `cells`.
          ASSERT_TRUE(row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns);
          ++moves;
        } else if (bytes[end] == 'm') {
          for (const int parameter : parameters) Colour(parameter);
          // Counted once for each sequence, however many parameters it holds.
          ++colourSequences;
        } else {
          ADD_FAILURE() << "unexpected sequence final " << bytes[end];
        }
        i = end + 1;
      } else if (c == 0x07) {
        ++bells;
        ++i;
      } else if (c < 0x20 || c == 0x7f) {
        ADD_FAILURE() << "raw control byte " << int(c);
        ++i;
      } else if (c < 0x80) {
        Put(c);
        ++i;
      } else {
        // The lead byte gives the length and the top bits, and each later byte adds six more. For
        // E2 94 82 the length is 3, and the value goes from 2 to 0x94 to 0x2502.
        const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
        ASSERT_LE(i + length, bytes.size());
        char32_t cp = c & (length == 2 ? 0x1f : length == 3 ? 0x0f : 0x07);
        for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (bytes[i + k] & 0x3f);
        Put(cp);
        i += length;
      }
    }
  }
};

// Every cell, the colours and the cursor as the model has them.
void ExpectShows(const FakeTerminal& terminal, const Screen& screen) {
  // ASSERT_ stops at the first wrong cell, since one misplaced move could otherwise report up to
  // 2000 of them.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell& want = ScreenCellAt(screen, column, row);
      const FakeTerminal::Cell& got = terminal.cells[row - 1][column - 1];
      // The model holds CP437 bytes and the terminal Unicode glyphs, so the byte is converted
      // first.
      ASSERT_EQ(got.glyph, Cp437ToUnicode(want.character)) << column << "," << row;
      ASSERT_EQ(got.foreground, want.foreground) << column << "," << row;
      ASSERT_EQ(got.background, want.background) << column << "," << row;
    }
  }
  EXPECT_EQ(terminal.column, screen.cursorColumn);
  EXPECT_EQ(terminal.row, screen.cursorRow);
}

// Makes both sides of a comparison readable: ESC prints as \e, and the UTF-8 bytes of e acute as
// \xc3\xa9.
std::string Escaped(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "\\e";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Sets the colours for what is written or cleared next; cells already on the screen keep theirs.
void Normal(Screen& screen) {
  ScreenSetBackground(screen, kBlack);
  ScreenSetForeground(screen, kLightGrey);
}

void Highlighted(Screen& screen) {
  ScreenSetBackground(screen, kLightGrey);
  ScreenSetForeground(screen, kBlack);
}

TEST(PaintDifference, AFullPaintShowsEveryCellWhateverTheTerminalShowed) {
  Screen screen;
  // Every byte, in four colourings: start-up, normal, highlighted and a bright foreground.
  for (int byte = 0; byte < 256; ++byte) {
    // Starts a new row at bytes 0, 64, 128 and 192, that is rows 2 to 5.
    if (byte % 64 == 0) ScreenMoveCursor(screen, 1, 2 + byte / 64);
    if (byte == 64) Normal(screen);
    if (byte == 128) Highlighted(screen);
    if (byte == 192) ScreenSetForeground(screen, 14);
    // Through the cells, not ScreenWriteChar: the control bytes are to be shown, not acted on.
    ScreenCellAt(screen, screen.cursorColumn, screen.cursorRow) =
        ScreenCell{static_cast<std::uint8_t>(byte), screen.foreground, screen.background};
    // Moved by hand, which is enough here: 64 bytes from column 1 end at column 65, short of the
    // edge.
    ++screen.cursorColumn;
  }
  ScreenMoveCursor(screen, 33, 17);

  FakeTerminal terminal;
  std::string out;
  // Both screens are the same, so there is no difference to send and everything that comes out is
  // due to the `true`.
  PaintDifference(screen, screen, true, out);
  terminal.Apply(out);
  ExpectShows(terminal, screen);
  // Blanks are written as glyphs too, all 2000 cells of them, not left to an erase sequence.
  EXPECT_EQ(terminal.glyphs, kScreenColumns * kScreenRows);
  // One move per row and one for the cursor: the whole 80x25 area from the top left.
  EXPECT_EQ(terminal.moves, kScreenRows + 1);
  EXPECT_EQ(out.substr(0, 6), "\x1b[1;1H");
}

TEST(PaintDifference, SendsOnlyWhatChanged) {
  struct Row {
    const char* name;
    std::function<void(Screen&)> change;
    std::string bytes;
  };
  // Each change is made to a fresh screen with its cursor at 1,1, which is why many rows end with
  // a move back there. The first colour sequence opens with 0 because the terminal's colours are
  // not known. Later ones send only the changed part: before "e" just 37, as background 47 is
  // still in force.
  const Row rows[] = {
      {"nothing", [](Screen&) {}, ""},
      {"the cursor alone", [](Screen& s) { ScreenMoveCursor(s, 10, 5); }, "\x1b[5;10H"},
      {"one cell, cursor back where it was",
       [](Screen& s) { ScreenCellAt(s, 5, 3).character = 'X'; },
       "\x1b[3;5H\x1b[0;39;49mX\x1b[1;1H"},
      {"a run: one move, one colour sequence, the cursor already there",
       [](Screen& s) {
         ScreenMoveCursor(s, 5, 3);
         ScreenWriteText(s, "abc");
       },
       "\x1b[3;5H\x1b[0;39;49mabc"},
      {"two runs on a row: a move for each",
       [](Screen& s) {
         ScreenCellAt(s, 5, 3).character = 'X';
         ScreenCellAt(s, 9, 3).character = 'Y';
       },
       "\x1b[3;5H\x1b[0;39;49mX\x1b[3;9HY\x1b[1;1H"},
      {"colours only where they change, and only the part that changes",
       [](Screen& s) {
         ScreenMoveCursor(s, 1, 2);
         Normal(s);
         ScreenWriteText(s, "ab");
         Highlighted(s);
         ScreenWriteText(s, "cd");
         ScreenSetForeground(s, kLightGrey);
         ScreenWriteText(s, "e");
       },
       "\x1b[2;1H\x1b[0;37;40mab\x1b[30;47mcd\x1b[37me"},
      {"a blank in new colours is written, not erased",
       [](Screen& s) {
         Normal(s);
         ScreenMoveCursor(s, 79, 4);
         ScreenClearToEndOfLine(s);
       },
       "\x1b[4;79H\x1b[0;37;40m  \x1b[4;79H"},
      {"bright foregrounds",
       [](Screen& s) {
         ScreenSetForeground(s, 15);
         ScreenSetBackground(s, 1);
         ScreenWriteText(s, "z");
       },
       "\x1b[0;97;41mz"},  // the cursor is already on the cell
      {"the last column, then the cursor placed again after the wrap",
       [](Screen& s) {
         ScreenMoveCursor(s, 80, 3);
         ScreenWriteText(s, "x");
       },
       "\x1b[3;80H\x1b[0;39;49mx\x1b[4;1H"},
      {"a cell changed on the last column and the next row's first",
       [](Screen& s) {
         ScreenCellAt(s, 80, 3).character = 'x';
         ScreenCellAt(s, 1, 4).character = 'y';
       },
       "\x1b[3;80H\x1b[0;39;49mx\x1b[4;1Hy\x1b[1;1H"},
      {"bells as BEL bytes", [](Screen& s) { ScreenWriteText(s, "\a\a"); }, "\a\a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Screen painted;
    // Both screens start equal and only `wanted` is edited, so the output comes from the edit
    // alone.
    Screen wanted = painted;
    row.change(wanted);
    std::string out;
    PaintDifference(painted, wanted, false, out);
    EXPECT_EQ(Escaped(out), Escaped(row.bytes));
  }
}

TEST(PaintDifference, ShowsCp437AsUtf8) {
  struct Row {
    std::uint8_t byte;
    const char* utf8;
  };
  // The control codes have glyphs of their own, and those must be sent: 0x1b as a left arrow,
  // since the raw byte would start a sequence. 0x00 is sent as a space.
  const Row rows[] = {
      {0x00, " "},      {0x01, "\u263a"}, {0x07, "\u2022"}, {0x08, "\u25d8"}, {0x0a, "\u25d9"},
      {0x0d, "\u266a"}, {0x1b, "\u2190"}, {0x1f, "\u25bc"}, {'A', "A"},       {0x7f, "\u2302"},
      {0x82, "\u00e9"}, {0x9e, "\u20a7"}, {0xb3, "\u2502"}, {0xc9, "\u2554"}, {0xdb, "\u2588"},
      {0xe1, "\u00df"}, {0xe6, "\u00b5"}, {0xfe, "\u25a0"}, {0xff, "\u00a0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.byte));
    Screen painted;
    // No row expects 'q', so the cell differs in every row and something is always sent. The
    // cursor is already on it, hence no move before the colours.
    ScreenCellAt(painted, 1, 1).character = 'q';
    Screen wanted = painted;
    ScreenCellAt(wanted, 1, 1).character = row.byte;
    std::string out;
    PaintDifference(painted, wanted, false, out);
    EXPECT_EQ(Escaped(out), Escaped(std::string("\x1b[0;39;49m") + row.utf8 + "\x1b[1;1H"));
  }
}

// Runs of changed cells, row by row, and the colour changes among them: what an economical
// painter spends its cursor moves and colour sequences on.
void CountChanges(const Screen& painted, const Screen& wanted, int& cells, int& runs,
                  int& colourChanges) {
  // The colour is compared with that of the last changed cell, even across rows, and the first
  // changed cell always counts as a change. Two cells changed at columns 5 and 9 of a row, in one
  // colouring, give 2 cells, 2 runs and 1 colour change.
  cells = runs = colourChanges = 0;
  bool haveColour = false;
  int foreground = 0;
  int background = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    // A run ends with its row, since reaching the next row takes a move.
    bool inRun = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell& cell = ScreenCellAt(wanted, column, row);
      if (cell == ScreenCellAt(painted, column, row)) {
        inRun = false;
        continue;
      }
      ++cells;
      if (!inRun) ++runs;
      inRun = true;
      if (!haveColour || cell.foreground != foreground || cell.background != background) {
        ++colourChanges;
        haveColour = true;
        foreground = cell.foreground;
        background = cell.background;
      }
    }
  }
}

TEST(PaintDifference, KeepsTheTerminalInStepWithTheModelThroughRandomEdits) {
  // The fixed seed repeats the same edits from run to run, so a failing step can be played again.
  std::mt19937 random(20240601);
  auto pick = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Screen model;
  Screen painted = model;
  FakeTerminal terminal;
  std::string out;
  // The full paint is needed first: the terminal starts with other contents, and the later paints
  // send only differences.
  PaintDifference(painted, model, true, out);
  terminal.Apply(out);

  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Several edits pile up before each paint, so some overwrite or undo earlier ones and only the
    // net result may be sent.
    const int edits = pick(1, 6);
    for (int e = 0; e < edits; ++e) {
      switch (pick(0, 9)) {
        case 0: ScreenMoveCursor(model, pick(1, 80), pick(1, 25)); break;
        case 1: Normal(model); break;
        case 2: Highlighted(model); break;
        case 3: ScreenSetForeground(model, pick(0, 15)); break;
        case 4: ScreenClearToEndOfLine(model); break;
        case 5:
          // Clears the screen in about one edit in a hundred, so that text has time to build up in
          // between.
          if (pick(0, 9) == 0) ScreenClear(model);
          break;
        // Four picks in ten write text. At up to 120 characters it can run past the end of an
        // 80-column row, and its bytes include the control codes.
        default: {
          std::string text;
          const int length = pick(1, 120);
          for (int i = 0; i < length; ++i) text += static_cast<char>(pick(0, 255));
          ScreenWriteText(model, text);
        }
      }
    }
    int cells = 0;
    int runs = 0;
    int colourChanges = 0;
    CountChanges(painted, model, cells, runs, colourChanges);
    // The terminal's counters keep growing, so a copy is taken to find what this one paint added.
    FakeTerminal before = terminal;
    out.clear();
    PaintDifference(painted, model, false, out);
    terminal.Apply(out);
    ExpectShows(terminal, model);
    // Equality means that each changed cell is sent once and no unchanged cell is sent again.
    EXPECT_EQ(terminal.glyphs - before.glyphs, cells);
    // One move for each run and one to place the cursor is the ceiling; fewer are needed when the
    // cursor already stands where it should.
    EXPECT_LE(terminal.moves - before.moves, runs + 1);
    EXPECT_EQ(terminal.colourSequences - before.colourSequences, colourChanges);
    // `bellCount` grows with the model, so only the bells rung since the last paint are due.
    EXPECT_EQ(terminal.bells - before.bells, model.bellCount - painted.bellCount);
    // What was just painted is the base for the next difference; without this, the next paint
    // would be worked out from a screen the terminal no longer shows.
    painted = model;
  }
}

}  // namespace
