// Tokens longer than the scanner holds, read again from the script: their
// whole text, their number shape and their value, in bounded memory.
#pragma once
#include <cstdint>
#include <string>

#include "compiler/script_lines.h"
#include "compiler/script_source.h"
#include "platform/status.h"

// Each of these reads the token again from `source`, and fails with
// kCannotOpen and a reason that starts "read error: " when it cannot.

// Appends the token's whole text to `out`.
Result readTokenText(ScriptSource& source, const Token& token, std::string& out);

// Appends at most the first `limit` bytes of the token's text to `out`,
// reading no further.
Result readTokenStart(ScriptSource& source, const Token& token, uint64_t limit, std::string& out);

// isNumberToken over the whole token; its text is not changed.
Result longTokenIsNumber(ScriptSource& source, const Token& token, bool& number);

// textToNumber of the whole token, a "," read as "." when `commaIsPoint`.
// The value is that of a short text with the same number: the significant
// digits that can decide a double's rounding, a mark for any nonzero digit
// after them, and the power of ten.
Result longTokenNumber(ScriptSource& source, const Token& token, bool commaIsPoint, double& value);

// The short text that longTokenNumber reads, from the token's text itself;
// for tests, which compare it with textToNumber of the long text.
std::string shortNumberText(std::string_view text, bool commaIsPoint);

// Hands the token's whole text to `writer` in pieces; fails with
// kWriteFailed and no reason when `writer` refuses.
Result writeTokenText(ScriptSource& source, const Token& token, const PieceWriter& writer);
