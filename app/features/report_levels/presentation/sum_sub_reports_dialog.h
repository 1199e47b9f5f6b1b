#pragma once

#include "features/report_levels/data/sub_report.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ReportLevelsViewModel;

// Sums the figures of the ticked levels into the chosen target level.
class SumSubReportsDialog : public QDialog {
    Q_OBJECT
public:
    // levels: reads the levels and sums; it outlives the dialog.
    explicit SumSubReportsDialog(const ReportLevelsViewModel &levels, QWidget *parent = nullptr);

    // Asked before the summing runs; answers yes to go on. The default asks
    // with a message box.
    std::function<bool(QWidget *, const QString &text)> confirm;

    void toggleSource(qint64 id, bool ticked);
    void chooseTarget(qint64 id);
    void run();

    const QList<SubReport> &levels() const { return _levels; }
    const QList<qint64> &sources() const { return _sources; }
    std::optional<qint64> target() const { return _target; }
    bool loading() const { return _loading; }
    bool running() const { return _running; }
    QPushButton *runButton() const { return _run; }
    QLabel *noTargetLabel() const { return _noTarget; }
    QComboBox *targetBox() const { return _targetBox; }

signals:
    void levelsLoaded();
    void runFinished(bool ok);

private:
    void rebuild();
    void refreshControls();
    QList<SubReport> candidates() const;

    const ReportLevelsViewModel &_levelsViewModel;
    QList<SubReport> _levels;
    QList<qint64> _sources;
    std::optional<qint64> _target;
    std::optional<QString> _error;
    bool _loading = true;
    bool _running = false;

    QVBoxLayout *_body;
    QWidget *_content = nullptr;
    QList<QCheckBox *> _checks;
    QComboBox *_targetBox = nullptr;
    QLabel *_noTarget = nullptr;
    QPushButton *_run = nullptr;
    QPushButton *_cancel = nullptr;
};

void showSumSubReportsDialog(QWidget *parent, const ReportLevelsViewModel &levels);
