#include "app/utils/string_util.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/base/log.h"

namespace string_util {
namespace {

// Trims trailing zeros of a fixed-point text, and the point when nothing follows it.
void trimFraction(std::string& text) {
    if (text.find('.') == std::string::npos) return;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
}

// A group's own text: plain digits when whole, else the shortest decimal text with at most
// 14 significant digits.
std::string groupText(double group) {
    if (group == std::floor(group)) return std::to_string(static_cast<long long>(group));
    char text[32];
    std::snprintf(text, sizeof text, "%.14g", group);
    std::string out = text;
    if (out.find('e') == std::string::npos) return out;
    // A tiny fraction: the same digits in fixed notation, never an exponent.
    int decimals = 13 - static_cast<int>(std::floor(std::log10(group)));
    std::string fixed(static_cast<std::size_t>(decimals) + 8, '\0');
    int written = std::snprintf(fixed.data(), fixed.size(), "%.*f", decimals, group);
    fixed.resize(static_cast<std::size_t>(written));
    trimFraction(fixed);
    return fixed;
}

// Joins digit text in groups of three from the right: "1234567" gives "1,234,567".
std::string groupDigits(const std::string& digits) {
    if (digits.size() <= 3) return digits;
    std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    std::string out = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) out += "," + digits.substr(i, 3);
    return out;
}

}  // namespace

std::string numToStr(double number) {
    if (!std::isfinite(number)) {
        engine::logWarning("string_util: numToStr of a number that is not finite, shown as 0");
        return "0";
    }
    if (number < 0) return "-" + numToStr(-number);
    if (number == 0) return "0";

    std::vector<double> groups;  // lowest first
    do {
        double group = std::fmod(number, 1000.0);
        groups.push_back(group);
        number = std::trunc(number / 1000.0);  // exact for whole numbers below 2^53
    } while (number > 0);

    std::string out = groupText(groups.back());
    for (auto it = groups.rbegin() + 1; it != groups.rend(); ++it) {
        std::string text = groupText(*it);
        std::size_t wholeDigits = std::min(text.find('.'), text.size());
        out += "," + std::string(3 - std::min<std::size_t>(wholeDigits, 3), '0') + text;
    }
    return out;
}

std::string numToPlainStr(double number) {
    if (!std::isfinite(number)) {
        engine::logWarning("string_util: numToPlainStr of a number that is not finite, shown as 0");
        return "0";
    }
    if (number < 0) return "-" + numToPlainStr(-number);
    // Whole values of every size in fixed notation (a double from 2^53 up holds no fraction anyway).
    if (number == std::floor(number)) {
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", number);
        return text;
    }
    char text[400];
    std::snprintf(text, sizeof text, "%.14g", number);
    if (number < 1 || std::string_view(text).find('e') == std::string_view::npos) return groupText(number);
    // A fraction past 14 digits of whole part: those 14 digits, the rest zeros, no exponent.
    std::snprintf(text, sizeof text, "%.0f", std::strtod(text, nullptr));
    return text;
}

std::string i64ToStr(const int64::Int64& amount) {
    std::string digits = int64::i64_toString10(amount);
    if (digits.empty() || digits == "0") return "0";
    return groupDigits(digits);
}

std::string int64ForShort(std::string_view wireText) {
    std::optional<int64::Int64> parsed = int64::i64_hexStringToi64(wireText);
    if (!parsed) return "0";
    struct Unit {
        std::uint32_t size;
        const char* suffix;
    };
    static constexpr Unit kUnits[] = {{1000000000u, "b"}, {1000000u, "m"}, {1000u, "k"}};
    int64::Int64 amount = *parsed;
    for (const Unit& unit : kUnits) {
        if (int64::i64_ge(amount, int64::i64(unit.size))) {
            int64::div(amount, unit.size);
            return i64ToStr(amount) + unit.suffix;
        }
    }
    return i64ToStr(amount);
}

std::string fillTemplate(std::string_view format, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next < values.size()) out += values[next];
            ++next;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace string_util
