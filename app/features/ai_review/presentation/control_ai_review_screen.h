#pragma once

#include "features/ai_review/presentation/control_ai_review_view_model.h"
#include "features/form_controls/presentation/control_editor.h"
#include "features/form_controls/presentation/form_controls_screen_services.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ControlAiReviewPanes;
class FormControlsDenseList;
class FormControlsFilterBar;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
template <typename T> class OrvantaCompactRadioColumn;

// "/control-ai-review": the controls list with the review's actions, the
// editor of one control, and the result pane with the verdicts, the
// suggested changes and the proposed controls. Every storage write goes
// through the controls view model (the editor's "Сохранить" and "Удалить")
// or the review view model (a proposed control).
class ControlAiReviewScreen : public QWidget {
    Q_OBJECT
public:
    // push opens a path over the screen and calls back when it is closed.
    using Push = std::function<void(const QString &path, std::function<void()> onReturn)>;

    ControlAiReviewScreen(std::shared_ptr<ControlAiReviewViewModel> viewModel, FormControlsScreenServices services,
                          Push push, QWidget *parent = nullptr);
    ~ControlAiReviewScreen() override;

    ControlAiReviewViewModel *viewModel() const { return _vm.get(); }

    // The actions, as the buttons run them.
    void showPrompt();
    void showAnswer();
    void pasteAnswer();
    void save();
    void deleteConfirmed();
    void normalize();
    void copy();
    void paste();
    void generateComment();
    void applyFix(const ControlAiControlReview &review);
    void applyReplacement(const ControlAiControlReview &review, int index);
    void openReview(const ControlAiControlReview &review);
    void saveProposal(int index);

    bool editorLocked() const { return _editor->locked(); }
    const QString &relation() const { return _editor->relation(); }
    void setRelation(const QString &relation);

    // Parts, for tests and the eye.
    QPushButton *button(const QString &text) const;
    ControlEditor *editor() const { return _editor; }
    QPlainTextEdit *leftField() const { return _editor->leftField(); }
    QPlainTextEdit *rightField() const { return _editor->rightField(); }
    QPlainTextEdit *cyclField() const { return _editor->cyclField(); }
    QLineEdit *commentField() const { return _editor->commentField(); }
    QLabel *errorLabel() const { return _error; }
    QWidget *resultContent() const { return _resultContent; }
    FormControlsDenseList *denseList() const { return _list; }
    FormControlsFilterBar *filterBar() const { return _filterBar; }
    ControlAiReviewPanes *panes() const { return _panes; }
    // The row labels and buttons of the result pane as they stand.
    QStringList resultTexts() const;
    QList<QPushButton *> resultButtons(const QString &text) const;

signals:
    // A message was shown (a 4-second notice).
    void noticeShown(const QString &text);
    // A modal dialog of the screen is about to open (tests drive it from here).
    void dialogOpened(QWidget *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTopPane();
    QWidget *buildEditorPane();
    void refresh();
    void refreshActions();
    void refreshMethodology();
    void refreshResult();
    void notice(const QString &text);
    ControlAiEditorFields editorFields() const;
    void setEditorFields(const ControlAiEditorFields &fields);
    std::optional<qint64> editingId() const;
    int execDialog(QWidget *dialog);

    std::shared_ptr<ControlAiReviewViewModel> _vm;
    FormControlsScreenServices _services;
    Push _push;
    QStackedWidget *_stack;
    QLabel *_listError;
    QPushButton *_retry;
    FormControlsFilterBar *_filterBar = nullptr;
    QToolButton *_reload = nullptr;
    QLabel *_hint = nullptr;
    QLabel *_error = nullptr;
    ControlAiReviewPanes *_panes = nullptr;
    FormControlsDenseList *_list = nullptr;
    QWidget *_actionsContent = nullptr;
    OrvantaCompactRadioColumn<bool> *_target = nullptr;
    OrvantaCompactRadioColumn<ControlAiReviewPromptMode> *_modes = nullptr;
    QWidget *_methodologyHost = nullptr;
    QVBoxLayout *_methodologyLayout = nullptr;
    QPushButton *_showPrompt = nullptr;
    QPushButton *_runButton = nullptr;
    QLabel *_summary = nullptr;
    QPushButton *_showAnswer = nullptr;
    QPushButton *_pasteButton = nullptr;
    QPushButton *_catalogue = nullptr;
    ControlEditor *_editor = nullptr;
    QScrollArea *_resultScroll = nullptr;
    QWidget *_resultContent = nullptr;

    bool _shownListError = false;
    QString _methodologyKey;
    std::optional<bool> _shownTarget;
    std::optional<ControlAiReviewPromptMode> _shownMode;
};
