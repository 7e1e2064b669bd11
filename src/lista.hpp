// The word list and its keys: what the tokenizer hands to the filters and
// the filters to the filing.
//
// Ownership: the word list holds views into the text it was cut from, which
// must outlive them; the keys are copies.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The word list: a page's tokens from position 0, then a null view (a view
// whose data() is null). Tokens are never empty, so a null view ends the list.
using Lista = std::vector<std::string_view>;

// Beside a word list, the key (chiave_parola) of each of its words,
// slot for slot up to the count: computed once by the tokenizer, moved
// along with the words by the filters, read by the filing.
using Chiavi = std::vector<std::uint64_t>;
