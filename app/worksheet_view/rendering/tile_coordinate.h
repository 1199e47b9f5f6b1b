#pragma once

#include <QHashFunctions>
#include <QList>
#include <QRectF>
#include <QString>
#include <cmath>

namespace worksheet {

// One square of the content plane: tile (row, col) covers content x in
// [col × width, col × width + width) and y likewise.
struct TileCoordinate {
    int row = 0;
    int col = 0;

    QRectF pixelBounds(double tileWidth, double tileHeight) const
    {
        return QRectF(col * tileWidth, row * tileHeight, tileWidth, tileHeight);
    }
    static TileCoordinate fromPixelPosition(double x, double y, double tileWidth, double tileHeight)
    {
        return TileCoordinate{std::max(0, int(std::floor(y / tileHeight))), std::max(0, int(std::floor(x / tileWidth)))};
    }
    // Rows in the outer loop, columns in the inner one, both ascending.
    static QList<TileCoordinate> getTilesInRange(const QRectF &rect, double tileWidth, double tileHeight)
    {
        const TileCoordinate first = fromPixelPosition(rect.left(), rect.top(), tileWidth, tileHeight);
        const TileCoordinate last = fromPixelPosition(rect.right() - 0.001, rect.bottom() - 0.001, tileWidth, tileHeight);
        QList<TileCoordinate> tiles;
        tiles.reserve(qsizetype(last.row - first.row + 1) * (last.col - first.col + 1));
        for (int row = first.row; row <= last.row; ++row)
            for (int col = first.col; col <= last.col; ++col)
                tiles.append(TileCoordinate{row, col});
        return tiles;
    }

    bool operator==(const TileCoordinate &other) const = default;
    QString toString() const { return QStringLiteral("TileCoordinate(row: %1, col: %2)").arg(row).arg(col); }
};

inline size_t qHash(const TileCoordinate &c, size_t seed = 0) noexcept { return qHashMulti(seed, c.row, c.col); }

} // namespace worksheet
