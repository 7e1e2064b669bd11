/*
 * Turns an errno value into a fixed Italian phrase and writes it as one diagnostic line.
 * scrivi_causa filters the name it is given, asks ragione for the phrase and prints the bare
 * number when that returns null. The phrases are string literals, so the returned pointer stays
 * valid for the whole run.
 */
#include "causa.hpp"

#include <cerrno>

const char* ragione(int errore) {
  switch (errore) {
    case 0:
      return "causa non indicata dal sistema";
    case ENOENT:
      return "file o cartella inesistente";
    case EACCES:
      return "permesso negato";
    case EPERM:
      return "operazione non permessa";
    case EISDIR:
      return "si tratta di una cartella";
    case ENOTDIR:
      return "il percorso contiene un file al posto di una cartella";
    case ENOSPC:
      return "spazio esaurito sul dispositivo";
    case EIO:
      return "errore di ingresso/uscita";
    case EROFS:
      return "file system in sola lettura";
    case ENAMETOOLONG:
      return "nome troppo lungo";
    case EMFILE:
      return "troppi file aperti dal programma";
    case ENFILE:
      return "troppi file aperti nel sistema";
    case ENXIO:
      return "dispositivo o indirizzo inesistente";
    case ENODEV:
      return "dispositivo inesistente";
    case EPIPE:
      return "pipe chiusa dall'altro capo";
    case EBADF:
      return "descrittore chiuso o non valido";
    case EFBIG:
      return "file troppo grande";
    case ENOMEM:
      return "memoria esaurita";
    case EINVAL:
      return "argomento non valido";
    case EBUSY:
      return "dispositivo o risorsa occupati";
    case EAGAIN:
      return "risorsa momentaneamente non disponibile";
    case EINTR:
      return "chiamata interrotta da un segnale";
#ifdef ELOOP
    // Tested by #ifdef because not every platform defines this name or the ones below, and an
    // undefined one would not compile as a case label.
    case ELOOP:
      return "troppi collegamenti simbolici";
#endif
#ifdef EDQUOT
    case EDQUOT:
      return "quota del disco superata";
#endif
#ifdef ETXTBSY
    case ETXTBSY:
      return "file in uso";
#endif
#ifdef ESTALE
    case ESTALE:
      return "riferimento scaduto a un file di rete";
#endif
#ifdef EOVERFLOW
    case EOVERFLOW:
      return "file troppo grande per il programma";
#endif
    default:
      return nullptr;
  }
}

void scrivi_causa(std::FILE* flusso, std::string_view oggetto, int errore) {
  std::fputs("motore_ricerca: ", flusso);
  // Runs of plain bytes in one write, a control byte as '?'.
  std::size_t da = 0;
  // The extra pass at i == size() writes the last run. For "a\tb", i = 1 writes "a" and '?' and
  // sets da to 2, then i = 3 writes "b".
  for (std::size_t i = 0; i <= oggetto.size(); ++i) {
    const bool fine = i == oggetto.size();
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, count as plain instead of comparing
    // as negative.
    const auto byte = fine ? 0u : static_cast<unsigned char>(oggetto[i]);
    if (!fine && byte >= 0x20 && byte != 0x7F) continue;
    std::fwrite(oggetto.data() + da, 1, i - da, flusso);
    if (!fine) std::fputc('?', flusso);
    da = i + 1;
  }
  if (const char* testo = ragione(errore)) {
    std::fprintf(flusso, ": %s\n", testo);
  } else {
    std::fprintf(flusso, ": errore di sistema %d\n", errore);
  }
  std::fflush(flusso);
}
