#include "platform/run_time_error.h"

#include <cerrno>
#include <string>

#include "platform/text_console.h"

int RunTimeErrorNumberFor(int errorNumber, bool writing) {
  switch (errorNumber) {
    case ENOENT: return RunTimeErrorNumber::kFileNotFound;
    // A name the file system cannot follow is a path that is not there, as DOS saw it.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return RunTimeErrorNumber::kPathNotFound;
    case EMFILE:
    case ENFILE: return RunTimeErrorNumber::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return RunTimeErrorNumber::kFileAccessDenied;
    // A quota is a full disk for the person who meets it.
    case ENOSPC:
    case EFBIG:
    case EDQUOT: return RunTimeErrorNumber::kDiskWriteError;
    case EROFS: return RunTimeErrorNumber::kDiskWriteProtected;
    case ENOMEM: return RunTimeErrorNumber::kHeapOverflow;
    default:
      return writing ? RunTimeErrorNumber::kDiskWriteError : RunTimeErrorNumber::kDiskReadError;
  }
}

void RunTimeError(int number, const char* place) {
  // Written into the screen model at the cursor; ProgramExit paints it before it gives the
  // terminal back, so the report stays on the final screen.
  ConsoleWriteText("Runtime error " + std::to_string(number) + " at " + place + ".");
  ConsoleWriteLineEnd();
  ProgramExit(number);
}
