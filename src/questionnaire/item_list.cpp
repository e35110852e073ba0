#include "questionnaire/item_list.h"

#include <new>
#include <string>

#include "console/prompt_line.h"
#include "platform/run_time_error.h"
#include "platform/text_console.h"

const char* const QuestionFileName = "TEST.Q";
QuestionItem* FirstItem = nullptr;
std::int16_t ItemCount = 0;
QuestionItem* CurrentItem = nullptr;
TextFile QuestionFile;

namespace {

constexpr const char* kPlace = "LoadQuestions";
// Of each text line only this much is kept; the rest of the line is passed over.
constexpr std::size_t kFieldLength = 80;

QuestionItem* NewItem() {
  auto* item = new (std::nothrow) QuestionItem;
  if (item == nullptr) RunTimeError(RunTimeErrorNumber::kHeapOverflow, kPlace);
  return item;
}

// Ends the program with a one-line message where the prompt line stands.
[[noreturn]] void Terminate(const std::string& message, int exitCode) {
  ClearPromptLine();
  ConsoleWriteText(message);
  ConsoleWriteLineEnd();
  HighlightOff();
  ProgramExit(exitCode);
}

// Reads one field of an item: at most kFieldLength characters, then the rest of the line.
void ReadField(Str80& field) {
  // One line buffer serves every field, so reading tens of thousands of items costs no heap
  // block per line.
  static std::string line;
  TextFileReadText(QuestionFile, kFieldLength, line, kPlace);
  field = line;
  TextFileSkipLine(QuestionFile, kPlace);
}

}  // namespace

void FreeQuestionList() {
  QuestionItem* item = FirstItem;
  for (long left = ItemCount; item != nullptr && left > 0; --left) {
    QuestionItem* next = left > 1 ? item->Next : nullptr;
    delete item;
    item = next;
  }
  FirstItem = nullptr;
  CurrentItem = nullptr;
  ItemCount = 0;
}

void ReadItem(QuestionItem& item) {
  ReadField(item.Question);
  ReadField(item.ChoiceA);
  ReadField(item.ChoiceB);
  TextFileSkipLine(QuestionFile, kPlace);  // the separator, whatever it holds
  item.Number = ItemCount;
}

bool ReadQuestionList() {
  FreeQuestionList();  // a list read before by a tool or a test
  FirstItem = NewItem();
  FirstItem->Prev = nullptr;
  CurrentItem = FirstItem;
  bool withinLimit = true;
  for (;;) {
    ++ItemCount;
    ReadItem(*CurrentItem);
    // The end of the data is tested only here, once per item: whatever follows a separator,
    // even a lone line end, is another item.
    if (TextFileAtEnd(QuestionFile, kPlace)) break;
    if (ItemCount == kMaxItems) {
      // One more item would not fit the 16-bit numbers, and every walk over the list would
      // then miss its last item.
      withinLimit = false;
      break;
    }
    QuestionItem* next = NewItem();
    CurrentItem->Next = next;
    next->Prev = CurrentItem;
    CurrentItem = next;
  }
  TextFileClose(QuestionFile, kPlace);
  return withinLimit;
}

void LoadQuestions() {
  if (!TextFileOpenRead(QuestionFile, TextFileFindName(QuestionFileName))) {
    Terminate(std::string("    Question File (") + QuestionFileName + ") not found.  Terminating. ",
              0);
  }
  if (!ReadQuestionList()) {
    Terminate(std::string("    Question File (") + QuestionFileName + ") has more than " +
                  std::to_string(kMaxItems) + " items.  Terminating. ",
              1);
  }
}
