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
the figures must pass.

Node counts and word bytes come from the generator's model of the tokenizer
and filters, never from the program, whose output is only checked: the
number of result lines must be the number of pages the model says hold the
word.

    python3 bench/esegui.py [--build build/release] [--corpus build/corpus]
                            [--giri 5] [--pagine 20000 40000]
                            [--parole 20-200 300-1500 1000-2000] [--troncante]
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1024 * 1024
PAROLA_ASSENTE = "zzqqzz"  # in no page: the run without a report

# The aims the figures are checked against.
RAPPORTO_PAVIMENTO = 1.3  # program / floor, at every page length and count
CRESCITA = 1.05  # twice the pages cost at most 2.1 times the time
COSTO_RISULTATI = 0.10  # a word on every page against a word on none
FTS5_MINIMO = 4.0  # FTS5 / program, on pages of 300 words or more
PAROLE_FTS5 = 300


def esegui(comando, cartella, ingresso, uscita):
    """Runs a command in `cartella`; returns (seconds, peak RSS in KiB)."""
    inizio = time.perf_counter()
    processo = subprocess.Popen(comando, cwd=cartella, stdin=subprocess.PIPE, stdout=uscita,
                                stderr=subprocess.DEVNULL, start_new_session=True)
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
    a = argomenti.parse_args()
    a.pagine = sorted(set(a.pagine))
    qui = os.path.dirname(os.path.abspath(__file__))
    programma = os.path.abspath(os.path.join(a.build, "motore_ricerca"))
    pavimento = os.path.abspath(os.path.join(a.build, "bench", "pavimento"))
    sqlite = shutil.which("sqlite3")
    for eseguibile in (programma, pavimento, sqlite):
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

    def programma_con(parola_di, attese):
        def prova(chiave):
            c = conteggi[chiave]
            parola = parola_di(c)
            uscita.seek(0)
            uscita.truncate()
            risultato = esegui([programma], cartelle[chiave], (parola + "\n").encode("cp1252"), uscita)
            uscita.seek(0)
            righe = uscita.read().count(b"\nNella pagina ")
            if righe != attese(c, parola):
                sys.exit(f"{cartelle[chiave]}: {righe} result lines for {parola}, the model says {attese(c, parola)}")
            return risultato
        return prova

    def con_la_parola(c, parola):
        return c["pagine_con"][parola]

    strumenti = {
        "programma": programma_con(lambda c: c["parola_frequente"], con_la_parola),
        "pavimento": lambda chiave: esegui([pavimento], cartelle[chiave], b"", subprocess.DEVNULL),
        "fts5": lambda chiave: esegui([sqlite, ":memory:"], cartelle[chiave],
                                      sql_fts5(chiave[1], conteggi[chiave]["parola_frequente"]), subprocess.DEVNULL),
    }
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

    nomi = list(strumenti)
    grande = a.pagine[-1]
    for giro in range(a.giri):
        print(f"Round {giro + 1}/{a.giri}", file=sys.stderr)
        ordine = nomi[giro % len(nomi):] + nomi[:giro % len(nomi)]
        for parole in a.parole:
            for n in a.pagine:
                for nome in ordine:
                    misure.setdefault((nome, parole, n), []).append(strumenti[nome]((parole, n)))
            # An untimed run first: the pair is then measured as the
            # program runs after itself, not after whatever ran last (a run
            # after FTS5 pays for touching the memory it gave back again).
            interrogazioni["assente"]((parole, grande))
            for nome in (["ovunque", "assente"] if giro % 2 == 0 else ["assente", "ovunque"]):
                misure.setdefault((nome, parole, grande), []).append(interrogazioni[nome]((parole, grande)))

    def mediana(nome, parole, n):
        return statistics.median(t for t, _ in misure[(nome, parole, n)])

    def picco(nome, parole, n):
        return max(k for _, k in misure[(nome, parole, n)]) * 1024

    print(f"Machine: {cpu()}, {os.cpu_count()} logical CPUs, Linux {platform.release()}, "
          f"corpus on {file_system(a.corpus)}; {a.giri} rounds, medians.")
    esiti = []
    for parole in a.parole:
        esiti += tabella(parole, a, conteggi, mediana, picco, grande)
    print()
    for testo, ok in esiti:
        print(f"- {'ok' if ok else 'FAILED'}: {testo}")
    return 0 if all(ok for _, ok in esiti) else 1


