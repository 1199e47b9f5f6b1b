#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class QWidget;

// Escape on the table fill screen. The screen handles Escape itself (the
// program-wide filter leaves it alone), so the grid's in-cell editor and a
// drag take it first; otherwise Escape anywhere inside the screen closes the
// topmost floating window that registered for it, or asks the navigator to
// pop the screen. The screen's page refuses a direct pop and turns every pop
// request, this one or any other, into leaving the table after its saves.
class FormTableEscapePop : public QObject {
    Q_OBJECT
public:
    // leave: the screen's way back (flush, stage the return, navigate).
    FormTableEscapePop(QWidget *screen, std::shared_ptr<const AppContext> context, std::function<void()> leave);
    ~FormTableEscapePop() override;

    // Once the router host has given the screen its page: guards that page.
    void attachToPage();
    // The answer to Escape: queued once per turn.
    void answerEscape();
    std::optional<quint64> pageId() const { return _pageId; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void askNavigatorToPop();

    QPointer<QWidget> _screen;
    std::shared_ptr<const AppContext> _context;
    std::function<void()> _leave;
    std::optional<quint64> _pageId;
};
