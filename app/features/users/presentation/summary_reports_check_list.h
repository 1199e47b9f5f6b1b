#pragma once

#include "features/users/presentation/summary_report_picker_item.h"

#include <QSet>
#include <QWidget>

#include <functional>

class OrvantaCompactCheckbox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The summary reports a user is assigned: a 30-pixel header strip, then one
// compact check box per report. It keeps no set of its own: a tick hands a
// changed copy of the set to onChanged, and the owner sets it back.
class SummaryReportsCheckList : public QWidget {
    Q_OBJECT
public:
    explicit SummaryReportsCheckList(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setItems(const QList<SummaryReportPickerItem> &items);
    void setSelectedIds(const QSet<qint64> &ids);
    void setOnChanged(std::function<void(const QSet<qint64> &)> onChanged);

    bool showsEmptyText() const;
    // The box of a report; null when it is not listed.
    OrvantaCompactCheckbox *boxFor(qint64 id) const;

private:
    void rebuild();
    void refreshBoxes();

    QList<SummaryReportPickerItem> _items;
    QSet<qint64> _selected;
    std::function<void(const QSet<qint64> &)> _onChanged;
    QLabel *_header;
    QLabel *_empty;
    QScrollArea *_scroll;
    QWidget *_rows;
    QVBoxLayout *_rowsLayout;
    QList<std::pair<qint64, OrvantaCompactCheckbox *>> _boxes;
};
