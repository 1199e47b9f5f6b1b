#pragma once

#include "features/form_data_entry/domain/form_table_control_errors_panel_caption.h"
#include "shared/data/form_table_control_violation.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "shared/presentation/tool_window/orvanta_tool_window.h"
class QLabel;
class QTableWidget;
class QToolButton;
class QWidget;

// What the owner screen does when the user works the violations window.
struct FormTableControlErrorsOverlayActions {
    std::function<void(int index)> onSelectIndex;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    // The window was closed by its button or by Escape (already removed).
    std::function<void()> onClose;
};

// The floating window of control violations of one owner screen. The owner
// keeps the list and the current line and hands them back with every change;
// the window only shows them, steps through them by the owner's actions and
// exports them to Word. Position and size survive closing and reopening.
class FormTableControlErrorsOverlayController : public QObject {
    Q_OBJECT
public:
    // Writes the bytes and opens them with the desktop's program for .docx;
    // false when that failed (the user is then asked where to save).
    using OpenDocx = std::function<bool(const QByteArray &bytes, const QString &stem)>;
    using PickSavePath = std::function<std::optional<QString>(QWidget *parent, const QString &title,
                                                              const QString &proposedName)>;

    explicit FormTableControlErrorsOverlayController(QObject *parent = nullptr);
    ~FormTableControlErrorsOverlayController() override;

    // host: the widget over which the window floats (the owner's window).
    void ensureOpen(QWidget *host, FormTableControlErrorsOverlayActions actions,
                    FormTableControlErrorsPanelCaption caption, int currentIndex,
                    QList<FormTableControlViolation> violations);
    // Refreshes an open window; a closed one stays closed.
    void syncDisplay(FormTableControlErrorsPanelCaption caption, int currentIndex,
                     QList<FormTableControlViolation> violations);
    void remove();
    bool isOpen() const { return _window != nullptr; }

    void exportToWord();
    void setOpenDocx(OpenDocx open) { _openDocx = std::move(open); }
    void setPickSavePath(PickSavePath pick) { _pickSavePath = std::move(pick); }

    const FormTableControlErrorsPanelCaption &caption() const { return _caption; }
    int currentIndex() const { return _currentIndex; }
    const QList<FormTableControlViolation> &violations() const { return _violations; }
    OrvantaToolWindow *window() const { return _window; }
    QTableWidget *list() const { return _list; }
    QToolButton *previousButton() const { return _previous; }
    QToolButton *nextButton() const { return _next; }
    QToolButton *exportButton() const { return _export; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build(QWidget *host);
    void refresh();
    void fitColumns();
    void place();
    void dismiss();
    void notice(const QString &text);

    QPointer<QWidget> _host;
    QPointer<OrvantaToolWindow> _window;
    QLabel *_banner = nullptr;
    QLabel *_empty = nullptr;
    QTableWidget *_list = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QToolButton *_export = nullptr;
    bool _fitting = false;
    bool _placed = false;
    double _left = 0;
    double _top = 48;
    double _width = 540;
    double _height = 320;
    FormTableControlErrorsPanelCaption _caption;
    int _currentIndex = 0;
    QList<FormTableControlViolation> _violations;
    FormTableControlErrorsOverlayActions _actions;
    bool _hasActions = false;
    OpenDocx _openDocx;
    PickSavePath _pickSavePath;
};
