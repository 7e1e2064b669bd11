// The console: what the program needs of the terminal it runs on. This is
// the platform layer; one source per platform implements it.
#pragma once

// Makes standard input and output carry their bytes as they are, as every
// file is read and written: no byte ends the input early, and a line break
// written is one line feed (Windows' text mode would end the input at a 0x1A
// byte and write CR LF). A console shows a line feed as a line break. Where
// the console itself has a character set of its own (Windows' code pages),
// a standard stream that is the console reads and shows the pages' one,
// Windows-1252, until the process ends; the console is then as it was.
// Called once, before the first read or write.
void prepara_flussi_standard();

// Waits for one key press on the console, not on standard input, and shows
// nothing for it. Text still unread on standard input does not end the wait.
// Returns at once when the process has no console (a pipeline, a service).
void console_key_wait();

// True when standard error is a terminal, where a progress line may be drawn.
bool standard_error_is_terminal();

// Makes a write to a closed pipe fail with an error, as any other failed
// write does, instead of ending the process with a signal.
void ignore_broken_pipe();
