#!/usr/bin/env python3
"""The whole-run benchmark of motore_ricerca.

In one run: generates the corpora (genera_corpus.py), then, round after
round, runs over each of them the program (index build and one query of a
word found on most pages, standard input from a pipe, in a new session with
no controlling terminal), the in-place floor, the truncating floor and
SQLite's FTS5, in an order that changes from round to round. It measures
wall time and peak resident memory (wait4) and prints the table, from the
medians, with the checks the figures must pass.

Node counts and word bytes come from the generator's model of the tokenizer
and filters, never from the program, whose output is only checked: the
number of result lines must be the number of pages the model says hold the
word.

    python3 bench/esegui.py [--build build/release] [--corpus build/corpus]
                            [--giri 5] [--pagine 5000 20000 40000]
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


def main():
    argomenti = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argomenti.add_argument("--build", default="build/release")
    argomenti.add_argument("--corpus", default="build/corpus")
    argomenti.add_argument("--giri", type=int, default=5)
    argomenti.add_argument("--pagine", type=int, nargs="+", default=[5000, 20000, 40000])
    a = argomenti.parse_args()
    qui = os.path.dirname(os.path.abspath(__file__))
    programma = os.path.abspath(os.path.join(a.build, "motore_ricerca"))
    pavimento = os.path.abspath(os.path.join(a.build, "bench", "pavimento"))
    sqlite = shutil.which("sqlite3")
    for eseguibile in (programma, pavimento, sqlite):
        if not eseguibile or not os.access(eseguibile, os.X_OK):
            sys.exit(f"missing: {eseguibile} (build with: cmake --preset release && cmake --build --preset release;"
                     " apt-get install sqlite3)")

    print("Generating the corpora...", file=sys.stderr)
    subprocess.run([sys.executable, os.path.join(qui, "genera_corpus.py"), a.corpus, *map(str, a.pagine)],
                   check=True, stdout=subprocess.DEVNULL)
    conteggi = {}
    for n in a.pagine:
        with open(os.path.join(a.corpus, str(n), "conteggi.json")) as f:
            conteggi[n] = json.load(f)
    # The program trusts a file's stamp only once the file is a few seconds
    # old (a change within one time step could leave the stamp unchanged),
    # and reads fresher files again at every page. Users' page lists are
    # older than that; let the freshly written ones settle too.
    time.sleep(3)

    misure = {}  # (name, pages) -> list of (seconds, KiB)
    parola_frequente = conteggi[a.pagine[0]]["parola_frequente"]
    parola_ovunque = conteggi[a.pagine[0]]["parola_ovunque"]
    grande = max(a.pagine)
    uscita = tempfile.TemporaryFile()

    def programma_con(parola, attese):
        def prova(cartella, n):
            uscita.seek(0)
            uscita.truncate()
            risultato = esegui([programma], cartella, (parola + "\n").encode("cp1252"), uscita)
            uscita.seek(0)
            righe = uscita.read().count(b"\nNella pagina ")
            if righe != attese(n):
                sys.exit(f"{cartella}: {righe} result lines for {parola}, the model says {attese(n)}")
            return risultato
        return prova

    strumenti = {
        "programma": programma_con(parola_frequente, lambda n: conteggi[n]["pagine_con"][parola_frequente]),
        "pavimento": lambda cartella, n: esegui([pavimento], cartella, b"", subprocess.DEVNULL),
        "troncante": lambda cartella, n: esegui([pavimento, "--tronca"], cartella, b"", subprocess.DEVNULL),
        "fts5": lambda cartella, n: esegui([sqlite, ":memory:"], cartella, sql_fts5(n, parola_frequente),
                                           subprocess.DEVNULL),
    }
    # The query's own cost, on the largest corpus: a word on every page
    # against a word on none.
    interrogazioni = {
        "ovunque": programma_con(parola_ovunque, lambda n: n),
        "assente": programma_con(PAROLA_ASSENTE, lambda n: 0),
    }
    # The scratch file exists before the first timed run of every tool.
    for n in a.pagine:
        esegui([pavimento], os.path.join(a.corpus, str(n)), b"", subprocess.DEVNULL)

    nomi = list(strumenti)
    for giro in range(a.giri):
        print(f"Round {giro + 1}/{a.giri}", file=sys.stderr)
        ordine = nomi[giro % len(nomi):] + nomi[:giro % len(nomi)]
        for n in a.pagine:
            cartella = os.path.join(a.corpus, str(n))
            for nome in ordine:
                misure.setdefault((nome, n), []).append(strumenti[nome](cartella, n))
        for nome in (["ovunque", "assente"] if giro % 2 == 0 else ["assente", "ovunque"]):
            misure.setdefault((nome, grande), []).append(interrogazioni[nome](os.path.join(a.corpus, str(grande)), grande))

    def mediana(nome, n):
        return statistics.median(t for t, _ in misure[(nome, n)])

    def picco(nome, n):
        return max(k for _, k in misure[(nome, n)]) * 1024

    print(f"Machine: {cpu()}, {os.cpu_count()} logical CPUs, Linux {platform.release()}, "
          f"corpus on {file_system(a.corpus)}; {a.giri} rounds, medians.\n")
    print("| pages | MB | program s | floor s | truncating floor s | FTS5 s | program / floor "
          "| FTS5 / program | pages/s | tokens/s | peak RSS MiB | memory bound MiB | index nodes | filed word MB |")
    print("|" + "---|" * 14)
    esiti = []
    for n in a.pagine:
        c = conteggi[n]
        t = {nome: mediana(nome, n) for nome in nomi}
        rss = picco("programma", n)
        limite = 1.3 * (c["byte_parole"] + 24 * c["nodi"]) + 16 * MIB
        print(f"| {n} | {c['byte'] / 1e6:.1f} | {t['programma']:.3f} | {t['pavimento']:.3f} | {t['troncante']:.3f} "
              f"| {t['fts5']:.3f} | {t['programma'] / t['pavimento']:.2f} | {t['fts5'] / t['programma']:.2f} "
              f"| {n / t['programma']:,.0f} | {c['token'] / t['programma'] / 1e6:.1f} M | {rss / MIB:.0f} "
              f"| {limite / MIB:.0f} | {c['nodi']:,} | {c['byte_parole'] / 1e6:.1f} |")
        esiti.append((f"{n} pages: peak RSS {rss / MIB:.0f} MiB <= bound {limite / MIB:.0f} MiB", rss <= limite))
    print()
    if 20000 in a.pagine:
        r = mediana("programma", 20000) / mediana("pavimento", 20000)
        esiti.append((f"20000 pages: program / in-place floor = {r:.2f} <= 2.5", r <= 2.5))
        f = mediana("fts5", 20000) / mediana("programma", 20000)
        esiti.append((f"20000 pages: FTS5 / program = {f:.2f} >= 4", f >= 4))
        if 40000 in a.pagine:
            g = mediana("programma", 40000) / mediana("programma", 20000)
            esiti.append((f"40000 pages / 20000 pages = {g:.2f} <= 2.2", g <= 2.2))
    ovunque, assente = mediana("ovunque", grande), mediana("assente", grande)
    q = (ovunque - assente) / assente
    print(f"Query of a word on all {grande} pages: {ovunque:.3f} s; of a word on none: {assente:.3f} s.")
    esiti.append((f"query and report of a word on every page add {q * 100:.1f}% < 10%", q < 0.1))
    for testo, ok in esiti:
        print(f"- {'ok' if ok else 'FAILED'}: {testo}")
    return 0 if all(ok for _, ok in esiti) else 1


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
