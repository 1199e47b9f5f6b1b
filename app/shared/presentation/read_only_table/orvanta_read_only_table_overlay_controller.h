#pragma once

#include "shared/presentation/read_only_table/orvanta_read_only_table.h"
#include "shared/presentation/read_only_table/overlay_geometry.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

#include "shared/presentation/tool_window/orvanta_tool_window.h"

// Shows a read-only table in a floating panel over the current screen: the
// panel waits for the computation, shows its table (or its error), can be
// moved, resized, collapsed and maximised, and prints the table to Word or
// Excel from its "Печать" menu. Only the newest computation's result is
// taken.
class OrvantaReadOnlyTableOverlayController : public QObject {
    Q_OBJECT
public:
    using PendingData = QFuture<std::optional<OrvantaReadOnlyTableData>>;
    // Save dialog: (title, proposed file name, extension without dot) → path.
    using SavePathPicker = std::function<std::optional<QString>(const QString &, const QString &, const QString &)>;
    using NoticeSink = std::function<void(QWidget *view, const QString &text)>;

    explicit OrvantaReadOnlyTableOverlayController(QObject *parent = nullptr);
    ~OrvantaReadOnlyTableOverlayController() override;

    void show(QWidget *view, PendingData pending, const QString &printHeading = QString());
    void remove();
    void dispose();

    void toggleMaximize();
    void exportToExcel();
    void exportToWord();
    QString fileStem() const;
    // (title, subtitle)
    std::pair<QString, std::optional<QString>> printTitleParts() const;

    // For the screens' tests and their own dialogs.
    void setSavePathPicker(SavePathPicker picker) { _pickSavePath = std::move(picker); }
    void setNoticeSink(NoticeSink sink) { _notice = std::move(sink); }

    bool isOpen() const;
    bool isLoading() const { return _loading; }
    bool isCollapsed() const { return _collapsed; }
    bool isMaximized() const { return _maximized; }
    const OverlayGeometry &geometry() const { return _geometry; }
    const std::optional<OrvantaReadOnlyTableData> &data() const { return _data; }
    const std::optional<QString> &error() const { return _error; }
    OrvantaToolWindow *panel() const { return _panel; }
    OrvantaReadOnlyTable *table() const { return _tableController.table(); }
    // The text the body shows instead of a table, if any.
    QString bodyMessage() const;
    // The rectangle the panel is drawn at on the current view.
    QRectF drawnRect() const;

    void onDrag(double dx, double dy);
    void onResize(double dx, double dy);
    void toggleCollapsed();

private:
    void redraw();
    QWidget *buildBody();
    QSizeF viewSize() const;
    void notify(const QString &text);

    QPointer<QWidget> _view;
    QPointer<OrvantaToolWindow> _panel;
    bool _placedOnce = false;
    OverlayGeometry _geometry;
    bool _collapsed = false;
    bool _maximized = false;
    std::optional<OverlayGeometry> _savedGeometry;
    QString _fallbackTitle = QStringLiteral("Разрезать");
    QString _printHeading;
    quint64 _computation = 0;
    bool _loading = false;
    std::optional<QString> _error;
    std::optional<OrvantaReadOnlyTableData> _data;
    bool _dataPresent = false;
    OrvantaReadOnlyTableController _tableController;
    QPointer<QWidget> _bodyView;
    std::optional<OrvantaReadOnlyTableData> _bodyViewData;
    bool _bodyViewIsTable = false;
    SavePathPicker _pickSavePath;
    NoticeSink _notice;
};
