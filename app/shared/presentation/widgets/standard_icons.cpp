#include "shared/presentation/widgets/standard_icons.h"

#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace {

const QString kStyleImages = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");

struct StyleFileIcon {
    QStyle::StandardPixmap which;
    const char *stem;
    const char *themeName; // what the style asks a desktop icon theme for
    std::initializer_list<int> sizes;
};

// The style's icons made of image files of its own, with their sizes.
const StyleFileIcon kStyleFileIcons[] = {
    {QStyle::SP_ArrowLeft, "left", "go-previous", {16, 32, 128}},
    {QStyle::SP_ArrowRight, "right", "go-next", {16, 32, 128}},
    {QStyle::SP_ArrowDown, "down", "go-down", {16, 32, 128}},
    {QStyle::SP_TrashIcon, "trash", "user-trash", {16, 32, 128}},
    {QStyle::SP_FileDialogNewFolder, "newdirectory", "folder-new", {16, 32, 128}},
    {QStyle::SP_FileDialogDetailedView, "viewdetailed", "view-list-details", {16, 32, 128}},
    {QStyle::SP_BrowserReload, "refresh", "view-refresh", {24, 32}},
};

qint64 area(const QSize &size)
{
    return qint64(size.width()) * size.height();
}

// Never larger than asked for, the aspect kept.
QSize fitted(const QSize &wanted, QSize actual)
{
    if (!actual.isNull() && (actual.width() > wanted.width() || actual.height() > wanted.height()))
        actual.scale(wanted, Qt::KeepAspectRatio);
    return actual;
}

QPixmap readPng(const QString &file)
{
    // The format named and detection off: no image plugin is consulted.
    QImageReader reader(file, QByteArrayLiteral("png"));
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// An icon of image files of known sizes, every one of the normal mode and
// the off state, as the style adds them, answering as Qt's own pixmap icon
// engine does: the smallest file at least as large as asked for, else the
// largest, scaled down smoothly when larger, the style's generated pixmap
// for another mode; each file read when it is first chosen. Drawing for a
// device pixel ratio above one, and an icon changed after it was made, go
// to the same icon made the style's way. Under a desktop icon theme the
// style takes the theme's icon when the theme has one: whether it has is
// asked when the icon is first used, and such an icon is the theme's.
class LazyFileIconEngine : public QIconEngine {
public:
    struct Entry {
        QString file;
        QSize size;
        QPixmap pixmap;
    };

    LazyFileIconEngine(QList<Entry> entries, QString themeName)
        : _entries(std::move(entries)), _themeName(std::move(themeName))
    {
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (changed())
            return full().pixmap(size, 1.0, mode, state);
        Entry *entry = bestMatch(size);
        if (!entry)
            return {};
        if (entry->pixmap.isNull())
            entry->pixmap = readPng(entry->file);
        if (entry->pixmap.isNull())
            return full().pixmap(size, 1.0, mode, state);
        const QSize actual = fitted(size, entry->pixmap.size());
        const QString key = entry->file + QLatin1Char('|') + QString::number(actual.width()) + QLatin1Char('x')
                            + QString::number(actual.height()) + QLatin1Char('|') + QString::number(int(mode))
                            + QLatin1Char('|') + QString::number(QGuiApplication::palette().cacheKey());
        if (const auto it = _made.constFind(key); it != _made.constEnd())
            return *it;
        QPixmap made = entry->pixmap;
        if (made.size() != actual)
            made = made.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, made, &option);
            if (!generated.isNull())
                made = generated;
        }
        _made.insert(key, made);
        return made;
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (scale == 1.0)
            return pixmap(size, mode, state);
        changed();
        // `size` is the logical size times `scale`; the rounding of that
        // product is undone exactly for any scale above one.
        const QSize logical(qRound(size.width() / scale), qRound(size.height() / scale));
        return full().pixmap(logical, scale, mode, state);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        if (changed())
            return full().actualSize(size, mode, state);
        // Every mode and state falls back to the normal, off files.
        const Entry *entry = bestMatch(size);
        return entry ? fitted(size, entry->size) : QSize();
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (changed())
            return full().availableSizes(mode, state);
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const Entry &entry : std::as_const(_entries))
                sizes.append(entry.size);
        return sizes;
    }

    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        changed();
        full().addPixmap(pixmap, mode, state);
        _changed = true;
    }

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        changed();
        full().addFile(fileName, size, mode, state);
        _changed = true;
    }

    bool isNull() override { return changed() ? full().isNull() : _entries.isEmpty(); }

    // Streamed as the pixmap engine streams itself, so that it reads back.
    QString key() const override { return QStringLiteral("QPixmapIconEngine"); }

    bool write(QDataStream &out) const override
    {
        if (const_cast<LazyFileIconEngine *>(this)->changed()) {
            // Only the style's engine knows what was added; the icon as a
            // whole goes out through it.
            return false;
        }
        out << int(_entries.size());
        for (const Entry &entry : _entries) {
            out << (entry.pixmap.isNull() ? readPng(entry.file) : entry.pixmap);
            out << entry.file << entry.size << uint(QIcon::Normal) << uint(QIcon::Off);
        }
        return true;
    }

    QIconEngine *clone() const override { return new LazyFileIconEngine(*this); }

