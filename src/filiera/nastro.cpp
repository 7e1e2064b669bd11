#include "filiera/nastro.hpp"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <new>
#include <system_error>

namespace {

// A cutter's or a filer's stack: the work calls no routine recursively and
// its frames take a few KiB; the rest is room for a sanitizer's larger
// frames.
constexpr std::size_t kPila = std::size_t{1} << 20;

void pausa() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

Nastro::Nastro(LimitiCoda limiti, Squadra squadra, Lavoro taglio, Lavoro archiviazione, Esecuzione esecuzione,
               Fine fine)
    : limiti_(limiti),
      squadra_{std::max<std::size_t>(squadra.tagliatori, 1), std::max<std::size_t>(squadra.archivisti, 1),
               std::max<std::size_t>(squadra.coda_aiuto, 1)},
      taglio_(std::move(taglio)),
      archiviazione_(std::move(archiviazione)),
      fine_(std::move(fine)),
      soglia_(std::max<std::size_t>(limiti.posti / 4, 1)),
      byte_posto_(std::make_unique<std::atomic<std::size_t>[]>(std::max<std::size_t>(limiti.posti, 1))) {
  assert(limiti_.posti > 0);
  {
    const Blocco blocco(mutex_);
    tagliato_.assign(limiti_.posti, 0);
    archiviate_.assign(squadra_.archivisti, 0);
    in_mano_.assign(squadra_.archivisti, 0);
    aiutata_.assign(squadra_.archivisti, 0);
  }
  quote_in_mano_.assign(squadra_.archivisti, 0);
  in_linea_ = esecuzione == Esecuzione::in_linea;
  if (in_linea_) return;
  try {
    thread_.reserve(squadra_.tagliatori + squadra_.archivisti);
    for (std::size_t k = 0; k < squadra_.tagliatori; ++k) thread_.emplace_back(kPila, [this, k] { ciclo_taglio(k); });
    thread_.emplace_back(kPila, [this] { ciclo_archiviazione(); });
    for (std::size_t f = 1; f < squadra_.archivisti; ++f) thread_.emplace_back(kPila, [this, f] { ciclo_aiuto_archivio(f); });
  } catch (const std::system_error&) {
    in_linea_ = true;
  } catch (const std::bad_alloc&) {
    in_linea_ = true;
  }
  if (!in_linea_) return;
  // Not every thread could be started: those that were are stopped, their
  // stacks given back, and every page is cut and filed on the producer's
  // thread.
  {
    const Blocco blocco(mutex_);
    fermo_ = true;
    sveglia_tutti();
  }
  for (ThreadPiattaforma& thread : thread_) thread.unisci();
  thread_.clear();
}

Nastro::~Nastro() { ferma(); }

void Nastro::sveglia_tutti() {
  per_tagliatori_.sveglia_tutti();
  per_aiutanti_.sveglia_tutti();
  per_archivisti_.sveglia_tutti();
  per_aiutanti_archivio_.sveglia_tutti();
}

bool Nastro::ammessa(std::size_t byte) const {
  // A lone page over the bound leaves no room: byte_ > limiti_.byte.
  const std::size_t n = occupati();
  const std::size_t tenuti = byte_.load(std::memory_order_acquire);
  return n == 0 || (n < limiti_.posti && tenuti <= limiti_.byte && byte <= limiti_.byte - tenuti);
}

bool Nastro::certo() const { return errore_ != nullptr && liberate() >= errore_pagina_; }

void Nastro::fallisce(std::uint64_t pagina, std::exception_ptr errore) {
  if (pagina >= errore_pagina_) return;
  errore_pagina_ = pagina;
  errore_ = std::move(errore);
  errore_visto_.store(pagina, std::memory_order_relaxed);
}

std::exception_ptr Nastro::dopo_un_passo() {
  // The waiting producer is woken once a few places are free, so that it
  // hands over a few pages at a go.
  if (produttore_attende_ &&
      (errore_ || (ammessa(byte_attesi_) && (occupati() == 0 || occupati() + soglia_ <= limiti_.posti)))) {
    per_produttore_.sveglia_uno();
  }
  if (conclusione_attende_ && (tutto_archiviato() || certo())) per_produttore_.sveglia_uno();
  if (fine_ && !segnalato_ && certo()) {
    segnalato_ = true;
    return errore_;
  }
  return nullptr;
}

void Nastro::avvisa(std::exception_ptr certo) {
  if (certo) fine_(std::move(certo));
}

std::size_t Nastro::attendi_posto(std::size_t byte) {
  assert(!chiusa_);
  if (in_linea_) return 0;
  const auto posto = static_cast<std::size_t>(consegnate_.load(std::memory_order_relaxed) % limiti_.posti);
  // Admitted with no failure known: the place is the producer's, with no
  // mutex taken, as the threads took it last to free the place.
  if (errore_visto_.load(std::memory_order_relaxed) == kNessuna && ammessa(byte)) return posto;
  {
    Blocco blocco(mutex_);
    while (!errore_ && !ammessa(byte)) {
      produttore_attende_ = true;
      byte_attesi_ = byte;
      per_produttore_.attendi(blocco);
    }
    produttore_attende_ = false;
    if (!errore_) return posto;
  }
  rilancia();
}

void Nastro::accoda(std::size_t posto, std::size_t byte) {
  assert(!chiusa_);
  if (in_linea_) {
    taglio_(posto, 0);
    for (std::size_t f = 0; f < squadra_.archivisti; ++f) archiviazione_(posto, f);
    return;
  }
  assert(posto == consegnate_.load(std::memory_order_relaxed) % limiti_.posti && ammessa(byte));
  // Queued with no mutex taken: the bytes counted first, so that whoever
  // sees the page sees them; the page counted last, publishing what the
  // producer wrote into its place.
  byte_posto_[posto].store(byte, std::memory_order_relaxed);
  byte_.fetch_add(byte, std::memory_order_relaxed);
  consegnate_.fetch_add(1, std::memory_order_seq_cst);
  passo_tagliatori();
  // Watching cutters see the step; a sleeping one is woken, as the page loop
  // may wait elsewhere next for as long as it likes. A cutter sleeps only
  // after a watch with no page, so this costs a wake-up per watch at most.
  if (tagliatori_in_attesa_.load(std::memory_order_seq_cst) > 0) {
    const Blocco blocco(mutex_);
    per_tagliatori_.sveglia_uno();
  }
}

void Nastro::controlla() {
  if (errore_visto_.load(std::memory_order_relaxed) != kNessuna) rilancia();
}

void Nastro::attendi_fine_e_unisci() {
  chiusa_ = true;
  if (thread_.empty()) return;
  {
    Blocco blocco(mutex_);
    finito_ = true;
    passo();
    sveglia_tutti();
    while (!tutto_archiviato() && !certo()) {
      conclusione_attende_ = true;
      per_produttore_.attendi(blocco);
    }
    conclusione_attende_ = false;
    if (!tutto_archiviato()) {
      // The failure is certain: nothing more is cut or filed.
      fermo_ = true;
      fermo_a_ = 0;
      passo();
      sveglia_tutti();
    }
  }
  for (ThreadPiattaforma& thread : thread_) thread.unisci();
  thread_.clear();
}

void Nastro::rilancia() {
  attendi_fine_e_unisci();
  std::exception_ptr errore;
  {
    const Blocco blocco(mutex_);
    errore = errore_;
  }
  assert(errore);
  std::rethrow_exception(errore);
}

void Nastro::smaltisci() {
  // Also after a failure already rethrown: it comes out again.
  attendi_fine_e_unisci();
  std::exception_ptr errore;
  {
    const Blocco blocco(mutex_);
    errore = errore_;
  }
  if (errore) std::rethrow_exception(errore);
}

void Nastro::ferma() {
  chiusa_ = true;
  if (thread_.empty()) return;
  {
    const Blocco blocco(mutex_);
    fermo_ = true;
    // Pages some filer took are filed by every filer.
    fermo_a_ = *std::max_element(in_mano_.begin(), in_mano_.end());
    passo();
    sveglia_tutti();
  }
  for (ThreadPiattaforma& thread : thread_) thread.unisci();
  thread_.clear();
}

StatoNastro Nastro::stato() const {
  const Blocco blocco(mutex_);
  return {consegnate(),
          tagliate_,
          liberate(),
          byte_.load(std::memory_order_relaxed),
          produttore_attende_,
          in_linea_,
          tagliatori_in_attesa_ + aiutanti_in_attesa_,
          archivisti_in_attesa_ + aiutanti_archivio_in_attesa_,
          static_cast<std::size_t>(std::count(aiutata_.begin(), aiutata_.end(), 1))};
}

bool Nastro::guarda(const std::atomic<std::uint64_t>& passi, Veglia& veglia) {
  const auto adesso = std::chrono::steady_clock::now();
  if (!veglia.iniziata) {
    veglia.iniziata = true;
    veglia.fine = adesso + limiti_.veglia;
  } else if (adesso >= veglia.fine) {
    return false;
  }
  const std::uint64_t visto = passi.load(std::memory_order_relaxed);
  // The caller's Blocco holds the mutex: it is let go here and taken again
  // before the caller goes on, so the Blocco's hold stands.
  mutex_.unlock();
  for (unsigned i = 1; passi.load(std::memory_order_relaxed) == visto; ++i) {
    pausa();
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= veglia.fine) break;
  }
  mutex_.lock();
  return true;
}

