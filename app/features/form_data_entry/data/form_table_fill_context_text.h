#pragma once

#include "features/form_data_entry/data/form_table_fill_context.h"

#include <optional>
#include <string_view>

// The fill context read straight from the answer's text, without a value
// tree. None when the text holds anything but what our server writes or
// plainly the same (a syntax or type error, a repeated member, a number the
// JSON library reads another way): the caller then reads it as JSON, which
// decides the result and the error.
std::optional<FormTableFillContext> fillContextFromPlainText(std::string_view text);