private:
    // Qt's choice among files of one mode and state, in the order added.
    Entry *bestMatch(const QSize &size)
    {
        const qint64 wanted = area(size);
        Entry *best = nullptr;
        for (Entry &entry : _entries) {
            if (!best) {
                best = &entry;
                continue;
            }
            const qint64 a = area(entry.size);
            const qint64 b = area(best->size);
            const qint64 chosen = std::min(a, b) >= wanted ? std::min(a, b) : std::max(a, b);
            if (chosen == a)
                best = &entry;
        }
        return best;
    }

    // Answered by a whole icon: one changed since it was made, or the
    // theme's own.
    bool changed()
    {
        if (!_themeName.isEmpty()) {
            const QIcon themed = QIcon::fromTheme(_themeName);
            _themeName.clear();
            if (!themed.isNull()) {
                _full = themed;
                _changed = true;
            }
        }
        return _changed;
    }

    QIcon &full()
    {
        if (!_full) {
            QIcon icon;
            for (const Entry &entry : std::as_const(_entries))
                icon.addFile(entry.file, entry.size);
            _full = icon;
        }
        return *_full;
    }

    QList<Entry> _entries;
    QString _themeName; // still to ask the theme for; empty once asked
    QHash<QString, QPixmap> _made;
    std::optional<QIcon> _full;
    bool _changed = false;
};

} // namespace

namespace {

const StyleFileIcon *styleFileIcon(QStyle::StandardPixmap which)
{
    for (const StyleFileIcon &icon : kStyleFileIcons)
        if (icon.which == which)
            return &icon;
    return nullptr;
}

QString styleImageFile(const StyleFileIcon &icon, int size)
{
    return kStyleImages + QLatin1String(icon.stem) + QLatin1Char('-') + QString::number(size) + QStringLiteral(".png");
}

} // namespace

QStringList orvantaStandardIconFiles(QStyle::StandardPixmap which)
{
    QStringList files;
    if (const StyleFileIcon *icon = styleFileIcon(which))
        for (int size : icon->sizes)
            files.append(styleImageFile(*icon, size));
    return files;
}

QIcon orvantaStandardIcon(const QWidget *widget, QStyle::StandardPixmap which)
{
    QStyle *style = widget ? widget->style() : QApplication::style();
    const StyleFileIcon *icon = styleFileIcon(which);
    QList<LazyFileIconEngine::Entry> entries;
    // The style takes a desktop theme's icon first (asked for when the icon
    // is first used); a widget with a style of its own may draw its icons
    // otherwise.
    const bool themed = QGuiApplication::desktopSettingsAware() && !QIcon::themeName().isEmpty();
    if (icon && style == QApplication::style())
        for (int size : icon->sizes) {
            const QString file = styleImageFile(*icon, size);
            if (!QFile::exists(file)) {
                entries.clear();
                break;
            }
            entries.append({file, QSize(size, size), QPixmap()});
        }
    if (entries.isEmpty())
        return style->standardIcon(which, nullptr, widget);
    return QIcon(new LazyFileIconEngine(std::move(entries), themed ? QString::fromLatin1(icon->themeName) : QString()));
}

QIcon orvantaKeptStandardIcon(QStyle *style, QStyle::StandardPixmap which)
{
    const QByteArray name = "orvantaKeptIcon" + QByteArray::number(int(which));
    const QVariant kept = style->property(name.constData());
    if (kept.metaType() == QMetaType::fromType<QIcon>())
        return kept.value<QIcon>();
    const QIcon icon = style->standardIcon(which);
    style->setProperty(name.constData(), QVariant::fromValue(icon));
    return icon;
}
