#pragma once

// The table lookup behind the engine-vocabulary labels: a key's text in a list of rows, else the
// key itself, so that a word the engine adds later is shown as sent.

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvane::presentation::label_rows {

struct Row {
    std::string_view key;
    std::string_view text;
};

inline std::string lookUp(const std::string& key, std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        if (row.key == key) {
            return std::string(row.text);
        }
    }
    return key;
}

// As `lookUp`, but a key without a row is shown with every "_" turned into a blank, as a list of
// free-form measures wants ("brilho_medio" reads "brilho medio").
inline std::string lookUpSpaced(const std::string& key, std::initializer_list<Row> rows) {
    for (const Row& row : rows) {
        if (row.key == key) {
            return std::string(row.text);
        }
    }
    std::string spaced = key;
    for (char& c : spaced) {
        if (c == '_') {
            c = ' ';
        }
    }
    return spaced;
}

} // namespace orvane::presentation::label_rows
