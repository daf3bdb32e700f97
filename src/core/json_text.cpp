#include "core/json_text.h"

#include "core/errors.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <optional>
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
    const QString text = from_json_string(utf8);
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

// depth counts the containers around the value.
void append_value(std::string& out, const nlohmann::ordered_json& value, int depth)
{
    using Type = nlohmann::ordered_json::value_t;
    if (value.is_structured() && depth >= STORED_JSON_MAX_DEPTH) {
        throw ValueError(
            QStringLiteral("The value nests deeper than %1 levels").arg(STORED_JSON_MAX_DEPTH));
    }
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
            append_value(out, element, depth + 1);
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
            append_value(out, member, depth + 1);
        }
        out += '}';
        break;
    }
    case Type::binary: {
        // Never produced by the parser; written as the list of its bytes.
        auto bytes = nlohmann::ordered_json::array();
        for (const std::uint8_t byte : value.get_binary())
            bytes.push_back(byte);
        append_value(out, bytes, depth);
        break;
    }
    }
}

std::optional<char16_t> hex_unit(const std::string& text, std::size_t at)
{
    if (at + 4 > text.size())
        return std::nullopt;
    char16_t unit = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        unit = static_cast<char16_t>(unit << 4 | digit);
    }
    return unit;
}

// The escape starting at text[at] (a backslash inside a string): rewrites a \u escape of a lone
// surrogate in place as \ufffd, which has the same length, and returns how many characters
// after the backslash the escape takes.
std::size_t settle_escape(std::string& text, std::size_t at)
{
    if (at + 1 >= text.size() || text[at + 1] != 'u')
        return 1;
    const std::optional<char16_t> unit = hex_unit(text, at + 2);
    if (!unit || !QChar::isSurrogate(*unit))
        return 1;
    if (QChar::isHighSurrogate(*unit) && at + 7 < text.size() && text[at + 6] == '\\' &&
        text[at + 7] == 'u') {
        const std::optional<char16_t> low = hex_unit(text, at + 8);
        if (low && QChar::isLowSurrogate(*low))
            return 11;
    }
    text.replace(at + 2, 4, "fffd");
    return 5;
}

// One pass over the text before the parser sees it: refuses nesting beyond the limit (the
// parser itself would accept it and leave every later recursive walk to overflow) and settles
// lone surrogate escapes. Brackets inside strings do not count; on text that is not JSON the
// count may be off, but the parser refuses such text anyway.
void prepare_stored_json(std::string& text)
{
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '"')
                in_string = false;
            else if (c == '\\')
                i += settle_escape(text, i);
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > STORED_JSON_MAX_DEPTH) {
                throw nlohmann::ordered_json::parse_error::create(
                    101, i + 1,
                    "nesting deeper than " + std::to_string(STORED_JSON_MAX_DEPTH) + " levels",
                    nullptr);
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

} // namespace

QString to_stored_json(const nlohmann::ordered_json& value)
{
    std::string out;
    append_value(out, value, 0);
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

nlohmann::ordered_json parse_stored_json(std::string utf8)
{
    prepare_stored_json(utf8);
    try {
        return nlohmann::ordered_json::parse(utf8);
    } catch (const nlohmann::ordered_json::out_of_range& e) {
        // A number beyond the range of a double; callers expect one error type for bad text.
        const std::string what = e.what();
        const std::size_t reason = what.find("] ");
        throw nlohmann::ordered_json::parse_error::create(
            101, 0, reason == std::string::npos ? what : what.substr(reason + 2), nullptr);
    }
}

nlohmann::ordered_json parse_stored_json(const QString& text)
{
    return parse_stored_json(to_json_string(text));
}

std::string to_json_string(const QString& text)
{
    // Qt would write a lone surrogate as "?".
    QString settled = text;
    for (qsizetype i = 0; i < settled.size(); ++i) {
        const QChar ch = settled.at(i);
        if (ch.isHighSurrogate() && i + 1 < settled.size() && settled.at(i + 1).isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            settled[i] = QChar::ReplacementCharacter;
    }
    return settled.toStdString();
}

QString from_json_string(const std::string& utf8)
{
    // QString::fromUtf8 would drop a leading U+FEFF as a byte order mark.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom |
                                                     QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

} // namespace korvane
