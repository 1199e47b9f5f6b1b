#pragma once

#include "shared/presentation/menu/orvanta_menu_entry.h"

#include <QFrame>

#include <optional>

// The 34-pixel strip every menu bar of the program sits in: surface colour,
// no elevation, divider lines above and below unless the owner gives
// another border.
class OrvantaMenuStrip : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    // One-pixel divider lines on the top and bottom edges.
    static OrvantaStripBorder standardBorder();
    // Wraps child in a strip (the strip owns it).
    static OrvantaMenuStrip *materialBar(QWidget *child, const std::optional<OrvantaStripBorder> &border = std::nullopt);

    explicit OrvantaMenuStrip(QWidget *parent = nullptr);
    void setChild(QWidget *child);
    void setBorder(const std::optional<OrvantaStripBorder> &border);
    const OrvantaStripBorder &border() const { return _border; }

    // Body small text, 18-pixel icons, 10 pixels left and right of each entry.
    static QString itemStyleSheet();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OrvantaStripBorder _border;
};
