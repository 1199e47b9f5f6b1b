#pragma once

#include "shared/presentation/menu/orvanta_menu_entry.h"

#include <QWidget>

#include <functional>
#include <variant>

class OrvantaBreadcrumbBar;
class OrvantaRouter;
class QLabel;
class QStackedWidget;
class QToolButton;

// The frame of a directory screen: the breadcrumb with its refresh button
// over a body that shows either the progress indicator, the load error, or
// the two panes (a list or tree on the left, the selected entry's form on
// the right). The panes stay alive across reloads, so the list keeps its
// expanded nodes and search text while the progress indicator covers it.
class OrvantaMasterDetailScreen : public QWidget {
    Q_OBJECT
public:
    OrvantaBreadcrumbBar *breadcrumb() const { return _breadcrumb; }
    QToolButton *refreshButton() const { return _refresh; }
    // "loading", "error" or "ready".
    QString bodyKind() const;
    QString errorText() const;

protected:
    OrvantaMasterDetailScreen(const QString &title, std::function<OrvantaRouter *()> router, QWidget *parent);

    // Once, from the screen's constructor: the two panes, framed side by side.
    void setPanes(QWidget *master, QWidget *detail);
    void onRefresh(std::function<void()> reload);

    void showLoading();
    void showError(const QString &message);
    void showReady();
    // An add, save or delete that failed: a notice over the screen.
    void showOperationFailure(const QString &message);

    // Shows the loading or error page for those states and gives the ready
    // state to render (the caller shows it with showReady()), else null.
    template <class Ready, class Error, class... States>
    const Ready *readyOrShowOthers(const std::variant<States...> &state)
    {
        if (const auto *error = std::get_if<Error>(&state)) {
            showError(error->message);
            return nullptr;
        }
        const auto *ready = std::get_if<Ready>(&state);
        if (!ready)
            showLoading();
        return ready;
    }

private:
    OrvantaBreadcrumbBar *_breadcrumb;
    QToolButton *_refresh;
    QStackedWidget *_body;
    QLabel *_error;
};

// The "Добавить" drop-down of a tree screen: "На том же уровне" (beside the
// selected node, or a new root with nothing selected) and "Внутрь
// (подуровень)" (under the selected node, disabled without one). The ids are
// "<prefix>_add", "<prefix>_add_same" and "<prefix>_add_into".
OrvantaMenuEntry orvantaTreeAddMenu(const QString &idPrefix, bool hasSelection, std::function<void()> addSameLevel,
                                    std::function<void()> addInside);
