#pragma once

#include "features/form_controls/presentation/form_controls_screen_services.h"
#include "features/form_controls/presentation/form_controls_view_model.h"

#include <QList>
#include <QString>
#include <QStyle>
#include <QWidget>

#include <functional>
#include <optional>

class FormulaDecodeBinder;
class FormulaDecodePanel;
class QBoxLayout;
class QGraphicsOpacityEffect;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
struct FormControlsReady;
template <typename T>
class OrvantaCompactRadioColumn;

// The editor of the control being edited, as the controls screen and the AI
// review screen show it: the two expressions with the relation between them,
// the cycle, the comment with its generation (and a preview of it while the
// pointer rests on «Генерировать»), the command rows the screen adds, and the
// decoding of the reference under the cursor. It follows the controls view
// model's editing record and locks itself while no single control is open.
class ControlEditor : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // A bold heading above the fields; none when empty.
        QString title;
        // The comment's hint while a control not yet saved is open.
        QString newControlHint;
        // A locked editor shows the relation column faded as well as disabled.
        bool fadeLockedRelations = false;
        // The comment preview comes up sooner than Qt's usual tooltip delay.
        bool quickPreview = false;
    };

    ControlEditor(FormControlsViewModel *viewModel, const FormControlsWidgetServices &services, Options options,
                  QWidget *parent = nullptr);
    ControlEditor(FormControlsViewModel *viewModel, const FormControlsScreenServices &services, Options options,
                  QWidget *parent = nullptr);
    ~ControlEditor() override;

    // A command row of the screen's, placed above the decoding.
    void addRow(QLayout *row);
    // A command button in one of those rows. «Удалить», «Сохранить»,
    // «Нормализовать», «Копировать» and «Вставить» are enabled by the editor
    // as the state allows; the screen enables the others.
    QPushButton *addButton(QBoxLayout *row, const QString &text, std::function<void()> action,
                           QStyle::StandardPixmap icon = QStyle::SP_CustomBase);
    // «Удалить» and «Сохранить», run as the screen asks and reports, then
    // after a gap of `gap` pixels «Нормализовать», «Копировать» and «Вставить».
    void addEditCommands(QBoxLayout *row, std::function<void()> remove, std::function<void()> save, int gap = 0);
    // A button of the rows or «Генерировать»; none when there is no such one.
    QPushButton *button(const QString &text) const;

    // Takes a new state of the view model: refills the fields when another
    // record is open, locks or unlocks, enables the commands.
    void bind(const FormControlsReady &state);
    bool locked() const;

    // The form and table the list is filtered to, which references without
    // their own form or table belong to.
    std::optional<QString> contextFormName() const;
    std::optional<QString> contextTableName() const;

    QString leftText() const;
    QString rightText() const;
    QString cyclText() const;
    const QString &relation() const { return _relation; }
    void setRelation(const QString &relation);
    // Sets the expressions and the relation, leaving the comment.
    void setExpressions(const QString &left, const QString &right, const QString &cycl, const QString &relation);

    // The commands on the open control.
    void save(std::function<void(const FormControlsViewModel::Message &)> done);
    void normalize();
    void copy();
    void paste();
    // Generates the comment and puts it in place of the selection when the
    // comment field had the focus, else in place of the whole comment.
    void generateComment(std::function<void(const QString &)> generated = {});

    QPlainTextEdit *leftField() const { return _left; }
    QPlainTextEdit *rightField() const { return _right; }
    QPlainTextEdit *cyclField() const { return _cycl; }
    QLineEdit *commentField() const { return _comment; }
    QPushButton *generateButton() const { return _generate; }
    FormulaDecodeBinder *binder() const { return _binder; }
    FormulaDecodePanel *decodePanel() const { return _decodePanel; }
    std::optional<QString> hoverPreview() const { return _hoverPreview; }

signals:
    // A message for the user (a failed generation, a missing report year).
    void noticeRequested(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync(const FormControlsReady &state);
    void registerDecodeFields(const FormControlsReady &state);
    void computeComment(bool showErrors, std::function<void(std::optional<QString>)> done);
    void prefetchPreview();
    void clearPreview();

    FormControlsViewModel *_viewModel;
    FormControlsWidgetServices _services;
    Options _options;
    QVBoxLayout *_layout = nullptr;
    QPlainTextEdit *_left = nullptr;
    QPlainTextEdit *_right = nullptr;
    QPlainTextEdit *_cycl = nullptr;
    QLineEdit *_comment = nullptr;
    OrvantaCompactRadioColumn<QString> *_relations = nullptr;
    QGraphicsOpacityEffect *_relationsFade = nullptr;
    QPushButton *_generate = nullptr;
    QList<QPushButton *> _buttons;
    FormulaDecodeBinder *_binder = nullptr;
    FormulaDecodePanel *_decodePanel = nullptr;

    QString _relation = QStringLiteral("=");
    std::optional<QString> _syncKey;
    std::optional<QString> _hoverPreview;
    quint64 _hoverToken = 0;
    bool _commentHadFocus = false;
};
