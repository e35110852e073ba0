// The screen model under any sequence of writes, moves, clears and colour sets, and the painter
// between any two of the screens it passes through, played into a real terminal emulator
// (libvterm): after each paint the emulator must show exactly what the model holds, cell by
// cell, in the same colours, with the cursor where the model has it and every bell rung.
//
// Input layout: a stream of operations, each an opcode byte and its argument bytes (see Op).
// Input that runs out ends with one last paint.

#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "platform/terminal.h"

// The checking loops are left out of the coverage the fuzzer steers by: their comparisons say
// nothing about the code under test, and they cost most of the time.
#define NOT_STEERING __attribute__((no_sanitize("coverage")))

namespace {

enum Op : std::uint8_t {
  kWriteChar,   // byte
  kWriteText,   // length (0-63), bytes
  kWriteRun,    // byte, count/2: long runs reach the wrap and the scroll cheaply
  kMoveCursor,  // column, row: signed bytes, so moves off the screen are tried too
  kClear,
  kClearToEndOfLine,
  kSetForeground,  // signed byte, any value
  kSetBackground,  // signed byte, any value
  kScrollUp,
  kPaint,  // byte: bit 0 paints in full
  kOpCount
};

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int SignedByte() { return static_cast<std::int8_t>(Byte()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The terminal the painter's bytes go to.
struct Emulator {
  VTerm* terminal = nullptr;
  VTermScreen* screen = nullptr;
  int bells = 0;

  Emulator() {
    terminal = vterm_new(kScreenRows, kScreenColumns);
    vterm_set_utf8(terminal, 1);
    screen = vterm_obtain_screen(terminal);
    static VTermScreenCallbacks callbacks{};
    callbacks.bell = [](void* user) {
      ++static_cast<Emulator*>(user)->bells;
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
    // The terminal as the program sets it up: no autowrap, which the painter expects.
    Write("\x1b[?7l");
  }
  ~Emulator() { vterm_free(terminal); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Write(const std::string& bytes) { vterm_input_write(terminal, bytes.data(), bytes.size()); }
};

[[noreturn]] void Fail(const char* what, int column, int row, const std::string& detail) {
  std::fprintf(stderr, "screen_model: %s at (%d, %d): %s\n", what, column, row, detail.c_str());
  std::abort();
}

void CheckModel(const Screen& screen, int bellsWritten) {
  if (screen.cursorColumn < 1 || screen.cursorColumn > kScreenColumns || screen.cursorRow < 1 ||
      screen.cursorRow > kScreenRows) {
    Fail("cursor off the screen", screen.cursorColumn, screen.cursorRow, "");
  }
  if (screen.foreground < kStartupColour || screen.foreground > 15) {
    Fail("foreground outside the palette", 0, 0, std::to_string(screen.foreground));
  }
  if (screen.background < kStartupColour || screen.background > 7) {
    Fail("background outside the palette", 0, 0, std::to_string(screen.background));
  }
  // The fields after the cells would be the first to take a write past the last row.
  if (screen.bellCount != bellsWritten) {
    Fail("bell count", 0, 0,
         std::to_string(screen.bellCount) + " for " + std::to_string(bellsWritten));
  }
}

NOT_STEERING int EmulatorColour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return kStartupColour;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return 1000;  // a colour given as RGB: the painter never sends one
}

NOT_STEERING void CheckEmulatorShows(const Emulator& emulator, const Screen& screen, int bellsRung,
                                     const std::string& paint) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell& want = ScreenCellAt(screen, column, row);
      VTermScreenCell got{};
      if (!vterm_screen_get_cell(emulator.screen, VTermPos{row - 1, column - 1}, &got)) {
        Fail("emulator has no cell", column, row, "");
      }
      // A cell never written since the emulator's reset holds no character: a blank.
      const std::uint32_t shown = got.chars[0] == 0 ? U' ' : got.chars[0];
      const std::uint32_t wanted = Cp437ToUnicode(want.character);
      if (shown != wanted || got.chars[1] != 0 || got.width != 1) {
        char detail[160];
        std::snprintf(
            detail, sizeof detail, "shows U+%04X (width %d), model has byte %02X (U+%04X)",
            static_cast<unsigned>(shown), got.width, want.character, static_cast<unsigned>(wanted));
        Fail("character differs", column, row, detail + std::string("\n  paint: ") + paint);
      }
      const int foreground = EmulatorColour(got.fg, true);
      const int background = EmulatorColour(got.bg, false);
      if (foreground != want.foreground || background != want.background) {
        Fail("colours differ", column, row,
             "shows " + std::to_string(foreground) + "/" + std::to_string(background) +
                 ", model has " + std::to_string(want.foreground) + "/" +
                 std::to_string(want.background));
      }
      if (got.attrs.bold || got.attrs.underline || got.attrs.italic || got.attrs.blink ||
          got.attrs.reverse || got.attrs.strike) {
        Fail("attributes the model has no notion of", column, row, "");
      }
    }
  }
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(emulator.terminal), &cursor);
  if (cursor.col + 1 != screen.cursorColumn || cursor.row + 1 != screen.cursorRow) {
    Fail("cursor differs", cursor.col + 1, cursor.row + 1,
         "model has (" + std::to_string(screen.cursorColumn) + ", " +
             std::to_string(screen.cursorRow) + ")");
  }
  if (emulator.bells != bellsRung) {
    Fail("bells", 0, 0,
         std::to_string(emulator.bells) + " rung, " + std::to_string(bellsRung) + " written");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // On the heap, each its own allocation: a write past the cells runs into AddressSanitizer's
  // guard zone instead of a neighbour.
  auto model = std::make_unique<Screen>();
  auto painted = std::make_unique<Screen>();
  ScreenReset(*model);
  ScreenReset(*painted);
  Emulator emulator;
  int bellsWritten = 0;

  auto paint = [&](bool full) {
    std::string out;
    PaintDifference(*painted, *model, full, out);
    emulator.Write(out);
    CheckEmulatorShows(emulator, *model, bellsWritten, out);
    *painted = *model;
  };

  Input input(data, size);
  while (!input.Empty()) {
    switch (input.Byte() % kOpCount) {
      case kWriteChar: {
        const std::uint8_t c = input.Byte();
        if (c == '\a') ++bellsWritten;
        ScreenWriteChar(*model, c);
        break;
      }
      case kWriteText: {
        std::string text;
        for (int n = input.Byte() % 64; n > 0 && !input.Empty(); --n) {
          const std::uint8_t c = input.Byte();
          if (c == '\a') ++bellsWritten;
          text += static_cast<char>(c);
        }
        ScreenWriteText(*model, text);
        break;
      }
      case kWriteRun: {
        const std::uint8_t c = input.Byte();
        const int count = input.Byte() * 2;
        if (c == '\a') bellsWritten += count;
        for (int i = 0; i < count; ++i) ScreenWriteChar(*model, c);
        break;
      }
      case kMoveCursor: {
        const int column = input.SignedByte();
        const int row = input.SignedByte();
        const int oldColumn = model->cursorColumn;
        const int oldRow = model->cursorRow;
        ScreenMoveCursor(*model, column, row);
        const bool onScreen =
            column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
        const bool landed = onScreen
                                ? model->cursorColumn == column && model->cursorRow == row
                                : model->cursorColumn == oldColumn && model->cursorRow == oldRow;
        if (!landed) Fail("cursor move", column, row, "");
        break;
      }
      case kClear: ScreenClear(*model); break;
      case kClearToEndOfLine: ScreenClearToEndOfLine(*model); break;
      case kSetForeground: ScreenSetForeground(*model, input.SignedByte()); break;
      case kSetBackground: ScreenSetBackground(*model, input.SignedByte()); break;
      case kScrollUp: ScreenScrollUp(*model); break;
      case kPaint: paint((input.Byte() & 1) != 0); break;
      default: break;
    }
    CheckModel(*model, bellsWritten);
  }
  paint(false);
  return 0;
}
