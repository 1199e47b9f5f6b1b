/*
 * Builds the zoom row and keeps it in step with the worksheet controller. The buttons, the slider
 * and the preset menu only send requests to the controller; its changed signal then runs refresh,
 * which reads the zoom back into the buttons, the percentage and the slider. Because refresh also
 * moves the slider, _syncing marks those moves so that they are not sent back as new requests. The
 * controller is held weakly, and without it the row does nothing.
 */
#include "features/form_data_entry/presentation/form_table_worksheet_zoom_control.h"

#include "core/theme/presentation/app_theme.h"
#include "worksheet_view/view/worksheet_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <algorithm>
#include <cmath>

using worksheet::WorksheetController;
using worksheet::ZoomController;

namespace {

constexpr int kIconSize = 16;

// The pixmap holds 16 * ratio physical pixels per side, but with the device ratio set the painter
// still works in 16 by 16 units. At ratio 2 that is 32 pixels, with the centre still at 8 and the
// strokes running from 3 to 13.
QPixmap glyphPixmap(FormTableZoomIconButton::Glyph glyph, const QColor &colour, qreal ratio)
{
    QPixmap pixmap(QSize(kIconSize, kIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const double c = kIconSize / 2.0, half = 5.0;
    p.drawLine(QPointF(c - half, c), QPointF(c + half, c));
    if (glyph == FormTableZoomIconButton::Glyph::plus)
        p.drawLine(QPointF(c, c - half), QPointF(c, c + half));
    return pixmap;
}

} // namespace

FormTableZoomIconButton::FormTableZoomIconButton(Glyph glyph, const QString &tooltip, QWidget *parent)
    : QToolButton(parent), _glyph(glyph)
{
    setToolTip(tooltip);
    setAutoRaise(true);
    setFixedWidth(22);
    setIconSize(QSize(kIconSize, kIconSize));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::NoFocus);
    refreshIcon();
}

void FormTableZoomIconButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The colours are baked into the pixmaps, so a new palette shows only after they are drawn
    // again.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        refreshIcon();
}

void FormTableZoomIconButton::refreshIcon()
{
    const qreal ratio = devicePixelRatioF();
    QIcon icon;
    // The Active group is named outright: the palette's current group would be the disabled one
    // while the button is disabled, and the normal icon would get the wrong colour.
    icon.addPixmap(glyphPixmap(_glyph, palette().color(QPalette::Active, QPalette::WindowText), ratio), QIcon::Normal);
    icon.addPixmap(glyphPixmap(_glyph, OrvantaColors::disabled, ratio), QIcon::Disabled);
    setIcon(icon);
}

// Each half is exponential, so equal slider steps multiply the zoom by equal factors. Position
// 0.25 gives 0.1 * 10^0.5, about 0.316, and 0.75 gives 4^0.5 = 2. Both formulas meet at 1.0 in the
// middle, so there is no jump there.
double FormTableWorksheetZoomControl::sliderToZoom(double position)
{
    const double s = std::clamp(position, 0.0, 1.0);
    if (s <= 0.5)
        return 0.1 * std::pow(10.0, 2 * s);
    return std::pow(4.0, 2 * s - 1);
}

double FormTableWorksheetZoomControl::zoomToSlider(double zoom)
{
    // Written as a negation so that NaN is caught too, before it reaches the logarithms.
    if (!(zoom > 0))
        return 0;
    const double position = zoom <= 1 ? std::log10(10 * zoom) / 2 : (std::log(zoom) / std::log(4.0) + 1) / 2;
    return std::clamp(position, 0.0, 1.0);
}

