#pragma once

#include <QWidget>

// The review screen's three stacked panes (controls and actions, editor,
// result) with two 8-pixel drag handles between them. In the automatic
// split the top pane is as tall as the actions column; dragging the upper
// handle makes the split manual.
class ControlAiReviewPanes : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHandle = 8;
    static constexpr int kMinTop = 100;
    static constexpr int kMinEditor = 140;
    static constexpr int kMinResult = 80;

    struct Heights {
        int top = 0;
        int editor = 0;
        int result = 0;
        bool operator==(const Heights &) const = default;
    };
    struct Split {
        double listFraction = 0.42;
        double editorFraction = 0.28;
        bool manual = false;
        int actionsHeight = 100;
    };

    // The heights for the panes' share H (the available height less both
    // handles).
    static Heights compute(int h, const Split &split);
    // A drag of the upper (top ↔ editor) or lower (editor ↔ result) handle.
    static Split dragUpper(int h, const Split &split, const Heights &current, int dy);
    static Split dragLower(int h, const Split &split, const Heights &current, int dy);

    explicit ControlAiReviewPanes(QWidget *parent = nullptr);
    void setPanes(QWidget *top, QWidget *editor, QWidget *result);
    // The actions column's height after a frame; a change of a pixel or more
    // relays the panes.
    void setActionsHeight(int height);

    const Split &split() const { return _split; }
    Heights heights() const { return compute(paneShare(), _split); }
    QWidget *upperHandle() const { return _upper; }
    QWidget *lowerHandle() const { return _lower; }
    void drag(bool upper, int dy);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int paneShare() const { return height() - 2 * kHandle; }
    void relayout();

    QWidget *_top = nullptr;
    QWidget *_editor = nullptr;
    QWidget *_result = nullptr;
    QWidget *_upper;
    QWidget *_lower;
    Split _split;
};
