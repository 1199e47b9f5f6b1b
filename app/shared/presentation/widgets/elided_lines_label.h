#pragma once

#include <QFrame>

class QTextLayout;
class QTextLine;

// A text over at most a given number of lines; the last line ends in an
// ellipsis when the text does not fit, and the whole text is the tooltip.
// Lines break at blanks where there are any, else anywhere (paths have no
// blanks to break at).
//
// Framed, the box is as tall as the maximum number of lines. Bare, as a
// status line is, it has no frame and no padding and is only as tall as
// the lines its text takes at the given width.
class ElidedLinesLabel : public QFrame {
    Q_OBJECT
public:
    explicit ElidedLinesLabel(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return _text; }
    void setBare(bool bare);

    // The lines the text is shown in at the label's width, the last one
    // elided when the text takes more.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int padding() const;
    int linesHeight(int lines) const;
    QStringList linesFor(int textWidth) const;

    QString _text;
    int _maxLines;
    bool _bare = false;
};
