#include "archiviatore.hpp"

#include <system_error>
#include <utility>

namespace {

// A buffer grown by one very large page is given back rather than kept for
// pages that need a fraction of it.
constexpr std::size_t kTestoTenuto = std::size_t{1} << 20;
constexpr std::size_t kVociTenute = std::size_t{1} << 16;

template <typename Contenitore>
void libera_se_grande(Contenitore& contenitore, std::size_t tenuto) {
  if (contenitore.capacity() > tenuto) Contenitore().swap(contenitore);
}

}  // namespace

Archiviatore::Archiviatore(Indice& indice) : indice_(indice) {
  try {
    thread_ = std::thread(&Archiviatore::lavora, this);
  } catch (const std::system_error&) {
    // No thread to be had: every page is filed as it is handed over.
  }
}

Archiviatore::~Archiviatore() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> blocco(mutex_);
    fermo_ = true;
  }
  lavoro_.notify_one();
  thread_.join();
}

void Archiviatore::archivia_lotto(Lotto& lotto) {
  testo_pagina(lotto.html, testo_);
  std::int64_t token = taglia_token(testo_, argv_, chiavi_);
  token = filtra_parole_vuote(argv_, token, lotto.vuote->parole, chiavi_);
  confronta(argv_, token, visti_, chiavi_);
  archivia_pagina(indice_, argv_, chiavi_, lotto.pagina);
  // A dictionary read again since is given back once no page needs it.
  lotto.vuote.reset();
  libera_se_grande(lotto.html, kTestoTenuto);
  libera_se_grande(testo_, kTestoTenuto);
  libera_se_grande(argv_, kVociTenute);
  libera_se_grande(chiavi_, kVociTenute);
}

bool Archiviatore::posto_libero(std::size_t byte) const {
  return pieni_ == 0 || (pieni_ < kPosti && byte_ + byte <= kByteMassimi);
}

bool Archiviatore::lavoro_pronto() const {
  if (fermo_ || finito_) return true;
  return pieni_ > 0 && (chi_consegna_attende_ || pieni_ >= kPosti / 2 || byte_ >= kByteMassimi / 2);
}

bool Archiviatore::coda_sotto_meta() const { return pieni_ <= kPosti / 2 && byte_ <= kByteMassimi / 2; }

void Archiviatore::rilancia_errore() {
  if (errore_) std::rethrow_exception(errore_);
}

void Archiviatore::archivia(std::int64_t pagina, std::string& html, std::shared_ptr<const ParoleVuote> vuote) {
  if (!thread_.joinable()) {
    Lotto lotto{pagina, std::move(html), std::move(vuote)};
    archivia_lotto(lotto);
    html = std::move(lotto.html);
    return;
  }
  std::unique_lock<std::mutex> blocco(mutex_);
  while (!errore_ && !posto_libero(html.size())) {
    chi_consegna_attende_ = true;
    if (lavoratore_attende_) lavoro_.notify_one();
    posto_.wait(blocco, [this] { return errore_ || coda_sotto_meta(); });
    chi_consegna_attende_ = false;
  }
  rilancia_errore();
  Lotto& lotto = lotti_[(primo_ + pieni_) % kPosti];
  lotto.pagina = pagina;
  lotto.html.swap(html);
  lotto.vuote = std::move(vuote);
  ++pieni_;
  byte_ += lotto.html.size();
  if (lavoratore_attende_ && lavoro_pronto()) lavoro_.notify_one();
}

void Archiviatore::concludi() {
  if (thread_.joinable()) {
    {
      const std::lock_guard<std::mutex> blocco(mutex_);
      finito_ = true;
    }
    lavoro_.notify_one();
    thread_.join();
  }
  rilancia_errore();
}

void Archiviatore::lavora() {
  std::unique_lock<std::mutex> blocco(mutex_);
  for (;;) {
    if (pieni_ == 0) {
      if (fermo_ || finito_) return;
      lavoratore_attende_ = true;
      lavoro_.wait(blocco, [this] { return lavoro_pronto(); });
      lavoratore_attende_ = false;
      continue;
    }
    if (fermo_) return;
    // The oldest page is the thread's alone until it is given back: the
    // page loop only fills the places after the queued ones.
    Lotto& lotto = lotti_[primo_];
    const std::size_t byte = lotto.html.size();
    blocco.unlock();
    try {
      archivia_lotto(lotto);
    } catch (...) {
      blocco.lock();
      errore_ = std::current_exception();
      posto_.notify_one();
      return;
    }
    blocco.lock();
    byte_ -= byte;
    primo_ = (primo_ + 1) % kPosti;
    --pieni_;
    if (chi_consegna_attende_ && coda_sotto_meta()) posto_.notify_one();
  }
}
