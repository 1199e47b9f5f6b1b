#pragma once

#include "shared/data/control_record.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QListView;
class FormControlsDenseListModel;

// The compact list of controls: one row per control with its origin bar and
// comment, marked rows tinted, Ctrl and Shift marking, and the editing row
// kept in view. It holds no data: everything comes from the owner at each
// update and every click goes back to it. With suggested comments and a
// replace command, a saved row offers "Заменить комментарий".
class FormControlsDenseList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;

    struct Inputs {
        int contentEpoch = 0;
        int anchorSeed = 0;
        QList<ControlRecord> controls;
        std::optional<int> editingIndex;
        QList<qint64> markedIds;
        bool showAiOrigin = false;
        int revealRequest = 0;
        QHash<qint64, QString> suggestedComments;
        std::function<void(qint64, const QString &)> replaceComment;
        std::function<void(int)> plainClick;
        std::function<void(int)> toggleClick;
        std::function<void(int, int)> rangeClick;
    };

    explicit FormControlsDenseList(QWidget *parent = nullptr);
    ~FormControlsDenseList() override;

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return _inputs; }
    int anchorIndex() const { return _anchorIndex; }
    QListView *view() const { return _view; }

    // One click as the list reads it: Shift a range, else Ctrl a toggle,
    // else a plain click (the Meta key counts for nothing).
    void rowClicked(int index, Qt::KeyboardModifiers modifiers);
    // Whether the editing row shows at least half a pixel inside the view.
    bool isEditingRowIntersectingViewport() const;
    // The colour of an origin's bar.
    static QColor originColor(FormControlOrigin origin, bool showAiOrigin);
    // The text a row shows.
    static QString rowText(const ControlRecord &record);
    // Whether a row offers "Заменить комментарий".
    bool offersReplace(int row) const;
    // The rectangle of that button inside a row's rectangle.
    static QRect replaceButtonRect(const QRect &row, const QFontMetrics &metrics);

private:
    void scheduleEnsureIndexVisible(int index);

    QListView *_view;
    FormControlsDenseListModel *_model;
    Inputs _inputs;
    bool _first = true;
    int _anchorIndex = 0;
    int _lastEpoch = 0;
    std::optional<int> _lastEditing;
    int _lastReveal = 0;
};
