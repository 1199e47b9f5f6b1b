/*
 * Shows a modal dialog that turns admin mode on by password or off by a button, the form being
 * fixed in the constructor from the service's state at that moment. A typed password goes to the
 * service, whose answer comes through a callback that may arrive after the dialog is gone, so the
 * callback works on guarded pointers. While the dialog exists, an application-wide event filter
 * looks for presses beside it. The free functions at the end run it on the stack and keep a static
 * flag and pointer, which hold it to one dialog at a time and let other code reach it.
 */
#include "client/presentation/admin_mode_entry_dialog.h"

#include "features/app_user_session/domain/admin_mode_service.h"
#include "shared/presentation/notice/orvanta_notice.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<AdminModeEntryDialog> &openDialog()
{
    static QPointer<AdminModeEntryDialog> dialog;
    return dialog;
}

bool &openFlag()
{
    static bool open = false;
    return open;
}

// Shows the notice on a later turn of the event loop, when the caller has already gone on to close
// the dialog. If the anchor has been destroyed by then, the notice is dropped.
void noticeAfterFrame(QPointer<QWidget> anchor, const QString &text)
{
    QTimer::singleShot(0, [anchor, text] {
        if (anchor)
            OrvantaNotice::show(anchor, text);
    });
}

QLabel *boldTitle(const QString &text, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    return title;
}

} // namespace

AdminModeEntryDialog::AdminModeEntryDialog(AdminModeService *adminMode, QWidget *parent)
    : QDialog(parent), _adminMode(adminMode)
{
    setObjectName(QStringLiteral("adminModeEntryDialog"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    _passwordDialog = !adminMode->isAdminMode();
    if (_passwordDialog) {
        setWindowTitle(QStringLiteral("Вход в административный режим"));
        setFixedWidth(320);
        layout->addWidget(boldTitle(QStringLiteral("Вход в административный режим"), this));
        auto *text = new QLabel(QStringLiteral("Введите пароль для входа в административный режим:"), this);
        text->setWordWrap(true);
        layout->addWidget(text);
        _password = new QLineEdit(this);
        _password->setObjectName(QStringLiteral("adminModePassword"));
        _password->setEchoMode(QLineEdit::Password);
        _password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        layout->addWidget(_password);
        _failure = new QLabel(this);
        _failure->setObjectName(QStringLiteral("adminModeFailure"));
        // The line keeps its height while empty, so the dialog does not jump when the failure text
        // comes and goes.
        _failure->setFixedHeight(24);
        _failure->setStyleSheet(QStringLiteral("color: #b3261e;"));
        layout->addWidget(_failure);
        auto *buttons = new QDialogButtonBox(this);
        QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
        _ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        _ok->setDefault(true);
        layout->addWidget(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(_ok, &QPushButton::clicked, this, &AdminModeEntryDialog::submit);
        connect(_password, &QLineEdit::returnPressed, this, &AdminModeEntryDialog::submit);
        connect(_password, &QLineEdit::textChanged, _failure, [this] { _failure->clear(); });
        QTimer::singleShot(0, _password, [this] { _password->setFocus(); });
    } else {
        setWindowTitle(QStringLiteral("Административный режим"));
        layout->addWidget(boldTitle(QStringLiteral("Административный режим"), this));
        layout->addWidget(new QLabel(QStringLiteral("Режим уже включён в этой сессии."), this));
        auto *buttons = new QDialogButtonBox(this);
        _disable = buttons->addButton(QStringLiteral("Выключить"), QDialogButtonBox::AcceptRole);
        QPushButton *close = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
        layout->addWidget(buttons);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        connect(_disable, &QPushButton::clicked, this, [this] {
            if (_adminMode)
                _adminMode->disableAdminMode();
            // Anchored to the parent, because the dialog itself closes on the next line.
            noticeAfterFrame(parentWidget(), QStringLiteral("Административный режим выключен."));
            accept();
        });
    }
    // Installed on the application, since a filter on the dialog alone would see no event meant
    // for another window. Qt removes it when the dialog is destroyed.
    qApp->installEventFilter(this);
}

void AdminModeEntryDialog::submit()
{
    // A second click or Enter during a running check is dropped, so one check is in flight at
    // most.
    if (!_passwordDialog || _checking || !_adminMode)
        return;
    _checking = true;
    _ok->setEnabled(false);
    // The dialog can be closed while the service is still checking. The callback then finds self
    // null and returns, with no notice and no checkFinished.
    QPointer<AdminModeEntryDialog> self(this);
    QPointer<QWidget> anchor(parentWidget());
    _adminMode->tryEnableWithPassword(_password->text(), [self, anchor](bool accepted) {
        if (!self)
            return;
        self->_checking = false;
        self->_ok->setEnabled(true);
        if (accepted) {
            noticeAfterFrame(anchor, QStringLiteral("Административный режим включён."));
            self->accept();
        } else {
            self->_failure->setText(QStringLiteral("Неверный пароль"));
            noticeAfterFrame(anchor, QStringLiteral("Административный режим не включён."));
        }
        // accept() has merely hidden the dialog and asked exec() to end; the object still exists
        // here, so the signal can be emitted.
        emit self->checkFinished(accepted);
    });
}

bool AdminModeEntryDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A click beside the dialog closes it, as a click outside a modal sheet does.
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint global = mouse->globalPosition().toPoint();
        if (!frameGeometry().contains(global)) {
            // The watched object may be something other than a widget, such as a QWindow. Only a
            // widget of another window counts, and returning true keeps the press from reaching
            // it.
            QWidget *w = qobject_cast<QWidget *>(watched);
            if (w && w->window() != this) {
                reject();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void showAdminModeEntryDialog(QWidget *parent, AdminModeService *adminMode)
{
    if (!adminMode || openFlag())
        return;
    openFlag() = true;
    // Clears the flag on every way out, an exception included. It is declared before the dialog
    // and so destroyed after it, which keeps a second dialog out until the first is fully gone.
    struct Clear {
        ~Clear() { openFlag() = false; }
    } clear;
    AdminModeEntryDialog dialog(adminMode, parent);
    openDialog() = &dialog;
    dialog.exec();
    openDialog() = nullptr;
}

AdminModeEntryDialog *openAdminModeEntryDialog()
{
    return openDialog();
}
