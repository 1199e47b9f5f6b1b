#pragma once

#include "features/methodology_documents/presentation/methodology_conversion_view_model.h"

#include <QWidget>

#include <functional>
#include <memory>

class AppContext;
class OrvantaBreadcrumbBar;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

// "Методички → Markdown": choose .docx and .txt methodologies, convert them
// one after another into the report year's Markdown folder and see each
// file's outcome.
class MethodologyConversionScreen : public QWidget {
    Q_OBJECT
public:
    // The file chooser (several files); tests give their own.
    using PickFiles = std::function<QStringList(QWidget *parent)>;
    // Opens a folder in the desktop's file manager; false when nothing opened.
    using OpenFolder = std::function<bool(const QString &folder)>;

    MethodologyConversionScreen(std::shared_ptr<const AppContext> context,
                                std::shared_ptr<MethodologyConversionViewModel> viewModel, QWidget *parent = nullptr);

    void setPickFiles(PickFiles pick) { _pickFiles = std::move(pick); }
    void setOpenFolder(OpenFolder open) { _openFolder = std::move(open); }

    MethodologyConversionViewModel &viewModel() const { return *_viewModel; }
    QPushButton *pickButton() const { return _pick; }
    QPushButton *convertButton() const { return _convert; }
    QPushButton *clearButton() const { return _clear; }
    QPushButton *openFolderButton() const { return _openFolderButton; }
    QLabel *progressText() const { return _progressText; }
    QListWidget *fileList() const { return _list; }
    QLabel *emptyHint() const { return _emptyHint; }

    void pickFiles();
    void openFolder();

private:
    void render();

    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<MethodologyConversionViewModel> _viewModel;
    PickFiles _pickFiles;
    OpenFolder _openFolder;

    OrvantaBreadcrumbBar *_breadcrumb = nullptr;
    QPushButton *_pick = nullptr;
    QPushButton *_convert = nullptr;
    QPushButton *_clear = nullptr;
    QPushButton *_openFolderButton = nullptr;
    QLabel *_progressText = nullptr;
    QProgressBar *_progress = nullptr;
    QListWidget *_list = nullptr;
    QLabel *_emptyHint = nullptr;
};
