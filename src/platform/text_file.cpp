#include "platform/text_file.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/run_time_error.h"

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = '\x1A';

// Large blocks: a question file of tens of thousands of items must not cost a system call per
// byte, and a results file goes out in one write.
constexpr std::size_t kBlockSize = std::size_t{64} * 1024;

void ResetTextFile(TextFile& file) {
  file.descriptor = -1;
  file.buffer.clear();
  file.bufferPos = 0;
  file.atPhysicalEnd = false;
  file.writing = false;
}

// The next byte of a file open for reading, refilling the buffer when it is used up; -1 at the
// physical end and at a Ctrl-Z. A failed read ends the program.
int PeekByte(TextFile& file, const char* place) {
  assert(!file.writing);
  if (file.bufferPos < file.buffer.size()) {
    return static_cast<unsigned char>(file.buffer[file.bufferPos]);
  }
  if (file.atPhysicalEnd || file.descriptor < 0) return -1;
  file.buffer.resize(kBlockSize);
  file.bufferPos = 0;
  ssize_t got;
  do {
    got = read(file.descriptor, file.buffer.data(), kBlockSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int error = errno;
    file.buffer.clear();
    RunTimeError(RunTimeErrorNumberFor(error, false), place);
  }
  file.buffer.resize(static_cast<std::size_t>(got));
  // Nothing after a Ctrl-Z is ever read, and every reader stops at a Ctrl-Z as at the physical
  // end without taking it, so the data is cut there once: the line scans then look for the CR
  // alone.
  const std::size_t ctrlZ = file.buffer.find(kCtrlZ);
  if (ctrlZ != std::string::npos) {
    file.buffer.resize(ctrlZ);
    file.atPhysicalEnd = true;
  }
  if (file.buffer.empty()) {
    file.atPhysicalEnd = true;
    return -1;
  }
  return static_cast<unsigned char>(file.buffer[0]);
}

// The number of bytes from `bytes` on, at most `limit`, before the first CR (the buffer holds
// no Ctrl-Z); the search goes through the text many bytes at a time (memchr).
std::size_t LineRunLength(const char* bytes, std::size_t limit) {
  return std::min(std::string_view(bytes, limit).find(kCarriageReturn), limit);
}

// Sends what a file open for writing holds in its buffer; a failed write ends the program.
void FlushBuffer(TextFile& file, const char* place) {
  std::size_t sent = 0;
  while (sent < file.buffer.size()) {
    const ssize_t done =
        write(file.descriptor, file.buffer.data() + sent, file.buffer.size() - sent);
    if (done < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error is a full disk in all but name.
    const int error = done < 0 ? errno : ENOSPC;
    if (done <= 0) {
      file.buffer.clear();
      RunTimeError(RunTimeErrorNumberFor(error, true), place);
    }
    sent += static_cast<std::size_t>(done);
  }
  file.buffer.clear();
}

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

bool SameButAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(static_cast<unsigned char>(a[i])) !=
        AsciiUpper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Files are opened without waiting, so that a name that is a pipe nobody writes to (or reads
// from) cannot hang the program in the open; reads and writes then wait as usual.
void BlockAgain(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
}

}  // namespace

bool TextFileOpenRead(TextFile& file, std::string_view name) {
  if (file.descriptor >= 0) close(file.descriptor);  // a file opened again starts afresh
  ResetTextFile(file);
  file.name.assign(name);
  const std::string path = Cp437ToUtf8(file.name);
  int descriptor;
  do {
    descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  // Linux opens a directory for reading; DOS would not open one as a file, and a directory is
  // no file to read, so the open fails, as for a name that is not there.
  struct stat info;
  if (fstat(descriptor, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(descriptor);
    return false;
  }
  BlockAgain(descriptor);
  file.descriptor = descriptor;
  return true;
}

std::string TextFileFindName(std::string_view name) {
  std::string cp437Name(name);
  const std::string path = Cp437ToUtf8(cp437Name);
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return cp437Name;

  DIR* directory = opendir(".");
  if (directory == nullptr) return cp437Name;
  std::string match;
  int matches = 0;
  while (const dirent* entry = readdir(directory)) {
    if (SameButAsciiCase(entry->d_name, path)) {
      match = entry->d_name;
      ++matches;
    }
  }
  closedir(directory);
  if (matches != 1) return cp437Name;

  // The entry differs from the name's UTF-8 form only in ASCII letters, which are one byte in
  // both forms, so the CP437 name is the given one with those letters taken from the entry.
  std::string found;
  std::size_t at = 0;
  for (char c : cp437Name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    found += IsAsciiLetter(byte) ? match[at] : c;
    std::string utf8;
    AppendCp437AsUtf8(utf8, byte);
    at += utf8.size();
  }
  return found;
}

void TextFileReadText(TextFile& file, std::size_t maxChars, std::string& text, const char* place) {
  text.clear();
  // Taken a buffered run at a time, not byte by byte: loading a question file of tens of
  // thousands of items spends its time here.
  while (text.size() < maxChars && PeekByte(file, place) >= 0) {
    const char* run = file.buffer.data() + file.bufferPos;
    const std::size_t room = std::min(file.buffer.size() - file.bufferPos, maxChars - text.size());
    const std::size_t length = LineRunLength(run, room);
    text.append(run, length);
    file.bufferPos += length;
    if (length < room) break;  // at a CR
  }
}

void TextFileSkipLine(TextFile& file, const char* place) {
  while (PeekByte(file, place) >= 0) {
    const char* run = file.buffer.data() + file.bufferPos;
    const std::size_t left = file.buffer.size() - file.bufferPos;
    const std::size_t length = LineRunLength(run, left);
    file.bufferPos += length;
    if (length == left) continue;  // the buffer is used up: on with the next block
    ++file.bufferPos;              // the CR
    if (PeekByte(file, place) == kLineFeed) ++file.bufferPos;
    return;
  }
}

bool TextFileAtEnd(TextFile& file, const char* place) {
  return PeekByte(file, place) < 0;  // the physical end, or a Ctrl-Z: the buffer stops at one
}

void TextFileClose(TextFile& file, const char* place) {
  if (file.descriptor < 0) return;
  const bool writing = file.writing;
  if (writing) FlushBuffer(file, place);
  const int descriptor = file.descriptor;
  ResetTextFile(file);
  // Not retried on EINTR: on Linux the descriptor is gone whatever close returns.
  if (close(descriptor) != 0 && errno != EINTR) {
    RunTimeError(RunTimeErrorNumberFor(errno, writing), place);
  }
}

void TextFileCreate(TextFile& file, std::string_view name, const char* place) {
  TextFileClose(file, place);
  ResetTextFile(file);
  file.name.assign(name);
  const std::string path = Cp437ToUtf8(file.name);
  int descriptor;
  do {
    descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) RunTimeError(RunTimeErrorNumberFor(errno, true), place);
  BlockAgain(descriptor);
  file.descriptor = descriptor;
  file.writing = true;
}

void TextFileWrite(TextFile& file, std::string_view bytes, const char* place) {
  assert(file.writing && file.descriptor >= 0);
  file.buffer.append(bytes);
  if (file.buffer.size() >= kBlockSize) FlushBuffer(file, place);
}