bool Nastro::attendi_da_aiutare(Blocco& blocco) {
  for (;;) {
    if (fermo_) return false;
    if (da_aiutare()) return true;
    // Cutter 0 cuts what is left.
    if (finito_) return false;
    ++aiutanti_in_attesa_;
    per_aiutanti_.attendi_per(blocco, limiti_.sonno);
    --aiutanti_in_attesa_;
  }
}

void Nastro::ciclo_taglio(std::size_t tagliatore) {
  Blocco blocco(mutex_);
  Veglia veglia;  // of this idle spell
  // A helper that joined in goes on while half as many pages wait, so
  // that it is woken once for a run of long pages, not once a page.
  bool aiuta = false;
  for (;;) {
    if (fermo_) return;
    if (tagliatore > 0 && (!aiuta || !resta_ad_aiutare())) {
      if (!attendi_da_aiutare(blocco)) return;
      aiuta = true;
    }
    if (prese_ == consegnate()) {
      if (finito_) return;
      if (guarda(passi_tagliatori_, veglia)) continue;
      // Counted as asleep before the last look: a page queued after it is
      // seen here, or its producer sees the sleeper and wakes it.
      tagliatori_in_attesa_.fetch_add(1, std::memory_order_seq_cst);
      if (prese_ == consegnate_.load(std::memory_order_seq_cst)) per_tagliatori_.attendi_per(blocco, limiti_.sonno);
      tagliatori_in_attesa_.fetch_sub(1, std::memory_order_relaxed);
      continue;
    }
    veglia = {};
    const std::uint64_t pagina = prese_++;
    // The pages still waiting call a helper, woken here so that the page
    // loop never pays for it.
    if (aiutanti_in_attesa_ > 0 && da_aiutare()) per_aiutanti_.sveglia_uno();
    const auto posto = static_cast<std::size_t>(pagina % limiti_.posti);
    std::exception_ptr errore;
    // A page after a known failure is not cut: it will never be filed.
    if (pagina < errore_pagina_) {
      blocco.rilascia();
      try {
        taglio_(posto, tagliatore);
      } catch (...) {
        errore = std::current_exception();
      }
      blocco.riprendi();
    }
    if (errore) fallisce(pagina, std::move(errore));
    tagliato_[posto] = 1;
    const std::uint64_t prima = tagliate_;
    while (tagliate_ < consegnate() && tagliato_[tagliate_ % limiti_.posti] != 0) ++tagliate_;
    if (tagliate_ != prima) passo_archivisti();
    // Sleeping filers are woken for every page cut, for the same reason.
    if (tagliate_ != prima && archivisti_in_attesa_ > 0) per_archivisti_.sveglia_tutti();
    std::exception_ptr certo = dopo_un_passo();
    if (certo) {
      blocco.rilascia();
      avvisa(std::move(certo));
      blocco.riprendi();
    }
  }
}

