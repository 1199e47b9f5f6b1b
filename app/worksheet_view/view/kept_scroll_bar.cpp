#include "worksheet_view/view/kept_scroll_bar.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <cmath>
#include <deque>

namespace worksheet {

namespace {

struct BarKey {
    QSize size;
    double pixelRatio = 1;
    const QStyle *style = nullptr;
    qint64 palette = 0;
    QImage::Format format = QImage::Format_Invalid;
    int state = 0;
    int subControls = 0;
    int activeSubControls = 0;
    int direction = 0;
    int orientation = 0;
    int minimum = 0, maximum = 0, position = 0, value = 0, singleStep = 0, pageStep = 0;
    bool upsideDown = false;
    bool operator==(const BarKey &other) const = default;
};

// The bars painted lately, and the images kept of those painted twice:
// a state seen once (a frame while scrolling) is not worth an image.
struct Kept {
    static constexpr size_t kImages = 8;
    static constexpr size_t kSeen = 32;
    std::deque<std::pair<BarKey, QImage>> images;
    std::deque<BarKey> seen;
    int copied = 0;

    const QImage *find(const BarKey &key) const
    {
        for (const auto &[kept, image] : images)
            if (kept == key)
                return &image;
        return nullptr;
    }
    // Whether the state was painted before; remembers it either way.
    bool seenBefore(const BarKey &key)
    {
        for (const BarKey &kept : seen)
            if (kept == key)
                return true;
        seen.push_back(key);
        if (seen.size() > kSeen)
            seen.pop_front();
        return false;
    }
    void keep(const BarKey &key, QImage image)
    {
        images.emplace_back(key, std::move(image));
        if (images.size() > kImages)
            images.pop_front();
    }
};

Kept &kept()
{
    static Kept instance;
    return instance;
}

} // namespace

int KeptScrollBar::copiedCount() { return kept().copied; }

void KeptScrollBar::clearKept()
{
    kept().images.clear();
    kept().seen.clear();
    kept().copied = 0;
}

void KeptScrollBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    // Kept only where the bar lies on whole pixels of an image under a plain
    // scale, so the copy is the painted bar pixel for pixel.
    const QTransform device = painter.deviceTransform();
    const double ratio = device.m11();
    const QSize pixels(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    const auto whole = [](double v) { return std::abs(v - std::round(v)) < 1e-9; };
    // A surface of another pixel ratio than the window's (a picture taken at
    // another scale) has the style pick other pixmaps for the same bar.
    const bool aligned = device.type() <= QTransform::TxScale && device.m22() == ratio && ratio == devicePixelRatioF() && whole(device.dx())
                         && whole(device.dy()) && whole(width() * ratio) && whole(height() * ratio) && !pixels.isEmpty();
    // The part under the pointer and the pressed one are the bar's own and
    // drawn by the style: a bar being pointed at or pressed is painted.
    const bool idle = !underMouse() && !isSliderDown() && QGuiApplication::mouseButtons() == Qt::NoButton;
    if (!idle || !aligned || !target || target->devType() != QInternal::Image) {
        painter.end();
        QScrollBar::paintEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    BarKey key;
    key.size = size();
    key.pixelRatio = ratio;
    key.style = style();
    key.palette = option.palette.cacheKey();
    key.format = static_cast<const QImage *>(target)->format();
    key.state = int(option.state);
    key.subControls = int(option.subControls);
    key.activeSubControls = int(option.activeSubControls);
    key.direction = int(option.direction);
    key.orientation = int(option.orientation);
    key.minimum = option.minimum;
    key.maximum = option.maximum;
    key.position = option.sliderPosition;
    key.value = option.sliderValue;
    key.singleStep = option.singleStep;
    key.pageStep = option.pageStep;
    key.upsideDown = option.upsideDown;
    Kept &store = kept();
    if (const QImage *image = store.find(key)) {
        ++store.copied;
        painter.drawImage(QPointF(0, 0), *image);
        return;
    }
    if (!store.seenBefore(key)) {
        painter.end();
        QScrollBar::paintEvent(event);
        return;
    }
    // What the bar's own paint event draws when nothing of it is pointed at
    // or pressed, into the image at the surface's pixel ratio.
    QImage image(pixels, key.format);
    image.setDevicePixelRatio(ratio);
    {
        QPainter onImage(&image);
        onImage.setPen(QPen(palette().brush(foregroundRole()), 1));
        onImage.setBackground(palette().brush(backgroundRole()));
        onImage.setFont(font());
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &onImage, this);
    }
    painter.drawImage(QPointF(0, 0), image);
    store.keep(key, std::move(image));
}

} // namespace worksheet
