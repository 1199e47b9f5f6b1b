#include "features/app_user_session/presentation/app_user_login_name_field.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QKeyEvent>
#include <QStringListModel>
#include <QStyle>
#include <QTimer>

AppUserLoginNameField::AppUserLoginNameField(QWidget *parent)
    : QLineEdit(parent), _completer(new QCompleter(this)), _model(new QStringListModel(this))
{
    setObjectName(QStringLiteral("appUserLoginNameField"));
    setPlaceholderText(QStringLiteral("Имя (логин)"));
    _completer->setModel(_model);
    _completer->setCaseSensitivity(Qt::CaseInsensitive);
    _completer->setFilterMode(Qt::MatchContains);
    _completer->setCompletionMode(QCompleter::PopupCompletion);
    _completer->setMaxVisibleItems(8);
    _completer->popup()->setMaximumHeight(200);
    _completer->popup()->setObjectName(QStringLiteral("appUserLoginSuggestions"));
    setCompleter(_completer);
    _arrow = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    _arrow->setVisible(false);
    connect(_arrow, &QAction::triggered, this, [this] {
        setFocus();
        showSuggestions();
    });
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.trimmed().isEmpty())
            QTimer::singleShot(0, this, [this] { showSuggestions(); });
    });
}

void AppUserLoginNameField::setRecentLogins(const QStringList &logins)
{
    _logins = logins;
    _model->setStringList(logins);
    _arrow->setVisible(!logins.isEmpty());
}

QStringList AppUserLoginNameField::suggestions() const
{
    const QString needle = text().trimmed().toLower();
    QStringList result;
    for (const QString &login : _logins)
        if (needle.isEmpty() || login.toLower().contains(needle))
            result.append(login);
    return result;
}

bool AppUserLoginNameField::suggestionsShown() const
{
    return _completer->popup() && _completer->popup()->isVisible();
}

bool AppUserLoginNameField::hasArrowMark() const
{
    return _arrow->isVisible();
}

void AppUserLoginNameField::showSuggestions()
{
    if (_logins.isEmpty() || !hasFocus())
        return;
    _completer->setCompletionPrefix(text().trimmed());
    if (_completer->completionCount() > 0)
        _completer->complete();
    else
        _completer->popup()->hide();
}

void AppUserLoginNameField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    QTimer::singleShot(0, this, [this] { showSuggestions(); });
}

void AppUserLoginNameField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (suggestionsShown()) {
            QModelIndex index = _completer->popup()->currentIndex();
            if (!index.isValid())
                index = _completer->completionModel()->index(0, 0);
            if (index.isValid())
                setText(index.data().toString());
            _completer->popup()->hide();
        }
        emit finished();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
