#include "client/presentation/startup_progress_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

StartupProgressView::StartupProgressView(const QString &message, QWidget *parent) : QWidget(parent)
{
    auto *column = new QWidget(this);
    column->setMaximumWidth(360);
    auto *columnLayout = new QVBoxLayout(column);
    _label = new QLabel(message, column);
    _label->setObjectName(QStringLiteral("startupMessage"));
    _label->setAlignment(Qt::AlignCenter);
    _label->setWordWrap(true);
    auto *bar = new QProgressBar(column);
    bar->setRange(0, 0); // indeterminate
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    columnLayout->addWidget(_label);
    columnLayout->addSpacing(12);
    columnLayout->addWidget(bar);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 1);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
}

QString StartupProgressView::message() const
{
    return _label->text();
}
