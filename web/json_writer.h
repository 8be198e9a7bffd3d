// A small writer of JSON text for the page: the data-path view's picture and
// the microprogram's source lines are written with it. Text values are
// written byte for byte, with only '"', '\\' and the control bytes escaped.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A small writer of JSON objects and arrays: items are separated by commas
// as they are added.
struct Json {
    std::string text;
    bool first = true;
};

inline void separate(Json& j) {
    if (!j.first) j.text += ',';
    j.first = false;
}
inline void key(Json& j, std::string_view name) {
    separate(j);
    j.text += quoted(name);
    j.text += ':';
    j.first = true;   // the value that follows needs no comma of its own
}
inline void open(Json& j, char bracket) {
    separate(j);
    j.text += bracket;
    j.first = true;
}
inline void close(Json& j, char bracket) {
    j.text += bracket;
    j.first = false;
}
inline void value(Json& j, std::string_view text) {
    separate(j);
    j.text += quoted(text);
}
inline void raw(Json& j, std::string_view text) {
    separate(j);
    j.text += text;
}
inline void number(Json& j, long long n) { raw(j, std::to_string(n)); }
inline void boolean(Json& j, bool b) { raw(j, b ? "true" : "false"); }
inline void field(Json& j, std::string_view name, std::string_view text) {
    key(j, name);
    value(j, text);
}

// Several text fields in a row.
inline void fields(Json& j, std::initializer_list<std::pair<std::string_view, std::string_view>> items) {
    for (const auto& [name, text] : items) field(j, name, text);
}
inline void booleanField(Json& j, std::string_view name, bool b) {
    key(j, name);
    boolean(j, b);
}
inline void numberField(Json& j, std::string_view name, long long n) {
    key(j, name);
    number(j, n);
}

inline void stringList(Json& j, std::string_view name, const std::vector<std::string>& items) {
    key(j, name);
    open(j, '[');
    for (const std::string& item : items) value(j, item);
    close(j, ']');
}
