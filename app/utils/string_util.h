#pragma once
// Number texts for the player: decimal text with "," between groups of three digits, and the short
// amount text with "k", "m" and "b" where room is scarce.
#include <string>
#include <string_view>
#include <vector>

#include "app/utils/int64.h"

namespace string_util {

// Grouped decimal text of a plain number: 1234567 gives "1,234,567". A fraction stays in the lowest
// group (1234.5 gives "1,234.5", at most 14 significant digits). A number below zero gives "-" and the
// text of its size; a number that is not finite is logged and gives "0".
std::string numToStr(double number);

// Plain decimal text without separators, as the shop's labels show numbers: a whole value without a
// decimal point (3600 gives "3600"), a fraction with its decimals, at most 14 significant digits
// (19.99 gives "19.99"). A number below zero gives "-" and the text of its size; a number that is not
// finite is logged and gives "0".
std::string numToPlainStr(double number);

// Grouped decimal text of a 64-bit amount; the amount is not changed.
std::string i64ToStr(const int64::Int64& amount);

// Short text of an amount given in its wire form: the whole number of thousands, millions or billions
// with "k", "m" or "b" (1999 gives "1k", 10^9 gives "1b"), grouped; below 1000 the amount itself.
// A text that is not the wire form is logged and gives "0".
std::string int64ForShort(std::string_view wireText);

// Fills a text template that a data table (and so a patch) supplies: each "%s", in order, takes the
// next value as it stands, a "%s" with no value left becomes empty, and every other "%" stays as
// written. Never reaches printf, so a template with more placeholders than values is harmless.
std::string fillTemplate(std::string_view format, const std::vector<std::string>& values);

}  // namespace string_util
