#pragma once

#include "platform/bounded_text.h"
#include "platform/text_file.h"

/// Choosing, creating and writing the results file.

/// The name of the results file, as last settled.
extern Str20 ResultFileName;
extern TextFile ResultFile;

/// Settles ResultFileName from UserName (asking where needed) and creates the file, empty.
void OpenResultFile();
/// Writes the whole report into ResultFile and closes it.
void SaveResults();
