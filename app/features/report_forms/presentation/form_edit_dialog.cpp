/*
 * Builds the modal dialog for a form's name, title and calculated flag, and carries the answer
 * back in _result. The constructor lays the fields out in an EditDialogColumn and adds the hash
 * box only for an existing form whose hash was requested. setHash and setHashError fill that box
 * later, so the dialog can open before the hash is known. save checks the fields, stores the
 * answer and only then accepts, which leaves result() empty when the dialog closes any other way.
 */
#include "features/report_forms/presentation/form_edit_dialog.h"

#include "features/report_forms/presentation/edit_dialog_column.h"

#include "shared/presentation/notice/orvanta_notice.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

FormEditDialog::FormEditDialog(const std::optional<FormRecord> &form, bool hashRequested, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(form ? QStringLiteral("Редактирование формы") : QStringLiteral("Новая форма"));
    setModal(true);
    EditDialogColumn frame(this);
    QWidget *content = frame.content();
    QVBoxLayout *column = frame.column();
    _name = frame.addLabelledLineEdit(QStringLiteral("Имя формы (form_name)"), form ? form->formName : QString());
    _title = frame.addLabelledLineEdit(QStringLiteral("Заголовок"), form ? form->title : QString());
    _calculated = new QCheckBox(QStringLiteral("Рассчитываемая"), content);
    _calculated->setChecked(form && form->calculated);
    column->addWidget(_calculated);
    // Without this block _hash and _copy stay null, which is what setHash and setHashError test
    // before touching them.
    if (form && hashRequested) {
        column->addWidget(new QLabel(QStringLiteral("Хеш структуры формы"), content));
        auto *box = new QFrame(content);
        box->setFrameShape(QFrame::StyledPanel);
        auto *row = new QHBoxLayout(box);
        _hash = new QLabel(QStringLiteral("Считаем…"), box);
        _hash->setWordWrap(true);
        _hash->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont mono(QStringLiteral("Consolas"));
        mono.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Courier New"), QStringLiteral("monospace")});
        mono.setStyleHint(QFont::Monospace);
        _hash->setFont(mono);
        row->addWidget(_hash, 1);
        _copy = new QToolButton(box);
        _copy->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        _copy->setToolTip(QStringLiteral("Копировать"));
        _copy->setVisible(false);
        connect(_copy, &QToolButton::clicked, this, [this] {
            // The unbroken hash is copied, since the label's text may hold a line break.
            QApplication::clipboard()->setText(_hashText);
            OrvantaNotice::show(this, QStringLiteral("Хеш скопирован (fromHash / toHash)"));
        });
        row->addWidget(_copy, 0, Qt::AlignTop);
        column->addWidget(box);
    }
    frame.finish({_name, _title}, [this] { save(); });

    // The name is kept upper-cased as it is typed.
    connect(_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        // setText does not emit textEdited, so this does not call itself. It does move the cursor
        // to the end: typing b between A and C gives AbC with the cursor at 2, and restoring 2
        // lets typing go on before C.
        if (upper != text) {
            const int cursor = _name->cursorPosition();
            _name->setText(upper);
            _name->setCursorPosition(cursor);
        }
    });
    _name->setFocus();
}

void FormEditDialog::setHash(const QString &hash)
{
    if (!_hash)
        return;
    const QString trimmed = hash.trimmed();
    _hashText = trimmed;
    // Clears the red that an earlier setHashError may have left.
    _hash->setStyleSheet(QString());
    // 64 digits do not fit one line of the box: two halves of 32.
    _hash->setText(trimmed.isEmpty() ? QStringLiteral("—")
                                     : trimmed.size() > 32 ? trimmed.left(32) + u'\n' + trimmed.mid(32) : trimmed);
    _copy->setVisible(!trimmed.isEmpty());
}

void FormEditDialog::setHashError(const QString &error)
{
    if (!_hash)
        return;
    _hash->setStyleSheet(QStringLiteral("color: #c62828;"));
    _hash->setText(QStringLiteral("Ошибка: %1").arg(error));
    _copy->setVisible(false);
}

void FormEditDialog::save()
{
    // A stored name the user never touched has not passed the typing handler, so it is upper-cased
    // here: " f1 " becomes "F1".
    const QString name = _name->text().trimmed().toUpper();
    const QString title = _title->text().trimmed();
    if (name.isEmpty() || title.isEmpty()) {
        OrvantaNotice::show(this, QStringLiteral("Заполните обязательные поля"));
        return;
    }
    _result = FormEditResult{_calculated->isChecked(), name, title};
    accept();
}
