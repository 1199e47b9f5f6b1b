#pragma once

#include <QFrame>
#include <QPointF>
#include <QPointer>

#include <functional>

class QLabel;
class OrvantaElidedLabel;
class QToolButton;
class QVBoxLayout;

// A pointer movement reported by the title bar or the resize grip: the
// distance since the previous report and the pointer's position.
struct OrvantaPointerMove {
    QPointF delta;
    QPointF position;
};

// The frame of the program's floating panels: a 30-pixel title bar to drag,
// collapse, maximise and close buttons, an optional menu strip, the body and
// a resize grip. It keeps no state: the owner places and sizes it, turns the
// reported movements into geometry and sets the flags back. While shown it
// is on the program's Escape stack.
class OrvantaToolWindow : public QFrame {
    Q_OBJECT
public:
    static constexpr int kTitleBarHeight = 30;
    static constexpr int kGripHeight = 14;
    static constexpr int kMinBodyHeight = 160;

    explicit OrvantaToolWindow(QWidget *parent = nullptr);
    ~OrvantaToolWindow() override;

    void setTitle(const QString &title);
    void setCollapsed(bool collapsed);
    void setMaximized(bool maximized);
    void setBodyHeight(double height);
    // The window owns the body and the menu strip.
    void setBody(QWidget *body);
    void setMenuBar(QWidget *menuBar);
    void setOnToggleCollapsed(std::function<void()> fn) { _onToggleCollapsed = std::move(fn); }
    void setOnClose(std::function<void()> fn) { _onClose = std::move(fn); }
    void setOnDrag(std::function<void(const OrvantaPointerMove &)> fn) { _onDrag = std::move(fn); }
    void setOnResize(std::function<void(const OrvantaPointerMove &)> fn) { _onResize = std::move(fn); }
    // None hides the maximise button.
    void setOnToggleMaximized(std::function<void()> fn);

    bool isCollapsed() const { return _collapsed; }
    bool isMaximized() const { return _maximized; }
    // The body box height: the body height, at least 160.
    int bodyBoxHeight() const;
    // The height the frame takes for its flags (title, strip, body, grip).
    int frameHeight() const;
    QWidget *body() const { return _body; }

    QToolButton *collapseButton() const { return _collapse; }
    QToolButton *maximizeButton() const { return _maximize; }
    QToolButton *closeButton() const { return _close; }
    QWidget *titleBar() const { return _titleBar; }
    QWidget *grip() const { return _grip; }
    bool gripShown() const;

    // The gestures, as the pointer reports them (title bar and grip).
    void dragBy(const OrvantaPointerMove &move);
    void resizeBy(const OrvantaPointerMove &move);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class TitleBar;
    class Grip;
    void refresh();
    void close();

    QString _title;
    bool _collapsed = false;
    bool _maximized = false;
    double _bodyHeight = kMinBodyHeight;
    std::function<void()> _onToggleCollapsed;
    std::function<void()> _onClose;
    std::function<void(const OrvantaPointerMove &)> _onDrag;
    std::function<void(const OrvantaPointerMove &)> _onResize;
    std::function<void()> _onToggleMaximized;

    QWidget *_titleBar;
    OrvantaElidedLabel *_titleLabel;
    QToolButton *_collapse;
    QToolButton *_maximize;
    QToolButton *_close;
    QPointer<QWidget> _menuBar;
    QWidget *_bodyBox;
    QVBoxLayout *_bodyLayout;
    QPointer<QWidget> _body;
    QWidget *_grip;
    bool _registered = false;
};
