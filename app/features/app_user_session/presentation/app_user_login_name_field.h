#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>

#include <QListWidget>

// The login field "Имя (логин)": while it has the focus it offers the recent
// logins that contain its text (all of them while it is blank) in a list of
// at most 200 pixels under it. Enter puts the highlighted suggestion (the
// first unless the arrow keys moved it) into the field, then asks for the
// focus to move on (finished()).
//
// The list is a plain child of the window laid over the form, not a popup:
// a popup grabs the mouse and the keyboard, so a click on the password field
// only closed it and the password went on into this field, in clear.
class AppUserLoginNameField : public QLineEdit {
    Q_OBJECT
public:
    explicit AppUserLoginNameField(QWidget *parent = nullptr);
    ~AppUserLoginNameField() override;

    void setRecentLogins(const QStringList &logins);
    const QStringList &recentLogins() const { return _logins; }
    // The suggestions for the current text, in stored order.
    QStringList suggestions() const;
    bool suggestionsShown() const;
    bool hasArrowMark() const;
    // The list while it exists (for tests and the screen's layout).
    QListWidget *suggestionList() const { return _list; }

signals:
    void finished();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSuggestions();
    void hideSuggestions();
    void choose(const QString &login);

    QStringList _logins;
    QPointer<QListWidget> _list;
    QAction *_arrow;
};
