/*
 * Builds a complete grid view over a sparse store and turns it into an image that tests can probe
 * by pixel. A test changes the store or a controller, calls render, which first lets pending
 * notices run, and then searches the result with the colour helpers. Tests that read view state
 * instead of pixels can call settle themselves after writing to the store.
 */
#pragma once

#include "worksheet_view/view/worksheet.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <memory>

namespace worksheet::test {

// One grid view over a small store, with its controllers, sized for pixel
// probes (headers 50 × 24, rows 24, columns 100).
struct GridFixture {
    explicit GridFixture(int rows = 20, int columns = 8, WorksheetOptions extra = WorksheetOptions(), QSize size = QSize(460, 300))
        : data(std::make_unique<SparseWorksheetData>(rows, columns)), controller(&undo)
    {
        // The counts in the passed options are overwritten, so the view and the store agree on the
        // grid size.
        extra.rowCount = rows;
        extra.columnCount = columns;
        view = std::make_unique<Worksheet>(data.get(), &controller, &edit, extra);
        view->resize(size);
    }

    // Store notices are delivered on the event loop; the view coalesces them
    // in a further turn.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QImage render()
    {
        settle();
        QImage image(view->size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels. Anything left unpainted stays transparent black,
        // which hasInk counts as ink.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view->paintGrid(painter, QSizeF(view->size()));
        painter.end();
        if (qEnvironmentVariableIsSet("ORV_GRID_TEST_DUMP"))
            image.save(QStringLiteral("/tmp/grid_%1.png").arg(++dumpCounter()));
        return image;
    }

    // One counter serves every fixture in the process, so later dumps get new numbers instead of
    // overwriting earlier ones.
    static int &dumpCounter()
    {
        static int counter = 0;
        return counter;
    }

    // Members are destroyed in reverse order, so the view goes first, while the store and
    // controllers it points to still exist. The undo manager must likewise stay ahead of the
    // controller that receives its address.
    std::unique_ptr<SparseWorksheetData> data;
    UndoManager undo;
    WorksheetController controller;
    EditController edit;
    std::unique_ptr<Worksheet> view;
};

inline QRgb pixel(const QImage &image, int x, int y) { return image.pixel(x, y) | 0xFF000000u; }

// Compares each colour channel on its own and ignores alpha.
inline bool near(QRgb a, QRgb b, int tolerance = 8)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Any pixel of the rectangle that is far from white.
inline bool hasInk(const QImage &image, const QRect &rect)
{
    // QRect's bottom and right are inclusive, hence the <= bounds. The rectangle must lie inside
    // the image. Strong colours count as ink too: pure red has a grey value of 87.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                return true;
    return false;
}

inline bool hasColor(const QImage &image, const QRect &rect, QRgb color, int tolerance = 40)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (near(pixel(image, x, y), color, tolerance))
                return true;
    return false;
}

} // namespace worksheet::test
