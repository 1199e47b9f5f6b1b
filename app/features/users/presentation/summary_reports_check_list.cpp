/*
 * Shows one check box row per report and reports ticks to the owner. setItems rebuilds the rows,
 * while setSelectedIds only stores the ids and refreshes the boxes. A tick leaves _selected as it
 * is and passes a changed copy to _onChanged; until the owner hands that set back, the next tick
 * starts from the old one.
 */
#include "features/users/presentation/summary_reports_check_list.h"

#include "core/theme/presentation/app_theme.h"
#include "shared/presentation/widgets/orvanta_compact_checkbox.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QFrame *line()
{
    auto *l = new QFrame;
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Plain);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(OrvantaColors::divider.name()));
    return l;
}

} // namespace

SummaryReportsCheckList::SummaryReportsCheckList(QWidget *parent)
    : QWidget(parent), _header(new QLabel(QStringLiteral("Сводные отчёты"))),
      _empty(new QLabel(QStringLiteral("Нет сводных отчётов."))), _rows(new QWidget),
      _rowsLayout(new QVBoxLayout(_rows))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(line());
    _header->setFixedHeight(30);
    _header->setContentsMargins(8, 0, 8, 0);
    _header->setFont(orvantaFont(OrvantaTextStyle::titleSmall));
    layout->addWidget(_header);
    layout->addWidget(line());
    _empty->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(_empty);
    _scroll = new QScrollArea;
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _rowsLayout->setContentsMargins(4, 4, 4, 4);
    _rowsLayout->setSpacing(0);
    _scroll->setWidget(_rows);
    layout->addWidget(_scroll, 1);
    // _scroll is not set in the initialiser list, so rebuild(), which shows or hides it, can run
    // only from here on.
    rebuild();
}

void SummaryReportsCheckList::setTitle(const QString &title)
{
    _header->setText(title);
}

void SummaryReportsCheckList::setItems(const QList<SummaryReportPickerItem> &items)
{
    // Equal items keep their rows and boxes, so a reload does not replace them. An empty list has
    // no boxes and passes through rebuild() again, which makes the empty text visible on the first
    // call too.
    if (items == _items && !_boxes.isEmpty())
        return;
    _items = items;
    rebuild();
}

// Ids without a row stay in the set and survive ticks: with {3, 9} selected and only 3 and 5
// listed, ticking 5 hands out {3, 5, 9}.
void SummaryReportsCheckList::setSelectedIds(const QSet<qint64> &ids)
{
    _selected = ids;
    refreshBoxes();
}

void SummaryReportsCheckList::setOnChanged(std::function<void(const QSet<qint64> &)> onChanged)
{
    _onChanged = std::move(onChanged);
}

// isHidden() looks at the label's own flag, so the answer also holds while the window is not
// shown.
bool SummaryReportsCheckList::showsEmptyText() const
{
    return !_empty->isHidden();
}

OrvantaCompactCheckbox *SummaryReportsCheckList::boxFor(qint64 id) const
{
    for (const auto &[itemId, box] : _boxes)
        if (itemId == id)
            return box;
    return nullptr;
}

void SummaryReportsCheckList::rebuild()
{
    // takeAt hands over the layout item but not its widget, so both are disposed of here; the
    // stretch at the end has no widget. deleteLater lets a box finish its own callback if that
    // callback led to this rebuild.
    while (QLayoutItem *item = _rowsLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // The pairs point at boxes inside the rows just given up, so they must go before any refresh.
    _boxes.clear();
    _empty->setVisible(_items.isEmpty());
    _scroll->setVisible(!_items.isEmpty());
    for (const SummaryReportPickerItem &item : _items) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 0, 4, 0);
        h->setSpacing(6);
        auto *box = new OrvantaCompactCheckbox;
        const qint64 id = item.id;
        box->setOnChanged([this, id](OrvantaCompactCheckbox::Value value) {
            QSet<qint64> next = _selected;
            // A value that is not set counts as unticked.
            if (value.value_or(false))
                next.insert(id);
            else
                next.remove(id);
            if (_onChanged)
                _onChanged(next);
        });
        auto *title = new QLabel(item.title);
        h->addWidget(box);
        h->addWidget(title, 1);
        _rowsLayout->addWidget(row);
        _boxes.append({id, box});
    }
    _rowsLayout->addStretch(1);
    // New boxes take their ticks from _selected, which a change of items does not touch.
    refreshBoxes();
}

void SummaryReportsCheckList::refreshBoxes()
{
    for (const auto &[id, box] : _boxes)
        box->setValue(_selected.contains(id));
}
