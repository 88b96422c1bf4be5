// Long tokens, read back from the script in pieces.
#include "compiler/long_tokens.h"

#include <algorithm>
#include <vector>

#include "platform/text_to_number.h"

namespace {

constexpr size_t kPiece = 1 << 16;

// Hands the token's bytes to `take` piece by piece.
template <typename Take>
Result forEachPiece(ScriptSource& source, const Token& token, Take take) {
  std::vector<char> piece(static_cast<size_t>(std::min<uint64_t>(token.length, kPiece)));
  uint64_t done = 0;
  while (done < token.length) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(token.length - done, piece.size()));
    size_t got = 0;
    const Result read = source.read(token.offset + done, piece.data(), want, got);
    if (!read) return failure(kCannotOpen, "read error: " + read.reason);
    if (got == 0) return failure(kCannotOpen, "read error: the script became shorter");
    take(std::string_view(piece.data(), got));
    done += got;
  }
  return success();
}

// Builds the short text of a number from its bytes, fed in pieces, by the
// shape textToNumber reads: "&" and a base, or a decimal prefix (sign,
// digits, one point, an exponent of "e", "E", "d" or "D", a sign and digits).
class NumberDigest {
 public:
  explicit NumberDigest(bool commaIsPoint) : commaIsPoint_(commaIsPoint) {}

  void feed(std::string_view bytes) {
    for (char c : bytes) {
      if (state_ == kDone) return;
      step(c);
    }
  }

  std::string text() const {
    if (based_) {
      std::string out = basePrefix_;
      out.append(baseDigits_.data() + baseStart_, baseDigits_.data() + baseDigits_.size());
      out.append(baseDigits_.data(), baseDigits_.data() + baseStart_);
      return out;
    }
    if (!digitSeen_) return "0";
    std::string out = negative_ ? "-" : "";
    if (significant_.empty()) return out + "0";
    out += significant_;
    if (sticky_) out += '1';
    const int64_t exponent = saturate(exponentNegative_ ? -exponent_ : exponent_) + scale_ - (sticky_ ? 1 : 0);
    return out + "e" + std::to_string(exponent);
  }

 private:
  // Digits that decide a double's rounding: 767 significant digits at
  // most, and a mark for anything nonzero after them.
  static constexpr size_t kSignificant = 800;
  // Exponents this large give an infinity or zero with any mantissa a file
  // can hold; larger ones are kept at this size.
  static constexpr int64_t kExponentLimit = 1000000000000000;
  // The last digits of a based number that its 64-bit value depends on:
  // bases 2, 8 and 16 shift every earlier digit out.
  static constexpr size_t kBaseDigits = 64;

  static int64_t saturate(int64_t e) { return std::clamp(e, -kExponentLimit, kExponentLimit); }

  enum State { kStart, kBaseLetter, kBaseDigitsState, kSign, kInteger, kFraction, kExponentMark, kExponentSign,
               kExponent, kDone };

