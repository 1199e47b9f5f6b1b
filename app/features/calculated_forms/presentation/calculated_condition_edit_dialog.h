#pragma once

#include "features/calculated_forms/domain/calculated_formula_targets.h"
#include "features/calculated_forms/presentation/calculated_condition_edit_view_model.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class FormulaDecodeBinder;
class FormulaDecodePanel;
class FormulaDecoder;
class OrvantaTreeView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
template <typename T> class OrvantaCompactRadioColumn;

// What the dialog works through: its view model (the stores' work), and the
// formula decoder of the current mode (none: no decoding).
struct CalculatedConditionDialogServices {
    std::shared_ptr<CalculatedConditionEditViewModel> viewModel;
    std::shared_ptr<FormulaDecoder> decoder;
};

// Shows, creates, changes and deletes the one calculation condition of a
// calculated table at (row index, column index). Accepted after a save or a
// delete; rejected on "Отмена" or Escape. The store's reads run after the
// first frame; every button stays disabled until they succeed, so a failed
// read never lets the defaults overwrite a stored condition.
class CalculatedConditionEditDialog : public QDialog {
    Q_OBJECT
public:
    CalculatedConditionEditDialog(CalculatedConditionDialogServices services, qint64 tableId, qint64 rowIndex,
                                  qint64 columnIndex, CalculatedFormulaTarget target, QWidget *parent = nullptr);
    ~CalculatedConditionEditDialog() override;

    qint64 tableId() const { return _tableId; }
    qint64 rowIndex() const { return _rowIndex; }
    qint64 columnIndex() const { return _columnIndex; }
    CalculatedFormulaTarget target() const { return _target; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &loadError() const { return _loadError; }
    bool isStored() const { return _stored; }
    const calculated_formula::ConditionForm &form() const { return _form; }

    QCheckBox *allTypesBox() const { return _allTypes; }
    OrvantaTreeView *typeTree() const { return _tree; }
    OrvantaCompactRadioColumn<CalculatedAggregationType> *calcTypeColumn() const { return _calcType; }
    QLineEdit *formulaField() const { return _formula; }
    QPlainTextEdit *conditionField() const { return _condition; }
    QLineEdit *koeffField() const { return _koeff; }
    QCheckBox *averageBox() const { return _average; }
    QCheckBox *countryBox() const { return _country; }
    QPushButton *okButton() const { return _ok; }
    QPushButton *cancelButton() const { return _cancel; }
    QPushButton *deleteButton() const { return _delete; }
    FormulaDecodeBinder *decodeBinder() const { return _binder; }
    FormulaDecodePanel *decodePanel() const { return _decodePanel; }
    QLabel *errorLabel() const { return _error; }

    // The question before a delete (tests answer it themselves).
    using ConfirmDelete = std::function<bool(QWidget *parent)>;
    void setConfirmDelete(ConfirmDelete confirm) { _confirmDelete = std::move(confirm); }

    void save();
    void remove();

    static QString treeKey(qint64 typeId);

signals:
    // The reads ended (with or without an error).
    void loadFinished();
    // A save or delete failed; the dialog stays open.
    void writeFailed(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    void load();
    void refresh();
    void refreshTree();
    void refreshButtons();
    void registerDecodeFields();
    void onLoaded(const CalculatedConditionEditData &data);
    void onLoadFailed(const QString &message);
    void onWriteFailed(const QString &message);

    CalculatedConditionDialogServices _services;
    qint64 _tableId;
    qint64 _rowIndex;
    qint64 _columnIndex;
    CalculatedFormulaTarget _target;

    bool _loading = true;
    bool _loadStarted = false;
    bool _writing = false;
    // The failure text of the write under way: a save's or a delete's.
    QString _writeFailurePrefix;
    std::optional<QString> _loadError;
    QList<MedicalTypeNodeForEntry> _types;
    calculated_formula::ConditionForm _form;
    bool _stored = false;
    std::optional<QString> _formName;
    std::optional<QString> _tableName;
    ConfirmDelete _confirmDelete;

    QStackedWidget *_pages = nullptr;
    QLabel *_error = nullptr;
    QCheckBox *_allTypes = nullptr;
    OrvantaTreeView *_tree = nullptr;
    OrvantaCompactRadioColumn<CalculatedAggregationType> *_calcType = nullptr;
    QWidget *_formulaBox = nullptr;
    QLineEdit *_formula = nullptr;
    QPlainTextEdit *_condition = nullptr;
    QLineEdit *_koeff = nullptr;
    QCheckBox *_average = nullptr;
    QCheckBox *_country = nullptr;
    FormulaDecodeBinder *_binder = nullptr;
    FormulaDecodePanel *_decodePanel = nullptr;
    QPushButton *_delete = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_ok = nullptr;
};
