#pragma once

#include <QFrame>

// A framed box showing a text over at most a given number of lines; the
// last line ends in an ellipsis when the text does not fit. Paths have no
// blanks to break at, so lines break anywhere.
class ElidedLinesLabel : public QFrame {
    Q_OBJECT
public:
    explicit ElidedLinesLabel(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return _text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int linesHeight(int lines) const;

    QString _text;
    int _maxLines;
};