bool Nastro::quota_finita(std::size_t quota) const {
  const std::uint64_t pagina = archiviate_[quota];
  // Nothing of a failed page or of a later one is filed.
  return pagina >= errore_pagina_ || (fermo_ && pagina >= fermo_a_) || (finito_ && pagina == consegnate());
}

void Nastro::libera(std::uint64_t fino_a) {
  std::uint64_t pagina = liberate_.load(std::memory_order_relaxed);
  if (pagina >= fino_a) return;
  std::size_t byte = 0;
  for (; pagina < fino_a; ++pagina) {
    const auto posto = static_cast<std::size_t>(pagina % limiti_.posti);
    byte += byte_posto_[posto].load(std::memory_order_relaxed);
    tagliato_[posto] = 0;
  }
  // The bytes first: a producer that sees the places freed sees them gone.
  byte_.fetch_sub(byte, std::memory_order_release);
  liberate_.store(fino_a, std::memory_order_release);
}

void Nastro::archivia(std::uint64_t pagina, const std::size_t* quote, std::size_t n) {
  const auto posto = static_cast<std::size_t>(pagina % limiti_.posti);
  for (std::size_t i = 0; i < n; ++i) in_mano_[quote[i]] = pagina + 1;
  std::exception_ptr errore;
  std::size_t fatte = 0;
  // The caller's Blocco holds the mutex: it is let go here and taken again
  // before the caller goes on, so the Blocco's hold stands.
  mutex_.unlock();
  try {
    for (; fatte < n; ++fatte) archiviazione_(posto, quote[fatte]);
  } catch (...) {
    errore = std::current_exception();
  }
  mutex_.lock();
  for (std::size_t i = 0; i < fatte; ++i) archiviate_[quote[i]] = pagina + 1;
  if (errore) fallisce(pagina, std::move(errore));
  libera(*std::min_element(archiviate_.begin(), archiviate_.end()));
  std::exception_ptr certo = dopo_un_passo();
  if (certo) {
    mutex_.unlock();
    avvisa(std::move(certo));
    mutex_.lock();
  }
}

