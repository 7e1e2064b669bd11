// The scratch file: its writer, the identity it had when it was opened, and
// its read-back.
//
// The scratch file is rewritten page after page. It is opened without
// truncation and set to the text's length after the write: truncating a file
// to zero makes some file systems flush its data on close, which costs far
// more than the write itself.
//
// Open, it stands for a file that an emptying open has emptied: its old
// bytes are never read as its content. Whoever reads a page while it is open
// passes it along (testo_pagina_aperto), so that a page that is this very
// file, by whatever name or link, reads as empty; and only a regular file has
// its length set, so a device such as /dev/null takes the text as it takes
// any write.
//
// Threads: the page loop's (the page reader of lettori_parole.hpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "codifica.hpp"
#include "file_piattaforma.hpp"
#include "spazio_file.hpp"

// The scratch file's writer, for one page at a time; a file still open is
// closed when the writer goes.
class FileScrittura {
 public:
  // Opens the file for writing, creating it when it is missing; false when
  // it cannot be opened, errore() then telling why.
  bool apri(const std::string& file_name);
  // What the file was when it was opened; nothing when the system cannot
  // tell. Only after a successful apri.
  const std::optional<StatoFile>& stato() const { return stato_; }
  // Makes the file hold exactly `testo` and closes it; false when the write,
  // the change of length or the close fails, errore() then telling why (the
  // first of them that failed). Only after a successful apri.
  bool scrivi_e_chiudi(std::string_view testo);
  // The errno value of the last call that failed, taken as it failed.
  int errore() const { return errore_; }

 private:
  FileAperto file_;
  std::optional<StatoFile> stato_;
  int errore_ = 0;
};

// The page text in `codifica` of the file into `pagina`, whose storage is reused, while
// the scratch file `sito` is open: a file that is the scratch file itself
// reads as the empty file that an emptying open leaves, and so has an empty
// page text. Only a file of the scratch file's length costs a look at its
// identity. When the file cannot be opened or read, throws "Non trovo il
// file <name>\n" with a one-character read and the system's reason.
void testo_pagina_aperto(const std::string& file_name, std::string& pagina, const FileScrittura& sito,
                         Codifica codifica = Codifica::windows_1252);

// The read-back: the bytes of the file into `byte`, whose storage is reused,
// with no page text made of them, read straight into the caller's storage,
// which may then be handed to another thread with no copy. Throws as
// testo_pagina_aperto does.
void leggi_pagina(const std::string& file_name, SpazioFile& byte);
