// A window that shows the grid view over the demonstration table: frozen
// header rows and side columns, scrolling, zoom from 0.1 to 4.0 and editing.
// Not a screen of the program.

#include "demo_table.h"

#include "worksheet_view/view/worksheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSlider>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    using namespace worksheet;
    // The data, undo manager, controller and edit controller are declared before the window.
    // Locals are destroyed in reverse order, so the grid, which is given plain pointers to them,
    // goes first.
    std::unique_ptr<SparseWorksheetData> data = worksheet_demo::buildDemoTable();
    UndoManager undo;
    WorksheetController controller(&undo);
    EditController edit;
    WorksheetOptions options;
    options.rowCount = worksheet_demo::kRows;
    options.columnCount = worksheet_demo::kColumns;
    options.customColumnWidths = worksheet_demo::demoColumnWidths();
    options.customRowHeights = worksheet_demo::demoRowHeights();
    // Freezes exactly the header rows and side columns that buildDemoTable fills.
    options.freezeConfig = FreezeConfig{worksheet_demo::kHeaderRows, worksheet_demo::kSideColumns};

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Сетка — демонстрация"));
    auto *central = new QWidget(&window);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget(central);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    auto *slider = new QSlider(Qt::Horizontal, bar);
    // The slider works in whole percent, so 10 to 400 stands for zoom 0.1 to 4.0. Its start value
    // is set before the signal is connected and so does not call setZoom.
    slider->setRange(10, 400);
    slider->setValue(100);
    slider->setFixedWidth(240);
    auto *zoomLabel = new QLabel(QStringLiteral("Масштаб: 100 %"), bar);
    auto *cellLabel = new QLabel(bar);
    barLayout->addWidget(zoomLabel);
    barLayout->addWidget(slider);
    barLayout->addSpacing(24);
    barLayout->addWidget(cellLabel, 1);
    layout->addWidget(bar);
    auto *grid = new Worksheet(data.get(), &controller, &edit, options, central);
    layout->addWidget(grid, 1);
    window.setCentralWidget(central);

    QObject::connect(slider, &QSlider::valueChanged, &controller, [&](int value) { controller.setZoom(value / 100.0); });
    // The label and slider follow the controller, so a zoom that did not come from the slider is
    // shown as well.
    QObject::connect(&controller, &WorksheetController::changed, &window, [&] {
        const int percent = controller.zoomController()->percentage();
        zoomLabel->setText(QStringLiteral("Масштаб: %1 %").arg(percent));
        if (slider->value() != percent) {
            // Without the blocker, moving the slider here would emit valueChanged and set the zoom
            // again from a whole percent, losing any finer value.
            const QSignalBlocker blocker(slider);
            slider->setValue(percent);
        }
        // A single cell is shown by its own notation, a larger range as its two corners joined by
        // a colon. With no selection the last text stays.
        if (const auto range = controller.selectedRange())
            cellLabel->setText(range->cellCount() == 1 ? range->topLeft().toNotation()
                                                       : range->topLeft().toNotation() + u':' + range->bottomRight().toNotation());
    });

    // --zoom=0.25, --select=R,C and --type=TEXT (typed into the selected
    // cell, the edit left open) for screenshots.
    QString typed;
    // Runs after the connections are made, so the labels can follow these changes. Arguments that
    // match no prefix are ignored.
    for (const QString &argument : app.arguments()) {
        if (argument.startsWith(QLatin1String("--zoom=")))
            controller.setZoom(argument.mid(7).toDouble());
        if (argument.startsWith(QLatin1String("--select="))) {
            // Row and column count from 0 and include the headers: --select=5,2 picks the first
            // number of the table. Anything but two parts is ignored.
            const QStringList parts = argument.mid(9).split(u',');
            if (parts.size() == 2)
                controller.selectCell(CellCoordinate(parts[0].toInt(), parts[1].toInt()));
        }
        if (argument.startsWith(QLatin1String("--type=")))
            typed = argument.mid(7);
    }
    window.resize(1280, 720);
    window.show();
    grid->setFocus();
    // Typing waits until the window is shown and the grid has been given focus, and is skipped
    // when there is no focus cell. The editor asks for focus last, so the grid's own request does
    // not take it away.
    if (!typed.isEmpty() && controller.focusCell()) {
        grid->startIntegratedEdit(*controller.focusCell(), EditTrigger::typing, typed);
        edit.requestEditorFocus();
    }
    return app.exec();
}
