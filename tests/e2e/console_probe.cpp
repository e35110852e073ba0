// Drives the console and the prompt line from its arguments, so that a test can put them through
// a real terminal without the whole program. Each argument is a step, some take the next ones:
//
//   clear               ConsoleClearScreen
//   normal / highlight  HighlightOff / HighlightOn
//   goto C R            ConsoleGotoXY
//   write TEXT          ConsoleWriteText, with \b \r \n \a \e \t \\ \xHH decoded
//   lineend             ConsoleWriteLineEnd
//   rows N              N lines "Row 1" .. "Row N", each with a line end
//   save                SavePromptPosition
//   clearprompt         ClearPromptLine
//   prompt TEXT         Prompt := TEXT (decoded as for write)
//   yesno               AskYesNo
//   line                AskLine
//   key                 ConsoleReadKey
//   exit N              ProgramExit(N)
//
// The answers go to the log file (--log FILE first, else probe.log in the working directory),
// one line each, so the screen holds only what the console wrote:
//   yesno yes|no key=HH cursor=C,R
//   line length=N text=ESCAPED cursor=C,R
//   key HH
// After the last step the probe ends with ProgramExit(0).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/prompt_line.h"
#include "platform/text_console.h"

#include "escapes.h"

namespace {

std::FILE* Log = nullptr;

std::string Escape(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The log is flushed after every line: the test reads it while the probe still runs.
void LogLine(const std::string& line) {
  std::fprintf(Log, "%s\n", line.c_str());
  std::fflush(Log);
}

std::string Cursor() {
  return "cursor=" + std::to_string(ConsoleWhereX()) + "," + std::to_string(ConsoleWhereY());
}

std::string Hex(char c) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
  return hex;
}

// The console owns the terminal by now, so the complaint goes to the log and the terminal is
// given back by the console's own exit.
[[noreturn]] void Usage(const char* step) {
  LogLine(std::string("bad step ") + step);
  ProgramExit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* logName = "probe.log";
  if (argc > 2 && std::string_view(argv[1]) == "--log") {
    logName = argv[2];
    first = 3;
  }
  Log = std::fopen(logName, "w");
  if (Log == nullptr) {
    std::perror(logName);
    return 2;
  }

  ConsoleStart();
  for (int i = first; i < argc; ++i) {
    const std::string_view step = argv[i];
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) Usage(argv[i]);
      return argv[++i];
    };
    if (step == "clear") {
      ConsoleClearScreen();
    } else if (step == "normal") {
      HighlightOff();
    } else if (step == "highlight") {
      HighlightOn();
    } else if (step == "goto") {
      const int column = std::atoi(next());
      const int row = std::atoi(next());
      ConsoleGotoXY(column, row);
    } else if (step == "write") {
      ConsoleWriteText(DecodeEscapes(next()));
    } else if (step == "lineend") {
      ConsoleWriteLineEnd();
    } else if (step == "rows") {
      const int count = std::atoi(next());
      for (int row = 1; row <= count; ++row) {
        ConsoleWriteText("Row " + std::to_string(row));
        ConsoleWriteLineEnd();
      }
    } else if (step == "save") {
      SavePromptPosition();
    } else if (step == "clearprompt") {
      ClearPromptLine();
    } else if (step == "prompt") {
      Prompt = DecodeEscapes(next());
    } else if (step == "yesno") {
      const bool yes = AskYesNo();
      LogLine(std::string("yesno ") + (yes ? "yes" : "no") + " key=" + Hex(LastKey) + " " +
              Cursor());
    } else if (step == "line") {
      Str80 line;
      AskLine(line);
      LogLine("line length=" + std::to_string(line.Length()) + " text=" + Escape(line.View()) +
              " " + Cursor());
    } else if (step == "key") {
      LogLine("key " + Hex(ConsoleReadKey()));
    } else if (step == "exit") {
      ProgramExit(std::atoi(next()));
    } else {
      Usage(argv[i]);
    }
  }
  ProgramExit(0);
}
