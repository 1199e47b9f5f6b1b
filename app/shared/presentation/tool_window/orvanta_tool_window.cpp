#include "shared/presentation/tool_window/orvanta_tool_window.h"

#include "shared/presentation/widgets/orvanta_elided_label.h"
#include "core/router/orvanta_escape_stack.h"
#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/menu/orvanta_menu_strip.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

class OrvantaToolWindow::TitleBar : public QWidget {
public:
    explicit TitleBar(OrvantaToolWindow *owner) : QWidget(owner), _owner(owner)
    {
        setFixedHeight(kTitleBarHeight);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, OrvantaColors::surface.darker(104));
        setPalette(p);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton)
            _last = e->globalPosition();
        _pressed = e->button() == Qt::LeftButton;
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!_pressed)
            return;
        const QPointF now = e->globalPosition();
        _owner->dragBy({now - _last, now});
        _last = now;
    }
    void mouseReleaseEvent(QMouseEvent *) override { _pressed = false; }

private:
    OrvantaToolWindow *_owner;
    QPointF _last;
    bool _pressed = false;
};

class OrvantaToolWindow::Grip : public QWidget {
public:
    explicit Grip(OrvantaToolWindow *owner) : QWidget(owner), _owner(owner)
    {
        setFixedSize(kGripHeight, kGripHeight);
        setCursor(Qt::SizeFDiagCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Short diagonal strokes, one pixel wide and four apart.
        QPainter p(this);
        p.setPen(QPen(OrvantaColors::divider, 1));
        const int s = width();
        for (int off = 4; off < s; off += 4)
            p.drawLine(QPoint(s - 1, off), QPoint(off, s - 1));
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        _last = e->globalPosition();
        _pressed = e->button() == Qt::LeftButton;
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!_pressed)
            return;
        const QPointF now = e->globalPosition();
        _owner->resizeBy({now - _last, now});
        _last = now;
    }
    void mouseReleaseEvent(QMouseEvent *) override { _pressed = false; }

private:
    OrvantaToolWindow *_owner;
    QPointF _last;
    bool _pressed = false;
};

namespace {

QToolButton *iconButton(QWidget *parent, const QString &glyph)
{
    auto *b = new QToolButton(parent);
    b->setText(glyph);
    b->setAutoRaise(true);
    b->setMinimumSize(28, 28);
    b->setFixedSize(28, 28);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0px; font-size: 15px; } QToolButton:hover { background: %1; }")
                         .arg(OrvantaColors::hover.name()));
    return b;
}

} // namespace

OrvantaToolWindow::OrvantaToolWindow(QWidget *parent)
    : QFrame(parent), _titleBar(new TitleBar(this)), _titleLabel(new OrvantaElidedLabel(_titleBar)),
      _collapse(iconButton(_titleBar, QString())), _maximize(iconButton(_titleBar, QString())),
      _close(iconButton(_titleBar, QStringLiteral("✕"))), _bodyBox(new QWidget(this)), _bodyLayout(new QVBoxLayout(_bodyBox)),
      _grip(nullptr)
{
    setObjectName(QStringLiteral("orvantaToolWindow"));
    setStyleSheet(QStringLiteral("#orvantaToolWindow { background: %1; border: 1px solid %2; }")
                      .arg(OrvantaColors::surface.name(), OrvantaColors::divider.name()));
    setProperty("orvantaHandlesEscape", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    auto *title = new QHBoxLayout(_titleBar);
    title->setContentsMargins(8, 0, 2, 0);
    title->setSpacing(0);
    _titleLabel->setFont(orvantaFont(OrvantaTextStyle::titleSmall));
    _titleLabel->setMinimumWidth(10);
    _titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(_titleLabel, 1);
    title->addWidget(_collapse);
    title->addWidget(_maximize);
    title->addWidget(_close);
    _close->setToolTip(QStringLiteral("Закрыть"));
    _maximize->hide();
    connect(_collapse, &QToolButton::clicked, this, [this]() {
        if (_onToggleCollapsed)
            _onToggleCollapsed();
    });
    connect(_maximize, &QToolButton::clicked, this, [this]() {
        if (_onToggleMaximized)
            _onToggleMaximized();
    });
    connect(_close, &QToolButton::clicked, this, &OrvantaToolWindow::close);
    layout->addWidget(_titleBar);

    _bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_bodyBox);

    auto *gripStrip = new QWidget(this);
    gripStrip->setFixedHeight(kGripHeight);
    auto *g = new QHBoxLayout(gripStrip);
    g->setContentsMargins(0, 0, 0, 0);
    g->addStretch(1);
    _grip = new Grip(this);
    g->addWidget(_grip, 0, Qt::AlignBottom | Qt::AlignRight);
    layout->addWidget(gripStrip);
    refresh();
}

