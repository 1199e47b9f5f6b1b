#pragma once

#include "features/form_controls/presentation/form_controls_state.h"

#include <QWidget>

class FormControlsViewModel;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
template <typename T>
class OrvantaDropdownFormField;

// The filter bar above a controls list: kind and list-filter segments, the
// form and table drop-downs and, where wanted, the comment filter with
// "Искать везде". It shows a ready state and calls the view model.
class FormControlsFilterBar : public QWidget {
    Q_OBJECT
public:
    FormControlsFilterBar(FormControlsViewModel *viewModel, bool showCommentFilter, QWidget *parent = nullptr);

    void setState(const FormControlsReady &state, bool interactive);

    // For the screen's tests and for the eye: what the bar shows now.
    bool segmentsActive() const;
    bool formPickerEnabled() const;
    bool tablePickerEnabled() const;
    QString shownFormText() const;
    QString shownTableText() const;
    QButtonGroup *kindGroup() const { return _kinds; }
    QButtonGroup *filterGroup() const { return _filters; }
    QLineEdit *commentField() const { return _comment; }
    QCheckBox *everywhereBox() const { return _everywhere; }
    OrvantaDropdownFormField<qint64> *formPicker() const { return _form; }
    OrvantaDropdownFormField<qint64> *tablePicker() const { return _table; }

private:
    FormControlsViewModel *_viewModel;
    bool _showComment;
    QWidget *_segments;
    QButtonGroup *_kinds;
    QButtonGroup *_filters;
    OrvantaDropdownFormField<qint64> *_form;
    OrvantaDropdownFormField<qint64> *_table;
    QWidget *_commentRow = nullptr;
    QLineEdit *_comment = nullptr;
    QCheckBox *_everywhere = nullptr;
    QString _previousComment;
    bool _formEnabled = false;
    bool _tableEnabled = false;
    bool _active = true;
};
