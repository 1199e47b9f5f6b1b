#pragma once

#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <functional>

class QListView;
class QStringListModel;

// The list a compact dropdown opens: exactly as wide as the field, laid over
// it, 32-pixel rows, at most half the window high, kept 8 pixels inside the
// window. Up and Down move the highlight with wrap-around, Enter or a click
// chooses, a click outside or Escape closes without a choice.
class OrvantaCompactValueMenu : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMargin = 8;

    // Where the menu goes, in window coordinates, for a field at fieldRect.
    static QRect placement(const QRect &fieldRect, const QSize &windowSize, int itemCount, int itemHeight);

    // Opens the menu over field (nothing for an empty list) and answers it;
    // onChosen receives the chosen row while the field is still shown.
    static OrvantaCompactValueMenu *open(QWidget *field, const QStringList &labels, int currentIndex,
                                         std::function<void(int)> onChosen);

    int highlighted() const { return _highlighted; }
    int rowHeight() const { return _rowHeight; }
    QListView *list() const { return _list; }
    // Scroll position that puts a row in the middle (clamped).
    int centredScrollFor(int row) const;

    void moveHighlight(int delta);
    void chooseHighlighted();
    void choose(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OrvantaCompactValueMenu(QWidget *field, const QStringList &labels, int currentIndex, std::function<void(int)> onChosen);
    void setHighlighted(int row, bool centre);

    QPointer<QWidget> _field;
    QListView *_list;
    QStringListModel *_model;
    std::function<void(int)> _onChosen;
    int _highlighted = 0;
    int _rowHeight = 32;
    bool _done = false;
};