OrvantaToolWindow::~OrvantaToolWindow()
{
    if (_registered)
        unregisterOrvantaEscapeOverlayDismisser(this);
}

void OrvantaToolWindow::setTitle(const QString &title)
{
    _title = title;
    // A long title ends in "…"; the whole one is its tooltip.
    _titleLabel->setFullText(title);
}

void OrvantaToolWindow::setCollapsed(bool collapsed)
{
    _collapsed = collapsed;
    refresh();
}

void OrvantaToolWindow::setMaximized(bool maximized)
{
    _maximized = maximized;
    refresh();
}

void OrvantaToolWindow::setBodyHeight(double height)
{
    _bodyHeight = height;
    refresh();
}

void OrvantaToolWindow::setBody(QWidget *body)
{
    if (_body == body)
        return;
    if (_body)
        _body->deleteLater();
    _body = body;
    if (body)
        _bodyLayout->addWidget(body);
}

void OrvantaToolWindow::setMenuBar(QWidget *menuBar)
{
    if (_menuBar == menuBar)
        return;
    if (_menuBar)
        _menuBar->deleteLater();
    _menuBar = menuBar;
    if (menuBar)
        static_cast<QVBoxLayout *>(layout())->insertWidget(1, menuBar);
    refresh();
}

void OrvantaToolWindow::setOnToggleMaximized(std::function<void()> fn)
{
    _onToggleMaximized = std::move(fn);
    refresh();
}

int OrvantaToolWindow::bodyBoxHeight() const
{
    return std::max(int(_bodyHeight), kMinBodyHeight);
}

bool OrvantaToolWindow::gripShown() const
{
    return !_collapsed && !_maximized;
}

int OrvantaToolWindow::frameHeight() const
{
    if (_collapsed)
        return kTitleBarHeight;
    return kTitleBarHeight + (_menuBar ? OrvantaMenuStrip::kHeight : 0) + bodyBoxHeight() + (gripShown() ? kGripHeight : 0);
}

void OrvantaToolWindow::refresh()
{
    _collapse->setText(_collapsed ? QStringLiteral("⇕") : QStringLiteral("—"));
    _collapse->setToolTip(_collapsed ? QStringLiteral("Развернуть") : QStringLiteral("Свернуть"));
    _maximize->setVisible(bool(_onToggleMaximized));
    _maximize->setText(_maximized ? QStringLiteral("❐") : QStringLiteral("☐"));
    _maximize->setToolTip(_maximized ? QStringLiteral("Восстановить") : QStringLiteral("Развернуть"));
    if (_menuBar)
        _menuBar->setVisible(!_collapsed);
    _bodyBox->setVisible(!_collapsed);
    _bodyBox->setFixedHeight(bodyBoxHeight());
    _grip->parentWidget()->setVisible(gripShown());
    setFixedHeight(frameHeight() + 2); // the one-pixel border above and below
}

void OrvantaToolWindow::dragBy(const OrvantaPointerMove &move)
{
    if (!_maximized && _onDrag)
        _onDrag(move);
}

void OrvantaToolWindow::resizeBy(const OrvantaPointerMove &move)
{
    if (gripShown() && _onResize)
        _onResize(move);
}

void OrvantaToolWindow::close()
{
    if (_onClose)
        _onClose();
}

void OrvantaToolWindow::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (!_registered) {
        _registered = true;
        registerOrvantaEscapeOverlayDismisser(this, [this]() { close(); });
    }
}

void OrvantaToolWindow::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Hidden with its window (a minimised program) it stays registered.
    if (_registered && !isVisibleTo(parentWidget() ? parentWidget() : this) && !(parentWidget() && !parentWidget()->isVisible())) {
        _registered = false;
        unregisterOrvantaEscapeOverlayDismisser(this);
    }
}

void OrvantaToolWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}
