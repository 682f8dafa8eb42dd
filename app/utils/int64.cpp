/*
 * Does arithmetic, comparison and text conversion on amounts split into a signed high and an
 * unsigned low half. Two styles of working meet here: text output and division first fold the
 * amount into one 64-bit word, while addition, subtraction and multiplication work on the halves
 * and pass a carry or borrow upward. The bit operations cut each half to 32 bits. There is no
 * shared state, and refused input is logged and answered with a fallback.
 */
#include "app/utils/int64.h"

#include <cstdio>

#include "engine/base/log.h"

namespace int64 {
namespace {

constexpr std::uint64_t kLowMask = 0xFFFFFFFFull;
constexpr std::size_t kWireLength = 18;  // "0x" + 16 digits

// The value modulo 2^64, for the operations defined on 0 .. 2^64 - 1 only.
std::uint64_t reduced(const Int64& a) { return (std::uint64_t{i64u(a.h)} << 32) | a.l; }

// The shifted high half is at most 2^32 - 1, so a result built here never has a negative or
// oversized h.
Int64 fromReduced(std::uint64_t v) {
    return {static_cast<std::int64_t>(v >> 32), static_cast<std::uint32_t>(v & kLowMask)};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The offending text in a log line, shortened so a garbled reply cannot flood the log.
std::string quoted(std::string_view text) {
    constexpr std::size_t kShown = 40;
    std::string out = "\"" + std::string(text.substr(0, kShown)) + "\"";
    if (text.size() > kShown) out += "...";
    return out;
}

}  // namespace

Int64 i64(std::uint32_t v) { return {0, v}; }

Int64 i64_ax(std::int64_t h, std::uint32_t l) { return {h, l}; }

std::uint32_t i64u(std::int64_t x) { return static_cast<std::uint32_t>(x); }

Int64 i64_clone(const Int64& a) { return a; }

double i64_toInt(const Int64& a) { return static_cast<double>(a.l) + static_cast<double>(a.h) * 4294967296.0; }

std::optional<Int64> i64_hexStringToi64(std::string_view str) {
    // The length is tested first, so an empty text never reaches str[0]. The prefix is
    // case-sensitive: "0X" is refused.
    if (str.size() != kWireLength || str[0] != '0' || str[1] != 'x') {
        engine::logWarning("int64: not a 64-bit amount, kept the old value: " + quoted(str));
        return std::nullopt;
    }
    std::uint64_t v = 0;
    for (char c : str.substr(2)) {
        int d = hexDigit(c);
        if (d < 0) {
            engine::logWarning("int64: not a 64-bit amount, kept the old value: " + quoted(str));
            return std::nullopt;
        }
        // Each digit adds four bits, so the 16 digits accepted above fill the word exactly and no
        // shift drops a set bit.
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    return fromReduced(v);
}

std::string i64_toString(const Int64& a) {
    char text[kWireLength + 1];
    // i64u cuts h to 32 bits, so %08X never prints more than eight digits and the text fits the 18
    // characters plus terminator.
    std::snprintf(text, sizeof text, "0x%08X%08X", static_cast<unsigned>(i64u(a.h)), static_cast<unsigned>(a.l));
    return text;
}

std::string i64_toString10(const Int64& a) { return std::to_string(reduced(a)); }

std::int64_t div(Int64& a, std::int64_t n) {
    if (n < 1) {
        engine::logWarning("int64: division by " + std::to_string(n) + " refused, amount left unchanged");
        return 0;
    }
    // The halves fit one 64-bit word, so plain integer division is the exact long division.
    std::uint64_t v = reduced(a);
    auto divisor = static_cast<std::uint64_t>(n);
    // The remainder below needs the old value, which v still holds after `a` is overwritten. For
    // {1, 0} and 10 the quotient is 429496729 and the remainder 6.
    a = fromReduced(v / divisor);
    return static_cast<std::int64_t>(v % divisor);
}

Int64 i64_add(const Int64& a, const Int64& b) {
    // Widened to 64 bits, the sum keeps its carry: 0xFFFFFFFF + 1 is 0x100000000, so the low half
    // becomes 0 and 1 goes up.
    std::uint64_t low = std::uint64_t{a.l} + b.l;
    std::uint64_t carry = low >> 32;
    // Unsigned arithmetic wraps instead of overflowing; the high half is never reduced to 32 bits.
    std::uint64_t high = static_cast<std::uint64_t>(a.h) + static_cast<std::uint64_t>(b.h) + carry;
    return {static_cast<std::int64_t>(high), static_cast<std::uint32_t>(low & kLowMask)};
}

Int64 i64_sub(const Int64& a, const Int64& b) {
    // With 5 - 7 the low half wraps to 0xFFFFFFFE and the borrow makes h -1, which together still
    // stand for -2.
    std::uint64_t borrow = a.l < b.l ? 1 : 0;
    auto low = static_cast<std::uint32_t>(a.l - b.l);  // wraps to low + 2^32 when borrowing
    std::uint64_t high = static_cast<std::uint64_t>(a.h) - static_cast<std::uint64_t>(b.h) - borrow;
    return {static_cast<std::int64_t>(high), low};
}

Int64 i64_by(const Int64& a, std::int64_t n) {
    if (n < 1) {
        engine::logWarning("int64: multiplication by " + std::to_string(n) + " refused, amount left unchanged");
        return a;
    }
    // l * n split on n's halves so no product leaves 64 bits; the excess of the low half carries up.
    auto count = static_cast<std::uint64_t>(n);
    // Both factors are below 2^32, so the product fits. For l = 0xFFFFFFFF and n = 2 it is
    // 0x1FFFFFFFE: the low half keeps 0xFFFFFFFE and 1 carries up.
    std::uint64_t lowByLow = std::uint64_t{a.l} * (count & kLowMask);
    std::uint64_t lowByHigh = std::uint64_t{a.l} * (count >> 32);
    std::uint64_t carry = (lowByLow >> 32) + lowByHigh;
    std::uint64_t high = static_cast<std::uint64_t>(a.h) * count + carry;
    return {static_cast<std::int64_t>(high), static_cast<std::uint32_t>(lowByLow & kLowMask)};
}

Int64 i64_and(const Int64& a, const Int64& b) { return {i64u(a.h) & i64u(b.h), a.l & b.l}; }
Int64 i64_or(const Int64& a, const Int64& b) { return {i64u(a.h) | i64u(b.h), a.l | b.l}; }
Int64 i64_xor(const Int64& a, const Int64& b) { return {i64u(a.h) ^ i64u(b.h), a.l ^ b.l}; }
Int64 i64_not(const Int64& a) { return {i64u(~i64u(a.h)), i64u(~a.l)}; }
// For zero this gives {2^32, 0}, which prints as zero but does not compare equal to {0, 0}.
Int64 i64_neg(const Int64& a) { return i64_add(i64_not(a), i64(1)); }

Int64 i64_lshift(const Int64& a, int n) {
    if (n < 0 || n > 63) {
        engine::logWarning("int64: shift by " + std::to_string(n) + " refused");
        return a;
    }
    // A shift by 0 must leave here, because the next branch would shift the 32-bit low half by 32,
    // which is undefined.
    if (n == 0) return a;
    std::uint32_t h = i64u(a.h);
    // The top n bits of l move into the bottom of h: {0, 0x80000000} shifted by 1 gives {1, 0}.
    if (n < 32) return {i64u((std::uint64_t{h} << n) | (a.l >> (32 - n))), i64u(std::uint64_t{a.l} << n)};
    return {i64u(std::uint64_t{a.l} << (n - 32)), 0};
}

Int64 i64_rshift(const Int64& a, int n) {
    if (n < 0 || n > 63) {
        engine::logWarning("int64: shift by " + std::to_string(n) + " refused");
        return a;
    }
    if (n == 0) return a;
    std::uint32_t h = i64u(a.h);
    // The bits leaving h enter at the top of l: {1, 0} shifted by 1 gives {0, 0x80000000}. As h is
    // unsigned here, zeros fill in from above.
    if (n < 32) return {h >> n, i64u((a.l >> n) | (std::uint64_t{h} << (32 - n)))};
    return {0, h >> (n - 32)};
}

// The halves are compared as stored, so two amounts that differ by 2^64 print alike but are not
// equal.
bool i64_eq(const Int64& a, const Int64& b) { return a.h == b.h && a.l == b.l; }
bool i64_ne(const Int64& a, const Int64& b) { return !i64_eq(a, b); }
bool i64_gt(const Int64& a, const Int64& b) { return a.h != b.h ? a.h > b.h : a.l > b.l; }
bool i64_ge(const Int64& a, const Int64& b) { return !i64_lt(a, b); }
bool i64_lt(const Int64& a, const Int64& b) { return a.h != b.h ? a.h < b.h : a.l < b.l; }
bool i64_le(const Int64& a, const Int64& b) { return !i64_gt(a, b); }

}  // namespace int64
