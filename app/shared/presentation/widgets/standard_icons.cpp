#include "shared/presentation/widgets/standard_icons.h"

#include <QApplication>
#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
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
        // The default theme's index is parsed whole on the first look-up
        // (55 KB, some 6 ms at start); its cache says more cheaply when it
        // has no such icon.
        if (!_themeName.isEmpty() && orvantaIconThemeSurelyLacks(_themeName))
            _themeName.clear();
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

// The default theme's icon cache (the binary "icon-theme.cache" a desktop
// keeps beside each theme folder), read as Qt's icon loader reads it: valid
// only when it is no older than its folder and every folder it lists, and
// then the loader trusts it about which names the folder holds.
class IconThemeCache {
public:
    explicit IconThemeCache(const QString &themeDir)
    {
        const QFileInfo cacheInfo(themeDir + QStringLiteral("/icon-theme.cache"));
        const QFileInfo dirInfo(themeDir);
        if (!cacheInfo.isFile() || !dirInfo.isDir())
            return;
        const QDateTime written = cacheInfo.lastModified();
        if (!written.isValid() || written < dirInfo.lastModified())
            return;
        QFile file(cacheInfo.filePath());
        if (!file.open(QIODevice::ReadOnly))
            return;
        _data = file.readAll();
        bool ok = true;
        // Version 1.0, as the loader requires.
        if (word(0, &ok) != 0x00010000u || !ok)
            return;
        _hash = word(4, &ok);
        const quint32 dirs = word(8, &ok);
        const quint32 dirCount = word(dirs, &ok);
        for (quint32 i = 0; ok && i < dirCount; ++i) {
            const QByteArray sub = text(word(dirs + 4 + 4 * i, &ok), &ok);
            const QFileInfo subInfo(themeDir + QLatin1Char('/') + QString::fromUtf8(sub));
            // A listed folder gone or changed since: the loader may look at
            // the files themselves, so this cache does not say.
            ok = ok && subInfo.isDir() && subInfo.lastModified() <= written;
        }
        _valid = ok;
    }

    // True when the cache is valid and holds none of `names`.
    bool lacksAll(const QStringList &names) const
    {
        if (!_valid)
            return false;
        bool ok = true;
        const quint32 buckets = word(_hash, &ok);
        for (const QString &name : names) {
            if (!ok || buckets == 0)
                return ok;
            const QByteArray key = name.toUtf8();
            for (quint32 icon = word(_hash + 4 + 4 * (hashOf(key) % buckets), &ok); ok && icon != 0xFFFFFFFFu;
                 icon = word(icon, &ok)) {
                if (text(word(icon + 4, &ok), &ok) == key)
                    return false;
            }
        }
        return ok;
    }

private:
    // The cache's own hash of a name.
    static quint32 hashOf(const QByteArray &key)
    {
        if (key.isEmpty())
            return 0;
        quint32 h = quint32(qint32(static_cast<signed char>(key[0])));
        for (qsizetype i = 1; i < key.size(); ++i)
            h = (h << 5) - h + quint32(qint32(static_cast<signed char>(key[i])));
        return h;
    }

    quint32 word(quint32 at, bool *ok) const
    {
        if (!*ok || qsizetype(at) + 4 > _data.size()) {
            *ok = false;
            return 0;
        }
        const auto *p = reinterpret_cast<const uchar *>(_data.constData()) + at;
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }

    QByteArray text(quint32 at, bool *ok) const
    {
        const qsizetype end = *ok && qsizetype(at) < _data.size() ? _data.indexOf('\0', at) : -1;
        if (end < 0) {
            *ok = false;
            return {};
        }
        return _data.mid(at, end - at);
    }

    QByteArray _data;
    quint32 _hash = 0;
    bool _valid = false;
};

// What one theme folder says, read once per version of its cache, as the
// loader reads a theme once: several icons asked about at start cost one
// reading of the cache and of the folders it lists, not one each.
class ThemeFolder {
public:
    explicit ThemeFolder(const QString &dir) : _dir(dir), _isDir(QFileInfo(dir).isDir())
    {
        if (_isDir)
            _cache.emplace(dir);
    }

