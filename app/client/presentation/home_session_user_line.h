#pragma once

#include <QWidget>
#include <memory>

class AppContext;
class QHBoxLayout;
class QLabel;

// The logged-in user in small text: a person icon, the login, " · " and the
// link "сменить", which logs out and leads to the login screen. Empty while
// nobody is logged in and for the service manager of a database without users.
class HomeSessionUserLine : public QWidget {
    Q_OBJECT
public:
    explicit HomeSessionUserLine(std::shared_ptr<const AppContext> context, QWidget *parent = nullptr);

    QString loginText() const;
    void changeUser();

private:
    void refresh();
    void makeParts();

    std::shared_ptr<const AppContext> _context;
    QHBoxLayout *_row;
    QLabel *_icon = nullptr;
    QLabel *_login = nullptr;
    QLabel *_change = nullptr;
};
