#pragma once

#include "shared/data/form_table_layout_for_entry.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

// The font of a title: the base font with the title's family (the base's
// when none is stored), size, weight and slant.
QFont formTableTitleMergedTextStyle(const FormTableTitleCellStyle &style, const QFont &base);
// The alignment of a stored horizontal code: "C" centred, "R" right, anything
// else left.
Qt::Alignment titleTextAlignFromDb(const QString &code);

// A title text drawn as the table shows it: wrapped and clipped, at most 32
// lines; a vertical title is centred and reads from bottom to top whatever
// its alignment; an indent insets the text 4 pixels per step from the left.
class FormTableTitleOrientedText : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 32;
    static constexpr int kIndentStepPx = 4;

    explicit FormTableTitleOrientedText(QWidget *parent = nullptr);

    void setTitle(const QString &text, Qt::Alignment alignment, const FormTableTitleCellStyle &style);
    const QString &text() const { return _text; }
    const FormTableTitleCellStyle &titleStyle() const { return _style; }
    Qt::Alignment alignment() const { return _alignment; }

    // The rectangle the text is laid out in (before a vertical turn).
    static QRectF textArea(const QRectF &rect, const FormTableTitleCellStyle &style);
    static void paint(QPainter &painter, const QRectF &rect, const QString &text, Qt::Alignment alignment,
                      const FormTableTitleCellStyle &style, const QFont &base);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
    Qt::Alignment _alignment = Qt::AlignLeft;
    FormTableTitleCellStyle _style;
};
