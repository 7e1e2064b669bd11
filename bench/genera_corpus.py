#!/usr/bin/env python3
"""Deterministic corpus of Italian-like pages for the benchmark.

Writes, into DIR/<n> for every size n asked for, a working directory for
motore_ricerca: pages p00001.txt ... (Windows-1252 text), elenco.txt naming
them and dizionario.txt with about 200 stop words. The pages of the smaller
corpora are hard links to the first pages of the largest, so page k is the
same file everywhere and the whole set is generated once. When every
corpus asked for was already generated with the same page length, seed and
generator (DIR/<n>/parametri.json records them), nothing is written.

Page k depends only on the seed, the page length and k: it holds from MIN
to MAX words (--parole MIN MAX, 300 to 1,500 by default). Words come from a
Zipf-distributed vocabulary of VOCABOLARIO words whose most frequent ranks
are mostly the stop words; they are joined by blanks, line breaks and the
delimiter punctuation (apostrophes and guillemets included); one page in
four has CR LF line ends.
Every page holds the word "motore" once, so a query of it finds every page.

Beside each corpus, conteggi.json gives what the program is expected to
file, counted here by a model of its tokenizer and filters written from the
word rules (not from the program's output): pages, bytes, tokens, index
nodes and the bytes of the filed words, and the pages that hold the query
words.

Standard library only:

    python3 genera_corpus.py DIR 20000 40000 [--parole 300 1500] [--seme S]
"""

import argparse
import hashlib
import itertools
import json
import os
import random
import re

VOCABOLARIO = 40000
PAROLA_OVUNQUE = b"motore"

# Windows-1252: à è é ì ò ù.
ACCENTATE = [b"\xe0", b"\xe8", b"\xe9", b"\xec", b"\xf2", b"\xf9"]

PAROLE_VUOTE = """
il lo la i gli le un uno una l del dello della dei degli delle dell al allo
alla ai agli alle all dal dallo dalla dai dagli dalle dall nel nello nella nei
negli nelle nell col coi sul sullo sulla sui sugli sulle sull di a ad da in
con su per tra fra d e ed o od ma se che anche come quando mentre dove poi
non ancora io tu lui lei noi voi loro mi ti si ci vi ne me te m t s c v n mio
mia miei mie tuo tua tuoi tue suo sua suoi sue nostro nostra nostri nostre
vostro vostra vostri vostre questo questa questi queste quello quella quelli
quelle quel quei quegli chi cui qualcosa qualcuno ogni tutto tutta tutti tutte
sono sei siamo siete ero eri era eravamo eravate erano fui fu furono saranno
sia siano fosse fossero essere stato stata stati state ho hai ha abbiamo avete
hanno avevo aveva avevano ebbe avere avuto qui molto molta molti molte poco
tanto tanta tanti tante altro altra altri altre stesso stessa nessuno niente
sempre mai oggi ieri domani allora dunque quindi invece pure cio oppure
neanche neppure senza sopra sotto dentro fuori prima dopo presso verso contro
durante fino circa quasi solo proprio ecco fare fatto fa fanno
""".split()
PAROLE_VUOTE += ["perch\xe9", "per\xf2", "n\xe9", "pi\xf9", "gi\xe0", "cos\xec", "ci\xf2",
                 "l\xec", "l\xe0", "s\xec", "\xe8", "sar\xe0", "avr\xe0", "pu\xf2"]
PAROLE_VUOTE = [p.encode("cp1252") for p in PAROLE_VUOTE]

# What comes between two words, with its weight: mostly a blank, sometimes a
# line break, and every delimiter byte of the tokenizer somewhere.
SEPARATORI = [
    (b" ", 800), (b"\n", 60), (b", ", 60), (b". ", 40), (b"'", 20), (b"\x92", 5),
    (b" \xab", 5), (b"\xbb ", 5), (b"; ", 5), (b": ", 5), (b"? ", 4), (b"! ", 3),
    (b" (", 3), (b") ", 3), (b" - ", 3), (b"-", 2), (b' "', 2), (b'" ', 2),
    (b"_", 1), (b"^", 1), (b" = ", 1), (b" + ", 1), (b" \t", 1), (b".\n\n", 5),
]

CONSONANTI = [b"b", b"c", b"d", b"f", b"g", b"l", b"m", b"n", b"p", b"r", b"s", b"t", b"v", b"z",
              b"b", b"c", b"d", b"l", b"m", b"n", b"p", b"r", b"s", b"t", b"v",
              b"br", b"ch", b"cr", b"fr", b"gr", b"pr", b"st", b"tr", b"sc", b"gl", b"gn"]
