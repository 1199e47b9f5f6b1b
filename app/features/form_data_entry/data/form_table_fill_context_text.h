#pragma once

#include "features/form_data_entry/data/form_table_fill_context.h"

#include <optional>
#include <string_view>
#include <utility>

// The cell of a title key "<row>_<col>": two decimal integers within int,
// written as a number is written (no plus, no leading zero, no "-0").
// None for any other key, which means nothing to a reader of the layout.
std::optional<std::pair<int, int>> titleCellOfKey(std::string_view key);

// The fill context read straight from the answer's text, without a value
// tree. None when the text holds anything but what our server writes or
// plainly the same (a syntax or type error, a repeated member, a number the
// JSON library reads another way): the caller then reads it as JSON, which
// decides the result and the error.
std::optional<FormTableFillContext> fillContextFromPlainText(std::string_view text);
