#pragma once

#include <cstdint>

#include "platform/bounded_text.h"
#include "platform/text_file.h"

/// The questionnaire's items, read once per run from the question file into a doubly linked
/// list of heap records, one per item, never freed.

/// One item of the test.
struct QuestionItem {
  std::int16_t Number = 0;  ///< 1-based position in the question file
  Str80 Question;
  Str80 ChoiceA;
  Str80 ChoiceB;
  std::uint8_t Answer = 0;  ///< 0 for (a), 1 for (b)
  QuestionItem* Next = nullptr;
  QuestionItem* Prev = nullptr;
};

/// The name the question file is opened by, in the current directory.
extern const char* const QuestionFileName;
/// Item 1; set once by LoadQuestions.
extern QuestionItem* FirstItem;
/// The number of items loaded, also the Number of the last one.
extern std::int16_t ItemCount;
/// The one shared cursor into the list.
extern QuestionItem* CurrentItem;
/// The question file while it is being read.
extern TextFile QuestionFile;
/// The most items a file may hold: their numbers must fit ItemCount.
constexpr long kMaxItems = 32767;

/// Reads the question file into the list. A missing or unopenable file: the message on the
/// prompt line and exit code 0. A file of more than kMaxItems items: its message and exit code
/// 1. A read error: a run-time error.
void LoadQuestions();
/// Reads one item's four lines from QuestionFile into `item` and numbers it ItemCount.
void ReadItem(QuestionItem& item);
/// Reads the items of the open QuestionFile into a fresh list (a list read before is freed) and
/// closes the file; false, with the list as far as it got, when the file holds more than
/// kMaxItems items. LoadQuestions uses it, and so can tools that check a question file.
bool ReadQuestionList();
/// Frees the list and empties FirstItem, CurrentItem and ItemCount. The program never calls it:
/// its one list lives until the end. Tools and tests that read many files do.
void FreeQuestionList();