VOCALI = [b"a", b"e", b"i", b"o", b"a", b"e", b"i", b"o", b"u", b"ia", b"io"]
CODE = [b""] * 8 + [b"n", b"r", b"l", b"s", b"nt", b"st", b"rr", b"ll", b"tt", b"ss", b"mp"]
FINALI = [b"a", b"e", b"i", b"o"]

DELIMITATORI = rb"[^ .,;:?()!'\xbb\xab_\-^\"=+\x92]+"


def vocabolario(caso):
    """Content words, distinct from each other and from the stop words."""
    vuote = set(PAROLE_VUOTE)
    parole, viste = [], set(vuote) | {PAROLA_OVUNQUE}
    while len(parole) < VOCABOLARIO:
        sillabe = caso.choice([1, 1, 2, 2, 2, 3, 3, 4])
        parola = b"".join(caso.choice(CONSONANTI) + caso.choice(VOCALI) + caso.choice(CODE)
                          for _ in range(sillabe - 1))
        parola += caso.choice(CONSONANTI)
        parola += caso.choice(ACCENTATE) if caso.random() < 0.04 else caso.choice(FINALI)
        if caso.random() < 0.05:
            parola = parola[:1].upper() + parola[1:]  # a name
        if parola not in viste:
            viste.add(parola)
            parole.append(parola)
    # Short words are the frequent ones.
    parole.sort(key=lambda p: len(p) + 3 * caso.random())
    return parole


def classifica(contenuto, caso):
    """The words by rank: the stop words fill most of the first ranks."""
    vuote = list(PAROLE_VUOTE)
    caso.shuffle(vuote)
    # The first content word, the query of the run, is a word of some length.
    lunga = next(i for i, p in enumerate(contenuto) if len(p) >= 5)
    contenuto = [contenuto[lunga]] + contenuto[:lunga] + contenuto[lunga + 1:]
    ordine, c = [], iter(contenuto)
    for i, v in enumerate(vuote):
        ordine.append(v)
        if i % 4 == 3:
            ordine.append(next(c))
    ordine.extend(c)
    return ordine


def pagina(seme, k, parole_pagina, ordine, pesi_parole, separatori, pesi_separatori):
    caso = random.Random(f"{seme}:{k}")
    n = caso.randint(*parole_pagina)
    parole = caso.choices(ordine, cum_weights=pesi_parole, k=n - 1)
    posizione = caso.randrange(1, n)
    parole.insert(posizione, PAROLA_OVUNQUE)
    seps = caso.choices(separatori, cum_weights=pesi_separatori, k=n)
    # A blank before it: the first token of a page runs up to a blank alone,
    # and could otherwise swallow the word.
    seps[posizione - 1] = b" "
    seps[-1] = b"\n"
    testo = b"".join(itertools.chain.from_iterable(zip(parole, seps)))
    if caso.random() < 0.25:
        testo = testo.replace(b"\n", b"\r\n")
    return testo


class Modello:
    """What the program files for a page: its page text (the words joined by
    single blanks, a blank after the last) cut into tokens, the first at a
    blank only and the rest at the delimiter set, then the stop words and
    the repeats dropped, first occurrences kept in order."""

    def __init__(self, vuote, cercate):
        self.vuote = set(vuote)
        self.taglia = re.compile(DELIMITATORI)
        self.cercate = cercate
        self.pagine = self.byte = self.token = self.nodi = self.byte_parole = 0
        self.trovate = {p: 0 for p in cercate}

    def aggiungi(self, testo):
        self.pagine += 1
        self.byte += len(testo)
        parole = testo.split()  # bytes.split(): the six white-space bytes
        if not parole:
            return
        html = b" ".join(parole) + b" "
        primo = parole[0]
        token = [primo] + self.taglia.findall(html, len(primo) + 1)
        self.token += len(token)
        filtrate = [t for t in dict.fromkeys(token) if t not in self.vuote]
        self.nodi += len(filtrate)
        self.byte_parole += sum(map(len, filtrate))
        presenti = set(filtrate)
        for p in self.cercate:
            if p in presenti:
                self.trovate[p] += 1

    def conteggi(self):
        return {"pagine": self.pagine, "byte": self.byte, "token": self.token, "nodi": self.nodi,
                "byte_parole": self.byte_parole,
                "pagine_con": {p.decode("cp1252"): n for p, n in self.trovate.items()}}


