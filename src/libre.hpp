// libre: the text-processing and index routines of the search engine.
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
// Index. 53 chains of `elemento` nodes, bucket = sum of the low seven bits of
// the word's bytes modulo 53. A new node always heads its chain, so along a
// chain the nodes of one word stand in strictly descending page number.
//
// Failures that end the run are thrown as `Arresto`; the driver writes its
// message, does its follow-up and exits with status 1.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_piattaforma.hpp"
#include "insieme_parole.hpp"

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

// What the program does after writing a failure message, before it exits.
enum class Seguito {
  nessuno,          // exit at once
  leggi_carattere,  // read one character from standard input
  attesa_tasto,     // the console key wait
};

// A failure that ends the run: `messaggio` goes to standard output as it is.
struct Arresto {
  std::string messaggio;
  Seguito seguito;
};

inline constexpr const char* kElenco = "elenco.txt";
inline constexpr const char* kDizionario = "dizionario.txt";
inline constexpr const char* kSito = "sito.txt";

// ---------------------------------------------------------------------------
// Word files
// ---------------------------------------------------------------------------

bool is_white_space(unsigned char byte);
bool is_delimiter(unsigned char byte);

// Reads the words of an open file one at a time, through a buffer of its own,
// so words of any length are read whole. Owns neither the file nor its name.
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
class FileScrittura {
 public:
  FileScrittura() = default;
  FileScrittura(const FileScrittura&) = delete;
  FileScrittura& operator=(const FileScrittura&) = delete;
  ~FileScrittura();

  // Opens the file for writing, creating it when it is missing.
  bool apri(const std::string& file_name);
  // Makes the file hold exactly `testo` and closes it; false when the write,
  // the close or the change of length fails.
  bool scrivi_e_chiudi(std::string_view testo);

 private:
  std::string file_name_;
  std::FILE* file_ = nullptr;
};

// The number of words in the file. When the file cannot be opened or read,
// writes "Non esiste il file" and a line break and returns 0.
std::int64_t n_parole(const std::string& file_name);

// n_parole for a file counted again and again: the file is read only when it
// may have changed since the last count (identity, size or times differ, or
// it had just changed when it was counted), which gives the same counts as
// reading it every time.
class ContaParole {
 public:
  explicit ContaParole(std::string file_name) : file_name_(std::move(file_name)) {}
  std::int64_t conta();

 private:
  std::string file_name_;
  std::optional<FileStamp> timbro_;
  std::int64_t conteggio_ = 0;
};

// Word number `n_parola` (from 1) of the file; nothing when the file cannot
// be read or holds fewer words.
std::optional<std::string> testo_riga(const std::string& file_name, std::int64_t n_parola);

// Every word of the file in order; nothing when it cannot be read.
std::optional<std::vector<std::string>> parole_file(const std::string& file_name);

// The page text of `testo`: its words, each followed by one blank.
std::string testo_pagina(std::string_view testo);
// The same into `pagina`, whose storage is reused from page to page.
void testo_pagina(std::string_view testo, std::string& pagina);

// The page text of the file. When the file cannot be opened or read, throws
// "Non trovo il file <name>\n" with a one-character read.
std::string testostringa(const std::string& file_name);
void testostringa(const std::string& file_name, std::string& pagina);

// The bytes of the file into `byte`, whose storage is reused: testostringa
// without the page text. Throws as testostringa does.
void leggi_pagina(const std::string& file_name, std::string& byte);

// ---------------------------------------------------------------------------
// Tokenizer and word list
// ---------------------------------------------------------------------------

// The word list: a page's tokens from position 0, then a null view (a view
// whose data() is null). Tokens are never empty, so a null view ends the list.
using Lista = std::vector<std::string_view>;

// Beside a word list, the key (InsiemeParole::chiave) of each of its words,
// slot for slot up to the count: computed once by the tokenizer, moved
// along with the words by the filters, read by the filing.
using Chiavi = std::vector<std::uint64_t>;

// The keys of the first `num` words of `vet`.
Chiavi chiavi_di(const Lista& vet, std::int64_t num);

// Cuts a page text into tokens: the first token runs up to the first blank,
// every later one is cut at the whole delimiter set. Fills `vet` with views
// into `html` and a null view after the last, `chiavi` with their keys, and
// returns the count.
std::int64_t taglia_token(std::string_view html, Lista& vet, Chiavi& chiavi);
std::int64_t taglia_token(std::string_view html, Lista& vet);

// The tokenizer: reads the scratch file back into `html` (its page text) and
// cuts it. `html` must outlive the views in `vet`. Throws like testostringa
// when the scratch file cannot be read. The page loop runs its two halves
// apart: leggi_pagina on the loop, testo_pagina and taglia_token on the
// archiver's thread (archiviatore.hpp).
std::int64_t parser(Lista& vet, Chiavi& chiavi, std::string& html);
std::int64_t parser(Lista& vet, std::string& html);

// ---------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------

// Removes every entry equal to a stop word from the first `num` entries,
// keeping the order of the rest, and writes a null view into every slot it
// frees. Returns the new count. The keyed forms of the filters move each
// kept entry's key along with it.
std::int64_t filtra_parole_vuote(Lista& argv, std::int64_t num, const InsiemeParole& stop, Chiavi& chiavi);
std::int64_t filtra_parole_vuote(Lista& argv, std::int64_t num, const InsiemeParole& stop);

