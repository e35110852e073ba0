// Pictures of the real screens for the README: runs typetest in a pseudo-terminal, answers the
// test the way a person would, and draws what the terminal emulator holds as SVG, cell by cell.
//
//   typetest_screenshot TYPETEST QUESTION_FILE OUTPUT_FOLDER
//
// writes OUTPUT_FOLDER/test-screen.svg (item 12 waiting for its answer) and
// OUTPUT_FOLDER/results-screen.svg (the report with the print question). It stops with a screen
// dump and exit code 1 when the program does not show what the pictures are meant to show, so a
// change of the screens cannot leave stale pictures behind unnoticed.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <vterm.h>

#include "pty_session.h"

namespace {

// The cell is the measure of DejaVu Sans Mono, the usual monospace font of Linux desktops (Menlo
// has the same metrics): its advance is 0.602 em and its box-drawing glyphs reach from its
// descent to its ascent, 1.164 em. At 24.915 px that is 15 by 29 pixels, so the lines of the
// frames meet their neighbours in both directions, also where a renderer places characters by
// their advance instead of at the positions given (librsvg does).
constexpr int kCellWidth = 15;
constexpr int kCellHeight = 29;
constexpr double kFontSize = 24.915;
/// The baseline below the cell's top: the font's ascent, 0.928 em.
constexpr double kBaseline = 23.12;
/// Black around the screen, as the glass of a monitor around its picture.
constexpr int kMargin = 15;

/// The colours of the standard 16-colour text palette.
constexpr const char* kPalette[16] = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};
/// The terminal's own default colours are drawn as the console's normal ones.
constexpr const char* kDefaultForeground = "#AAAAAA";
constexpr const char* kDefaultBackground = "#000000";

/// A person's answers, one letter per item of each scale in item order. The mix leans to I, N, F
/// and J without being one-sided, so the report shows a pure type with everyday percentages.
constexpr const char* kExtroversionAnswers = "babbabbaab";         // E 4, I 6
constexpr const char* kSensationAnswers = "bbabbbabbabbbabbabba";  // S 6, N 14
constexpr const char* kThinkingAnswers = "bababbbabbabbabbabab";   // T 7, F 13
constexpr const char* kJudgementAnswers = "aabaababaaabaabababa";  // J 13, P 7
constexpr int kItemCount = 70;
constexpr int kPictureItem = 12;

/// The answer keys for items 1 to 70: the scale of an item follows from its number modulo 7.
std::string AnswerKeys() {
  std::string keys;
  int used[4] = {0, 0, 0, 0};
  const char* answers[4] = {kExtroversionAnswers, kSensationAnswers, kThinkingAnswers,
                            kJudgementAnswers};
  for (int number = 1; number <= kItemCount; ++number) {
    // Remainder 1 is E/I, 2 and 3 S/N, 4 and 5 T/F, 6 and 0 J/P.
    constexpr int kScaleOfRemainder[7] = {3, 0, 1, 1, 2, 2, 3};
    const int scale = kScaleOfRemainder[number % 7];
    keys += answers[scale][used[scale]++];
  }
  return keys;
}

std::string Hex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", red, green, blue);
  return text;
}

std::string ColourOf(const PtySession& session, VTermColor colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return foreground ? kDefaultForeground : kDefaultBackground;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16)
    return kPalette[colour.indexed.idx];
  vterm_screen_convert_color_to_rgb(session.screen, &colour);
  return Hex(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

struct Cell {
  std::string text;  // UTF-8, a blank for an empty cell
  std::string foreground;
  std::string background;
};

Cell CellAt(const PtySession& session, int column, int row) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(session.screen, VTermPos{row - 1, column - 1}, &cell);
  Cell result;
  result.text = PtyCellText(session, column, row, 1);
  // XML allows no C0 controls in text; the program never leaves one in a cell, but be safe.
  if (cell.chars[0] != 0 && cell.chars[0] < 0x20) result.text = " ";
  result.foreground = ColourOf(session, cell.fg, true);
  result.background = ColourOf(session, cell.bg, false);
  if (cell.attrs.reverse) std::swap(result.foreground, result.background);
  return result;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out += c;
  }
  return out;
}

/// One text element for columns first..last of a row, every character placed at its own cell,
/// so that the grid holds whatever font the viewer falls back to.
void WriteText(std::ostream& out, const Cell* cells, int first, int last, int row) {
  std::string text;
  std::string positions;
  for (int column = first; column <= last; ++column) {
    // A blank inside a run goes out as a no-break space: some renderers collapse runs of
    // ordinary blanks whatever xml:space says (Chromium does), and the characters after them
    // would then take the positions of the ones before.
    text += cells[column].text == " " ? "\xC2\xA0" : cells[column].text;
    // A combining character shares its cell, so it gets the cell's position too.
    for (unsigned char byte : cells[column].text) {
      if ((byte & 0xC0) == 0x80) continue;
      if (!positions.empty()) positions += ' ';
      positions += std::to_string(kMargin + (column - 1) * kCellWidth);
    }
  }
  out << "<text x=\"" << positions << "\" y=\"" << kMargin + (row - 1) * kCellHeight + kBaseline
      << "\" fill=\"" << cells[first].foreground << "\">" << Escaped(text) << "</text>\n";
}

