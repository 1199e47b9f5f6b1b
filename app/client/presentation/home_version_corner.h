#pragma once

#include "client/home_version_check.h"
#include "shared/app/orvanta_session_data.h"

#include <QWidget>
#include <memory>

class AppContext;
class QLabel;
class OrvantaBusyMark;
class QTimer;
class QToolButton;

// The version block of the home screen: the program's version and the
// methodology pack installed for the year, and an icon leading to the
// update screen when the update server publishes something newer. It
// checks when first shown, when the program becomes active again, when the
// year or the storage changes, after the update screen was left, and on a
// click; there is no timer. The newest check always wins.
class HomeVersionCorner : public QWidget {
    Q_OBJECT
public:
    // How long the update icon is hovered before its text shows.
    static constexpr int kUpdateTextDelayMs = 400;

    explicit HomeVersionCorner(std::shared_ptr<const AppContext> context, QWidget *parent = nullptr);

    void setInputs(const OrvantaSessionData &data, int versionCheckVersion);
    void check();

    const HomeVersionCornerState &state() const { return _state; }
    bool isBusy() const { return _busy; }
    QString programLine() const;
    QString packLine() const;
    QString statusLine() const;
    QString blockToolTip() const;
    bool showsUpdateIcon() const;
    QToolButton *updateIcon() const { return _icon; }

    static QString fingerprintOf(const OrvantaSessionData &data);

signals:
    void checked();
    // Once, a turn of the event loop after the corner's first paint on the
    // screen (not under the shell's waiting view).
    void firstShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void ask(quint64 number, std::shared_ptr<HomeVersionSource> source, int year,
             std::optional<HomeVersionLocalReads> reads);
    void finish(quint64 number, std::optional<HomeVersionCornerState> state);
    void openUpdateScreen();

    std::shared_ptr<const AppContext> _context;
    OrvantaSessionData _data;
    QString _fingerprint;
    int _versionCheckVersion = 0;
    bool _inputsSet = false;
    bool _firstShown = false;
    bool _checkAtFirstPaint = false;
    bool _busy = false;
    quint64 _checkNumber = 0;
    HomeVersionCornerState _state;
    OrvantaBusyMark *_progress;
    QLabel *_program;
    QLabel *_pack;
    QLabel *_status;
    QToolButton *_icon;
    QTimer *_updateTextTimer;
};
