#pragma once

#include "shared/services/formula/formula_decoder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the decode panel shows.
struct FormulaDecodeViewState {
    QString referenceText;
    QString normalizedReferenceText;
    QString decodeText;
    std::optional<QString> error;
    bool operator==(const FormulaDecodeViewState &) const = default;
};

// One decodable field. The controller is the field's editor (QLineEdit,
// QPlainTextEdit or QTextEdit): its text and its cursor are read.
struct FormulaDecodeFieldConfig {
    QPointer<QObject> controller;
    FormulaDecodeControlKind controlKind = FormulaDecodeControlKind::direct;
    std::optional<QString> defaultFormName;
    std::optional<QString> defaultTableName;
    // Turns the extracted text into the text to decode; none decodes it unchanged.
    std::function<std::optional<QString>(const QString &)> prepareReference;
};

// Watches the formula fields of a screen and decodes the reference at the
// cursor of the active one. Every change sends a request; only the answer
// to the newest request reaches the state.
class FormulaDecodeBinder : public QObject {
    Q_OBJECT
public:
    explicit FormulaDecodeBinder(std::shared_ptr<FormulaDecoder> decoder, QObject *parent = nullptr);
    ~FormulaDecodeBinder() override;

    void registerField(const QString &name, FormulaDecodeFieldConfig config);
    void activateField(const QString &name);
    void decodeActive();
    void dispose();

    const FormulaDecodeViewState &state() const { return _state; }
    std::optional<QString> activeField() const { return _active; }
    quint64 requestCounter() const { return _counter; }
    QStringList fieldNames() const;

    // Text and cursor of an editor (the moving end of its selection).
    static bool readEditor(QObject *editor, QString &text, int &cursor);

signals:
    void stateChanged();

private:
    void listen(QObject *controller);
    void unlisten(QObject *controller);
    void setState(const FormulaDecodeViewState &state);

    std::shared_ptr<FormulaDecoder> _decoder;
    QList<std::pair<QString, FormulaDecodeFieldConfig>> _fields;
    FormulaDecodeViewState _state;
    std::optional<QString> _active;
    quint64 _counter = 0;
    // The request count when the panel was last cleared: older answers are dropped.
    quint64 _clearedAt = 0;
    bool _disposed = false;
};
