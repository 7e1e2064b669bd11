// The console on Windows: the key wait reads the console's own input with the
// runtime's _getch, never standard input.
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "console.hpp"

namespace {

// The console's input, opened by its own name: standard input may be a file
// or a pipe while the process still has a console. Invalid when the process
// has none (started detached, or by a service).
HANDLE apri_ingresso_console() {
  return CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// True for a handle of a real console input: only a console has a mode.
bool e_console(HANDLE ingresso) {
  DWORD modo = 0;
  return GetConsoleMode(ingresso, &modo) != 0;
}

// _getch gives a key that has no character (an arrow, a function key) as two
// codes, a prefix and the key's code.
bool prefisso_tasto_esteso(int codice) { return codice == 0 || codice == 0xE0; }

}  // namespace

void prepara_flussi_standard() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

void console_key_wait() {
  const HANDLE ingresso = apri_ingresso_console();
  if (ingresso == INVALID_HANDLE_VALUE) return;
  if (!e_console(ingresso)) {
    CloseHandle(ingresso);
    return;
  }
  // Keys typed ahead belong to what standard input has not read yet, and
  // must not end the wait.
  FlushConsoleInputBuffer(ingresso);
  CloseHandle(ingresso);
  // Take both codes of a key without a character, so that none is left for
  // whatever reads the console next.
  if (prefisso_tasto_esteso(_getch())) _getch();
}

// Windows has no signal for a closed pipe: the write fails with an error.
void ignore_broken_pipe() {}

bool standard_error_is_terminal() { return _isatty(_fileno(stderr)) != 0; }
