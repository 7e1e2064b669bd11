#!/usr/bin/env python3
"""The whole-run benchmark of motore_ricerca.

In one run: generates the corpora (genera_corpus.py), one set for every page
length asked for, then, round after round, runs over each of them the
program (index build and one query of a word found on most pages, standard
input from a pipe, in a new session with no controlling terminal), the floor
(bench/pavimento.cpp: only the file work the page loop's steps allow),
optionally the truncating floor, and SQLite's FTS5, in an order that changes
from round to round. On the largest corpus of each page length it also runs
the program with a word on every page and with a word on none: the cost of
the report. It measures wall time and peak resident memory (wait4) and
prints, from the medians, one table for each page length, with the checks
the figures must pass. The aims are set for corpora of 20,000 and 40,000
pages: they are checked at those sizes only, and the report says at which.

Options: --tmpfs copies the corpora to a tmpfs (/dev/shm) and runs there;
--riscritto also runs the program with the page list written again (same
bytes, new stamp) just before each run, as after a user's edit; --cpu 1 2 4
0 also runs it pinned to 1, 2 and 4 CPUs and to all of the script's own
(0); --variante NAME=BINARY runs other builds of the program in the same
rounds, for a with-and-without comparison; --senza-fts5 leaves SQLite out.

Node counts and word bytes come from the generator's model of the tokenizer
and filters, never from the program, whose output is only checked: the
number of result lines must be the number of pages the model says hold the
word.

    python3 bench/esegui.py [--build build/release] [--corpus build/corpus]
                            [--giri 5] [--pagine 20000 40000]
                            [--parole 20-200 300-1500 1000-2000] [--troncante]
                            [--tmpfs [DIR]] [--riscritto] [--cpu 1 2 4 0]
                            [--variante NAME=BINARY ...] [--senza-fts5]

Time pinned to 5 CPUs of a shared 15-CPU machine, corpora generated: 14
minutes on disk and 12.5 on a tmpfs with --riscritto --cpu 1 2 4 0 and one
--variante; under 5 minutes with --riscritto --senza-fts5 and one
--variante. Generating the corpora once takes about 5 minutes and 830 MB
(the same again on the tmpfs with --tmpfs).
"""

import argparse
import json
import os
import platform
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024
PAROLA_ASSENTE = "zzqqzz"  # in no page: the run without a report

# The aims the figures are checked against, at the corpus sizes they are
# set for only.
PAGINE_OBIETTIVO = (20000, 40000)
# Program / floor, at every page length and count, as the median of each
# round's ratio: on a tmpfs the floor's reads are copies from memory, which
# the program's threads beside the page loop slow more than a disk's.
RAPPORTO_PAVIMENTO = 1.3
RAPPORTO_PAVIMENTO_TMPFS = 1.4
CRESCITA = 1.05  # twice the pages cost at most 2.1 times the time
COSTO_RISULTATI = 0.10  # a word on every page against a word on none
FTS5_MINIMO = 4.0  # FTS5 / program, on pages of 300 words or more
PAROLE_FTS5 = 300


def esegui(comando, cartella, ingresso, uscita, cpu=None):
    """Runs a command in `cartella`, on the CPUs `cpu` when given; returns
    (seconds, peak RSS in KiB)."""
    fissa = (lambda: os.sched_setaffinity(0, cpu)) if cpu else None
    inizio = time.perf_counter()
    processo = subprocess.Popen(comando, cwd=cartella, stdin=subprocess.PIPE, stdout=uscita,
                                stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=fissa)
    processo.stdin.write(ingresso)
    processo.stdin.close()
    _, stato, risorse = os.wait4(processo.pid, 0)
    durata = time.perf_counter() - inizio
    processo.returncode = os.waitstatus_to_exitcode(stato)
    if processo.returncode != 0:
        sys.exit(f"{comando} in {cartella}: exit status {processo.returncode}")
    return durata, risorse.ru_maxrss


