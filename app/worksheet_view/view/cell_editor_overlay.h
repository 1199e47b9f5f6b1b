#pragma once

#include "worksheet_view/interaction/edit_controller.h"
#include "worksheet_view/interaction/rich_text_editing_controller.h"

#include <QPointer>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <optional>

namespace worksheet {

class Worksheet;

// The text field laid over the edited cell: drawn where and as the cell
// draws its text, at the grid's zoom, with per-character bold, italic,
// underline and strikethrough. Enter, Tab and the arrows commit and move;
// Alt+Enter breaks the line of a wrapping cell; Escape cancels. Keys it does
// not take go to the grid's bindings, then to plain text editing.
class CellEditorOverlay : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QRectF cellRect;                    // content coordinates, whole merged region
        std::optional<QRectF> editingRect;  // content coordinates, grown area
        double zoom = 1;
        double fontSize = 14;
        QString fontFamily = QStringLiteral("Roboto");
        Argb textColor = 0xFF000000;
        std::optional<Argb> backgroundColor;
        CellTextAlignment textAlignment = CellTextAlignment::left;
        double innerMargin = 4;
        double indent = 0;
        std::optional<RichText> richText;
        CellVerticalAlignment verticalAlignment = CellVerticalAlignment::middle;
        bool wrapText = false;
        std::optional<double> visibleRightEdge; // content coordinates
        QPointF headerOffset;                   // content → view coordinates

        bool placementEquals(const Inputs &other) const
        {
            return cellRect == other.cellRect && editingRect == other.editingRect && zoom == other.zoom
                   && visibleRightEdge == other.visibleRightEdge && headerOffset == other.headerOffset;
        }
    };

    CellEditorOverlay(Worksheet *grid, EditController *editController, Inputs inputs);
    ~CellEditorOverlay() override;

    void setInputs(const Inputs &inputs);
    const Inputs &inputs() const { return _inputs; }
    RichTextEditingController *textController() const { return _text; }
    std::optional<RichText> extractRichText() const;
    static std::optional<RichText> extractCellLevelStyle(const RichText &spans);
    // Offered first by the editor for every key press; true when it took it.
    bool handleKeyEvent(QKeyEvent *event);
    bool shouldInterceptArrowKey() const;
    // The caret offset under a point in the editor's unzoomed coordinates.
    int offsetAt(QPointF unzoomed) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QFont baseFont() const;
    double lineHeight() const;
    double unzoomedHeight() const;
    double topInset() const;
    double textWidth() const;
    std::unique_ptr<QTextLayout> makeLayout(bool withLimits = true) const;
    void placeWidget();
    void commitAndNavigate(int columnDelta, int rowDelta);
    void insertNewline();
    void cancel();
    bool editText(QKeyEvent *event);
    void replaceSelection(const QString &text);
    void pushText();
    void onEditControllerChanged();
    void placeInitialSelection();
    void ensureCaretVisible();
    std::optional<int> hitTestTapPosition() const;

    QPointer<Worksheet> _grid;
    QPointer<EditController> _edit;
    Inputs _inputs;
    RichTextEditingController *_text;
    bool _updating = false;
    bool _focusedOnce = false;
    QString _textAtLastArrow;
    std::optional<double> _initialWrapOffset;
    double _scrollX = 0;
    QString _preedit;
};

} // namespace worksheet
