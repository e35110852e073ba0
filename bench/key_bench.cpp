// Key to screen and bytes per item, over whole passes of the test taken with a name.
//
//   key_bench PROGRAM FLOOR_ECHO QUESTION_FILE PASSES
//
// Time: from an answer key written to the pty master to the program blocked reading again with
// all its output read, for each of the items of every pass, beside a raw-mode echo program
// timed over the same kind of pty, key for key, in the same run.
//
// Bytes: what the program wrote for each key, beside what an ideal painter would need to bring
// the terminal from the screen before to the screen after, both screens read back through
// libvterm: per run of changed cells one cursor move "ESC [ row ; column H", the cells' UTF-8
// bytes, and an SGR sequence (only the changed colour parameters) where the colour changes from
// the cell painted before; then a cursor move if the cursor does not already stand where the
// screen has it. The ideal painter remembers its colours from one screen to the next.

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <vterm.h>

#include "bench_pty.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr const char* kName = "Bench";

struct Cell {
  std::uint32_t character = ' ';
  int foreground = -1;  // -1 the terminal's default, -2 a direct colour, else a palette index
  int background = -1;
  bool operator==(const Cell&) const = default;
};

struct Snapshot {
  std::array<std::array<Cell, kColumns>, kRows> cells;
  int cursorColumn = 1;  // 1-based
  int cursorRow = 1;
};

int ColourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;
}

struct Emulator {
  VTerm* terminal = nullptr;
  VTermScreen* screen = nullptr;
  std::size_t fed = 0;  // bytes of the program's output fed so far
};

void EmulatorOpen(Emulator& emulator) {
  emulator.terminal = vterm_new(kRows, kColumns);
  vterm_set_utf8(emulator.terminal, 1);
  emulator.screen = vterm_obtain_screen(emulator.terminal);
  vterm_screen_reset(emulator.screen, 1);
}

// Feeds the output not fed yet and reads the screen back.
Snapshot EmulatorCatchUp(Emulator& emulator, const std::string& output) {
  if (output.size() > emulator.fed) {
    vterm_input_write(emulator.terminal, output.data() + emulator.fed,
                      output.size() - emulator.fed);
    emulator.fed = output.size();
  }
  Snapshot snapshot;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell;
      vterm_screen_get_cell(emulator.screen, VTermPos{row, column}, &cell);
      Cell& out = snapshot.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      out.character = cell.chars[0] == 0 ? ' ' : cell.chars[0];
      out.foreground = ColourIndex(cell.fg, true);
      out.background = ColourIndex(cell.bg, false);
    }
  }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(emulator.terminal), &cursor);
  snapshot.cursorColumn = cursor.col + 1;
  snapshot.cursorRow = cursor.row + 1;
  return snapshot;
}

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

int CursorMoveBytes(int column, int row) { return 4 + Digits(row) + Digits(column); }

int Utf8Bytes(std::uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// "39", "30"-"37", "90"-"97", or "38;5;N" at most.
int ForegroundParameterBytes(int colour) { return colour < 16 ? 2 : 8; }

// "49", "40"-"47", "100"-"107", or "48;5;N" at most.
int BackgroundParameterBytes(int colour) { return colour < 8 ? 2 : colour < 16 ? 3 : 8; }

// The colours the ideal painter left the terminal in.
struct IdealColours {
  bool known = false;
  int foreground = -1;
  int background = -1;
};

struct IdealCost {
  long bytes = 0;        // everything, the final cursor move included
  long cursorBytes = 0;  // of which the final cursor move
  long runs = 0;
  long cells = 0;
};

IdealCost IdealPaint(const Snapshot& before, const Snapshot& after, IdealColours& colours) {
  IdealCost cost;
  int column = before.cursorColumn;
  int row = before.cursorRow;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const Cell& cell =
          after.cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
      if (cell == before.cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]) {
        continue;
      }
      if (c != column || r != row) {
        cost.bytes += CursorMoveBytes(c, r);
        ++cost.runs;
      }
      const bool foregroundChanges = !colours.known || colours.foreground != cell.foreground;
      const bool backgroundChanges = !colours.known || colours.background != cell.background;
      if (foregroundChanges || backgroundChanges) {
        cost.bytes += 3;  // ESC [ ... m
        if (foregroundChanges) cost.bytes += ForegroundParameterBytes(cell.foreground);
        if (backgroundChanges) cost.bytes += BackgroundParameterBytes(cell.background);
        if (foregroundChanges && backgroundChanges) cost.bytes += 1;  // the ;
        colours = IdealColours{true, cell.foreground, cell.background};
      }
      cost.bytes += Utf8Bytes(cell.character);
      ++cost.cells;
      // Autowrap is off: after the last column the cursor's place is not to be relied on.
      column = c < kColumns ? c + 1 : 0;
      row = r;
    }
  }
  if (column != after.cursorColumn || row != after.cursorRow) {
    cost.cursorBytes = CursorMoveBytes(after.cursorColumn, after.cursorRow);
    cost.bytes += cost.cursorBytes;
  }
  return cost;
}