/// The emulator's screen as SVG: a background rectangle per run of a colour other than black,
/// a text element per run of one foreground colour (its outer blanks left out), the cursor.
std::string ScreenSvg(const PtySession& session, const std::string& title) {
  const int width = session.columns * kCellWidth + 2 * kMargin;
  const int height = session.rows * kCellHeight + 2 * kMargin;
  std::ostringstream out;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height
      << "\" xml:space=\"preserve\" font-family=\"'DejaVu Sans Mono', Menlo, Consolas, "
         "'Liberation Mono', monospace\" font-size=\""
      << kFontSize << "\">\n"
      << "<title>" << Escaped(title) << "</title>\n"
      << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"" << kDefaultBackground
      << "\"/>\n";

  std::ostringstream backgrounds;
  std::ostringstream texts;
  for (int row = 1; row <= session.rows; ++row) {
    Cell cells[256];
    for (int column = 1; column <= session.columns; ++column)
      cells[column] = CellAt(session, column, row);

    for (int first = 1; first <= session.columns;) {
      int last = first;
      while (last < session.columns && cells[last + 1].background == cells[first].background)
        ++last;
      if (cells[first].background != kDefaultBackground)
        backgrounds << "<rect x=\"" << kMargin + (first - 1) * kCellWidth << "\" y=\""
                    << kMargin + (row - 1) * kCellHeight << "\" width=\""
                    << (last - first + 1) * kCellWidth << "\" height=\"" << kCellHeight
                    << "\" fill=\"" << cells[first].background << "\"/>\n";
      first = last + 1;
    }

    for (int first = 1; first <= session.columns;) {
      if (cells[first].text == " ") {
        ++first;
        continue;
      }
      int last = first;
      int lastVisible = first;
      while (last < session.columns && cells[last + 1].foreground == cells[first].foreground) {
        ++last;
        if (cells[last].text != " ") lastVisible = last;
      }
      WriteText(texts, cells, first, lastVisible, row);
      first = lastVisible + 1;
    }
  }
  out << "<g shape-rendering=\"crispEdges\">\n" << backgrounds.str() << "</g>\n" << texts.str();

  // The console's cursor is an underline in the colour of the text under it.
  if (session.cursorVisible) {
    const PtyPosition cursor = PtyCursor(session);
    if (cursor.column >= 1 && cursor.column <= session.columns && cursor.row >= 1 &&
        cursor.row <= session.rows) {
      const Cell cell = CellAt(session, cursor.column, cursor.row);
      out << "<rect x=\"" << kMargin + (cursor.column - 1) * kCellWidth << "\" y=\""
          << kMargin + cursor.row * kCellHeight - 6 << "\" width=\"" << kCellWidth
          << "\" height=\"3\" fill=\"" << cell.foreground << "\"/>\n";
    }
  }
  out << "</svg>\n";
  return out.str();
}

bool WritePicture(const std::string& path, const std::string& svg) {
  std::ofstream file(path, std::ios::binary);
  file << svg;
  file.close();
  if (!file) {
    std::cerr << "typetest_screenshot: cannot write " << path << "\n";
    return false;
  }
  std::cout << "wrote " << path << "\n";
  return true;
}

/// Ends the run with the reason and the screen as it stands.
int Fail(const PtySession& session, const std::string& reason) {
  std::cerr << "typetest_screenshot: " << reason << "\n" << PtyScreenDump(session);
  return 1;
}

bool RowHas(const PtySession& session, int row, const std::string& text) {
  return PtyRowText(session, row).find(text) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: typetest_screenshot TYPETEST QUESTION_FILE OUTPUT_FOLDER\n";
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]).string();
  const std::string questions = argv[2];
  const std::string outputFolder = argv[3];

  TemporaryDirectory folder;
  std::error_code error;
  if (folder.path.empty() ||
      !std::filesystem::copy_file(questions, folder.path + "/TEST.Q", error)) {
    std::cerr << "typetest_screenshot: cannot copy " << questions
              << " into a temporary folder: " << error.message() << "\n";
    return 1;
  }

  PtySession session;
  PtyOptions options;
  options.argv = {program};
  options.workingDirectory = folder.path;
  if (!PtyStart(session, options)) return 1;

  const std::string answers = AnswerKeys();
  PtyWrite(session, "Y");
  PtyWrite(session, "Alex\r");
  PtyWrite(session, answers.substr(0, kPictureItem - 1));
  if (!PtySync(session))
    return Fail(session, "typetest did not settle at item " + std::to_string(kPictureItem));
  if (!RowHas(session, 5, "[" + std::to_string(kPictureItem) + "]") ||
      !RowHas(session, 17, "Choose (a) or (b):"))
    return Fail(session, "item " + std::to_string(kPictureItem) + " is not on the screen");
  if (!WritePicture(
          outputFolder + "/test-screen.svg",
          ScreenSvg(session, "typetest: the test screen at item " + std::to_string(kPictureItem))))
    return 1;

  PtyWrite(session, answers.substr(kPictureItem - 1));
  if (!PtySync(session)) return Fail(session, "typetest did not settle at the results");
  if (!RowHas(session, 1, "Test results for  Alex ") || !RowHas(session, 19, " INFJ ") ||
      !RowHas(session, 23, "Would you like this result printed out?"))
    return Fail(session, "the results screen is not the one expected (Alex, INFJ)");
  if (!WritePicture(outputFolder + "/results-screen.svg",
                    ScreenSvg(session,
                              "typetest: the results of Alex, type INFJ, with the "
                              "print question")))
    return 1;

  // Decline printing, saving and another test, so the program ends as a person would end it.
  PtyWrite(session, "nnn");
  if (!PtyWaitExit(session)) return Fail(session, "typetest did not end");
  if (PtyExitCode(session) != 0)
    return Fail(session, "typetest ended with " + PtyStatusText(session));
  return 0;
}
