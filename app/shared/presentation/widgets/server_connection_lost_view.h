#pragma once

#include <QWidget>
#include <functional>

class QLabel;

// Covers the window while the server cannot be reached: the message and
// "Соединение... попытка подключения №<n>". The first attempt runs when the
// view is shown, every later one an interval after the previous one ended;
// the loop ends with the view.
class ServerConnectionLostView : public QWidget {
    Q_OBJECT
public:
    // retry runs one attempt and calls its argument when it has ended.
    using Retry = std::function<void(std::function<void()> ended)>;

    ServerConnectionLostView(const QString &message, Retry retry, int intervalMs = 3000, QWidget *parent = nullptr);
    ~ServerConnectionLostView() override;

    int attempt() const { return _attempt; }
    QString attemptText() const;
    QString message() const;

signals:
    void attemptEnded(int attempt);

private:
    void runAttempt();

    Retry _retry;
    int _intervalMs;
    int _attempt = 1;
    quint64 _generation = 0;
    QLabel *_message;
    QLabel *_attemptLabel;
};
