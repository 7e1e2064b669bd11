// The console on Windows: the key wait reads the console's own input with the
// runtime's _getch, never standard input, and shows its notice on the
// console's own screen when standard output goes elsewhere; while the
// program runs, the console reads and shows the pages' character set,
// Windows-1252 or UTF-8.
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console.hpp"

namespace {

// A console works in an OEM code page (437, 850...), where a typed à is not
// the byte 0xE0 that the Windows-1252 pages hold: such a word would never be
// found, and an accented page name would show wrongly. So the console is set
// to convert what is typed into Windows-1252 (UTF-8 with --utf8) and to show
// what is written as such, for each standard stream that is the console itself: bytes
// from a pipe or a file pass as they are. The console's own code pages are
// put back on every way out: the end of main or exit(), an abort, a crash,
// Ctrl+C, Ctrl+Break and the closing of the console.
constexpr UINT kWindows1252 = 1252;
constexpr UINT kUtf8 = CP_UTF8;

// The code pages to put back; 0 when there is nothing (more) to put back.
std::atomic<UINT> ingresso_originale{0};
std::atomic<UINT> uscita_originale{0};

void ripristina_code_page() {
  if (const UINT originale = ingresso_originale.exchange(0); originale != 0) SetConsoleCP(originale);
  if (const UINT originale = uscita_originale.exchange(0); originale != 0) SetConsoleOutputCP(originale);
}

BOOL WINAPI ripristina_al_segnale(DWORD) {
  ripristina_code_page();
  return FALSE;  // the system's own handling follows and ends the process
}

void ripristina_e_interrompi(int segnale) {
  ripristina_code_page();
  std::signal(segnale, SIG_DFL);
  std::raise(segnale);
}

LONG WINAPI ripristina_al_crollo(EXCEPTION_POINTERS*) {
  ripristina_code_page();
  return EXCEPTION_CONTINUE_SEARCH;
}

// True for a handle of the console itself (a file, a pipe or NUL has no
// console mode).
bool e_console(HANDLE flusso) {
  DWORD modo = 0;
  return flusso != nullptr && flusso != INVALID_HANDLE_VALUE && GetFileType(flusso) == FILE_TYPE_CHAR &&
         GetConsoleMode(flusso, &modo) != 0;
}

void adotta_code_page(UINT code_page) {
  const bool ingresso = e_console(GetStdHandle(STD_INPUT_HANDLE));
  const bool uscita = e_console(GetStdHandle(STD_OUTPUT_HANDLE));
  if (!ingresso && !uscita) return;
  // The ways back first, so that no moment passes with the console changed
  // and no way back.
  std::atexit(ripristina_code_page);
  SetConsoleCtrlHandler(ripristina_al_segnale, TRUE);
  std::signal(SIGABRT, ripristina_e_interrompi);
  SetUnhandledExceptionFilter(ripristina_al_crollo);
  if (ingresso) {
    const UINT attuale = GetConsoleCP();
    if (attuale != code_page && SetConsoleCP(code_page)) ingresso_originale = attuale;
  }
  if (uscita) {
    const UINT attuale = GetConsoleOutputCP();
    if (attuale != code_page && SetConsoleOutputCP(code_page)) uscita_originale = attuale;
  }
}

// The console's input, opened by its own name: standard input may be a file
// or a pipe while the process still has a console. Invalid when the process
// has none (started detached, or by a service).
HANDLE apri_ingresso_console() {
  return CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

// The console's screen, opened by its own name, for the same reason.
HANDLE apri_schermo_console() {
  return CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

void mostra_sulla_console(std::string_view avviso) {
  const HANDLE schermo = apri_schermo_console();
  if (schermo == INVALID_HANDLE_VALUE) return;
  DWORD scritti = 0;
  WriteConsoleA(schermo, avviso.data(), static_cast<DWORD>(avviso.size()), &scritti, nullptr);
  WriteConsoleA(schermo, "\n", 1, &scritti, nullptr);
  CloseHandle(schermo);
}

// _getch gives a key that has no character (an arrow, a function key) as two
// codes, a prefix and the key's code.
bool prefisso_tasto_esteso(int codice) { return codice == 0 || codice == 0xE0; }

}  // namespace

void prepara_flussi_standard(Codifica codifica) {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  adotta_code_page(codifica == Codifica::utf8 ? kUtf8 : kWindows1252);
  // The runtime writes to a console a byte at a time, and a console in
  // UTF-8 then shows each byte of a character apart, as a replacement mark:
  // whole texts go out at once instead (the program flushes standard output
  // before it reads or waits).
  if (codifica == Codifica::utf8 && e_console(GetStdHandle(STD_OUTPUT_HANDLE))) {
    std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 16);
  }
}

std::vector<std::string> argomenti_utf8(int argc, char* argv[]) {
  std::vector<std::string> argomenti(argv + std::min(argc, 1), argv + argc);
  int n = 0;
  LPWSTR* larghi = CommandLineToArgvW(GetCommandLineW(), &n);
  if (larghi == nullptr) return argomenti;
  // The runtime and the shell split a command line alike but in odd cases:
  // the arguments as they came unless the counts agree.
  if (n == argc) {
    for (int i = 1; i < n; ++i) {
      const int lunghezza = WideCharToMultiByte(CP_UTF8, 0, larghi[i], -1, nullptr, 0, nullptr, nullptr);
      if (lunghezza <= 0) continue;
      std::string argomento(static_cast<std::size_t>(lunghezza), '\0');
      WideCharToMultiByte(CP_UTF8, 0, larghi[i], -1, argomento.data(), lunghezza, nullptr, nullptr);
      argomento.pop_back();  // the terminating NUL
      argomenti[static_cast<std::size_t>(i - 1)] = std::move(argomento);
    }
  }
  LocalFree(larghi);
  return argomenti;
}

void console_key_wait(std::string_view avviso) {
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
  if (!e_console(GetStdHandle(STD_OUTPUT_HANDLE))) mostra_sulla_console(avviso);
  // Take both codes of a key without a character, so that none is left for
  // whatever reads the console next.
  if (prefisso_tasto_esteso(_getch())) _getch();
}

// Windows has no signal for a closed pipe: the write fails with an error.
void ignore_broken_pipe() {}

bool standard_error_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

namespace {

// A line without its line break on standard error. The console's control
// handlers run on a thread of their own, so the mark is atomic.
std::atomic<bool> riga_aperta{false};
std::atomic<bool> gestore_riga{false};

BOOL WINAPI chiudi_riga(DWORD) {
  if (riga_aperta.exchange(false)) {
    DWORD scritti = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), "\n", 1, &scritti, nullptr);
  }
  return FALSE;  // the next handler, and in the end the system's, follows
}

}  // namespace

void riga_aperta_su_errore(bool aperta) {
  if (aperta && !gestore_riga.exchange(true)) SetConsoleCtrlHandler(chiudi_riga, TRUE);
  riga_aperta = aperta;
}

void termina_subito(int stato) {
  ripristina_code_page();
  std::_Exit(stato);
}
