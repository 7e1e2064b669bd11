// The word readers: the files the program reads by the word rule (the page
// list, the dictionary, the pages), whole or a word at a time, and the query
// word from the console.
//
// Words. In every file the program reads, and in the query, a word is a
// maximal run of bytes that are not white space; white space is exactly blank,
// tab, line feed, vertical tab, form feed and carriage return. Every other
// byte, NUL and 0x80..0xFF included, belongs to a word. Files are read as
// bytes, so a CR LF line end reads like an LF one and 0x1A is a plain byte.
// In the word files (the page list, the dictionary), a UTF-8 byte order
// mark at the start is no part of the first word, whatever the pages'
// character set: a list saved "with BOM" still names its first page.
//
// State: none hidden; every reader keeps its state in its own objects, each
// for one thread at a time (the page loop's own reader, with a buffer for
// the whole process, is lettore_pagine.hpp). Names are copied where they are
// kept; nothing here owns a file it did not open.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_piattaforma.hpp"
#include "spazio_file.hpp"

// Reads the words of an open file one at a time, through a buffer of its own,
// so words of any length are read whole. Owns neither the file (an open one)
// nor its name.
class LettoreParole {
 public:
  enum class Esito { parola, fine, errore };

  explicit LettoreParole(FileAperto& file);

  // Fills `parola` with the next word. `fine` at the end of the file (the
  // bytes read so far are all consumed), `errore` when a read fails; in both
  // cases `parola` is left as it was.
  Esito leggi(std::string& parola);

  // Reads ahead when nothing is buffered; false when that read fails, as it
  // does for a directory opened as a file.
  bool leggibile();

  // The errno value of the read that failed, taken as it failed.
  int errore_lettura() const { return errore_lettura_; }

 private:
  bool riempi();  // false at end of file or on a read error

  FileAperto& file_;
  std::vector<char> buffer_;
  std::size_t inizio_ = 0;
  std::size_t fine_ = 0;
  bool errore_ = false;
  int errore_lettura_ = 0;
  bool all_inizio_ = true;  // nothing read yet: a byte order mark is skipped
};

// Opens a file for reading as bytes, on every platform; closed when it
// cannot be opened.
FileAperto apri_in_lettura(const std::string& file_name);

// The whole content of the file into `spazio`, whose storage is reused;
// false when it cannot be opened or a read fails, with errno then the
// system's reason. The file that `svuotato`
// describes (the scratch file, open for writing elsewhere) reads as empty.
bool leggi_intero(const std::string& file_name, SpazioFile& spazio,
                  const std::optional<StatoFile>& svuotato = std::nullopt);

// The whole content of a file, or nothing when it cannot be opened or a read
// fails (a directory, an I/O error), with errno then the system's reason.
std::optional<std::string> leggi_file(const std::string& file_name);

// Every word of the word file in order; nothing when it cannot be read.
std::optional<std::vector<std::string>> parole_file(const std::string& file_name);

// Reads one word from `in` by the word rule and leaves the byte after it
// unread; nothing when the input ends, or fails, before a word.
std::optional<std::string> leggi_parola(std::FILE* in);
