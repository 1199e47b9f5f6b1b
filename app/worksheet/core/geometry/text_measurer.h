#pragma once

#include "worksheet/core/models/text_run.h"

namespace worksheet {

// Text measuring for the geometry, so that it can run without a font
// system in tests (the program uses the font-metrics measurer of the gui
// folder).
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // Width of the text laid out on one line in the style.
    virtual double singleLineWidth(const QString &text, const TextRunStyle &style) const = 0;
    // Height of the text wrapped at the width (line breaks kept).
    virtual double wrappedHeight(const QString &text, const TextRunStyle &style, double width) const = 0;
};

} // namespace worksheet
