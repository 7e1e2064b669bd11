#include "dizionario.hpp"

#include <cerrno>
#include <optional>

#include "classi_byte.hpp"
#include "codifica.hpp"
#include "lettori_parole.hpp"

InsiemeParole insieme_parole_vuote(std::string_view testo) {
  InsiemeParole parole;
  per_ogni_parola(senza_bom(testo), [&](std::string_view parola) {
    parole.inserisci(parola);
    return true;
  });
  // Looked up for every token and never filled again: kept sparser still,
  // so that a word that is not there nearly always finds its first cell free.
  parole.riserva(3 * parole.size());
  return parole;
}

Dizionario::Dizionario(std::string file_name) : letture_(std::move(file_name)) {}

std::shared_ptr<const ParoleVuote> Dizionario::attuali() {
  const auto leggi = [](const std::string& file_name) -> std::optional<std::shared_ptr<const ParoleVuote>> {
    auto testo = leggi_file(file_name);
    if (!testo) return std::nullopt;
    // A new reading, never the old one changed: a page still being filtered
    // on a cutting thread keeps the words it was read with.
    return std::make_shared<const ParoleVuote>(std::move(*testo));
  };
  const std::shared_ptr<const ParoleVuote>* vuote = letture_.attuale(leggi);
  if (vuote == nullptr) {
    const int errore = errno;
    throw Arresto{"Non trovo il file dizionario.txt.\n", Seguito::leggi_carattere, Canale::uscita,
                  Causa{kDizionario, errore}};
  }
  return *vuote;
}