def parametri(a):
    """What the pages of a generated corpus depend on; the generator's own
    source included, so that a change to it generates the corpus again."""
    with open(os.path.abspath(__file__), "rb") as f:
        sorgente = hashlib.sha256(f.read()).hexdigest()
    return {"parole": list(a.parole), "seme": a.seme, "generatore": sorgente}


def gia_generato(a, dimensioni):
    """The counts of the corpora asked for when every one of them was
    generated with these parameters, or None."""
    riassunto = {}
    try:
        for n in dimensioni:
            cartella = os.path.join(a.cartella, str(n))
            with open(os.path.join(cartella, "parametri.json")) as f:
                if json.load(f) != parametri(a):
                    return None
            with open(os.path.join(cartella, "conteggi.json")) as f:
                riassunto[n] = json.load(f)
    except (OSError, ValueError):
        return None
    return riassunto


def genera(a, dimensioni):
    caso = random.Random(a.seme)
    ordine = classifica(vocabolario(caso), caso)
    pesi_parole = list(itertools.accumulate(1.0 / r for r in range(1, len(ordine) + 1)))
    separatori = [s for s, _ in SEPARATORI]
    pesi_separatori = list(itertools.accumulate(p for _, p in SEPARATORI))
    # The query of the run: the most frequent content word.
    frequente = next(p for p in ordine if p not in set(PAROLE_VUOTE))

    cartelle = {n: os.path.join(a.cartella, str(n)) for n in dimensioni}
    for c in cartelle.values():
        os.makedirs(c, exist_ok=True)
    principale = cartelle[dimensioni[-1]]
    modello = Modello(PAROLE_VUOTE, [frequente, PAROLA_OVUNQUE])
    riassunto = {}
    for k in range(1, dimensioni[-1] + 1):
        nome = f"p{k:05d}.txt"
        testo = pagina(a.seme, k, a.parole, ordine, pesi_parole, separatori, pesi_separatori)
        percorso = os.path.join(principale, nome)
        with open(percorso, "wb") as f:
            f.write(testo)
        modello.aggiungi(testo)
        for n in dimensioni[:-1]:
            if k <= n:
                destinazione = os.path.join(cartelle[n], nome)
                if os.path.lexists(destinazione):
                    os.remove(destinazione)
                os.link(percorso, destinazione)
        if k in cartelle:
            conteggi = modello.conteggi()
            conteggi["parola_frequente"] = frequente.decode("cp1252")
            conteggi["parola_ovunque"] = PAROLA_OVUNQUE.decode("cp1252")
            with open(os.path.join(cartelle[k], "elenco.txt"), "w") as f:
                f.write("".join(f"p{i:05d}.txt\n" for i in range(1, k + 1)))
            with open(os.path.join(cartelle[k], "dizionario.txt"), "wb") as f:
                f.write(b"\n".join(PAROLE_VUOTE) + b"\n")
            with open(os.path.join(cartelle[k], "conteggi.json"), "w") as f:
                json.dump(conteggi, f, indent=1)
            riassunto[k] = conteggi
    return riassunto


def main():
    argomenti = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    argomenti.add_argument("cartella")
    argomenti.add_argument("pagine", type=int, nargs="+")
    argomenti.add_argument("--parole", type=int, nargs=2, default=[300, 1500], metavar=("MIN", "MAX"),
                           help="words a page, from MIN to MAX")
    argomenti.add_argument("--seme", default="motore_ricerca")
    a = argomenti.parse_args()
    # Two words at least: the query word and one before it.
    if not 2 <= a.parole[0] <= a.parole[1]:
        argomenti.error("--parole: 2 <= MIN <= MAX")
    dimensioni = sorted(set(a.pagine))
    riassunto = gia_generato(a, dimensioni)
    if riassunto is None:
        # Parameters recorded only once every corpus is written, so that an
        # interrupted run generates them again.
        marche = [os.path.join(a.cartella, str(n), "parametri.json") for n in dimensioni]
        for marca in marche:
            if os.path.exists(marca):
                os.remove(marca)
        riassunto = genera(a, dimensioni)
        for marca in marche:
            with open(marca, "w") as f:
                json.dump(parametri(a), f, indent=1)
    print(json.dumps(riassunto))


if __name__ == "__main__":
    main()
