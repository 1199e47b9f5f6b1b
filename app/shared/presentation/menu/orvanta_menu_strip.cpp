/*
 * Provides the fixed-height strip that carries menu content and paints its own edge lines.
 * setBorder() both stores the border and reserves layout margins for it, and paintEvent() fills
 * the same edges, so the two must agree on the width.
 */
#include "shared/presentation/menu/orvanta_menu_strip.h"

#include "core/theme/presentation/app_theme.h"

#include <QHBoxLayout>
#include <QPainter>

OrvantaStripBorder OrvantaMenuStrip::standardBorder()
{
    OrvantaStripBorder b;
    b.top = true;
    b.bottom = true;
    b.color = OrvantaColors::divider;
    b.width = 1;
    return b;
}

OrvantaMenuStrip::OrvantaMenuStrip(QWidget *parent) : QFrame(parent), _border(standardBorder())
{
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, OrvantaColors::surface);
    setPalette(p);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

OrvantaMenuStrip *OrvantaMenuStrip::materialBar(QWidget *child, const std::optional<OrvantaStripBorder> &border)
{
    auto *strip = new OrvantaMenuStrip();
    // Called even when no border is given, since this step reserves the margins for the standard
    // lines.
    strip->setBorder(border);
    strip->setChild(child);
    return strip;
}

// Adds to what the strip already holds; a caller that wants to replace content removes the old
// widgets first. A null child is ignored.
void OrvantaMenuStrip::setChild(QWidget *child)
{
    if (!child)
        return;
    child->setParent(this);
    layout()->addWidget(child);
}

void OrvantaMenuStrip::setBorder(const std::optional<OrvantaStripBorder> &border)
{
    _border = border.value_or(standardBorder());
    const int w = _border.width;
    // Children paint over their parent, so the lines need room of their own. With one pixel at top
    // and bottom, 32 of the 34 pixels remain for content. For no lines at all, pass a border with
    // every edge off, because an empty optional brings the standard one back.
    layout()->setContentsMargins(_border.left ? w : 0, _border.top ? w : 0, _border.right ? w : 0, _border.bottom ? w : 0);
    update();
}

QString OrvantaMenuStrip::itemStyleSheet()
{
    // The menu indicator is removed so that entries with and without a list have the same padding.
    return QStringLiteral("QToolButton { border: none; background: transparent; padding: 0px 10px; color: %1; font-size: 13px; }"
                          "QToolButton:hover { background: %2; }"
                          "QToolButton:disabled { color: %3; }"
                          "QToolButton::menu-indicator { image: none; width: 0px; }")
        .arg(OrvantaColors::onSurface.name(), OrvantaColors::hover.name(), OrvantaColors::disabled.name(QColor::HexArgb));
}

void OrvantaMenuStrip::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const int w = _border.width;
    const QRect r = rect();
    if (_border.top)
        p.fillRect(QRect(0, 0, r.width(), w), _border.color);
    if (_border.bottom)
        p.fillRect(QRect(0, r.height() - w, r.width(), w), _border.color);
    if (_border.left)
        p.fillRect(QRect(0, 0, w, r.height()), _border.color);
    if (_border.right)
        p.fillRect(QRect(r.width() - w, 0, w, r.height()), _border.color);
}
