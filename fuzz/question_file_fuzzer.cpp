// Any bytes as a question file, read through the program's own file layer and loader: the
// list keeps its shape whatever the file holds, a file of more than kMaxItems items is refused,
// nothing leaks, and every item holds what the line rules say.
//
// Input layout: the first byte picks the mode.
//   even: the rest of the input is the file.
//   odd:  bytes 1-2 give a repeat count, (byte 1 + 1) << (byte 2 % 10), the rest is a pattern;
//         the file is the pattern that many times (up to kMaxFileBytes), which reaches the item
//         limit and the reader's block boundaries with a short input.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "questionnaire/item_list.h"

// The checking code is left out of the coverage the fuzzer steers by: its comparisons say
// nothing about the loader.
#define NOT_STEERING __attribute__((no_sanitize("coverage")))

namespace {

// Room for the item limit even at 4 bytes an item, and for many of the reader's 64 KiB blocks.
constexpr std::size_t kMaxFileBytes = 1 << 20;
constexpr std::size_t kFieldLength = 80;

int FileDescriptor = -1;
std::string FilePath;

[[noreturn]] void Fail(const char* what, long item, const std::string& detail = "") {
  std::fprintf(stderr, "question_file: %s (item %ld) %s\n", what, item, detail.c_str());
  std::abort();
}

// The file in memory, opened afresh by name for each input, as the program opens TEST.Q.
void WriteFile(std::string_view bytes) {
  if (FileDescriptor < 0) {
    FileDescriptor = memfd_create("TEST.Q", 0);
    if (FileDescriptor < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    FilePath = "/proc/self/fd/" + std::to_string(FileDescriptor);
  }
  if (ftruncate(FileDescriptor, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        pwrite(FileDescriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

// The line rules on a whole file held in memory, apart from the program's buffered reader: what
// each item should hold, and how many items there are.
struct Expected {
  std::string_view data;  // up to the first Ctrl-Z
  std::size_t at = 0;

  explicit Expected(std::string_view file) : data(file.substr(0, file.find('\x1A'))) {}
  NOT_STEERING bool AtEnd() const { return at >= data.size(); }
  NOT_STEERING std::string_view Text() {
    const std::size_t end = std::min(data.find('\r', at), data.size());
    const std::string_view text = data.substr(at, std::min(end - at, kFieldLength));
    at += text.size();
    return text;
  }
  NOT_STEERING void SkipLine() {
    const std::size_t cr = data.find('\r', at);
    if (cr == std::string_view::npos) {
      at = data.size();
      return;
    }
    at = cr + 1;
    if (at < data.size() && data[at] == '\n') ++at;
  }
};

NOT_STEERING void CheckField(const Str80& field, std::string_view expected, long item,
                             const char* name) {
  if (field.Length() > kFieldLength) Fail("field over 80 characters", item, name);
  if (field.View().find_first_of("\r\x1A") != std::string_view::npos) {
    Fail("field holds a CR or a Ctrl-Z", item, name);
  }
  if (field.View() != expected) {
    Fail("field differs from the line rules", item,
         std::string(name) + " has \"" + field.Text() + "\", expected \"" + std::string(expected) +
             "\"");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string file;
  if ((data[0] & 1) == 0) {
    file.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  } else {
    if (size < 4) return 0;
    // Mostly modest counts, so that most inputs stay quick; now and then well over the limit.
    const std::size_t count = (data[1] + std::size_t{1}) << (data[2] % 10);
    const std::string_view pattern(reinterpret_cast<const char*>(data) + 3, size - 3);
    while (file.size() + pattern.size() <= kMaxFileBytes && count > file.size() / pattern.size()) {
      file.append(pattern);
    }
  }
  WriteFile(file);

  if (!TextFileOpenRead(QuestionFile, FilePath)) Fail("the file did not open", 0, FilePath);
  const bool accepted = ReadQuestionList();
  if (QuestionFile.descriptor >= 0) Fail("the file was left open", ItemCount);

  // Walk the rules and the list side by side.
  Expected expected(file);
  long items = 0;
  bool more = true;
  const QuestionItem* previous = nullptr;
  const QuestionItem* item = FirstItem;
  if (item == nullptr) Fail("no first item", 0);
  if (item->Prev != nullptr) Fail("the first item has a Prev", 1);
  while (more && items < kMaxItems) {
    ++items;
    const std::string_view question = expected.Text();
    expected.SkipLine();
    const std::string_view choiceA = expected.Text();
    expected.SkipLine();
    const std::string_view choiceB = expected.Text();
    expected.SkipLine();
    expected.SkipLine();
    more = !expected.AtEnd();

    if (items > ItemCount) Fail("fewer items loaded than the file holds", items);
    if (item == nullptr) Fail("the list ends early", items);
    if (item->Number != items) Fail("numbered out of order", items, std::to_string(item->Number));
    if (item->Prev != previous) Fail("Prev is not the item before", items);
    CheckField(item->Question, question, items, "Question");
    CheckField(item->ChoiceA, choiceA, items, "ChoiceA");
    CheckField(item->ChoiceB, choiceB, items, "ChoiceB");
    previous = item;
    if (items < ItemCount) item = item->Next;
  }
  if (ItemCount != items)
    Fail("ItemCount differs from the items the file holds", items, std::to_string(ItemCount));
  if (ItemCount < 1) Fail("no items", 0);
  if (CurrentItem != previous) Fail("CurrentItem is not on the last item", items);
  // More items than fit the numbers: refused, the list as far as the limit.
  if (accepted != !more)
    Fail(accepted ? "a file over the limit accepted" : "a file within the limit refused", items);

  // Each input's list goes at once, so that an item the loader lost track of shows as a leak
  // of that input.
  FreeQuestionList();
  return 0;
}
