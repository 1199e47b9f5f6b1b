#pragma once

#include "worksheet/core/geometry/text_measurer.h"

#include <QFont>

namespace worksheet {

// Measures text with Qt's font metrics in the grid's font ("Roboto" at the
// theme's size unless the style names others).
class QtTextMeasurer final : public TextMeasurer {
public:
    explicit QtTextMeasurer(QString defaultFamily = QStringLiteral("Roboto"), double defaultSize = 14);

    double singleLineWidth(const QString &text, const TextRunStyle &style) const override;
    double wrappedHeight(const QString &text, const TextRunStyle &style, double width) const override;

    QFont fontFor(const TextRunStyle &style) const;

private:
    QString _defaultFamily;
    double _defaultSize;
};

} // namespace worksheet
