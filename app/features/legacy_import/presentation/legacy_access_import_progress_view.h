#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

// Covers the whole window while a legacy year import runs: a dark barrier
// that takes every click and key, and in its middle the panel "Импорт базы в
// новый формат" with a busy indicator, the percent, a bar, the stage text
// and the time that has passed.
class LegacyAccessImportProgressView : public QWidget {
    Q_OBJECT
public:
    explicit LegacyAccessImportProgressView(QWidget *window);

    void setPercent(int percent); // clamped to 0..100
    void setStage(const QString &stage);
    void setElapsedMs(qint64 elapsedMs);

    int percent() const { return _percent; }
    QString stage() const;
    QString elapsedText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int _percent = 0;
    QLabel *_percentLabel;
    QProgressBar *_bar;
    QLabel *_stage;
    QLabel *_elapsed;
};
