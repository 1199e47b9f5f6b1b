#pragma once

#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <functional>

class QLabel;
#include <QMenu>
class QSlider;

namespace worksheet {
class WorksheetController;
}

// A small square button of the zoom row: its glyph is drawn in the normal
// text colour while enabled and in the disabled colour otherwise; a click
// on a disabled one does nothing.
class FormTableZoomIconButton : public QToolButton {
    Q_OBJECT
public:
    enum class Glyph { minus, plus };
    FormTableZoomIconButton(Glyph glyph, const QString &tooltip, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshIcon();
    Glyph _glyph;
};

// The zoom row of the table fill screen: "−", a slider, "+" and the
// percentage, which opens a menu of preset factors. It keeps no state of
// its own and shows what the grid's controller holds.
class FormTableWorksheetZoomControl : public QWidget {
    Q_OBJECT
public:
    explicit FormTableWorksheetZoomControl(worksheet::WorksheetController *controller, QWidget *parent = nullptr);

    // The slider runs on a log scale in both halves: the left half from
    // 0.1 to 1.0, the right half from 1.0 to 4.0, position 0.5 is 1.0.
    static double sliderToZoom(double position);
    static double zoomToSlider(double zoom);
    static const QList<double> &presets();
    // Steps of the slider widget over 0..1.
    static constexpr int kSliderSteps = 1000;

    QToolButton *zoomOutButton() const { return _minus; }
    QToolButton *zoomInButton() const { return _plus; }
    QSlider *slider() const { return _slider; }
    QLabel *percentageLabel() const { return _label; }
    // The preset menu while it is open (none otherwise).
    QMenu *presetMenu() const { return _menu; }
    // Opens the preset menu over the percentage label.
    void pickPreset();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<worksheet::WorksheetController> _controller;
    FormTableZoomIconButton *_minus = nullptr;
    FormTableZoomIconButton *_plus = nullptr;
    QSlider *_slider = nullptr;
    QLabel *_label = nullptr;
    QPointer<QMenu> _menu;
    bool _syncing = false;
};
