#pragma once

/// The run time's error report: "Runtime error N at PLACE." at the cursor and a line end, the
/// terminal given back, exit code N. The numbers are the classic DOS ones.

namespace RunTimeErrorNumber {
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kFileAccessDenied = 5;
constexpr int kDiskReadError = 100;
constexpr int kDiskWriteError = 101;
constexpr int kDiskWriteProtected = 150;
constexpr int kDriveNotReady = 152;
constexpr int kDeviceWriteFault = 160;
constexpr int kHeapOverflow = 203;
}  // namespace RunTimeErrorNumber

/// The DOS run-time error number for a failed system call's errno; `writing` picks the number
/// for errors that have none of their own (101 when writing, 100 when reading).
int RunTimeErrorNumberFor(int errorNumber, bool writing);
/// Reports run-time error `number` at `place` and ends the program with exit code `number`.
[[noreturn]] void RunTimeError(int number, const char* place);
