#pragma once

#include <QFrame>

class QLabel;
class QTimer;

// The short message at the bottom of a window ("Файл сохранён: …"), shown
// for 4 seconds; a newer message replaces the one on display.
class OrvantaNotice : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultMs = 4000;

    // Shows the text over the window of view. Nothing happens when view is
    // null or no longer visible.
    static void show(QWidget *view, const QString &text, int durationMs = kDefaultMs);
    // The notice of a window, or null when none has been shown there.
    static OrvantaNotice *of(QWidget *window);

    QString text() const;
    bool isShowing() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit OrvantaNotice(QWidget *window);
    void place();

    QLabel *_label;
    QTimer *_timer;
};
