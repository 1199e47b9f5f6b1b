#pragma once

#include "features/methodology_documents/data/methodology_conversion_service.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

enum class MethodologyConversionStatus { pending, inProgress, done, failed };

struct MethodologyConversionItem {
    QString sourcePath;
    QString fileName;
    MethodologyConversionStatus status = MethodologyConversionStatus::pending;
    std::optional<QString> outputPath;
    std::optional<QString> errorMessage;
    bool operator==(const MethodologyConversionItem &) const = default;
};

struct MethodologyConversionState {
    int year = 0;
    QList<MethodologyConversionItem> items;
    bool isRunning = false;

    int doneCount() const;
    int failedCount() const;
    double progress() const;
    // progress × 100, halves away from zero.
    int percent() const;
    bool operator==(const MethodologyConversionState &) const = default;
};

// The conversion screen's list of chosen files and their outcomes. The
// conversions of one run go one after another off the UI thread.
class MethodologyConversionViewModel : public QObject {
    Q_OBJECT
public:
    MethodologyConversionViewModel(std::shared_ptr<const MethodologyConversionService> service, int year,
                                   QObject *parent = nullptr);

    const MethodologyConversionState &state() const { return _state; }
    const MethodologyConversionService &service() const { return *_service; }

    void setSelectedFiles(const QStringList &paths);
    void removeItem(int index);
    void clear();
    // Converts the items not yet done; nothing while a run goes on or with no items.
    void runConversion();

signals:
    void stateChanged();

private:
    void publish(MethodologyConversionState next);
    void convertFrom(int index);
    void finish();

    std::shared_ptr<const MethodologyConversionService> _service;
    MethodologyConversionState _state;
};
