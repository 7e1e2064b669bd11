// Word files: the readers of the files that the program reads by the word
// rule, the page text, and the writer of the scratch file.
//
// Words. In every file the program reads, and in the query, a word is a
// maximal run of bytes that are not white space; white space is exactly blank,
// tab, line feed, vertical tab, form feed and carriage return. Every other
// byte, NUL and 0x80..0xFF included, belongs to a word. Files are read as
// bytes, so a CR LF line end reads like an LF one and 0x1A is a plain byte.
//
// Page text. A file's words in file order, each followed by one blank. The
// scratch file holds exactly the page text of the page being indexed; the
// tokenizer reads it back and cuts it at the delimiter set.
//
// Hidden state: n_parole, ContaParole and testostringa read through one
// buffer for the whole process (lettore_pagine() in
// file_parole.cpp), which keeps its size from file to file up to 1 MiB and
// is given back after a larger file (spazio_riusato.hpp). They are for one
// thread only, the first to call one of them: the page loop's (asserted).
// Everything else here keeps its state in its own objects, each for one
// thread at a time. Names are copied where they are kept; nothing here owns
// a file it did not open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_piattaforma.hpp"
#include "lettura_cache.hpp"
#include "spazio_allineato.hpp"

// The byte classes: white space, and the tokenizer's delimiters.
bool is_white_space(unsigned char byte);
bool is_delimiter(unsigned char byte);

// Reads the words of an open file one at a time, through a buffer of its own,
// so words of any length are read whole. Owns neither the file (never null)
// nor its name.
class LettoreParole {
 public:
  enum class Esito { parola, fine, errore };

  explicit LettoreParole(std::FILE* file);

  // Fills `parola` with the next word. `fine` at the end of the file (the
  // bytes read so far are all consumed), `errore` when a read fails; in both
  // cases `parola` is left as it was.
  Esito leggi(std::string& parola);

  // Reads ahead when nothing is buffered; false when that read fails, as it
  // does for a directory opened as a file.
  bool leggibile();

 private:
  bool riempi();  // false at end of file or on a read error

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t inizio_ = 0;
  std::size_t fine_ = 0;
  bool errore_ = false;
};

// Opens a file for reading as bytes, on every platform; null when it cannot
// be opened.
struct ChiudiFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileAperto = std::unique_ptr<std::FILE, ChiudiFile>;
FileAperto apri_in_lettura(const std::string& file_name);

// The whole content of a file, or nothing when it cannot be opened or a read
// fails (a directory, an I/O error).
std::optional<std::string> leggi_file(const std::string& file_name);

// The scratch file, rewritten page after page. It is opened without
// truncation and set to the text's length after the write: truncating a file
// to zero makes some file systems flush its data on close, which costs far
// more than the write itself.
//
// Open, it stands for a file that an emptying open has emptied: its old
// bytes are never read as its content. Whoever reads a page while it is open
// passes it along (testostringa), so that a page that is this very file, by
// whatever name or link, reads as empty; and only a regular file has its
// length set, so a device such as /dev/null takes the text as it takes any
// write.
class FileScrittura {
 public:
  FileScrittura() = default;
  FileScrittura(const FileScrittura&) = delete;
  FileScrittura& operator=(const FileScrittura&) = delete;
  ~FileScrittura();

  // Opens the file for writing, creating it when it is missing.
  bool apri(const std::string& file_name);
  // What the file was when it was opened; nothing when the system cannot
  // tell. Only after a successful apri.
  const std::optional<StatoFile>& stato() const { return stato_; }
  // Makes the file hold exactly `testo` and closes it; false when the write,
  // the change of length or the close fails. Only after a successful apri.
  bool scrivi_e_chiudi(std::string_view testo);

 private:
  std::string file_name_;
  std::FILE* file_ = nullptr;
  std::optional<StatoFile> stato_;
};

// The number of words in the file. When the file cannot be opened or read,
// writes "Non esiste il file" and a line break and returns 0.
std::int64_t n_parole(const std::string& file_name);

// n_parole for a file counted again and again: the file is read only when it
// may have changed since the last count (LetturaCache), which gives the same
// counts and messages as reading it every time.
class ContaParole {
 public:
  explicit ContaParole(std::string file_name) : conteggi_(std::move(file_name)) {}
  std::int64_t conta();

 private:
  LetturaCache<std::int64_t> conteggi_;
};

// Word number `n_parola` (from 1) of the file; nothing when the file cannot
// be read or holds fewer words.
std::optional<std::string> testo_riga(const std::string& file_name, std::int64_t n_parola);

// Every word of the file in order; nothing when it cannot be read.
std::optional<std::vector<std::string>> parole_file(const std::string& file_name);

// The page text of `testo` into `pagina`, whose storage is reused from page
// to page.
void testo_pagina(std::string_view testo, std::string& pagina);

// The page text of the file into `pagina`, whose storage is reused. When the
// file cannot be opened or read, throws "Non trovo il file <name>\n" with a
// one-character read.
void testostringa(const std::string& file_name, std::string& pagina);
// The same while the scratch file `sito` is open: a file that is the
// scratch file itself reads as the empty file that an emptying open leaves,
// and so has an empty page text. Only a file of the scratch file's length
// costs a look at its identity.
void testostringa(const std::string& file_name, std::string& pagina, const FileScrittura& sito);

// The bytes of the file into `byte`, whose storage is reused: testostringa
// without the page text, read straight into the caller's storage, which
// may then be handed to another thread with no copy. Throws as testostringa
// does.
void leggi_pagina(const std::string& file_name, SpazioAllineato& byte);
