/*
 * Draws the bar above a screen and keeps one window title entry, keyed by the bar itself, in step
 * with its title and location. Before the first show the setters only store values; afterwards
 * each change runs through publish(), which calls the title registry only when the wanted location
 * differs from _registered. Button presses go to the callbacks in _onHome and _onBack, which
 * navigateWithRouter() fills with routing. The destructor withdraws whatever is still registered.
 */
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"

#include "core/router/orvanta_router.h"
#include "core/theme/presentation/app_theme.h"
#include "shared/app/orvanta_window_title_locations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

OrvantaBreadcrumbBar::OrvantaBreadcrumbBar(QWidget *parent)
    : QWidget(parent), _back(new QToolButton(this)), _home(new QToolButton(this)), _titleLabel(new QLabel(this)),
      _trailing(new QHBoxLayout())
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, OrvantaColors::surface);
    setPalette(pal);
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(4, 2, 4, 3); // the bottom line takes one pixel
    h->setSpacing(0);
    h->addSpacing(5);
    _back->setText(QStringLiteral("←"));
    _back->setToolTip(QStringLiteral("Назад"));
    _back->setMinimumSize(32, 32);
    _back->setAutoRaise(true);
    _back->setIconSize(QSize(16, 16));
    // The callback is read at press time, so setOnBack() may come later or replace an earlier one;
    // with none set the press does nothing.
    connect(_back, &QToolButton::clicked, this, [this]() {
        if (_onBack)
            _onBack();
    });
    h->addWidget(_back);
    h->addSpacing(20);

    auto *trail = new QWidget();
    auto *t = new QHBoxLayout(trail);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(0);
    _home->setText(QStringLiteral("Главная"));
    _home->setAutoRaise(true);
    _home->setFont(orvantaFont(OrvantaTextStyle::titleSmall));
    _home->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 4px; } QToolButton:hover, QToolButton:pressed { background: %1; }")
                             .arg(OrvantaColors::hover.name()));
    _home->setCursor(Qt::PointingHandCursor);
    connect(_home, &QToolButton::clicked, this, [this]() {
        if (_onHome)
            _onHome();
    });
    t->addWidget(_home);
    auto *chevron = new QLabel(QStringLiteral("›"));
    chevron->setFixedWidth(16);
    chevron->setAlignment(Qt::AlignCenter);
    t->addWidget(chevron);
    QFont titleFont = orvantaFont(OrvantaTextStyle::titleSmall);
    titleFont.setWeight(QFont::DemiBold);
    _titleLabel->setFont(titleFont);
    _titleLabel->setContentsMargins(4, 4, 4, 4);
    t->addWidget(_titleLabel);
    t->addStretch(1);
    // A trail wider than its room scrolls sideways.
    auto *scroll = new QScrollArea();
    // The scroll area takes ownership of trail. Being resizable, it widens trail to the free room,
    // where the stretch keeps the crumbs at the left, and it scrolls once trail's minimum width no
    // longer fits.
    scroll->setWidget(trail);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setFixedHeight(36);
    h->addWidget(scroll, 1);
    h->addLayout(_trailing);
}

OrvantaBreadcrumbBar::~OrvantaBreadcrumbBar()
{
    // _registered holds a value after an upsert that was not withdrawn; removing it here keeps the
    // registry from holding a key to a destroyed bar.
    if (_registered)
        removeOrvantaWindowTitleLocation(this);
}

void OrvantaBreadcrumbBar::setTitle(const QString &title)
{
    if (title == _title)
        return;
    _title = title;
    _titleLabel->setText(title);
    if (_shownOnce)
        publish();
}

void OrvantaBreadcrumbBar::setWindowLocation(const std::optional<QString> &location)
{
    if (location == _location)
        return;
    _location = location;
    if (_shownOnce)
        publish();
}

void OrvantaBreadcrumbBar::setOnHome(std::function<void()> onHome)
{
    _onHome = std::move(onHome);
}

void OrvantaBreadcrumbBar::setOnBack(std::function<void()> onBack)
{
    _onBack = std::move(onBack);
}

void OrvantaBreadcrumbBar::addTrailing(QWidget *view)
{
    _trailing->addWidget(view);
}

// Only the window location is trimmed in the result: location " A " gives "A", while location "  "
// with title " B " gives " B " with its spaces.
std::optional<QString> OrvantaBreadcrumbBar::publishedLocation() const
{
    const QString loc = _location.value_or(QString()).trimmed();
    if (!loc.isEmpty())
        return loc;
    // A blank title publishes nothing rather than an empty location.
    if (_title.trimmed().isEmpty())
        return std::nullopt;
    return _title;
}

void OrvantaBreadcrumbBar::publish()
{
    const auto loc = publishedLocation();
    // Two empty optionals are equal, so a blank bar that was never registered makes no removal
    // call. A title change behind a non-blank window location also ends here.
    if (loc == _registered)
        return;
    if (loc)
        upsertOrvantaWindowTitleLocation(this, *loc);
    else
        removeOrvantaWindowTitleLocation(this);
    _registered = loc;
}

void OrvantaBreadcrumbBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows need no publishing, because the setters do it once the flag is set. Hiding the
    // bar leaves its entry in place.
    if (!_shownOnce) {
        _shownOnce = true;
        publish();
    }
}

void OrvantaBreadcrumbBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    // The last pixel row lies inside the bottom margin, so no child covers the line: at height 41
    // it is y = 40.
    p.fillRect(QRect(0, height() - 1, width(), 1), OrvantaColors::divider);
}

void OrvantaBreadcrumbBar::navigateWithRouter(std::function<OrvantaRouter *()> router)
{
    setOnHome([router] {
        if (OrvantaRouter *r = router())
            r->go(QStringLiteral("/"));
    });
    // Replaces any earlier back callback, so a screen with its own back step must call setOnBack()
    // after navigateWithRouter().
    setOnBack([router] {
        OrvantaRouter *r = router();
        if (!r)
            return;
        if (r->canPop())
            r->pop();
        else
            r->go(QStringLiteral("/"));
    });
}