// The set of the words of a dictionary's text, as views into it.
InsiemeParole insieme_parole_vuote(std::string_view testo);

// One reading of the stop-word dictionary: its bytes and the set of its
// words, views into them. Never changed once read, so the page loop and the
// archiver's thread may share it.
struct ParoleVuote {
  explicit ParoleVuote(std::string byte) : testo(std::move(byte)), parole(insieme_parole_vuote(testo)) {}
  ParoleVuote(const ParoleVuote&) = delete;  // the views would point into the original
  ParoleVuote& operator=(const ParoleVuote&) = delete;

  const std::string testo;
  const InsiemeParole parole;
};

// The stop-word dictionary, read again only when the file may have changed
// since the last reading, as for ContaParole.
class Dizionario {
 public:
  explicit Dizionario(std::string file_name = kDizionario);

  // The current stop words: the same reading for as long as the file is
  // unchanged. Throws "Non trovo il file dizionario.txt.\n" with a
  // one-character read when the file cannot be opened or read.
  std::shared_ptr<const ParoleVuote> attuali();
  const InsiemeParole& parole() { return attuali()->parole; }

 private:
  std::string file_name_;
  std::shared_ptr<const ParoleVuote> vuote_;
  std::optional<FileStamp> timbro_;
};

// The stop-word filter over the dictionary's current words. The page loop
// takes Dizionario::attuali itself and hands the words to the archiver's
// thread, which runs filtra_parole_vuote.
std::int64_t make_dictionary(Lista& argv, std::int64_t num, Dizionario& dizionario, Chiavi& chiavi);
std::int64_t make_dictionary(Lista& argv, std::int64_t num, Dizionario& dizionario);

// The duplicate filter: keeps the first occurrence of every word, in order,
// and writes a null view into every slot it frees. `visti` is scratch space,
// kept by the caller so that its table is reused from page to page.
std::int64_t confronta(Lista& argv, std::int64_t num, InsiemeParole& visti, Chiavi& chiavi);
std::int64_t confronta(Lista& argv, std::int64_t num, InsiemeParole& visti);

// ---------------------------------------------------------------------------
// Index
// ---------------------------------------------------------------------------

inline constexpr int kSecchi = 53;

// One filed word. `parola` points to the word's bytes in the index's word
// store, ended by a blank: a blank is white space, so no word holds one, and
// words may hold NUL bytes.
struct elemento {
  std::int64_t inf;    // page number, from 1
  const char* parola;  // the word, blank-terminated
  elemento* pun;       // next node of the chain, null at its end
};

std::string_view parola_di(const elemento& nodo);

// The bucket of a word: the sum of the low seven bits of its bytes, modulo 53.
int sum_of_ascii(std::string_view buff);
// The same, from the word's key when the word is short.
int secchio(std::string_view parola, std::uint64_t chiave);

// Bump storage over memory regions from the platform layer: each region is
// twice the last, up to a cap, so a small index stays small and a large one
// takes few regions. Nothing moves; everything is given back at the end.
class Arena {
 public:
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // `margine` writable bytes are kept after anything handed out.
  explicit Arena(std::size_t margine = 0) : margine_(margine) {}

  // `byte` bytes aligned to `allineamento` (a power of two).
  char* prendi(std::size_t byte, std::size_t allineamento);

 private:
  struct Regione {
    char* inizio;
    std::size_t byte;
  };
  std::vector<Regione> regioni_;
  char* libero_ = nullptr;
  std::size_t rimasti_ = 0;
  std::size_t prossima_ = 0;  // size of the next region
  std::size_t margine_;
};

// Storage for the nodes and the bytes of the filed words; nodes never move.
class Archivio {
 public:
  elemento* nuovo_nodo();
  const char* copia_parola(std::string_view parola);  // appends a blank
  // The same for a word of at most 7 bytes, from its key.
  const char* copia_parola_corta(std::uint64_t chiave, std::size_t n);

  std::int64_t nodi() const { return nodi_; }
  std::uint64_t byte_parole() const { return byte_parole_; }

 private:
  Arena nodi_memoria_;
  Arena testo_{8};  // a short word is copied with one 8-byte store
  std::int64_t nodi_ = 0;
  std::uint64_t byte_parole_ = 0;
};

// The bucket table and the storage behind it.
struct Indice {
  std::array<elemento*, kSecchi> lista{};
  Archivio archivio;
};

// A new node holding page `a` and a copy of `arg`, heading the chain `p`.
elemento* aggiungiContatto(Archivio& archivio, elemento* p, std::int64_t a, std::string_view arg);

// Files every word of `argv` up to its null view under page `pagina`;
// `chiavi` holds their keys.
void archivia_pagina(Indice& indice, const Lista& argv, const Chiavi& chiavi, std::int64_t pagina);
void archivia_pagina(Indice& indice, const Lista& argv, std::int64_t pagina);

// Gives the file name of a page number at report time.
using NomePagina = std::function<std::string_view(std::int64_t)>;

// Appends "Nella pagina <name> abbiamo <word>\n" to `uscita` for every node of the
// chain `p` whose word equals `q`, in chain order; when none does, writes
// "La parola \"<q>\" non compare in nessuna pagina" with no line break.
void ricercaContatto(const elemento* p, std::string_view q, const NomePagina& nome, std::string& uscita);

// Reads one word from `in` by the word rule and leaves the byte after it
// unread; nothing when the input ends, or fails, before a word.
std::optional<std::string> leggi_parola(std::FILE* in);