def sql_fts5(pagine, parola):
    return f"""
CREATE VIRTUAL TABLE pagine USING fts5(nome UNINDEXED, testo);
WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < {pagine})
INSERT INTO pagine(rowid, nome, testo)
  SELECT n, printf('p%05d.txt', n), CAST(readfile(printf('p%05d.txt', n)) AS TEXT) FROM k;
SELECT nome FROM pagine WHERE pagine MATCH '"{parola}"' ORDER BY rowid DESC;
""".encode()


def lunghezza_pagine(testo):
    """'300-1500' -> (300, 1500): the words a page, from and to."""
    try:
        minimo, massimo = (int(x) for x in testo.split("-"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"{testo}: MIN-MAX expected")
    if not 2 <= minimo <= massimo:
        raise argparse.ArgumentTypeError(f"{testo}: 2 <= MIN <= MAX expected")
    return minimo, massimo


def nome_lunghezza(parole):
    return f"{parole[0]}-{parole[1]}"


def variante(testo):
    """'senza_statx=build/x/motore_ricerca' -> (name, absolute path)."""
    nome, _, percorso = testo.partition("=")
    if not nome or not percorso:
        raise argparse.ArgumentTypeError(f"{testo}: NAME=BINARY expected")
    return nome, os.path.abspath(percorso)


def copia_su_tmpfs(radice, destinazione, pagine):
    """Copies a generated corpus set, hard links kept, unless the copy there
    was made from the same parameters."""
    def parametri(cartella):
        try:
            return [open(os.path.join(cartella, str(n), "parametri.json")).read() for n in pagine]
        except OSError:
            return None
    if parametri(destinazione) is not None and parametri(destinazione) == parametri(radice):
        return
    shutil.rmtree(destinazione, ignore_errors=True)
    os.makedirs(os.path.dirname(destinazione), exist_ok=True)
    subprocess.run(["cp", "-a", radice, destinazione], check=True)


def riscrivi(percorso):
    """Writes the file again with the same bytes: a new stamp, as after an
    edit, the same content."""
    with open(percorso, "rb") as f:
        byte = f.read()
    with open(percorso, "wb") as f:
        f.write(byte)


def spread(valori):
    return f"{min(valori):.3f}-{max(valori):.3f}"


def per_giro(tempi, riferimento):
    """The per-round ratios of two series run in the same rounds: their
    median and quartiles. Unlike the ratio of the two medians, they cancel
    the machine's slow drifts, and the quartiles show how far one round
    can be trusted."""
    giri = [t / r for t, r in zip(tempi, riferimento)]
    q = statistics.quantiles(giri, n=4) if len(giri) > 1 else giri * 3
    return statistics.median(giri), q[0], q[2]


def main():
    argomenti = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argomenti.add_argument("--build", default="build/release")
    argomenti.add_argument("--corpus", default="build/corpus")
    argomenti.add_argument("--giri", type=int, default=5)
    argomenti.add_argument("--pagine", type=int, nargs="+", default=[20000, 40000])
    argomenti.add_argument("--parole", type=lunghezza_pagine, nargs="+",
                           default=[(20, 200), (300, 1500), (1000, 2000)],
                           help="page lengths, MIN-MAX words a page")
    argomenti.add_argument("--troncante", action="store_true",
                           help="also run the truncating floor (pavimento --tronca)")
    argomenti.add_argument("--tmpfs", nargs="?", const="/dev/shm/motore_ricerca-corpus", default=None,
                           metavar="DIR", help="run on a copy of the corpora on a tmpfs (default %(const)s)")
    argomenti.add_argument("--riscritto", action="store_true",
                           help="also run the program with the page list written again just before")
    argomenti.add_argument("--cpu", type=int, nargs="+", default=[],
                           help="also run the program on this many CPUs (0: all of the script's own)")
    argomenti.add_argument("--variante", type=variante, action="append", default=[],
                           help="NAME=BINARY: another build of the program, run in the same rounds")
    argomenti.add_argument("--senza-fts5", action="store_true", help="leave SQLite's FTS5 out")
    a = argomenti.parse_args()
    a.pagine = sorted(set(a.pagine))
    avvio = time.perf_counter()
    qui = os.path.dirname(os.path.abspath(__file__))
    programma = os.path.abspath(os.path.join(a.build, "motore_ricerca"))
    pavimento = os.path.abspath(os.path.join(a.build, "bench", "pavimento"))
    sqlite = shutil.which("sqlite3") or "sqlite3"
    richiesti = [programma, pavimento] + ([] if a.senza_fts5 else [sqlite]) + [b for _, b in a.variante]
    for eseguibile in richiesti:
        if not eseguibile or not os.access(eseguibile, os.X_OK):
            sys.exit(f"missing: {eseguibile} (build with: cmake --preset release && cmake --build --preset release;"
                     " apt-get install sqlite3)")

    # One corpus set for every page length; a set already generated with the
    # same parameters is reused.
    cartelle = {}  # (length, pages) -> directory
    conteggi = {}  # (length, pages) -> the model's counts
    for parole in a.parole:
        radice = os.path.join(a.corpus, nome_lunghezza(parole))
        print(f"Corpora of {nome_lunghezza(parole)} words a page...", file=sys.stderr)
        subprocess.run([sys.executable, os.path.join(qui, "genera_corpus.py"), radice, *map(str, a.pagine),
                        "--parole", str(parole[0]), str(parole[1])], check=True, stdout=subprocess.DEVNULL)
        if a.tmpfs:
            copia = os.path.join(a.tmpfs, nome_lunghezza(parole))
            print(f"... copied to {copia}", file=sys.stderr)
            copia_su_tmpfs(radice, copia, a.pagine)
            radice = copia
        for n in a.pagine:
            cartelle[(parole, n)] = os.path.join(radice, str(n))
            with open(os.path.join(cartelle[(parole, n)], "conteggi.json")) as f:
                conteggi[(parole, n)] = json.load(f)
    # The program trusts a file's stamp only once the file is a few seconds
    # old (a change within one time step could leave the stamp unchanged),
    # and reads fresher files again at every page. Users' page lists are
    # older than that; let the freshly written ones settle too.
    time.sleep(3)

    misure = {}  # (tool, length, pages) -> list of (seconds, KiB)
    uscita = tempfile.TemporaryFile()

    # The page list written again just before a run is trusted by the
    # program only once a few seconds old: any other run in that corpus
    # waits until then.
    riscritto_alle = {}  # directory -> when its page list was written again

    def assestato(cartella):
        attesa = riscritto_alle.get(cartella, 0) + 3 - time.monotonic()
        if attesa > 0:
            time.sleep(attesa)

    def programma_con(parola_di, attese, binario=programma, cpu=None, riscrivendo=False):
        def prova(chiave):
            c = conteggi[chiave]
            parola = parola_di(c)
            uscita.seek(0)
            uscita.truncate()
            if riscrivendo:
                riscrivi(os.path.join(cartelle[chiave], "elenco.txt"))
                riscritto_alle[cartelle[chiave]] = time.monotonic()
            else:
                assestato(cartelle[chiave])
            risultato = esegui([binario], cartelle[chiave], (parola + "\n").encode("cp1252"), uscita, cpu)
            uscita.seek(0)
            righe = uscita.read().count(b"\nNella pagina ")
            if righe != attese(c, parola):
                sys.exit(f"{cartelle[chiave]}: {righe} result lines for {parola}, the model says {attese(c, parola)}")
            return risultato
        return prova

    def con_la_parola(c, parola):
        return c["pagine_con"][parola]

    def frequente(c):
        return c["parola_frequente"]

    strumenti = {
        "programma": programma_con(frequente, con_la_parola),
        "pavimento": lambda chiave: esegui([pavimento], cartelle[chiave], b"", subprocess.DEVNULL),
    }
    if not a.senza_fts5:
        strumenti["fts5"] = lambda chiave: esegui([sqlite, ":memory:"], cartelle[chiave],
                                                  sql_fts5(chiave[1], conteggi[chiave]["parola_frequente"]),
                                                  subprocess.DEVNULL)
    for nome, binario in a.variante:
        strumenti["variante " + nome] = programma_con(frequente, con_la_parola, binario)
    proprie = sorted(os.sched_getaffinity(0))
    for k in a.cpu:
        if not 0 <= k <= len(proprie):
            sys.exit(f"--cpu {k}: the script may use {len(proprie)} CPUs")
        strumenti[f"cpu {k}"] = programma_con(frequente, con_la_parola, cpu=set(proprie[:k or len(proprie)]))
    # Run last in each corpus, after the pair of queries: the others then
    # rarely wait for the list to settle.
    riscritti = {"riscritto": programma_con(frequente, con_la_parola, riscrivendo=True)} if a.riscritto else {}
    if a.troncante:
        strumenti["troncante"] = lambda chiave: esegui([pavimento, "--tronca"], cartelle[chiave], b"",
                                                       subprocess.DEVNULL)
    # The report's own cost, on the largest corpus of each page length: a
    # word on every page against a word on none.
    interrogazioni = {
        "ovunque": programma_con(lambda c: c["parola_ovunque"], lambda c, parola: c["pagine"]),
        "assente": programma_con(lambda c: PAROLA_ASSENTE, lambda c, parola: 0),
    }
    # The scratch file exists before the first timed run of every tool.
    for cartella in cartelle.values():
        esegui([pavimento], cartella, b"", subprocess.DEVNULL)

    # FTS5 runs first in each corpus and an untimed run of the program
    # follows it: a run after FTS5 pays for touching again the memory it
    # gave back, and in an order that only rotates, the tool after FTS5
    # would be the same one in most rounds. The others run in an order
    # shuffled afresh each round from a fixed seed, so that no tool keeps
    # one predecessor.
    primi = [nome for nome in strumenti if nome == "fts5"]
    nomi = [nome for nome in strumenti if nome not in primi]
    mescola = random.Random(1)
    grande = a.pagine[-1]
    for giro in range(a.giri):
        print(f"Round {giro + 1}/{a.giri}", file=sys.stderr)
        ordine = nomi[:]
        mescola.shuffle(ordine)
        for parole in a.parole:
            for n in a.pagine:
                for nome in primi:
                    misure.setdefault((nome, parole, n), []).append(strumenti[nome]((parole, n)))
                if primi:
                    interrogazioni["assente"]((parole, n))
                for nome in ordine:
                    misure.setdefault((nome, parole, n), []).append(strumenti[nome]((parole, n)))
            # An untimed run first: the pair is then measured as the
            # program runs after itself, not after whatever ran last (a run
            # after FTS5 pays for touching the memory it gave back again).
            interrogazioni["assente"]((parole, grande))
            for nome in (["ovunque", "assente"] if giro % 2 == 0 else ["assente", "ovunque"]):
                misure.setdefault((nome, parole, grande), []).append(interrogazioni[nome]((parole, grande)))
            for n in a.pagine:
                for nome, prova in riscritti.items():
                    misure.setdefault((nome, parole, n), []).append(prova((parole, n)))

    def mediana(nome, parole, n):
        return statistics.median(t for t, _ in misure[(nome, parole, n)])

    def tempi(nome, parole, n):
        return [t for t, _ in misure[(nome, parole, n)]]

    def picco(nome, parole, n):
        return max(k for _, k in misure[(nome, parole, n)]) * 1024

    sede = file_system(a.tmpfs or a.corpus)
    print(f"Machine: {cpu()}, {os.cpu_count()} logical CPUs ({len(proprie)} for this run), "
          f"Linux {platform.release()}, corpus on {sede}; {a.giri} rounds, medians.")
    esiti = []
    for parole in a.parole:
        esiti += tabella(parole, a, conteggi, mediana, tempi, picco, grande,
                         RAPPORTO_PAVIMENTO_TMPFS if sede == "tmpfs" else RAPPORTO_PAVIMENTO)
    print()
    controllate = [n for n in a.pagine if n in PAGINE_OBIETTIVO]
    altre = [n for n in a.pagine if n not in PAGINE_OBIETTIVO]
    print(f"Aims are set for {' and '.join(map(str, PAGINE_OBIETTIVO))} pages; checked at: "
          f"{', '.join(map(str, controllate)) or 'none'}"
          + (f"; not checked at {', '.join(map(str, altre))}." if altre else "."))
    for testo, ok in esiti:
        print(f"- {'ok' if ok else 'FAILED'}: {testo}")
    print(f"\nThe whole run took {time.perf_counter() - avvio:.0f} s.", file=sys.stderr)
    return 0 if all(ok for _, ok in esiti) else 1


def tabella(parole, a, conteggi, mediana, tempi, picco, grande, rapporto_massimo):
    """Prints the tables of one page length; returns its checks, made only
    at the corpus sizes the aims are set for, program / floor against
    `rapporto_massimo`."""
    lunghezza = nome_lunghezza(parole)
    fts5_c = not a.senza_fts5
    colonne = ["pages", "MB", "program s", "program spread s", "floor s", "floor spread s", "floor us/page",
               "program / floor", "program / floor, each round"]
    if a.troncante:
        colonne.append("truncating floor s")
    if fts5_c:
        colonne += ["FTS5 s", "FTS5 / program"]
    colonne += ["pages/s", "tokens/s", "peak RSS MiB", "memory bound MiB", "index nodes", "filed word MB"]
    print(f"\n{lunghezza} words a page:\n")
    print("| " + " | ".join(colonne) + " |")
    print("|" + "---|" * len(colonne))
    esiti = []
    for n in a.pagine:
        c = conteggi[(parole, n)]
        controlla = n in PAGINE_OBIETTIVO
        programma, pavimento = mediana("programma", parole, n), mediana("pavimento", parole, n)
        giri = per_giro(tempi("programma", parole, n), tempi("pavimento", parole, n))
        rapporto = giri[0]
        rss = picco("programma", parole, n)
        limite = 1.3 * (c["byte_parole"] + 12 * c["nodi"]) + 16 * MIB
        riga = [str(n), f"{c['byte'] / 1e6:.1f}", f"{programma:.3f}", spread(tempi("programma", parole, n)),
                f"{pavimento:.3f}", spread(tempi("pavimento", parole, n)), f"{pavimento / n * 1e6:.1f}",
                f"{programma / pavimento:.2f}", "{:.2f} ({:.2f}-{:.2f})".format(*giri)]
        if a.troncante:
            riga.append(f"{mediana('troncante', parole, n):.3f}")
        if fts5_c:
            fts5 = mediana("fts5", parole, n) / programma
            riga += [f"{mediana('fts5', parole, n):.3f}", f"{fts5:.2f}"]
        riga += [f"{n / programma:,.0f}", f"{c['token'] / programma / 1e6:.1f} M", f"{rss / MIB:.0f}",
                 f"{limite / MIB:.0f}", f"{c['nodi']:,}", f"{c['byte_parole'] / 1e6:.1f}"]
        print("| " + " | ".join(riga) + " |")
        if not controlla:
            continue
        esiti.append((f"{lunghezza} words, {n} pages: program / floor, each round's median, = {rapporto:.2f} "
                      f"<= {rapporto_massimo}", rapporto <= rapporto_massimo))
        esiti.append((f"{lunghezza} words, {n} pages: peak RSS {rss / MIB:.0f} MiB <= bound {limite / MIB:.0f} MiB",
                      rss <= limite))
        if fts5_c and parole[0] >= PAROLE_FTS5:
            esiti.append((f"{lunghezza} words, {n} pages: FTS5 / program = {fts5:.2f} >= {FTS5_MINIMO:g}",
                          fts5 >= FTS5_MINIMO))
    print()
    piccolo = a.pagine[0]
    if grande > piccolo:
        g = mediana("programma", parole, grande) / mediana("programma", parole, piccolo)
        soglia = CRESCITA * grande / piccolo
        print(f"{grande} pages / {piccolo} pages: {g:.2f}.")
        if (piccolo, grande) == PAGINE_OBIETTIVO:
            esiti.append((f"{lunghezza} words: {grande} pages / {piccolo} pages = {g:.2f} <= {soglia:.2f}",
                          g <= soglia))
    ovunque, assente = mediana("ovunque", parole, grande), mediana("assente", parole, grande)
    q = (ovunque - assente) / assente
    print(f"Query of a word on all {grande} pages: {ovunque:.3f} s; of a word on none: {assente:.3f} s "
          f"({q * 100:+.1f}%).")
    if grande in PAGINE_OBIETTIVO:
        esiti.append((f"{lunghezza} words: the report of a word on every page adds {q * 100:.1f}% "
                      f"< {COSTO_RISULTATI * 100:.0f}%", q < COSTO_RISULTATI))
    if a.riscritto:
        print(f"\n{lunghezza} words a page, the page list written again just before each run:\n")
        print("| pages | program s | program spread s | floor s | floor us/page | program / floor, each round |"
              " program / program with a settled list |")
        print("|---|---|---|---|---|---|---|")
        for n in a.pagine:
            t, pavimento = mediana("riscritto", parole, n), mediana("pavimento", parole, n)
            r = per_giro(tempi("riscritto", parole, n), tempi("pavimento", parole, n))[0]
            print(f"| {n} | {t:.3f} | {spread(tempi('riscritto', parole, n))} | {pavimento:.3f} "
                  f"| {pavimento / n * 1e6:.1f} | {r:.2f} | {t / mediana('programma', parole, n):.2f} |")
            if n in PAGINE_OBIETTIVO:
                esiti.append((f"{lunghezza} words, {n} pages, page list just written: program / floor, each "
                              f"round's median, = {r:.2f} <= {rapporto_massimo}", r <= rapporto_massimo))
    if a.cpu:
        print(f"\n{lunghezza} words a page, the program's wall time on so many CPUs:\n")
        tutte = len(os.sched_getaffinity(0))
        print("| pages | " + " | ".join(f"{k or tutte} CPU{'s' if (k or tutte) > 1 else ''} s" for k in a.cpu)
              + " | floor s |")
        print("|" + "---|" * (len(a.cpu) + 2))
        for n in a.pagine:
            print(f"| {n} | " + " | ".join(f"{mediana(f'cpu {k}', parole, n):.3f}" for k in a.cpu)
                  + f" | {mediana('pavimento', parole, n):.3f} |")
    if a.variante:
        print(f"\n{lunghezza} words a page, other builds of the program in the same rounds:\n")
        print("| pages | build | s | spread s | / program | / program, each round: median | quartiles | / floor |")
        print("|---|---|---|---|---|---|---|---|")
        for n in a.pagine:
            programma, pavimento = mediana("programma", parole, n), mediana("pavimento", parole, n)
            print(f"| {n} | program | {programma:.3f} | {spread(tempi('programma', parole, n))} | 1.000 | 1.000 | - "
                  f"| {programma / pavimento:.2f} |")
            for nome, _ in a.variante:
                t = mediana("variante " + nome, parole, n)
                m, q1, q3 = per_giro(tempi("variante " + nome, parole, n), tempi("programma", parole, n))
                print(f"| {n} | {nome} | {t:.3f} | {spread(tempi('variante ' + nome, parole, n))} "
                      f"| {t / programma:.3f} | {m:.3f} | {q1:.3f}-{q3:.3f} | {t / pavimento:.2f} |")
    return esiti


def cpu():
    try:
        with open("/proc/cpuinfo") as f:
            for riga in f:
                if riga.startswith("model name"):
                    return riga.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown CPU"


def file_system(percorso):
    for comando in (["findmnt", "-n", "-o", "FSTYPE", "-T", percorso], ["stat", "-f", "-c", "%T", percorso]):
        try:
            tipo = subprocess.run(comando, capture_output=True, text=True).stdout.strip().split("\n")[0]
        except OSError:
            continue
        if tipo:
            return tipo
    return "unknown file system"


if __name__ == "__main__":
    sys.exit(main())
