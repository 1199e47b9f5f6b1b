#pragma once

#include "features/updates/data/local_update_archive_inspector.h"
#include "features/updates/presentation/app_update_view_model.h"

#include <QWidget>

#include <functional>
#include <memory>

class AppContext;
class OrvantaBreadcrumbBar;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The update screen: the installed program build and year pack with what
// the update server offers, the buttons that install them or a local
// archive, and the screen log. Rebuilt from every state of its view model.
class AppUpdateScreen : public QWidget {
    Q_OBJECT
public:
    // The archive chooser (a file dialog; tests give their own). Empty
    // answer: nothing chosen.
    using PickZip = std::function<QString(QWidget *parent)>;
    // The confirmation of an inspected archive (true: install).
    using ConfirmArchive = std::function<bool(QWidget *parent, const LocalUpdateArchiveInspection &)>;

    AppUpdateScreen(std::shared_ptr<const AppContext> context, std::shared_ptr<AppUpdateViewModel> viewModel,
                    QString yearDirectory, QWidget *parent = nullptr);
    ~AppUpdateScreen() override;

    void setPickZip(PickZip pick) { _pickZip = std::move(pick); }
    void setConfirmArchive(ConfirmArchive confirm) { _confirmArchive = std::move(confirm); }

    AppUpdateViewModel &viewModel() const { return *_viewModel; }
    QPushButton *programButton() const { return _programButton; }
    QPushButton *yearButton() const { return _yearButton; }
    QPushButton *archiveButton() const { return _archiveButton; }
    QLabel *serverNotice() const { return _serverNotice; }
    QLabel *programCaption() const { return _programCaption; }
    QLabel *programHint() const { return _programHint; }
    QLabel *yearCaption() const { return _yearCaption; }
    QListWidget *logPanel() const { return _log; }
    QProgressBar *progress() const { return _progress; }

    // The archive choice: pick, inspect, confirm, install.
    void pickLocalZip();

    // The text lines of the year-pack caption.
    static QStringList yearPackLines(int year, const QString &installed, const std::optional<QString> &controls,
                                     const std::optional<QString> &indicators, const FormVersionList &forms);
    // A log line as shown: "**x**" (longer than four characters) in bold, without the asterisks.
    static bool isBoldLine(const QString &line);

private:
    void render();
    QWidget *sectionTitle(const QString &title, const QString &path);

    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<AppUpdateViewModel> _viewModel;
    QString _yearDirectory;
    PickZip _pickZip;
    ConfirmArchive _confirmArchive;
    QStringList _shownLog;

    OrvantaBreadcrumbBar *_breadcrumb = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_serverNotice = nullptr;
    QLabel *_programCaption = nullptr;
    QLabel *_programHint = nullptr;
    QPushButton *_programButton = nullptr;
    QLabel *_yearCaption = nullptr;
    QPushButton *_yearButton = nullptr;
    QPushButton *_archiveButton = nullptr;
    QListWidget *_log = nullptr;
};

// The dialogs of the update road. Each answers false when closed any other
// way than by its accepting button.
namespace app_update_dialogs {
bool confirmLocalArchive(QWidget *parent, const LocalUpdateArchiveInspection &inspection);
bool confirmFormDataRisk(QWidget *parent, const YearPackFormRiskSummary &summary);
void showRejectedControls(QWidget *parent, int inserted, int rejected, const std::optional<QString> &reportPath);
QString rejectedControlsText(int inserted, int rejected, const std::optional<QString> &reportPath);
} // namespace app_update_dialogs
