// Standard output: every text the program writes there, and the reason of
// the first write that failed, taken when it failed (errno), so that a run
// whose output was lost can say why (a closed pipe, a full disk).
//
// Writes from the driver's thread, and from the thread that ends a failed
// build; the reason is kept atomically.
#pragma once

#include <string_view>

// Writes `testo` as it is, through the stream's buffer.
void scrivi_uscita(std::string_view testo);

// Sends what the buffer holds; false when that, or an earlier write, failed.
bool svuota_uscita();

// The errno value of the first write that failed; 0 while none has, or
// when the system gave none.
int errore_uscita();
