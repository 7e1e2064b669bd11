/*
 * Turns words into buckets, files a page's words as chain nodes and answers a query by walking one
 * chain. Filing goes from key to bucket to the storage's number for the word, then to a new node
 * that points at the old head; the node's number comes back and must be stored as the chain's
 * head. The search looks up the query's number the same way, so it compares numbers, not text,
 * along the chain.
 */
#include "indice.hpp"

#include <bit>
#include <cstdint>
#include <new>

#include "byte_parola.hpp"
#include "chiave_parola.hpp"

namespace {

// The sum of the low seven bits of the eight bytes of `v`.
constexpr std::uint64_t somma_bassi(std::uint64_t v) {
  constexpr std::uint64_t kPari = 0x00FF00FF00FF00FFULL;
  v &= 0x7F7F7F7F7F7F7F7FULL;
  v = (v & kPari) + ((v >> 8) & kPari);  // four sums of two bytes, each below 256
  // The product adds the four 16-bit sums into the top lane. The largest total, 8 * 127 = 1016,
  // fits in 16 bits, so nothing carries out or in.
  return (v * 0x0001000100010001ULL) >> 48;
}

}  // namespace

std::string_view parola_numero(const Archivio& archivio, std::uint32_t numero) {
  const char* const copia = archivio.copia(numero);
  // The scan has no bound: it relies on a space after the word's copy in the storage. The view
  // returned leaves that space out and points into the storage.
  const char* fine = copia;
  while (*fine != ' ') ++fine;
  return {copia, static_cast<std::size_t>(fine - copia)};
}

std::string_view parola_di(const Archivio& archivio, const elemento& nodo) {
  return parola_numero(archivio, nodo.parola);
}

// For "ab" the sum is 97 + 98 = 195, and 195 modulo 53 gives bucket 36.
int sum_of_ascii(std::string_view buff) {
  const char* p = buff.data();
  const std::size_t n = buff.size();
  std::uint64_t ascii_sum = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time; the last, partial group is loaded ending at the
    // word's end and the bytes already counted are shifted out.
    if (n <= 8) return static_cast<int>(somma_bassi(byte_corti(p, n)) % kSecchi);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) ascii_sum += somma_bassi(carica64(p + i));
    // With n = 11 the loop stops at i = 8. This load covers bytes 3 to 10, and the shift by 40
    // bits drops bytes 3 to 7, already counted. As n is above 8 here, the load never starts before
    // the word.
    if (i < n) ascii_sum += somma_bassi(carica64(p + n - 8) >> (8 * (8 - (n - i))));
  } else {
    for (char c : buff) ascii_sum += static_cast<unsigned char>(c) & 0x7Fu;
  }
  return static_cast<int>(ascii_sum % kSecchi);
}

int secchio(std::string_view parola, std::uint64_t chiave) {
  // A long word's key does not hold all its bytes, so the word itself is summed; for a short one
  // `parola` is not read.
  if (!parola_corta(chiave)) return sum_of_ascii(parola);
  // The word's bytes, without the length in the top byte.
  return static_cast<int>(somma_bassi(chiave & ~(std::uint64_t{0xFF} << 56)) % kSecchi);
}

// Asking for storage 3 first also makes 1 and 2. Each is held by pointer, so references given out
// earlier survive the vector's growth, but the growth itself must not run on two threads at once.
Archivio& Indice::archivio_numero(std::size_t i) {
  if (i == 0) return archivio;
  while (altri_archivi.size() < i) altri_archivi.push_back(std::make_unique<Archivio>());
  return *altri_archivi[i - 1];
}

// Makes nothing: storage `i` must already exist through the other overload.
const Archivio& Indice::archivio_numero(std::size_t i) const { return i == 0 ? archivio : *altri_archivi[i - 1]; }

std::int32_t pagina_del_nodo(std::int64_t pagina) {
  if (pagina > INT32_MAX) throw std::bad_alloc();
  return static_cast<std::int32_t>(pagina);
}

namespace {

// aggiungiContatto for a word whose key is `chiave`, its page checked, in
// chain `catena`.
std::uint32_t aggiungiContatto(Archivio& archivio, std::uint32_t p, std::int32_t a, std::string_view arg,
                               std::uint64_t chiave, std::size_t catena) {
  const std::uint32_t parola = archivio.parola_tenuta(arg, chiave);
  const std::uint32_t numero = archivio.nuovo_nodo(catena);
  // The chain is unchanged until the caller stores the returned number as its head; an exception
  // before that leaves the old head good.
  archivio.nodo(numero) = {a, parola, p};
  return numero;
}

}  // namespace

std::uint32_t aggiungiContatto(Archivio& archivio, std::uint32_t p, std::int64_t a, std::string_view arg) {
  const std::uint64_t chiave = chiave_parola(arg);
  return aggiungiContatto(archivio, p, pagina_del_nodo(a), arg, chiave,
                          static_cast<std::size_t>(secchio(arg, chiave)));
}

void archivia_pagina(Indice& indice, const Lista& argv, const Chiavi& chiavi, std::int64_t pagina) {
  // Checked before the loop, so a page number too large files no word at all.
  const std::int32_t a = pagina_del_nodo(pagina);
  for (std::size_t y = 0; argv[y].data() != nullptr; ++y) {
    const auto b = static_cast<std::size_t>(secchio(argv[y], chiavi[y]));
    Archivio& archivio = indice.archivio_numero(indice.archivi[b]);
    indice.lista[b] = aggiungiContatto(archivio, indice.lista[b], a, argv[y], chiavi[y], b);
  }
}

void archivia_posti(Teste& lista, Archivio& archivio, const Lista& argv, const Chiavi& chiavi,
                    const std::uint8_t* secchi, const std::uint32_t* posti, std::size_t n, std::int64_t pagina) {
  const std::int32_t a = pagina_del_nodo(pagina);
  // The word table's cell is fetched sixteen words ahead (bench/README.md:
  // a fifth less CPU time on long pages).
  constexpr std::size_t kAvanti = 16;
  for (std::size_t i = 0; i < n && i < kAvanti; ++i) archivio.anticipa_parola(chiavi[posti[i]]);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAvanti < n) archivio.anticipa_parola(chiavi[posti[i + kAvanti]]);
    const std::uint32_t y = posti[i];
    std::uint32_t& testa = lista[secchi[y]];
    testa = aggiungiContatto(archivio, testa, a, argv[y], chiavi[y], secchi[y]);
  }
}

void riga_risultato(std::string_view nome, std::string_view parola, std::string& uscita) {
  uscita += "Nella pagina ";
  uscita += nome;
  uscita += " abbiamo ";
  uscita += parola;
  uscita += '\n';
}

void riga_assente(std::string_view q, std::string& uscita) {
  uscita += "La parola \"";
  uscita += q;
  uscita += "\" non compare in nessuna pagina";
}

void ricercaContatto(const Catena& p, std::string_view q, const NomePagina& nome, std::string& uscita) {
  std::int64_t i = 0;
  // An empty chain is settled first, so a default Catena's null storage is never followed.
  if (p.testa != 0) {
    const std::uint32_t parola = p.archivio->numero_parola(q, chiave_parola(q));
    if (parola != ParoleTenute::kNessuna) {
      for (const elemento& nodo : p) {
        if (nodo.parola != parola) continue;
        riga_risultato(nome(nodo.inf), q, uscita);
        ++i;
      }
    }
  }
  // Reached with 0 for an empty chain, for a word the storage does not know, and for one it knows
  // but that has no node in this chain.
  if (i == 0) riga_assente(q, uscita);
}
