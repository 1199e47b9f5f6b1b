#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class AppContext;
class DatabaseDropdown;
class HomeSessionUserLine;
class HomeVersionCorner;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ReportLevelDropdown;
class ReportYearSelector;

// "/": where the user works (storage, report year, report level), the
// entries into every screen the user may open, the logged-in user and the
// version corner. It holds no data: choices go to the session operations,
// entries push their paths. Ctrl+Alt+G opens the admin-mode dialog, also
// while screens pushed from here cover it.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit HomeScreen(std::shared_ptr<const AppContext> context, QWidget *parent = nullptr);
    ~HomeScreen() override;

    // The texts of the entries shown, in their order.
    QStringList entryTexts() const;
    // Clicks the entry with that text; false when it is not shown.
    bool tapEntry(const QString &text);
    QStringList sectionTitles() const;
    void toggleSettings();
    void toggleAdmin();

    DatabaseDropdown *databaseDropdown() const { return _databases; }
    ReportYearSelector *yearSelector() const { return _years; }
    ReportLevelDropdown *levelDropdown() const { return _levels; }
    HomeVersionCorner *versionCorner() const { return _version; }
    HomeSessionUserLine *userLine() const { return _userLine; }
    QToolButton *attachButton() const { return _attach; }
    QToolButton *levelsButton() const { return _manageLevels; }
    int levelListVersion() const { return _levelListVersion; }
    int versionCheckVersion() const { return _versionCheckVersion; }

    // Whether a key event is the admin-mode shortcut (Ctrl and Alt held, G
    // pressed down).
    static bool isAdminModeShortcut(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void rebuildEntries();
    void open(const QString &path);
    void openAndReturn(const QString &path, int *counter);
    void attachStorage();
    void placeCorner();

    std::shared_ptr<const AppContext> _context;
    bool _settingsExpanded = false;
    bool _adminExpanded = false;
    int _levelListVersion = 0;
    int _versionCheckVersion = 0;

    QScrollArea *_scroll;
    QWidget *_content;
    DatabaseDropdown *_databases;
    QToolButton *_attach;
    QLabel *_databasesNone;
    ReportYearSelector *_years;
    QLabel *_yearsNone;
    ReportLevelDropdown *_levels;
    QLabel *_levelsNone;
    QToolButton *_manageLevels;
    QVBoxLayout *_entries;
    QWidget *_entriesHost = nullptr;
    QWidget *_corner;
    HomeSessionUserLine *_userLine;
    HomeVersionCorner *_version;
};
