#include "shared/presentation/widgets/orvanta_compact_radio_column.h"

#include "core/theme/presentation/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QCursor>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The 22-pixel cell with a radio circle drawn at two thirds of its size
// around the cell's left centre.
class RadioCell : public QWidget {
public:
    RadioCell(bool chosen, double scale, int width, int height, QWidget *parent)
        : QWidget(parent), _chosen(chosen), _scale(scale)
    {
        setFixedSize(width, height);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double d = 20.0 * _scale; // the toolkit's 20 px circle, scaled
        const QRectF circle(2, (height() - d) / 2.0, d, d);
        const QColor color = _chosen ? OrvantaColors::primary : OrvantaColors::onSurface;
        p.setPen(QPen(color, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(0.8, 0.8, -0.8, -0.8));
        if (_chosen) {
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            const double inner = d * 0.5;
            p.drawEllipse(QRectF(circle.center().x() - inner / 2, circle.center().y() - inner / 2, inner, inner));
        }
    }

private:
    bool _chosen;
    double _scale;
};

class RadioRow : public QWidget {
public:
    RadioRow(std::function<void()> onClick, QWidget *parent) : QWidget(parent), _onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // The row's tooltip comes after the pointer has rested 400 ms, not
        // after the style's own delay.
        _tipTimer.setSingleShot(true);
        _tipTimer.setInterval(400);
        QObject::connect(&_tipTimer, &QTimer::timeout, this, [this]() {
            if (!toolTip().isEmpty() && underMouse())
                QToolTip::showText(QCursor::pos(), toolTip(), this);
        });
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::ToolTip)
            return true;
        if (e->type() == QEvent::Enter && !toolTip().isEmpty())
            _tipTimer.start();
        if (e->type() == QEvent::Leave) {
            _tipTimer.stop();
            QToolTip::hideText();
        }
        return QWidget::event(e);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick)
            _onClick();
    }

private:
    std::function<void()> _onClick;
    QTimer _tipTimer;
};

} // namespace

OrvantaCompactRadioColumnBase::OrvantaCompactRadioColumnBase(QWidget *parent)
    : QWidget(parent), _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _layout->setSizeConstraint(QLayout::SetMinimumSize);
    // As high as its rows: a taller cell beside it leaves the rows at the
    // theme's row height instead of spreading them.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void OrvantaCompactRadioColumnBase::setRows(const QList<Row> &rows, std::optional<int> chosen,
                                            std::optional<int> labelWidth, std::function<void(int)> onClicked)
{
    // The owner sets new rows from the choice a row's own click reports:
    // the old rows leave the column now and are deleted after that click.
    for (QWidget *old : std::as_const(_rows)) {
        _layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    _rows.clear();
    _chosen = chosen;
    _onClicked = std::move(onClicked);
    const OrvantaThemeExtension ext = orvantaTheme(this);
    const int rowHeight = int(ext.radioRowHeight);
    for (int i = 0; i < int(rows.size()); ++i) {
        auto *row = new RadioRow([this, i]() { clickRow(i); }, this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(ext.radioRowInsets);
        h->setSpacing(0);
        h->addWidget(new RadioCell(chosen && *chosen == i, ext.radioScale, int(ext.radioBoxWidth), rowHeight, row));
        auto *label = new QLabel(rows[i].label, row);
        label->setFont(orvantaFont(OrvantaTextStyle::labelSmall));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setFixedHeight(rowHeight);
        if (labelWidth)
            label->setFixedWidth(*labelWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        h->addWidget(label);
        h->addStretch(1);
        if (!rows[i].tooltip.isEmpty())
            row->setToolTip(rows[i].tooltip);
        _layout->addWidget(row, 0, Qt::AlignLeft);
        _rows.append(row);
    }
}

int OrvantaCompactRadioColumnBase::rowCount() const
{
    return int(_rows.size());
}

QWidget *OrvantaCompactRadioColumnBase::rowWidget(int index) const
{
    return index >= 0 && index < _rows.size() ? _rows.at(index) : nullptr;
}

void OrvantaCompactRadioColumnBase::clickRow(int index)
{
    // A copy: the owner's answer may set new rows and a new callback while
    // this one runs.
    if (const std::function<void(int)> onClicked = _onClicked)
        onClicked(index);
}
