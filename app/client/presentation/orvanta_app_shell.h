#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class AppContext;
class OrvantaRouter;
class OrvantaRouterHost;
class StartupProgressView;

// The routed application of both modes: the router's screens, the waiting
// view while the user session is not yet initialised (the login gate
// decides nothing before), the window title kept in step with the session
// and the current route, the notices of the window, and optionally a cover
// laid over everything (the remote client's connection-lost view).
class OrvantaAppShell : public QWidget {
    Q_OBJECT
public:
    OrvantaAppShell(std::shared_ptr<AppContext> context, std::unique_ptr<OrvantaRouter> router,
                    QWidget *parent = nullptr);
    ~OrvantaAppShell() override;

    OrvantaRouter *router() const { return _router.get(); }
    OrvantaRouterHost *host() const { return _host; }
    const std::shared_ptr<AppContext> &context() const { return _context; }
    bool isWaiting() const;
    QWidget *topPageWidget() const;

    // A full cover over the screens (owned by the shell); null removes it.
    void setCover(QWidget *cover);
    QWidget *cover() const { return _cover; }

    // Feeds the window title now (also done on every route and session change).
    void refreshWindowTitle();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateWaiting();
    void place();
    void scheduleTitleRefresh();

    std::shared_ptr<AppContext> _context;
    std::unique_ptr<OrvantaRouter> _router;
    OrvantaRouterHost *_host;
    StartupProgressView *_waiting;
    QPointer<QWidget> _cover;
    quint64 _titleRefresh = 0;
};