void Nastro::ciclo_archiviazione() {
  Blocco blocco(mutex_);
  Veglia veglia;  // of this idle spell
  for (;;) {
    // The earliest page of a share that no helper holds.
    std::uint64_t pagina = kNessuna;
    bool resta = false;
    for (std::size_t q = 0; q < squadra_.archivisti; ++q) {
      if (quota_finita(q)) continue;
      resta = true;
      if (aiutata_[q] == 0) pagina = std::min(pagina, archiviate_[q]);
    }
    if (!resta) return;
    if (pagina == kNessuna || pagina == tagliate_) {
      if (guarda(passi_archivisti_, veglia)) continue;
      ++archivisti_in_attesa_;
      per_archivisti_.attendi_per(blocco, limiti_.sonno);
      --archivisti_in_attesa_;
      continue;
    }
    veglia = {};
    std::size_t n = 0;
    for (std::size_t q = 0; q < squadra_.archivisti; ++q) {
      if (aiutata_[q] == 0 && !quota_finita(q) && archiviate_[q] == pagina) quote_in_mano_[n++] = q;
    }
    // The cut pages still waiting call the helpers of the shares taken,
    // woken here so that the cutters never pay for it.
    if (aiutanti_archivio_in_attesa_ > 0 && quote_in_mano_[n - 1] > 0 && tagliate_ - pagina > squadra_.coda_aiuto) {
      per_aiutanti_archivio_.sveglia_tutti();
    }
    archivia(pagina, quote_in_mano_.data(), n);
    bool attesa = false;
    for (std::size_t i = 0; i < n; ++i) attesa = attesa || aiutata_[quote_in_mano_[i]] != 0;
    // A helper that took a share over while it was in hand waits for it.
    if (attesa) per_aiutanti_archivio_.sveglia_tutti();
  }
}

void Nastro::ciclo_aiuto_archivio(std::size_t quota) {
  Blocco blocco(mutex_);
  for (;;) {
    if (aiutata_[quota] == 0) {
      if (fermo_) return;
      if (!da_aiutare_quota(quota)) {
        // Filer 0 files what is left.
        if (finito_) return;
        ++aiutanti_archivio_in_attesa_;
        per_aiutanti_archivio_.attendi_per(blocco, limiti_.sonno);
        --aiutanti_archivio_in_attesa_;
        continue;
      }
      aiutata_[quota] = 1;
    }
    if (!resta_ad_aiutare_quota(quota)) {
      // The share goes back to filer 0, which may be waiting for it.
      aiutata_[quota] = 0;
      passo_archivisti();
      if (archivisti_in_attesa_ > 0) per_archivisti_.sveglia_tutti();
      continue;
    }
    if (quota_in_mano(quota)) {
      ++aiutanti_archivio_in_attesa_;
      per_aiutanti_archivio_.attendi_per(blocco, limiti_.sonno);
      --aiutanti_archivio_in_attesa_;
      continue;
    }
    archivia(archiviate_[quota], &quota, 1);
  }
}
