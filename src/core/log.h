// src/core, the bottom layer: what every part of the program uses (the log,
// exceptions, settings, text, files and encodings, time, geometry, folders,
// downloads, zip, the window's state and the requests it raises, the run
// flags and the exit request, the control services). It includes nothing of
// the other folders of src/.
//
// The run's log, Log.txt in the working folder, with the two previous runs
// kept as Log0.txt and Log00.txt. Every line is written whole and flushed at
// once under the log lock; nothing is written while the log is closed.
#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/held_lines.h"

extern std::ofstream g_logStream;
extern std::mutex g_logMutex;

// Moves the two older generations one step back and opens a new Log.txt with
// its header line; throws hcy::SysErrorException 40, with the system's reason
// as its cause, when it cannot be opened or cannot take the header line.
void gf_openLog();

// Writes the closing time line and closes the log; later lines are dropped.
void gf_closeLog();

// Copies X0.ext over X00.ext, then X.ext over X0.ext (copies: the caller
// truncates X.ext afterwards). Used for Log.txt and for other files that keep
// two older generations.
void gf_keepTwoBackups(const std::filesystem::path& path);
// What gf_keepTwoBackups and then removing X.ext leave, by renames: for a
// file read once and then deleted, two renames in place of two copies of it
// and a removal. Raises std::filesystem::filesystem_error like them.
void gf_moveIntoBackups(const std::filesystem::path& path);

void gf_log(std::string_view text);
void gf_logString(const std::string& text);
void gf_logError(std::string_view text);     // "===> " before the text
void gf_logIndented(std::string_view text);  // ten blanks before the text

// A line that the status line writes while it holds the status lock. When a
// line finds the log no longer writable (a full disk), the status line says
// so once ("Log.txt cannot be written any more: <reason>"); this writer
// leaves that to the next line, as the status lock is taken.
void gf_logFromStatusLine(const std::string& text);

// While one lives on a thread, the lines that thread logs are held in it,
// whole (with their prefix), instead of written.
using HeldLogLines = LineHold<struct LogLinesTag>;
// Writes lines held earlier, in their order, as they stand.
void gf_logHeldLines(const std::vector<std::string>& lines);