// What the program's bytes went on, by the kind of sequence.
struct ByteKinds {
  long cursorMoves = 0, cursorMoveBytes = 0;
  long colourSets = 0, colourBytes = 0;
  long modeBytes = 0;   // cursor hide and show, autowrap
  long otherBytes = 0;  // characters, bells, anything else
};

void CountKinds(std::string_view bytes, ByteKinds& kinds) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      const std::size_t length = end - i + 1;
      const char final = end < bytes.size() ? bytes[end] : '?';
      if (final == 'H') {
        ++kinds.cursorMoves;
        kinds.cursorMoveBytes += static_cast<long>(length);
      } else if (final == 'm') {
        ++kinds.colourSets;
        kinds.colourBytes += static_cast<long>(length);
      } else if (final == 'h' || final == 'l') {
        kinds.modeBytes += static_cast<long>(length);
      } else {
        kinds.otherBytes += static_cast<long>(length);
      }
      i = end + 1;
    } else {
      ++kinds.otherBytes;
      ++i;
    }
  }
}

// One kind of screen change: its bytes summed over every time it happened.
struct ByteTally {
  long events = 0;
  long programBytes = 0;
  IdealCost ideal;
  ByteKinds kinds;
};

void AddEvent(ByteTally& tally, std::string_view bytes, const IdealCost& ideal) {
  ++tally.events;
  tally.programBytes += static_cast<long>(bytes.size());
  tally.ideal.bytes += ideal.bytes;
  tally.ideal.cursorBytes += ideal.cursorBytes;
  tally.ideal.runs += ideal.runs;
  tally.ideal.cells += ideal.cells;
  CountKinds(bytes, tally.kinds);
}

void ReportBytes(const char* name, const ByteTally& tally) {
  if (tally.events == 0) return;
  const double n = static_cast<double>(tally.events);
  const ByteKinds& k = tally.kinds;
  std::printf(
      "  %-28s program %7.1f  ideal %7.1f  ratio %.3f   (ideal without its final "
      "cursor move %.1f)\n",
      name, static_cast<double>(tally.programBytes) / n, static_cast<double>(tally.ideal.bytes) / n,
      static_cast<double>(tally.programBytes) / static_cast<double>(tally.ideal.bytes),
      static_cast<double>(tally.ideal.bytes - tally.ideal.cursorBytes) / n);
  std::printf(
      "  %-28s   program: %.1f moves (%.1f B), %.1f SGR (%.1f B), modes %.1f B, "
      "text %.1f B; ideal: %.1f runs, %.1f cells\n",
      "", static_cast<double>(k.cursorMoves) / n, static_cast<double>(k.cursorMoveBytes) / n,
      static_cast<double>(k.colourSets) / n, static_cast<double>(k.colourBytes) / n,
      static_cast<double>(k.modeBytes) / n, static_cast<double>(k.otherBytes) / n,
      static_cast<double>(tally.ideal.runs) / n, static_cast<double>(tally.ideal.cells) / n);
}

void ReportTimes(const char* name, const std::vector<double>& program,
                 const std::vector<double>& floor) {
  const double programMedian = BenchQuantile(program, 0.5);
  const double floorMedian = BenchQuantile(floor, 0.5);
  std::printf(
      "  %-24s typetest median %6.1f us p99 %6.1f us | floor median %6.1f us p99 %6.1f us"
      " | ratio median %.2f p99 %.2f  (%zu keys)\n",
      name, programMedian, BenchQuantile(program, 0.99), floorMedian, BenchQuantile(floor, 0.99),
      programMedian / floorMedian, BenchQuantile(program, 0.99) / BenchQuantile(floor, 0.99),
      program.size());
}

long long BytesRead(BenchProcess& process) {
  long long bytesRead = 0;
  long long bytesWritten = 0;
  BenchIoCounts(process, bytesRead, bytesWritten);
  return bytesRead;
}

// Types `keys` and waits for the program to settle; the time taken in microseconds, -1 when it
// did not settle.
double TypeAndSettle(BenchProcess& process, std::string_view keys) {
  const long long readAtLeast = BytesRead(process) + static_cast<long long>(keys.size());
  const long long start = BenchType(process, keys);
  const long long settled = BenchSettle(process, readAtLeast);
  if (settled < 0) return -1;
  return static_cast<double>(settled - start) / 1000.0;
}

// Four lines to an item, each ended by a CR: enough for a well-formed question file.
int CountItems(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\r'));
  return static_cast<int>((lines + 3) / 4);
}

// The directory the programs run in, removed on every way out.
std::string WorkDirectory;

