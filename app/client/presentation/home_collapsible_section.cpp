/*
 * Builds a framed section with a bold header button on the left and the given entries stacked on
 * the right, open or closed as the caller says.
 */
#include "client/presentation/home_collapsible_section.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

HomeCollapsibleSection::HomeCollapsibleSection(const QString &title, bool expanded, std::function<void()> onToggle,
                                               QList<QWidget *> entries, QWidget *parent)
    : QFrame(parent), _title(title), _expanded(expanded)
{
    setObjectName(QStringLiteral("homeSection"));
    setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(this);
    _header = new QToolButton(this);
    _header->setObjectName(QStringLiteral("homeSectionHeader"));
    _header->setText(title);
    _header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    _header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _header->setAutoRaise(true);
    QFont f = _header->font();
    f.setBold(true);
    _header->setFont(f);
    // A click only reports to the caller; the arrow and the entries' visibility were set from
    // expanded and do not change here.
    connect(_header, &QToolButton::clicked, this, [onToggle] {
        if (onToggle)
            onToggle();
    });
    row->addWidget(_header, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout();
    row->addLayout(column, 1);
    for (QWidget *entry : entries) {
        entry->setParent(this);
        // Must follow setParent, which hides the widget it moves.
        entry->setVisible(expanded);
        column->addWidget(entry);
    }
    // Takes the spare height, so the entries stay together at the top.
    column->addStretch(1);
}
