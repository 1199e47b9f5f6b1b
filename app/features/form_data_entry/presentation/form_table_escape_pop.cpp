#include "features/form_data_entry/presentation/form_table_escape_pop.h"

#include "core/router/orvanta_escape_stack.h"
#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"

#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

FormTableEscapePop::FormTableEscapePop(QWidget *screen, std::shared_ptr<const AppContext> context,
                                       std::function<void()> leave)
    : QObject(screen), _screen(screen), _context(std::move(context)), _leave(std::move(leave))
{
    screen->setProperty("orvantaHandlesEscape", true);
    screen->installEventFilter(this);
}

FormTableEscapePop::~FormTableEscapePop()
{
    if (_pageId && _context)
        if (OrvantaRouter *router = _context->router())
            router->setPopGuard(*_pageId, {});
}

void FormTableEscapePop::attachToPage()
{
    if (_pageId || !_screen || !_context)
        return;
    const QVariant id = _screen->property("orvantaPageId");
    OrvantaRouter *router = _context->router();
    if (!id.isValid() || !router)
        return;
    _pageId = id.value<quint64>();
    QPointer<FormTableEscapePop> self(this);
    router->setPopGuard(*_pageId, [self] {
        // Refused: the screen leaves by itself once its saves are done. The
        // router is still in its pop, so the leave starts after it.
        QTimer::singleShot(0, self.data(), [self] {
            if (self && self->_leave)
                self->_leave();
        });
        return false;
    });
}

void FormTableEscapePop::answerEscape()
{
    QPointer<FormTableEscapePop> self(this);
    queueOrvantaEscapePop([self] {
        if (self)
            self->askNavigatorToPop();
    });
}

void FormTableEscapePop::askNavigatorToPop()
{
    OrvantaRouter *router = _context ? _context->router() : nullptr;
    // The guard of the page turns the request into a leave; a screen that
    // is the first page of its stack, or has no page, leaves the same way.
    if (router && _pageId && router->topPage() && router->topPage()->id == *_pageId && router->canPop()) {
        router->maybePop();
        return;
    }
    if (_leave)
        _leave();
}

bool FormTableEscapePop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _screen && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // What reaches the screen is an Escape no control inside it took.
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            answerEscape();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