[[noreturn]] void Fail(const char* what, BenchProcess& program, BenchProcess& floor) {
  std::fprintf(stderr, "key_bench: %s\n", what);
  BenchStop(program);
  BenchStop(floor);
  if (!WorkDirectory.empty()) std::filesystem::remove_all(WorkDirectory);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: key_bench PROGRAM FLOOR_ECHO QUESTION_FILE PASSES\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]);
  const std::string floorEcho = std::filesystem::absolute(argv[2]);
  const int passes = static_cast<int>(BenchParseNumber(argv[4], 0));
  if (passes < 1) {
    std::fprintf(stderr, "key_bench: PASSES must be a number of at least 1\n");
    return 2;
  }

  char directoryTemplate[] = "/tmp/typetest-bench-XXXXXX";
  if (mkdtemp(directoryTemplate) == nullptr) return 1;
  const std::string directory = directoryTemplate;
  WorkDirectory = directory;
  std::filesystem::copy_file(argv[3], directory + "/TEST.Q");

  BenchProcess test;
  BenchProcess floor;
  if (!BenchStart(test, {program}, directory) || BenchSettle(test, 0) < 0) {
    Fail("the program did not reach its first key read", test, floor);
  }
  if (!BenchStart(floor, {floorEcho}, directory) || BenchSettle(floor, 0) < 0) {
    Fail("the echo floor did not start", test, floor);
  }
  // The start question, then the name without its Enter: the Enter starts the first pass.
  if (TypeAndSettle(test, "y") < 0 || TypeAndSettle(test, kName) < 0) {
    Fail("the program did not take the start question and the name", test, floor);
  }

  Emulator emulator;
  EmulatorOpen(emulator);
  Snapshot screen = EmulatorCatchUp(emulator, test.output);
  IdealColours colours;

  std::vector<double> itemTimes, lastItemTimes, allTimes;
  std::vector<double> floorItemTimes, floorLastItemTimes, floorAllTimes;
  ByteTally passStarts, items, results;
  const int itemCount = CountItems(argv[3]);

  // Measures the bytes of what `keys` made the program write.
  auto typeMeasured = [&](std::string_view keys, ByteTally& tally, double* time) {
    const std::size_t before = test.output.size();
    const double taken = TypeAndSettle(test, keys);
    if (taken < 0) Fail("the program did not settle after a key", test, floor);
    if (time != nullptr) *time = taken;
    const Snapshot after = EmulatorCatchUp(emulator, test.output);
    AddEvent(tally, std::string_view(test.output).substr(before),
             IdealPaint(screen, after, colours));
    screen = after;
  };
  auto typeUnmeasured = [&](std::string_view keys) {
    if (TypeAndSettle(test, keys) < 0) Fail("the program did not settle after a key", test, floor);
    screen = EmulatorCatchUp(emulator, test.output);
  };

  for (int pass = 1; pass <= passes; ++pass) {
    // The first pass starts with the name's Enter, every other with "Same name as last time?".
    typeMeasured(pass == 1 ? "\r" : "y", passStarts, nullptr);
    for (int item = 1; item <= itemCount; ++item) {
      const char key[2] = {(item + pass) % 2 == 0 ? 'a' : 'b', '\0'};
      const bool last = item == itemCount;
      double time = 0;
      typeMeasured(key, last ? results : items, &time);
      const double floorTime = TypeAndSettle(floor, key);
      if (floorTime < 0) Fail("the echo floor did not settle", test, floor);
      (last ? lastItemTimes : itemTimes).push_back(time);
      (last ? floorLastItemTimes : floorItemTimes).push_back(floorTime);
      allTimes.push_back(time);
      floorAllTimes.push_back(floorTime);
    }
    // The results menu: not printed, not saved, and again unless this was the last pass.
    typeUnmeasured("n");
    typeUnmeasured("n");
    if (pass < passes) typeUnmeasured("y");
  }
  BenchType(test, "n");
  if (!BenchWaitExit(test)) Fail("the program did not end after the last pass", test, floor);
  BenchStop(test);
  BenchStop(floor);
  vterm_free(emulator.terminal);
  std::filesystem::remove_all(directory);

  std::printf("Key to screen: %d passes of %d items, answer key to settled\n", passes, itemCount);
  ReportTimes("every answer", allTimes, floorAllTimes);
  ReportTimes("answers to the next item", itemTimes, floorItemTimes);
  ReportTimes("last answer, to results", lastItemTimes, floorLastItemTimes);
  std::printf("  goal: ratio of medians over every answer <= 2\n");

  std::printf("Bytes written, mean per event, against an ideal painter of the same screens\n");
  ReportBytes("answer -> next item", items);
  ReportBytes("pass start: frame + item 1", passStarts);
  ReportBytes("last answer -> results", results);
  ByteTally pass;
  for (const ByteTally* t : {&passStarts, &items}) {
    pass.events += t->events;
    pass.programBytes += t->programBytes;
    pass.ideal.bytes += t->ideal.bytes;
    pass.ideal.cursorBytes += t->ideal.cursorBytes;
  }
  std::printf(
      "  whole pass (frame, items 1-%d): program %.0f B, ideal %.0f B, ratio %.3f "
      "(goal <= 1.25)\n",
      itemCount, static_cast<double>(pass.programBytes) / passes,
      static_cast<double>(pass.ideal.bytes) / passes,
      static_cast<double>(pass.programBytes) / static_cast<double>(pass.ideal.bytes));
  return 0;
}
