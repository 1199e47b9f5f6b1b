/*
 * Holds the state of one fill drag between start and its end or cancel, and reports progress
 * through three callbacks, each of which may be empty.
 */
#pragma once

#include "worksheet_view/interaction/worksheet_hit_tester.h"

#include <functional>

namespace worksheet {

// Vertical extends the source over rows, horizontal over columns.
enum class FillAxis { vertical, horizontal };

// Dragging the fill handle: chooses the fill direction once per drag and
// reports the preview; the release completes or cancels the fill.
class FillDragHandler {
public:
    FillDragHandler(const WorksheetHitTester *hitTester, std::function<void(const CellRange &)> onFillPreview,
                    std::function<void(const CellRange &, CellCoordinate)> onFillComplete, std::function<void()> onFillCancel)
        : _hitTester(hitTester), _onPreview(std::move(onFillPreview)), _onComplete(std::move(onFillComplete)),
          _onCancel(std::move(onFillCancel))
    {
    }

    bool isActive() const { return _active; }
    const std::optional<CellRange> &sourceRange() const { return _source; }
    const std::optional<CellCoordinate> &targetCell() const { return _target; }
    const std::optional<FillAxis> &axis() const { return _axis; }

    void start(const CellRange &selected, QPointF position);
    void update(QPointF position, QPointF scroll, double zoom);
    void end();
    void cancel();
    void reset();

private:
    // Not owned, and used without a null check on each update of a running drag.
    const WorksheetHitTester *_hitTester;
    std::function<void(const CellRange &)> _onPreview;
    std::function<void(const CellRange &, CellCoordinate)> _onComplete;
    std::function<void()> _onCancel;
    bool _active = false;
    // Set for the length of a drag; updates without it are ignored.
    std::optional<CellRange> _source;
    std::optional<CellCoordinate> _target;
    // Chosen when a drag of several cells first leaves the source, then kept until reset; stays
    // empty for a single-cell source.
    std::optional<FillAxis> _axis;
    // Where the drag began, needed only to settle a diagonal exit.
    std::optional<QPointF> _startPosition;
};

} // namespace worksheet
