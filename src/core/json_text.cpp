#include "core/json_text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace korvane {

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

void append_unicode_escape(std::string& out, char16_t unit)
{
    out += "\\u";
    out += HEX_DIGITS[(unit >> 12) & 0xf];
    out += HEX_DIGITS[(unit >> 8) & 0xf];
    out += HEX_DIGITS[(unit >> 4) & 0xf];
    out += HEX_DIGITS[unit & 0xf];
}

void append_string(std::string& out, const std::string& utf8)
{
    out += '"';
    // Escaping UTF-16 units one by one writes characters beyond the basic plane as the
    // surrogate pair that JSON expects.
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        switch (unit) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\f':
            out += "\\f";
            break;
        default:
            if (unit >= 0x20 && unit < 0x7f)
                out += static_cast<char>(unit);
            else
                append_unicode_escape(out, unit);
        }
    }
    out += '"';
}

// Shortest digits that read back as the same double, laid out as Python's float repr: plain
// notation with at least one decimal for decimal exponents -4 to 15, otherwise d.ddde+XX.
void append_float(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const std::size_t e_at = scientific.find('e');
    const int exponent = std::stoi(scientific.substr(e_at + 1));
    std::string mantissa = scientific.substr(0, e_at);
    const bool negative = !mantissa.empty() && mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.')
            digits += c;
    }

    if (negative)
        out += '-';
    if (exponent < -4 || exponent >= 16) {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += 'e';
        out += exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            out += '0';
        out += std::to_string(magnitude);
        return;
    }
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
    } else {
        out.append(digits, 0, whole);
        out += '.';
        out.append(digits, whole, std::string::npos);
    }
}

void append_value(std::string& out, const nlohmann::ordered_json& value)
{
    using Type = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Type::null:
    case Type::discarded:
        out += "null";
        break;
    case Type::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case Type::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        break;
    case Type::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        break;
    case Type::number_float:
        append_float(out, value.get<double>());
        break;
    case Type::string:
        append_string(out, value.get_ref<const std::string&>());
        break;
    case Type::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ", ";
            first = false;
            append_value(out, element);
        }
        out += ']';
        break;
    }
    case Type::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out += ", ";
            first = false;
            append_string(out, key);
            out += ": ";
            append_value(out, member);
        }
        out += '}';
        break;
    }
    case Type::binary: {
        // Never produced by the parser; written as the list of its bytes.
        auto bytes = nlohmann::ordered_json::array();
        for (const std::uint8_t byte : value.get_binary())
            bytes.push_back(byte);
        append_value(out, bytes);
        break;
    }
    }
}

} // namespace

QString to_stored_json(const nlohmann::ordered_json& value)
{
    std::string out;
    append_value(out, value);
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

nlohmann::ordered_json parse_stored_json(const QString& text)
{
    return nlohmann::ordered_json::parse(text.toStdString());
}

} // namespace korvane
