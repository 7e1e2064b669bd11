# Copies a text file with its line ends made CR LF, as Windows' own editors
# expect. Run with -P; takes DA (the file) and A (the copy).
file(READ ${DA} testo)
string(REPLACE "\r\n" "\n" testo "${testo}")
string(REPLACE "\n" "\r\n" testo "${testo}")
file(WRITE ${A} "${testo}")
