#pragma once

#include <QFont>

// The font grown or shrunk by a factor, whether the theme sized it in
// points or in pixels.
inline QFont scaledFont(QFont font, double factor)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, int(font.pixelSize() * factor + 0.5)));
    return font;
}
