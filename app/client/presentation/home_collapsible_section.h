#pragma once

#include <QFrame>
#include <QList>
#include <functional>

class QToolButton;

// A framed block of entries with a header (a chevron, right when closed and
// down when open, then the bold title); a click on the header asks the owner
// to toggle. Open, the entries stand in a column right of the header.
class HomeCollapsibleSection : public QFrame {
    Q_OBJECT
public:
    HomeCollapsibleSection(const QString &title, bool expanded, std::function<void()> onToggle,
                           QList<QWidget *> entries, QWidget *parent = nullptr);

    bool isExpanded() const { return _expanded; }
    QString title() const { return _title; }
    QToolButton *header() const { return _header; }

private:
    QString _title;
    bool _expanded;
    QToolButton *_header;
};
