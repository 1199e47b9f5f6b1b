#pragma once

#include "features/form_data_entry/domain/form_table_cell_highlight.h"
#include "shared/data/form_table_layout_for_entry.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QPainter;

namespace worksheet {
class WorksheetController;
}

// Diagonal hatching over the data cells that take part in a «= 0» control,
// laid over the grid while the controls highlight is on. It follows the
// grid's scrolling and zoom, never covers the header rows, the side-title
// columns or the frozen panes, and lets every pointer event through.
class FormTableMustBeZeroHatchOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 kLineColor = 0x66222222;
    static constexpr int kLineStep = 5;

    // parent: the grid view; the overlay keeps its size.
    explicit FormTableMustBeZeroHatchOverlay(QWidget *parent);

    void setController(worksheet::WorksheetController *controller);
    void setLayoutForEntry(const std::optional<FormTableLayoutForEntry> &layout);
    // The cells to hatch ("<data row>_c<data column>" of the grid shown).
    void setMustBeZeroKeys(QStringList keys);
    void setHatchVisible(bool visible);

    worksheet::WorksheetController *controller() const { return _controller; }
    const QStringList &keys() const { return _keys; }
    bool isHatchVisible() const { return _visible; }
    // Whether anything is drawn at all (mode on, «= 0» cells present).
    bool draws() const;

    // The on-screen rectangles of the cells to hatch that meet the paintable
    // area of a view of the given size, and that area itself.
    struct Plan {
        QRectF paintable;
        QList<QRectF> cells;
    };
    static std::optional<Plan> plan(const worksheet::WorksheetController &controller,
                                    const FormTableLayoutForEntry &layout, const QStringList &keys, QSizeF size);
    static std::optional<Plan> plan(const worksheet::WorksheetController &controller, int titleRows, int titleColumns,
                                    const QStringList &keys, QSizeF size);
    static void paintHatching(QPainter &painter, const Plan &plan);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<worksheet::WorksheetController> _controller;
    QList<QMetaObject::Connection> _connections;
    // The header rows and side-title columns of the grid shown: all the
    // hatching needs of its layout.
    struct TitleBands {
        int rows = 0;
        int columns = 0;
    };
    std::optional<TitleBands> _bands;
    QStringList _keys;
    bool _visible = false;
};
