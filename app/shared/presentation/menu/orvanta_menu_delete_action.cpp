/*
 * Shows an icon and a label that together act as one button. The _enabled flag alone decides both
 * the look, which refresh() derives from it, and whether click() runs the callback. Qt's own
 * enabled state of the widget is not touched.
 */
#include "shared/presentation/menu/orvanta_menu_delete_action.h"

#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/widgets/orvanta_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

OrvantaMenuDeleteAction::OrvantaMenuDeleteAction(QWidget *parent)
    : QWidget(parent), _icon(new QLabel(this)), _text(new QLabel(QStringLiteral("Удалить"), this))
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(10, 0, 10, 0);
    h->setSpacing(5);
    h->addStretch(1);
    _icon->setFixedSize(18, 18);
    _icon->setAlignment(Qt::AlignCenter);
    h->addWidget(_icon);
    _text->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    h->addWidget(_text);
    h->addStretch(1);
    // Needs both labels to exist. The flag starts as false, so the entry first appears disabled.
    refresh();
}

void OrvantaMenuDeleteAction::setEnabledState(bool enabled)
{
    _enabled = enabled;
    refresh();
}

void OrvantaMenuDeleteAction::setOnDelete(std::function<void()> onDelete)
{
    _onDelete = std::move(onDelete);
}

void OrvantaMenuDeleteAction::refresh()
{
    // The program's style sheet wins over a palette: the colour goes into a
    // sheet of the label's own, or the entry keeps looking disabled.
    const QColor c = _enabled ? OrvantaColors::onSurface : OrvantaColors::disabled;
    // HexArgb keeps the colour's alpha, which the plain name() would drop.
    _text->setStyleSheet(QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb)));
    // The device pixel ratio keeps the icon sharp: at 1.5 the 18-pixel icon is rendered 27 pixels
    // wide.
    _icon->setPixmap(OrvantaIcons::remove().pixmap(QSize(18, 18), devicePixelRatioF(),
                                                   _enabled ? QIcon::Normal : QIcon::Disabled));
    setToolTip(_enabled ? QStringLiteral("Удалить выбранную запись") : QStringLiteral("Сначала выберите запись в дереве"));
    setCursor(_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OrvantaMenuDeleteAction::click()
{
    if (_enabled && _onDelete)
        _onDelete();
}

void OrvantaMenuDeleteAction::mouseReleaseEvent(QMouseEvent *event)
{
    // The press alone does nothing. Releasing outside the widget cancels the click, as with an
    // ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        click();
}
