#pragma once

#include "features/form_data_entry/data/form_table_highlight_control.h"
#include "shared/presentation/tool_window/orvanta_tool_window.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>

class QLabel;
class QListWidget;
class QWidget;

// The floating window that lists every control touching one data cell, each
// with the colour of its kind. It floats over the owner's window; position,
// size and the collapsed flag outlive closing and reopening for as long as
// the owner keeps the controller.
class FormTableCellControlsOverlayController : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinWidth = 360;

    explicit FormTableCellControlsOverlayController(QObject *parent = nullptr);
    ~FormTableCellControlsOverlayController() override;

    // host: the widget the window floats over (the owner's window). Opening
    // it for another cell while open shows that cell in the same place.
    void show(QWidget *host, QList<FormTableHighlightControl> controls, int columnNumber, int rowNumber);
    void remove();
    bool isOpen() const { return _window != nullptr; }

    QString title() const;
    const QList<FormTableHighlightControl> &controls() const { return _controls; }
    int rowNumber() const { return _rowNumber; }
    int columnNumber() const { return _columnNumber; }
    bool isCollapsed() const { return _collapsed; }
    OrvantaToolWindow *window() const { return _window; }
    QListWidget *list() const { return _list; }
    QLabel *emptyLabel() const { return _empty; }

    // Where the window is drawn on a host of W × H.
    QRectF shownRect(double W, double H) const;
    void dragBy(double dx, double dy);
    void resizeBy(double dx, double dy);
    void toggleCollapsed();

    // The text lines of one control's row: its kind (with « (= 0)» for a
    // must-be-zero control), its comment when there is one, the relation
    // written out, and the cycle when there is one.
    static QStringList rowLines(const FormTableHighlightControl &control);
    static QColor kindColor(FormTableHighlightControlKind kind);
    static QString kindLabel(FormTableHighlightControlKind kind);

private:
    void build();
    void refresh();
    void place();
    QSizeF hostSize() const;

    QPointer<QWidget> _host;
    QPointer<OrvantaToolWindow> _window;
    QListWidget *_list = nullptr;
    QLabel *_empty = nullptr;
    bool _placed = false;
    double _left = 0;
    double _top = 48;
    double _width = 520;
    double _height = 320;
    bool _collapsed = false;
    int _rowNumber = 0;
    int _columnNumber = 0;
    QList<FormTableHighlightControl> _controls;
};
