#pragma once

#include <string>
#include <string_view>

/// The printer channel. The system print spooler stands for the DOS printer device: each
/// printout is one raw job of `lp -s -o raw -t typetest`, fed on standard input, so every byte
/// reaches the queue unchanged and the paper comes out when the person asks for it.

/// Called once at start-up: SIGPIPE ignored, so a spooler that goes away cannot end the program.
void PrinterOpen();
/// Starts one printout.
void PrinterBeginJob();
/// Sends bytes of the printout in progress.
void PrinterWrite(std::string_view bytes);
/// Ends the printout and waits for the spooler. True when the job was accepted; otherwise false
/// with the first line of what `lp` said (or why it could not be run) in `message`.
bool PrinterEndJob(std::string& message);
