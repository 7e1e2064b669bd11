// The console: what the program needs of the terminal it runs on. This is
// the platform layer; one source per platform implements it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codifica.hpp"

// Makes the standard streams carry their bytes as they are, as every file
// is read and written: no byte ends the input early, and a line break
// written, on standard output or error, is one line feed (Windows' text
// mode would end the input at a 0x1A byte and write CR LF). A console shows
// a line feed as a line break. Where the console itself has a character set
// of its own (Windows' code pages), a standard stream that is the console
// reads and shows the pages' one, `codifica`, until the process ends; the
// console is then as it was. Called once, before the first read or write.
void prepara_flussi_standard(Codifica codifica);

// The program's arguments after its name, in UTF-8, for a folder read as
// UTF-8. Windows hands a program its arguments in the system's ANSI code
// page, where a word typed outside it is lost, so there they are taken again
// from the wide command line. On POSIX, and when the wide line cannot be
// had, the arguments as they came.
std::vector<std::string> argomenti_utf8(int argc, char* argv[]);

// Waits for one key press on the console, not on standard input, and shows
// nothing for it. Text still unread on standard input does not end the wait.
// When standard output is not the console (a pipe, a file), `avviso` and a
// line break are first shown on the console, so that whoever sits there
// sees why the program waits; standard output gets nothing. Returns at once,
// showing nothing, when the process has no console (started by a service,
// or detached from the terminal).
void console_key_wait(std::string_view avviso);

// True when standard error is a terminal, where a progress line may be drawn.
bool standard_error_is_terminal();

// Says whether a line without its line break (a progress line) stands on
// standard error. While one does, an interruption that ends the process
// (Ctrl+C; on POSIX also a hang-up or a termination request) first ends that
// line, so that what the terminal shows next starts a line of its own; the
// process then ends by it as it would have. A signal that was ignored stays
// ignored. Called from the thread that draws the line.
void riga_aperta_su_errore(bool aperta);

// Makes a write to a closed pipe fail with an error, as any other failed
// write does, instead of ending the process with a signal.
void ignore_broken_pipe();

// Ends the process at once with `stato`, from any thread, running no exit
// handler and no destructor (another thread may still be inside a file
// step), and leaves the console as it was.
[[noreturn]] void termina_subito(int stato);
