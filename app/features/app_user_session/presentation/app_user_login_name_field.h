#pragma once

#include <QLineEdit>
#include <QStringList>

class QCompleter;
class QStringListModel;

// The login field "Имя (логин)": while it has the focus it offers the recent
// logins that contain its text (all of them while it is blank) in a list of
// at most 200 pixels under it. Enter puts the highlighted suggestion (the
// first unless the arrow keys moved it) into the field, then asks for the
// focus to move on (finished()).
class AppUserLoginNameField : public QLineEdit {
    Q_OBJECT
public:
    explicit AppUserLoginNameField(QWidget *parent = nullptr);

    void setRecentLogins(const QStringList &logins);
    const QStringList &recentLogins() const { return _logins; }
    // The suggestions for the current text, in stored order.
    QStringList suggestions() const;
    bool suggestionsShown() const;
    bool hasArrowMark() const;

signals:
    void finished();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showSuggestions();

    QStringList _logins;
    QCompleter *_completer;
    QStringListModel *_model;
    QAction *_arrow;
};
