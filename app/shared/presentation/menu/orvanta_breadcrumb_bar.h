#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class OrvantaRouter;
class QLabel;
class QToolButton;
class QHBoxLayout;

// The bar at the top of a feature screen: back button, "Главная" › title,
// and trailing views. It publishes its location for the window title while
// it is shown and withdraws it when it goes.
class OrvantaBreadcrumbBar : public QWidget {
    Q_OBJECT
public:
    explicit OrvantaBreadcrumbBar(QWidget *parent = nullptr);
    ~OrvantaBreadcrumbBar() override;

    void setTitle(const QString &title);
    void setWindowLocation(const std::optional<QString> &location);
    void setOnHome(std::function<void()> onHome);
    void setOnBack(std::function<void()> onBack);
    // The usual pair for a screen of the route table: "Главная" goes to "/",
    // back pops the screen or, when it is the first page, goes to "/". The
    // router is asked for at each press (none: nothing happens).
    void navigateWithRouter(std::function<OrvantaRouter *()> router);
    void addTrailing(QWidget *view);

    // The location the bar publishes: the trimmed window location, else the
    // title; none when both are blank.
    std::optional<QString> publishedLocation() const;

    QToolButton *backButton() const { return _back; }
    QToolButton *homeCrumb() const { return _home; }
    QLabel *titleCrumb() const { return _titleLabel; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void publish();

    QString _title;
    std::optional<QString> _location;
    std::function<void()> _onHome;
    std::function<void()> _onBack;
    bool _shownOnce = false;
    std::optional<QString> _registered;
    QToolButton *_back;
    QToolButton *_home;
    QLabel *_titleLabel;
    QHBoxLayout *_trailing;
};
