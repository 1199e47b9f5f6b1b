#pragma once

#include "features/medical_types/presentation/medical_types_state.h"

#include "shared/app/repository_builder.h"

#include <QObject>

#include <memory>

class MedicalTypesRepository;
class SerialExecutor;

// The state of the institution types screen. Store calls run on the year
// pair's serial executor; states are published on the UI thread. A failed
// change leaves the last state and reports its text through operationFailed.
class MedicalTypesViewModel : public QObject {
    Q_OBJECT
public:
    // Stores are built inside each piece of work, on the pair open then.
    MedicalTypesViewModel(RepositoryBuilder<MedicalTypesRepository> repositories,
                          std::shared_ptr<SerialExecutor> executor, QObject *parent = nullptr);
    ~MedicalTypesViewModel() override;

    const MedicalTypesState &state() const { return _state; }
    const MedicalTypesReady *ready() const { return std::get_if<MedicalTypesReady>(&_state); }

    void load();
    void selectType(qint64 typeId);
    void toggleFormLinkForSelectedType(qint64 formId, bool linked);
    void setInheritFormsFromParent(qint64 typeId, bool inherit);
    void addRoot(const QString &name);
    void addChild(const MedicalTypeRecord &parent, const QString &name);
    void addSibling(const MedicalTypeRecord &record, const QString &name);
    // Trimmed; blanks change nothing.
    void rename(qint64 typeId, const QString &name);
    void deleteType(qint64 typeId);

signals:
    void stateChanged();
    void operationFailed(const QString &message);

private:
    void publish(MedicalTypesState state);
    // Runs one change on the executor, then reloads; a failure is reported.
    void changeThenLoad(std::function<void(MedicalTypesRepository &)> change);

    RepositoryBuilder<MedicalTypesRepository> _repositories;
    std::shared_ptr<SerialExecutor> _executor;
    MedicalTypesState _state;
    quint64 _serial = 0;
};
