/*
 * Lays a translucent dark layer with a progress panel over a window and keeps it there until its
 * owner deletes it. The constructor builds the panel and shows it at once; from then on the owner
 * pushes in the percent, the stage and the elapsed time, as the view measures nothing itself. An
 * event filter on the window makes the layer follow its resizes and rise above children added
 * later. The busy indicator turns on its own timer, apart from these updates.
 */
#include "features/legacy_import/presentation/legacy_access_import_progress_view.h"

#include "shared/presentation/font_scale.h"
#include "features/legacy_import/domain/access_dump_texts.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The round activity indicator: an arc that turns while the import runs.
class BusyIndicator : public QWidget {
public:
    explicit BusyIndicator(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(28, 28);
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            // 30 degrees every 80 ms: 12 steps, or 960 ms, make a full turn, and 330 goes back to
            // 0.
            _angle = (_angle + 30) % 360;
            update();
        });
        timer->start(80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::Highlight), 3);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
        // turns the arc clockwise: at _angle 30 it starts at -480. The inset of 3 px keeps the 3
        // px stroke from being cut off at the widget's edge.
        p.drawArc(rect().adjusted(3, 3, -3, -3), -_angle * 16, 270 * 16);
    }

private:
    int _angle = 0;
};

} // namespace

LegacyAccessImportProgressView::LegacyAccessImportProgressView(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("legacyAccessImportProgress"));
    // No background is laid down before paintEvent, so the window's content shows through the
    // translucent fill.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setAlignment(Qt::AlignCenter);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("progressPanel"));
    panel->setMaximumWidth(520);
    panel->setMinimumWidth(420);
    panel->setAutoFillBackground(true);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 20, 24, 20);
    auto *title = new QLabel(QStringLiteral("Импорт базы в новый формат"), panel);
    QFont big = title->font();
    big = scaledFont(big, 1.25);
    title->setFont(big);
    layout->addWidget(title);
    auto *row = new QHBoxLayout;
    row->addWidget(new BusyIndicator(panel));
    _percentLabel = new QLabel(panel);
    _percentLabel->setObjectName(QStringLiteral("percent"));
    row->addWidget(_percentLabel);
    row->addStretch(1);
    layout->addLayout(row);
    _bar = new QProgressBar(panel);
    _bar->setRange(0, 100);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(10);
    layout->addWidget(_bar);
    _stage = new QLabel(QStringLiteral("Подготовка импорта..."), panel);
    _stage->setObjectName(QStringLiteral("stage"));
    _stage->setWordWrap(true);
    layout->addWidget(_stage);
    _elapsed = new QLabel(panel);
    _elapsed->setObjectName(QStringLiteral("elapsed"));
    layout->addWidget(_elapsed);
    outer->addWidget(panel);
    // Both setters write to child widgets, so they can run only once the labels and the bar exist.
    setPercent(0);
    setElapsedMs(0);

    // The window must not be null. As the parent it also deletes the view, unless the owner has
    // done so earlier.
    window->installEventFilter(this);
    setGeometry(window->rect());
    raise();
    show();
    // Takes the focus from the control that had it, so that typed keys arrive in keyPressEvent.
    setFocus();
}

void LegacyAccessImportProgressView::setPercent(int percent)
{
    // Label, bar and percent() all give the clamped value: 130 becomes 100, -5 becomes 0.
    _percent = std::clamp(percent, 0, 100);
    _percentLabel->setText(QString::number(_percent) + QLatin1Char('%'));
    _bar->setValue(_percent);
}

void LegacyAccessImportProgressView::setStage(const QString &stage)
{
    _stage->setText(stage);
}

void LegacyAccessImportProgressView::setElapsedMs(qint64 elapsedMs)
{
    _elapsed->setText(QStringLiteral("Прошло: ") + accessdump::formatImportElapsed(elapsedMs));
}

QString LegacyAccessImportProgressView::stage() const
{
    return _stage->text();
}

QString LegacyAccessImportProgressView::elapsedText() const
{
    return _elapsed->text();
}

bool LegacyAccessImportProgressView::eventFilter(QObject *watched, QEvent *event)
{
    // A child added later would stack above the layer, hence the raise. The event is not consumed,
    // so the window still handles it.
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    return QWidget::eventFilter(watched, event);
}

void LegacyAccessImportProgressView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 66)); // black at 26 %
}

void LegacyAccessImportProgressView::keyPressEvent(QKeyEvent *event)
{
    // Nothing below the barrier is reachable while the import runs.
    event->accept();
}