const QList<double> &FormTableWorksheetZoomControl::presets()
{
    static const QList<double> values{0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
    return values;
}

FormTableWorksheetZoomControl::FormTableWorksheetZoomControl(WorksheetController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    _minus = new FormTableZoomIconButton(FormTableZoomIconButton::Glyph::minus, QStringLiteral("Уменьшить масштаб"), this);
    _plus = new FormTableZoomIconButton(FormTableZoomIconButton::Glyph::plus, QStringLiteral("Увеличить масштаб"), this);
    _slider = new QSlider(Qt::Horizontal, this);
    _slider->setRange(0, kSliderSteps);
    _slider->setFixedWidth(110);
    _slider->setFocusPolicy(Qt::NoFocus);
    // A thin track and a small round thumb.
    _slider->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 2px; background: #9aa3ab; margin: 0 5px; }"
        "QSlider::sub-page:horizontal { height: 2px; background: #3d5a80; margin: 0 0 0 5px; }"
        "QSlider::handle:horizontal { width: 10px; height: 10px; margin: -4px -5px; border-radius: 5px;"
        " background: #3d5a80; }"));
    _label = new QLabel(this);
    _label->setFixedWidth(40);
    _label->setAlignment(Qt::AlignCenter);
    _label->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    _label->setToolTip(QStringLiteral("Масштаб таблицы. Нажмите, чтобы выбрать значение"));
    _label->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its mouse releases are picked up in eventFilter.
    _label->installEventFilter(this);
    row->addWidget(_minus);
    row->addWidget(_slider);
    row->addWidget(_plus);
    row->addWidget(_label);

    connect(_minus, &QToolButton::clicked, this, [this] {
        if (_controller)
            _controller->zoomOut();
    });
    connect(_plus, &QToolButton::clicked, this, [this] {
        if (_controller)
            _controller->zoomIn();
    });
    // Every step of a drag sets the zoom at once.
    connect(_slider, &QSlider::valueChanged, this, [this](int value) {
        // Without the _syncing test the rounded position set by refresh would overwrite the exact
        // zoom.
        if (_syncing || !_controller)
            return;
        _controller->setZoom(sliderToZoom(double(value) / kSliderSteps));
    });
    if (_controller)
        connect(_controller, &WorksheetController::changed, this, &FormTableWorksheetZoomControl::refresh);
    // Shows the controller's present zoom at once, without waiting for its first change.
    refresh();
}

void FormTableWorksheetZoomControl::refresh()
{
    if (!_controller)
        return;
    const ZoomController *zoom = _controller->zoomController();
    _minus->setEnabled(zoom->canZoomOut());
    _plus->setEnabled(zoom->canZoomIn());
    _label->setText(QStringLiteral("%1%").arg(zoom->percentage()));
    // The slider follows the zoom, unless the zoom is what the slider just
    // set: a rounded position would then pull the zoom back a hair.
    const int position = int(std::lround(zoomToSlider(zoom->value()) * kSliderSteps));
    // Zoom 1.25 lies at 0.58048, rounded to step 580, which stands for about 1.2483. The slider is
    // moved there, but the controller keeps 1.25. The second test skips the move when the slider
    // already rests on the nearest step.
    if (std::abs(sliderToZoom(double(_slider->value()) / kSliderSteps) - zoom->value()) > 1e-9
        && _slider->value() != position) {
        _syncing = true;
        _slider->setValue(position);
        _syncing = false;
    }
}

bool FormTableWorksheetZoomControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _label && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release that slid off the label does not open the menu.
        if (mouse->button() == Qt::LeftButton && _label->rect().contains(mouse->position().toPoint())) {
            pickPreset();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FormTableWorksheetZoomControl::pickPreset()
{
    if (!_controller)
        return;
    // At most one preset menu stays open: the old one is closed before _menu is pointed at the new
    // one.
    if (_menu)
        _menu->close();
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const OrvantaThemeExtension ext = orvantaTheme(this);
    // The style sheet's min-height counts the content without its padding, so the padding is taken
    // off first. An item height of 32 with 4 above and below would give 24.
    menu->setStyleSheet(QStringLiteral("QMenu::item { padding: %1px %2px %3px %4px; min-height: %5px; }")
                            .arg(ext.menuItemPadding.top())
                            .arg(ext.menuItemPadding.right())
                            .arg(ext.menuItemPadding.bottom())
                            .arg(ext.menuItemPadding.left())
                            .arg(int(ext.menuItemHeight) - ext.menuItemPadding.top() - ext.menuItemPadding.bottom()));
    const double current = _controller->zoom();
    for (const double preset : presets()) {
        QAction *action = menu->addAction(QStringLiteral("%1%").arg(int(std::lround(preset * 100))));
        QFont font = menu->font();
        // The current factor stands out in semi-bold. The tolerance absorbs rounding; a zoom
        // between the presets leaves every item in normal weight.
        font.setWeight(std::abs(preset - current) < 0.001 ? QFont::DemiBold : QFont::Normal);
        action->setFont(font);
        action->setData(preset);
        // A weak copy for the handler: if the controller goes away while the menu is open, the
        // choice does nothing.
        QPointer<WorksheetController> controller = _controller;
        connect(action, &QAction::triggered, this, [controller, preset] {
            if (controller)
                controller->setZoom(preset);
        });
    }
    // _menu is a QPointer, so presetMenu() becomes null by itself once the closed menu has been
    // deleted.
    _menu = menu;
    // Over the percentage label, within the window.
    menu->popup(_label->mapToGlobal(QPoint(0, 0)));
}
