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

} // namespace orvane::presentation::label_rows
