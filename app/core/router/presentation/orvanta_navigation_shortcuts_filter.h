#pragma once

#include <QObject>

class QWidget;

// The program-wide key handling installed on the application: Escape goes to
// the Escape stack (unless an open pop-up or a control that handles Escape
// itself has the focus), and the arrow keys move the focus between buttons
// and boxes in their direction (never out of a text field).
//
// A widget that handles Escape on its own while it (or a child) has the
// focus sets the property "orvantaHandlesEscape" to true.
class OrvantaNavigationShortcutsFilter : public QObject {
    Q_OBJECT
public:
    explicit OrvantaNavigationShortcutsFilter(QObject *parent = nullptr);

    // Installs the filter on the application and the focus and dialog hooks
    // of the Escape stack.
    static OrvantaNavigationShortcutsFilter *install();

    static bool handlesEscapeItself(const QWidget *focus);
    // The focusable widget nearest in the direction, or none.
    static QWidget *neighbourInDirection(QWidget *from, int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