  static int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
  }

  void mantissaDigit(char c, bool fraction) {
    digitSeen_ = true;
    if (significant_.empty() && c == '0') {
      if (fraction) --scale_;
      return;
    }
    if (significant_.size() < kSignificant) {
      significant_ += c;
      if (fraction) --scale_;
      return;
    }
    if (c != '0') sticky_ = true;
    if (!fraction) ++scale_;
  }

  void baseDigit(char c) {
    if (baseDigits_.size() < kBaseDigits) {
      baseDigits_.push_back(c);
      return;
    }
    baseDigits_[baseStart_] = c;  // a ring of the last kBaseDigits digits
    baseStart_ = (baseStart_ + 1) % kBaseDigits;
  }

  void step(char c) {
    switch (state_) {
      case kStart:
        if (c == '&') {
          based_ = true;
          basePrefix_ = "&";
          state_ = kBaseLetter;
        } else if (c == '+' || c == '-') {
          negative_ = c == '-';
          state_ = kSign;
        } else {
          state_ = kSign;
          stepDecimal(c);
        }
        return;
      case kBaseLetter:
      case kBaseDigitsState:
        stepBased(c);
        return;
      case kDone:
        return;
      default:
        stepDecimal(c);
    }
  }

  // After "&": the base letter, if any, then digits of the base.
  void stepBased(char c) {
    if (state_ == kBaseLetter) {
      state_ = kBaseDigitsState;
      switch (c) {
        case 'B': case 'b': base_ = 2; basePrefix_ += c; return;
        case 'H': case 'h': base_ = 16; basePrefix_ += c; return;
        case 'O': case 'o': base_ = 8; basePrefix_ += c; return;
        default: base_ = 8; break;  // octal digits start right after "&"
      }
    }
    if (digitValue(c) < base_) {
      baseDigit(c);
    } else {
      state_ = kDone;
    }
  }

  // The decimal shape: digits, one point, digits, an exponent.
  void stepDecimal(char c) {
    const bool digit = c >= '0' && c <= '9';
    const bool point = c == '.' || (commaIsPoint_ && c == ',');
    switch (state_) {
      case kSign:
      case kInteger:
        if (digit) {
          mantissaDigit(c, false);
          state_ = kInteger;
        } else if (point) {
          state_ = kFraction;
        } else {
          exponentOrDone(c);
        }
        return;
      case kFraction:
        if (digit) {
          mantissaDigit(c, true);
        } else {
          exponentOrDone(c);
        }
        return;
      case kExponentMark:
        if (c == '+' || c == '-') {
          exponentNegative_ = c == '-';
          state_ = kExponentSign;
          return;
        }
        [[fallthrough]];
      default:  // a sign or digits of the exponent
        if (digit) {
          exponent_ = std::min(exponent_ * 10 + (c - '0'), kExponentLimit);
          state_ = kExponent;
        } else {
          state_ = kDone;
        }
    }
  }

  void exponentOrDone(char c) {
    const bool mark = c == 'e' || c == 'E' || c == 'd' || c == 'D';
    state_ = mark && digitSeen_ ? kExponentMark : kDone;
  }

  bool commaIsPoint_;
  State state_ = kStart;
  bool based_ = false;
  int base_ = 8;
  std::string basePrefix_;
  std::string baseDigits_;
  size_t baseStart_ = 0;
  bool negative_ = false;
  bool digitSeen_ = false;
  std::string significant_;
  bool sticky_ = false;
  int64_t scale_ = 0;  // the power of ten of the last significant digit
  bool exponentNegative_ = false;
  int64_t exponent_ = 0;
};

}  // namespace

Result readTokenText(ScriptSource& source, const Token& token, std::string& out) {
  // Room for the whole text at once: a growing text would hold its old copy
  // and a new one twice its size at the same time.
  out.reserve(out.size() + static_cast<size_t>(token.length));
  return forEachPiece(source, token, [&](std::string_view piece) { out.append(piece); });
}

Result readTokenStart(ScriptSource& source, const Token& token, uint64_t limit, std::string& out) {
  Token start = token;
  start.length = std::min(token.length, limit);
  return readTokenText(source, start, out);
}

Result longTokenIsNumber(ScriptSource& source, const Token& token, bool& number) {
  number = true;
  bool separatorSeen = false;
  uint64_t at = 0;
  return forEachPiece(source, token, [&](std::string_view piece) {
    for (char c : piece) {
      const uint64_t i = at++;
      if (!number || (c >= '0' && c <= '9') || ((c == '+' || c == '-') && i == 0)) continue;
      if ((c == '.' || c == ',') && !separatorSeen) {
        separatorSeen = true;
        continue;
      }
      number = false;
    }
  });
}

Result longTokenNumber(ScriptSource& source, const Token& token, bool commaIsPoint, double& value) {
  NumberDigest digest(commaIsPoint);
  Result read = forEachPiece(source, token, [&](std::string_view piece) { digest.feed(piece); });
  if (!read) return read;
  value = textToNumber(digest.text());
  return success();
}

std::string shortNumberText(std::string_view text, bool commaIsPoint) {
  NumberDigest digest(commaIsPoint);
  digest.feed(text);
  return digest.text();
}

Result writeTokenText(ScriptSource& source, const Token& token, const PieceWriter& writer) {
  bool written = true;
  Result read = forEachPiece(source, token, [&](std::string_view piece) {
    if (written) written = writer(piece);
  });
  if (!read) return read;
  return written ? success() : failure(kWriteFailed);
}
