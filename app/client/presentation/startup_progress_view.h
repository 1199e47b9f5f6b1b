#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

// A waiting text with an indeterminate progress bar below it, centred in a
// column no wider than 360 logical pixels. The bar appears only once the
// view has been shown for `barDelayMs` without a break: most waits at start
// are over before that, and a bar that is never painted never starts its
// animation nor the painter's helper threads its stripes are drawn with.
// Its place is kept while it is hidden, so nothing moves when it appears.
class StartupProgressView : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultBarDelayMs = 300;

    explicit StartupProgressView(const QString &message, QWidget *parent = nullptr,
                                 int barDelayMs = defaultBarDelayMs);

    QString message() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *_label;
    QProgressBar *_bar;
    QTimer *_barDelay;
};
