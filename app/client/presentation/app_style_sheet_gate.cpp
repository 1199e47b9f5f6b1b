#include "client/presentation/app_style_sheet_gate.h"

#include "core/theme/presentation/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace {

QPointer<AppStyleSheetGate> &current()
{
    static QPointer<AppStyleSheetGate> gate;
    return gate;
}

} // namespace

AppStyleSheetGate::AppStyleSheetGate(QWidget *mainWindow, QObject *parent)
    : QObject(parent), _mainWindow(mainWindow)
{
}

void AppStyleSheetGate::install(QApplication &app, QWidget *mainWindow)
{
    release();
    // The rest of the theme is the application's already (applyAppThemeWithoutStyleSheet).
    auto *gate = new AppStyleSheetGate(mainWindow, &app);
    current() = gate;
    app.installEventFilter(gate);
}

void AppStyleSheetGate::release()
{
    AppStyleSheetGate *gate = current();
    if (!gate)
        return;
    current() = nullptr;
    qApp->removeEventFilter(gate);
    gate->deleteLater();
    // Every widget polished so far is polished again, against the sheet.
    applyAppStyleSheet(*qApp);
}

bool AppStyleSheetGate::isHolding()
{
    return current() != nullptr;
}

bool AppStyleSheetGate::eventFilter(QObject *watched, QEvent *event)
{
    // A widget is polished before it is first shown or measured; the
    // sheet set here reaches it before its own polish runs.
    if (event->type() == QEvent::Polish && watched->isWidgetType()) {
        const auto *widget = static_cast<const QWidget *>(watched);
        if (widget == _mainWindow.data())
            return false;
        const bool inMainWindow = _mainWindow && widget->window() == _mainWindow;
        if (!inMainWindow || appStyleSheetStyles(widget))
            release();
    }
    return QObject::eventFilter(watched, event);
}
