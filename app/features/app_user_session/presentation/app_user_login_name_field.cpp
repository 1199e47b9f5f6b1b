/*
 * Offers stored logins under a line edit and takes over the keys that steer the list. Editing,
 * gaining focus, the arrow mark and the Down key all lead to showSuggestions(), which filters,
 * fills, sizes and places the list, or hides it when there is nothing to offer. The list is
 * created on first need and keeps no focus, so keyPressEvent() of this field moves its highlight.
 * A choice by mouse or Enter ends in choose().
 */
#include "features/app_user_session/presentation/app_user_login_name_field.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

namespace {

constexpr int kMaxListHeight = 200;

} // namespace

AppUserLoginNameField::AppUserLoginNameField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("appUserLoginNameField"));
    setPlaceholderText(QStringLiteral("Имя (логин)"));
    _arrow = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    _arrow->setVisible(false);
    connect(_arrow, &QAction::triggered, this, [this] {
        setFocus();
        showSuggestions();
    });
    // textEdited fires for the user's typing but not for setText(), so choosing a login or filling
    // the field from code does not reopen the list.
    connect(this, &QLineEdit::textEdited, this, [this] { showSuggestions(); });
}

AppUserLoginNameField::~AppUserLoginNameField()
{
    // The list belongs to the window, which may outlive this field.
    delete _list.data();
}

void AppUserLoginNameField::setRecentLogins(const QStringList &logins)
{
    _logins = logins;
    _arrow->setVisible(!logins.isEmpty());
    // Refreshes an open list but never opens a closed one.
    if (suggestionsShown())
        showSuggestions();
}

QStringList AppUserLoginNameField::suggestions() const
{
    // Case and outer spaces do not count: " AN " becomes "an" and matches "Ivan".
    const QString needle = text().trimmed().toLower();
    QStringList result;
    for (const QString &login : _logins)
        if (needle.isEmpty() || login.toLower().contains(needle))
            result.append(login);
    return result;
}

bool AppUserLoginNameField::suggestionsShown() const
{
    // The QPointer turns null when the window deletes the list, hence the check before use.
    return _list && _list->isVisible();
}

bool AppUserLoginNameField::hasArrowMark() const
{
    return _arrow->isVisible();
}

void AppUserLoginNameField::showSuggestions()
{
    const QStringList rows = suggestions();
    if (rows.isEmpty() || !hasFocus() || !window()) {
        hideSuggestions();
        return;
    }
    QWidget *host = window();
    // A field moved to another window needs a new list, since the old one is a child of the former
    // window.
    if (!_list || _list->parentWidget() != host) {
        delete _list.data();
        _list = new QListWidget(host);
        _list->setObjectName(QStringLiteral("appUserLoginSuggestions"));
        // Never the focus: the caret stays in the field while the list is used.
        _list->setFocusPolicy(Qt::NoFocus);
        _list->viewport()->setFocusPolicy(Qt::NoFocus);
        _list->setSelectionMode(QAbstractItemView::SingleSelection);
        _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
            if (item)
                choose(item->text());
        });
    }
    // Remembered by text, because clear() drops the highlight and a new filter may shift the rows.
    const QString current = _list->currentItem() ? _list->currentItem()->text() : QString();
    _list->clear();
    _list->addItems(rows);
    const qsizetype keep = rows.indexOf(current);
    // With -1 nothing is highlighted, and Enter then takes the first row.
    _list->setCurrentRow(keep >= 0 ? int(keep) : -1);
    const int rowHeight = std::max(_list->sizeHintForRow(0), fontMetrics().height() + 8);
    const int frame = 2 * _list->frameWidth();
    // With rows of 24 pixels and a frame of 2 in total, 5 rows give 122; 10 rows would give 242
    // and are cut to 200, where the list scrolls.
    const int height = std::min(kMaxListHeight, int(rows.size()) * rowHeight + frame);
    // The list is placed in window coordinates, so the field's lower left corner is mapped to the
    // window.
    const QPoint below = mapTo(host, QPoint(0, this->height()));
    _list->setGeometry(below.x(), below.y(), width(), height);
    _list->show();
    _list->raise();
}

void AppUserLoginNameField::hideSuggestions()
{
    if (_list)
        _list->hide();
}

void AppUserLoginNameField::choose(const QString &login)
{
    setText(login);
    hideSuggestions();
}

void AppUserLoginNameField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Runs after the focus event is finished; showSuggestions() checks the focus again, so nothing
    // opens if it has moved on.
    QTimer::singleShot(0, this, [this] { showSuggestions(); });
}

void AppUserLoginNameField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    hideSuggestions();
}

void AppUserLoginNameField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // The list copies the field's width and position, so it is laid out anew.
    if (suggestionsShown())
        showSuggestions();
}

void AppUserLoginNameField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The base class does not see Enter, so this field emits finished() and not returnPressed().
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (suggestionsShown() && _list->count() > 0) {
            const QListWidgetItem *item = _list->currentItem() ? _list->currentItem() : _list->item(0);
            choose(item->text());
        }
        emit finished();
        return;
    }
    if (suggestionsShown() && (key == Qt::Key_Down || key == Qt::Key_Up)) {
        // The highlight stops at both ends. With 3 rows, Down goes from none to 0, then 1, 2 and
        // stays at 2; Up from none or 0 gives 0.
        const int count = _list->count();
        int row = _list->currentRow();
        if (key == Qt::Key_Down)
            row = row < 0 ? 0 : std::min(row + 1, count - 1);
        else
            row = row <= 0 ? 0 : row - 1;
        _list->setCurrentRow(row);
        return;
    }
    // Escape is taken only while the list is open; otherwise it reaches the base class.
    if (suggestionsShown() && key == Qt::Key_Escape) {
        hideSuggestions();
        return;
    }
    if (!suggestionsShown() && key == Qt::Key_Down) {
        showSuggestions();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