    bool isDir() const { return _isDir; }
    bool cacheLacksAll(const QStringList &names) const { return _cache && _cache->lacksAll(names); }

    // Whether its index names parents; nothing when it cannot be read.
    std::optional<bool> indexInherits()
    {
        if (!_indexRead) {
            _indexRead = true;
            QFile index(_dir + QStringLiteral("/index.theme"));
            if (index.open(QIODevice::ReadOnly))
                _inherits = index.readAll().contains("Inherits");
        }
        return _inherits;
    }

    // The folder as it stands now, read anew when its cache was rewritten.
    static ThemeFolder &at(const QString &dir)
    {
        static QHash<QString, ThemeFolder> folders;
        const QFileInfo cache(dir + QStringLiteral("/icon-theme.cache"));
        const QString key = dir + QLatin1Char('\n') + QString::number(cache.size()) + QLatin1Char('\n')
                            + QString::number(cache.lastModified().toMSecsSinceEpoch());
        auto it = folders.find(key);
        if (it == folders.end())
            it = folders.insert(key, ThemeFolder(dir));
        return *it;
    }

private:
    QString _dir;
    bool _isDir = false;
    std::optional<IconThemeCache> _cache;
    bool _indexRead = false;
    std::optional<bool> _inherits;
};

bool themeSurelyLacks(const QString &theme, const QString &name);

} // namespace

bool orvantaIconThemeSurelyLacks(const QString &name)
{
    // Only the default theme a desktop without a theme of its own falls back
    // to: it inherits from none, and Qt looks nowhere else for it.
    const QString theme = QStringLiteral("hicolor");
    if (name.isEmpty() || QIcon::themeName() != theme
        || !(QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == theme))
        return false;
    // Asked once per name and place, as the loader reads a theme once: a
    // copy of an icon asks again for the same name.
    static QHash<QString, bool> answered;
    const QString key = name + QLatin1Char('\n') + QIcon::themeSearchPaths().join(QLatin1Char('\n'))
                        + QLatin1Char('\n') + QIcon::fallbackSearchPaths().join(QLatin1Char('\n'));
    if (const auto it = answered.constFind(key); it != answered.constEnd())
        return *it;
    const bool lacks = themeSurelyLacks(theme, name);
    answered.insert(key, lacks);
    return lacks;
}

namespace {

bool themeSurelyLacks(const QString &theme, const QString &name)
{
    // The loader tries the name, then the name with its last part after a
    // dash cut off, and so on.
    QStringList names{name};
    for (qsizetype dash = name.lastIndexOf(QLatin1Char('-')); dash > 0; dash = names.last().lastIndexOf(QLatin1Char('-')))
        names.append(name.left(dash));
    bool anyIndex = false;
    for (const QString &path : QIcon::themeSearchPaths()) {
        const QString dir = path + QLatin1Char('/') + theme;
        if (path.startsWith(QLatin1Char(':'))) {
            // Resources keep no cache; one holding the theme is looked at file by file.
            if (QFileInfo::exists(dir))
                return false;
            continue;
        }
        ThemeFolder &folder = ThemeFolder::at(dir);
        if (!folder.isDir())
            continue;
        if (!folder.cacheLacksAll(names))
            return false;
        if (!anyIndex) {
            // The first index read names the theme's parents; one that
            // inherits is not the plain default theme.
            if (const std::optional<bool> inherits = folder.indexInherits()) {
                anyIndex = true;
                if (*inherits)
                    return false;
            }
        }
    }
    // Then the plain files of the fallback folders.
    for (const QString &path : QIcon::fallbackSearchPaths())
        for (const QString &candidate : std::as_const(names))
            for (const char *suffix : {".png", ".svg", ".svgz", ".xpm"})
                if (QFileInfo::exists(path + QLatin1Char('/') + candidate + QLatin1String(suffix)))
                    return false;
    return true;
}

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
