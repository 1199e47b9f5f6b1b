/*
 * Stacks three panes with two drag handles between them. compute turns the stored split into pixel
 * heights, relayout applies them, and a drag goes from the handle through drag() into dragUpper or
 * dragLower, which return a changed split for the next relayout. Until the upper handle is moved
 * the top pane follows the height of the actions; afterwards the panes keep fractions of the
 * height.
 */
#include "features/ai_review/presentation/control_ai_review_panes.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// std::clamp wants low ≤ high; a squeezed range keeps its low end.
double clampTo(double v, double low, double high)
{
    return std::max(low, std::min(v, high));
}

class PaneHandle : public QWidget {
public:
    PaneHandle(ControlAiReviewPanes *owner, bool upper)
        : QWidget(owner)
        , _owner(owner)
        , _upper(upper)
    {
        setCursor(Qt::SizeVerCursor);
        setFixedHeight(ControlAiReviewPanes::kHandle);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().mid());
        const int w = 36;
        p.drawRoundedRect(QRect((width() - w) / 2, height() / 2 - 1, w, 3), 1.5, 1.5);
    }
    // Global coordinates, because the handle moves under the mouse while it is dragged and local
    // ones would shift with it.
    void mousePressEvent(QMouseEvent *e) override { _last = int(e->globalPosition().y()); }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        const int y = int(e->globalPosition().y());
        const int dy = y - _last;
        // Updated on each move, so drag() gets steps and not the distance from the press.
        _last = y;
        if (dy != 0)
            _owner->drag(_upper, dy);
    }

private:
    ControlAiReviewPanes *_owner;
    bool _upper;
    int _last = 0;
};

} // namespace

ControlAiReviewPanes::Heights ControlAiReviewPanes::compute(int h, const Split &s)
{
    if (h <= kHandle)
        return {};
    const double H = h;
    const double minTop = clamp01(kMinTop / H);
    const double minEditor = clamp01(kMinEditor / H);
    const double minResult = clamp01(kMinResult / H);
    // The minimums do not fit together, so the height is shared in proportion to them. Here and
    // below the result pane takes the remainder, which keeps the sum at exactly h despite
    // rounding.
    if (minTop + minEditor + minResult >= 1) {
        const double total = kMinTop + kMinEditor + kMinResult;
        const int top = int(std::lround(H * kMinTop / total));
        const int editor = int(std::lround(H * kMinEditor / total));
        return {top, editor, h - top - editor};
    }
    if (s.manual) {
        const double top = clampTo(s.listFraction, minTop, 1 - minEditor - minResult);
        // Uses the top already limited above, so the result pane keeps its minimum.
        const double editor = clampTo(s.editorFraction, minEditor, 1 - top - minResult);
        const int t = int(std::lround(top * H));
        const int e = int(std::lround(editor * H));
        return {t, e, h - t - e};
    }
    const double top = clampTo(s.actionsHeight, kMinTop, H - kMinEditor - kMinResult);
    // The top is in pixels here; the fractions only set the ratio of editor to result. With
    // fractions 0.2 and 0.4, r is 0.4 and the editor gets half of what the top leaves, within the
    // minimums. The floor of 0.01 keeps the divisor above zero.
    const double r = clampTo(1 - s.listFraction - s.editorFraction, 0.01, 1);
    const double editor =
        clampTo(s.editorFraction / (r + s.editorFraction) * (H - top), kMinEditor, H - top - kMinResult);
    const int t = int(std::lround(top));
    const int e = int(std::lround(editor));
    return {t, e, h - t - e};
}

ControlAiReviewPanes::Split ControlAiReviewPanes::dragUpper(int h, const Split &split, const Heights &current, int dy)
{
    const double H = h;
    if (h <= 1 || (kMinTop + kMinEditor + kMinResult) / H >= 1)
        return split;
    Split s = split;
    s.manual = true;
    const double minTop = clamp01(kMinTop / H);
    const double minEditor = clamp01(kMinEditor / H);
    // The sum stays fixed, so the result pane does not move: at h 1000 with 200 and 400, a dy of
    // 50 gives 0.25 and 0.35. Starting from the current heights avoids a jump when manual mode
    // begins.
    const double sum = (current.top + current.editor) / H;
    s.listFraction = clampTo(current.top / H + dy / H, minTop, sum - minEditor);
    s.editorFraction = sum - s.listFraction;
    return s;
}

ControlAiReviewPanes::Split ControlAiReviewPanes::dragLower(int h, const Split &split, const Heights &current, int dy)
{
    const double H = h;
    if (h <= 1 || (kMinTop + kMinEditor + kMinResult) / H >= 1)
        return split;
    Split s = split;
    const double minTop = clamp01(kMinTop / H);
    const double minEditor = clamp01(kMinEditor / H);
    const double minResult = clamp01(kMinResult / H);
    // manual is left as it is, so the top can go on following the actions. Storing its current
    // share makes compute hit the dragged height: at h 1000 with 200 and 400, a dy of 50 stores
    // 0.2 and 0.45, and 0.45 / 0.8 * 800 is 450.
    s.listFraction = clampTo(current.top / H, minTop, 1 - minEditor - minResult);
    s.editorFraction = clampTo(current.editor / H + dy / H, minEditor, 1 - current.top / H - minResult);
    return s;
}

ControlAiReviewPanes::ControlAiReviewPanes(QWidget *parent)
    : QWidget(parent)
    , _upper(new PaneHandle(this, true))
    , _lower(new PaneHandle(this, false))
{
    _upper->setObjectName(QStringLiteral("controlAiUpperHandle"));
    _lower->setObjectName(QStringLiteral("controlAiLowerHandle"));
}

void ControlAiReviewPanes::setPanes(QWidget *top, QWidget *editor, QWidget *result)
{
    _top = top;
    _editor = editor;
    _result = result;
    // setParent hides a widget; relayout shows it again.
    for (QWidget *w : {top, editor, result})
        w->setParent(this);
    relayout();
}

void ControlAiReviewPanes::setActionsHeight(int height)
{
    if (std::abs(height - _split.actionsHeight) < 1)
        return;
    // In manual mode the value is stored but does not change the heights.
    _split.actionsHeight = height;
    relayout();
}

void ControlAiReviewPanes::drag(bool upper, int dy)
{
    const Heights now = heights();
    _split = upper ? dragUpper(paneShare(), _split, now, dy) : dragLower(paneShare(), _split, now, dy);
    relayout();
}

void ControlAiReviewPanes::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ControlAiReviewPanes::relayout()
{
    // A resize or a new actions height may arrive before setPanes.
    if (!_top)
        return;
    const Heights hs = heights();
    const bool shown = paneShare() > kHandle;
    for (QWidget *w : {_top, _editor, _result, _upper, _lower})
        w->setVisible(shown);
    if (!shown)
        return;
    const int w = width();
    int y = 0;
    _top->setGeometry(0, y, w, hs.top);
    y += hs.top;
    _upper->setGeometry(0, y, w, kHandle);
    y += kHandle;
    _editor->setGeometry(0, y, w, hs.editor);
    y += hs.editor;
    _lower->setGeometry(0, y, w, kHandle);
    y += kHandle;
    _result->setGeometry(0, y, w, hs.result);
}
