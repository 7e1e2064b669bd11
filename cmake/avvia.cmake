# The `avvia` target's first step: a fresh copy of the sample pages, which
# the target then starts the program on. Run with -P; takes
#   ESEMPIO    the sample files (a list)
#   CARTELLA   the folder the copy goes to, emptied first
# Prints nothing of its own but a failure, so the program's dialogue stands
# alone on the terminal.
file(REMOVE_RECURSE ${CARTELLA})
file(MAKE_DIRECTORY ${CARTELLA})
file(COPY ${ESEMPIO} DESTINATION ${CARTELLA})
