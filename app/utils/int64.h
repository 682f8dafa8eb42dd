#pragma once
// Unsigned 64-bit amounts (coin balances, experience, prizes) held as two 32-bit halves.
//
// The module is the namespace `int64`, a set of free functions without state; its record type is
// `int64::Int64`, because a namespace and a type cannot share one name in the same scope.
//
// The value of a record is always h * 2^32 + l. The high half is signed and never reduced: a sum that
// reaches 2^64 keeps its carry in h >= 2^32, and a - b with a < b keeps a negative h, so the value is
// still the exact result and compares as that number (a negative difference compares below zero).
// The wire form, the decimal form and the division work on values in 0 .. 2^64 - 1; for any other
// value they use the value modulo 2^64 (h taken modulo 2^32).
//
// On the wire an amount is "0x" followed by exactly 16 hexadecimal digits, written in upper case and
// read in either case.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace int64 {

struct Int64 {
    std::int64_t h = 0;   // bits 32 to 63; may be negative or above 2^32 - 1 (see above)
    std::uint32_t l = 0;  // bits 0 to 31
};

// {0, v}.
Int64 i64(std::uint32_t v);
// The record holding the two halves as given.
Int64 i64_ax(std::int64_t h, std::uint32_t l);
// x modulo 2^32: a bit-operation result brought into 0 .. 2^32 - 1.
std::uint32_t i64u(std::int64_t x);
Int64 i64_clone(const Int64& a);
// l + h * 2^32 as a real number: exact below 2^53, the nearest representable number above.
double i64_toInt(const Int64& a);

// Parses the wire form. Anything but "0x" and exactly 16 hexadecimal digits is refused with a log line
// and gives nothing, so the caller keeps the amount it had.
std::optional<Int64> i64_hexStringToi64(std::string_view str);
// The wire form: always 18 characters, digits A to F in upper case.
std::string i64_toString(const Int64& a);
// Decimal text: no sign, no separators, no leading zeros; zero gives "0".
std::string i64_toString10(const Int64& a);

// Divides `a` in place by `n` (the quotient overwrites it) and returns the remainder, exact for every
// divisor. A divisor below 1 is refused with a log line: `a` stays as it was and 0 is returned.
std::int64_t div(Int64& a, std::int64_t n);

Int64 i64_add(const Int64& a, const Int64& b);
// a - b; callers compare first wherever the result is stored as an amount.
Int64 i64_sub(const Int64& a, const Int64& b);
// a * n, carried exactly as repeated addition would. A count below 1 is refused with a log line and
// gives an unchanged copy of `a`.
Int64 i64_by(const Int64& a, std::int64_t n);

// Bitwise operations on each half, each half taken modulo 2^32 first.
Int64 i64_and(const Int64& a, const Int64& b);
Int64 i64_or(const Int64& a, const Int64& b);
Int64 i64_xor(const Int64& a, const Int64& b);
Int64 i64_not(const Int64& a);
// i64_not(a) + 1, added with i64_add (so the high half is not wrapped).
Int64 i64_neg(const Int64& a);
// (a * 2^n) modulo 2^64 and the whole part of a / 2^n, for n in 0 .. 63; a shift by 0 is a copy.
// A shift outside 0 .. 63 is logged and gives a copy.
Int64 i64_lshift(const Int64& a, int n);
Int64 i64_rshift(const Int64& a, int n);

bool i64_eq(const Int64& a, const Int64& b);
bool i64_ne(const Int64& a, const Int64& b);
// Order by the signed high half first, then the low half.
bool i64_gt(const Int64& a, const Int64& b);
bool i64_ge(const Int64& a, const Int64& b);
bool i64_lt(const Int64& a, const Int64& b);
bool i64_le(const Int64& a, const Int64& b);

}  // namespace int64
