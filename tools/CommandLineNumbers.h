#pragma once

// Numbers as a command line gives them: written with a dot whatever the
// user's locale, and all of the text must be the number.

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace commandline {

template <typename Number>
std::optional<Number> numberFrom(const char *text)
{
    Number number{};
    const char *end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, number);
    if (error != std::errc() || stop != end || stop == text)
        return std::nullopt;
    return number;
}

// A similarity level: a number from 0 to 1.
inline std::optional<double> levelFrom(const char *text)
{
    const std::optional<double> level = numberFrom<double>(text);
    if (!level || !std::isfinite(*level) || *level < 0 || *level > 1)
        return std::nullopt;
    return level;
}

} // namespace commandline
