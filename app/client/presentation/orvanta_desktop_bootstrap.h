#pragma once

#include "client/desktop_preparation.h"
#include "client/presentation/orvanta_local_startup.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class OrvantaDesktopRoot;
class QVBoxLayout;

// The first view of the desktop program: prepares the process off the UI
// thread, then hands over to OrvantaDesktopRoot, or shows why it could not.
class OrvantaDesktopBootstrap : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The executable's directory when not given.
        std::optional<QString> applicationRoot;
        LocalStartupEnvironment localEnvironment;
    };

    explicit OrvantaDesktopBootstrap(Options options = {}, QWidget *parent = nullptr);

    const std::optional<QString> &failureText() const { return _failureText; }
    const std::optional<DesktopPreparationResult> &prepared() const { return _prepared; }
    OrvantaDesktopRoot *desktopRoot() const { return _root; }

signals:
    // Preparation ended, either way.
    void preparationFinished();

private:
    void prepare();
    void setContent(QWidget *content);

    Options _options;
    bool _started = false;
    std::optional<DesktopPreparationResult> _prepared;
    std::optional<QString> _failureText;
    QVBoxLayout *_layout;
    QPointer<QWidget> _content;
    OrvantaDesktopRoot *_root = nullptr;
};
