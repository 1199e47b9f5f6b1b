#pragma once

#include <QBasicTimer>
#include <QWidget>

// A small circular progress mark: an arc in the theme's primary colour that
// turns while the mark is shown. It turns only while visible, so a hidden
// mark costs no timer.
class OrvantaBusyMark : public QWidget {
    Q_OBJECT
public:
    explicit OrvantaBusyMark(int diameter, QWidget *parent = nullptr);

    bool isTurning() const { return _timer.isActive(); }
    // Where the arc starts, in sixteenths of a degree.
    int angle() const { return _angle; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int _diameter;
    int _angle = 0;
    QBasicTimer _timer;
};
