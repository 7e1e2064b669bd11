/*
 * Sets up and checks the state the unit tests work on. The fixture moves the process into a fresh
 * temporary directory, so relative names passed to the file writers land there and go away at
 * TearDown. A failed ASSERT in a helper ends that helper only; the calling test goes on.
 */
#include "aiuti_unita.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace aiuti {

void CartellaDiProva::SetUp() {
  std::random_device caso;
  do {
    // create_directory returns false when the directory already exists, so a repeated number draws
    // another one.
    cartella_ = fs::temp_directory_path() / ("motore_unit_" + std::to_string(caso()));
  } while (!fs::create_directory(cartella_));
  precedente_ = fs::current_path();
  fs::current_path(cartella_);
}

void CartellaDiProva::TearDown() {
  // Leave the directory first, since a platform may refuse to remove the working directory. The
  // error_code keeps a failed removal from throwing.
  fs::current_path(precedente_);
  std::error_code errore;
  fs::remove_all(cartella_, errore);
}

void scrivi(const std::string& nome, std::string_view byte) {
  std::ofstream file(nome, std::ios::binary | std::ios::trunc);
  file.write(byte.data(), static_cast<std::streamsize>(byte.size()));
  ASSERT_TRUE(file.good()) << nome;
}

void riscrivi_sul_posto(const std::string& nome, std::string_view byte) {
  // Opening with in and out doesn't truncate: shorter bytes would leave an old tail, longer ones
  // would grow the file.
  ASSERT_EQ(fs::file_size(nome), byte.size()) << nome;
  std::fstream file(nome, std::ios::binary | std::ios::in | std::ios::out);
  file.write(byte.data(), static_cast<std::streamsize>(byte.size()));
  ASSERT_TRUE(file.good()) << nome;
}

void sostituisci(const std::string& nome, std::string_view byte) {
  scrivi(nome + ".nuovo", byte);
  fs::rename(nome + ".nuovo", nome);
}

std::string contenuto(const std::string& nome) {
  std::ifstream file(nome, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<Arresto> arresto_di(const std::function<void()>& azione) {
  try {
    azione();
  } catch (const Arresto& arresto) {
    return arresto;
  }
  return std::nullopt;
}

std::vector<std::string> come_stringhe(const Lista& lista, std::int64_t conteggio) {
  return {lista.begin(), lista.begin() + conteggio};
}

ListaDiProva::ListaDiProva(std::vector<std::string> parole_iniziali) : parole(std::move(parole_iniziali)) {
  // The views point into `parole`, so its strings must not change or move afterwards.
  for (const std::string& parola : parole) lista.push_back(parola);
  lista.emplace_back();
  chiavi = chiavi_di(lista, num());
}

void verifica_filtrata(const ListaDiProva& prova, std::int64_t conteggio, const std::vector<std::string>& attese) {
  ASSERT_EQ(conteggio, static_cast<std::int64_t>(attese.size()));
  EXPECT_EQ(come_stringhe(prova.lista, conteggio), attese);
  for (std::size_t i = 0; i < attese.size(); ++i) {
    EXPECT_EQ(prova.chiavi[i], chiave_parola(prova.lista[i])) << "key of slot " << i;
  }
  // With 5 words filtered to 3, slots 3, 4 and 5 must be null, the last being the old terminator.
  for (std::size_t i = attese.size(); i < prova.lista.size(); ++i) {
    EXPECT_EQ(prova.lista[i].data(), nullptr) << "slot " << i;
  }
}

Catene catene(const Indice& indice) {
  Catene tutte(kSecchi);
  for (std::size_t b = 0; b < kSecchi; ++b) {
    const Catena catena = indice.catena(b);
    for (const elemento& nodo : catena) tutte[b].emplace_back(nodo.inf, std::string(parola_di(*catena.archivio, nodo)));
  }
  return tutte;
}

void assegna(SpazioFile& spazio, std::string_view byte) {
  spazio.imposta_dimensione(0);
  if (byte.size() > spazio.capacity()) spazio.cresci(byte.size());
  // memcpy must not get a null pointer even for zero bytes, and an empty view may hold one.
  if (!byte.empty()) std::memcpy(spazio.data(), byte.data(), byte.size());
  spazio.imposta_dimensione(byte.size());
}

}  // namespace aiuti