def tabella(parole, a, conteggi, mediana, picco, grande):
    """Prints the table of one page length; returns its checks."""
    lunghezza = nome_lunghezza(parole)
    troncante = " truncating floor s |" if a.troncante else ""
    print(f"\n{lunghezza} words a page:\n")
    print(f"| pages | MB | program s | floor s | program / floor |{troncante} FTS5 s | FTS5 / program "
          "| pages/s | tokens/s | peak RSS MiB | memory bound MiB | index nodes | filed word MB |")
    print("|" + "---|" * (13 + (1 if a.troncante else 0)))
    esiti = []
    for n in a.pagine:
        c = conteggi[(parole, n)]
        t = {nome: mediana(nome, parole, n) for nome in ("programma", "pavimento", "fts5")}
        rapporto = t["programma"] / t["pavimento"]
        fts5 = t["fts5"] / t["programma"]
        rss = picco("programma", parole, n)
        limite = 1.3 * (c["byte_parole"] + 24 * c["nodi"]) + 16 * MIB
        colonna_troncante = f" {mediana('troncante', parole, n):.3f} |" if a.troncante else ""
        print(f"| {n} | {c['byte'] / 1e6:.1f} | {t['programma']:.3f} | {t['pavimento']:.3f} | {rapporto:.2f} "
              f"|{colonna_troncante} {t['fts5']:.3f} | {fts5:.2f} | {n / t['programma']:,.0f} "
              f"| {c['token'] / t['programma'] / 1e6:.1f} M | {rss / MIB:.0f} | {limite / MIB:.0f} "
              f"| {c['nodi']:,} | {c['byte_parole'] / 1e6:.1f} |")
        esiti.append((f"{lunghezza} words, {n} pages: program / floor = {rapporto:.2f} <= {RAPPORTO_PAVIMENTO}",
                      rapporto <= RAPPORTO_PAVIMENTO))
        esiti.append((f"{lunghezza} words, {n} pages: peak RSS {rss / MIB:.0f} MiB <= bound {limite / MIB:.0f} MiB",
                      rss <= limite))
        if parole[0] >= PAROLE_FTS5:
            esiti.append((f"{lunghezza} words, {n} pages: FTS5 / program = {fts5:.2f} >= {FTS5_MINIMO:g}",
                          fts5 >= FTS5_MINIMO))
    print()
    piccolo = a.pagine[0]
    if grande > piccolo:
        g = mediana("programma", parole, grande) / mediana("programma", parole, piccolo)
        soglia = CRESCITA * grande / piccolo
        print(f"{grande} pages / {piccolo} pages: {g:.2f}.")
        esiti.append((f"{lunghezza} words: {grande} pages / {piccolo} pages = {g:.2f} <= {soglia:.2f}", g <= soglia))
    ovunque, assente = mediana("ovunque", parole, grande), mediana("assente", parole, grande)
    q = (ovunque - assente) / assente
    print(f"Query of a word on all {grande} pages: {ovunque:.3f} s; of a word on none: {assente:.3f} s "
          f"({q * 100:+.1f}%).")
    esiti.append((f"{lunghezza} words: the report of a word on every page adds {q * 100:.1f}% "
                  f"< {COSTO_RISULTATI * 100:.0f}%", q < COSTO_RISULTATI))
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
            tipo = subprocess.run(comando, capture_output=True, text=True).stdout.strip()
        except OSError:
            continue
        if tipo:
            return tipo
    return "unknown file system"


if __name__ == "__main__":
    sys.exit(main())
