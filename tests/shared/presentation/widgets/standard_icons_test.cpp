/*
 * Compares the icons of orvantaStandardIcon pixel by pixel with those the widget's style gives,
 * and checks when orvantaIconThemeSurelyLacks may say yes. expectSameIcon does the comparing;
 * iconThemeCache builds the binary cache files that the theme cache tests put into a theme folder
 * of their own. The style, its sheet and QIcon's theme settings are shared by the whole process,
 * so the fixture restores the sheet and the theme tests put back the QIcon settings they change.
 * Files and their time stamps have to be in place before a look-up reads them.
 */
#include "shared/presentation/widgets/standard_icons.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace {

// The icons expected to be read lazily, each with the number of files orvantaStandardIconFiles
// must name for it.
const struct {
    QStyle::StandardPixmap which;
    int files;
} kLazy[] = {
    {QStyle::SP_ArrowLeft, 3}, {QStyle::SP_ArrowRight, 3},           {QStyle::SP_ArrowDown, 3},
    {QStyle::SP_TrashIcon, 3}, {QStyle::SP_FileDialogNewFolder, 3}, {QStyle::SP_FileDialogDetailedView, 3},
    {QStyle::SP_BrowserReload, 2},
};

QImage image(const QPixmap &pixmap)
{
    // QPixmap has no comparison of its own, while QImage compares size and pixels.
    return pixmap.toImage();
}

// Everything an icon answers for one size: pixmaps of each mode and state
// at three device pixel ratios, the actual size and what painting it draws.
void expectSameIcon(const QIcon &ours, const QIcon &style, const std::string &what)
{
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    const QIcon::State states[] = {QIcon::Off, QIcon::On};
    for (const QIcon::Mode mode : modes)
        for (const QIcon::State state : states) {
            EXPECT_EQ(ours.availableSizes(mode, state), style.availableSizes(mode, state)) << what;
            for (const int side : {8, 14, 16, 20, 24, 31, 32, 48, 100, 128, 200}) {
                const QSize size(side, side);
                const std::string at = what + " side " + std::to_string(side) + " mode " + std::to_string(int(mode))
                                       + " state " + std::to_string(int(state));
                EXPECT_EQ(ours.actualSize(size, mode, state), style.actualSize(size, mode, state)) << at;
                for (const qreal ratio : {1.0, 1.5, 2.0}) {
                    const QPixmap a = ours.pixmap(size, ratio, mode, state);
                    const QPixmap b = style.pixmap(size, ratio, mode, state);
                    // Checked apart from the pixels, because a wrong ratio would draw the same
                    // picture at another size.
                    EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio()) << at << " ratio " << ratio;
                    EXPECT_TRUE(image(a) == image(b)) << at << " ratio " << ratio;
                }
            }
        }
    for (const qreal ratio : {1.0, 2.0}) {
        // A new QImage holds undefined pixels, so both are filled below before anything is drawn;
        // otherwise the comparison could fail on leftovers. At ratio 2 the 40 pixels cover 20
        // units, so the icon painted from 2 to 22 is cut at the edge, in both images alike.
        QImage drawnOurs(40, 40, QImage::Format_ARGB32_Premultiplied), drawnStyle = drawnOurs;
        drawnOurs.setDevicePixelRatio(ratio);
        drawnStyle.setDevicePixelRatio(ratio);
        drawnOurs.fill(Qt::transparent);
        drawnStyle.fill(Qt::transparent);
        // This temporary painter ends with the statement, and the next one with its block: an
        // image takes one active painter at a time, and drawing must be over before the images are
        // compared.
        QPainter(&drawnOurs).drawPixmap(0, 0, ours.pixmap(QSize(18, 18), ratio));
        {
            QPainter p(&drawnOurs);
            ours.paint(&p, QRect(2, 2, 20, 20));
        }
        QPainter(&drawnStyle).drawPixmap(0, 0, style.pixmap(QSize(18, 18), ratio));
        {
            QPainter p(&drawnStyle);
            style.paint(&p, QRect(2, 2, 20, 20));
        }
        EXPECT_TRUE(drawnOurs == drawnStyle) << what << " painted at ratio " << ratio;
    }
}

class StandardIcons : public ::testing::Test {
protected:
    void SetUp() override
    {
        _previousSheet = qApp->styleSheet();
        // A named style makes the result independent of the one the desktop would choose. The
        // application takes ownership of it.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    void TearDown() override { qApp->setStyleSheet(_previousSheet); }

    QString _previousSheet;
};

// The icons read one file at a time answer exactly as the style's own, with
// and without an application style sheet (the program sets one).
TEST_F(StandardIcons, AnswerAsTheStyleDoesForEverySizeModeAndRatio)
{
    for (const QString &sheet : {QString(), QStringLiteral("QToolButton { padding: 3px; } QLabel { color: #123456; }")}) {
        // With a sheet set, Qt wraps the application's style in its style sheet style, so the two
        // rounds go through different style objects. The widget is made afterwards and starts with
        // the style in force.
        qApp->setStyleSheet(sheet);
        QWidget widget;
        for (const auto &lazy : kLazy) {
            const std::string what = "icon " + std::to_string(int(lazy.which)) + (sheet.isEmpty() ? "" : " with a sheet");
            ASSERT_EQ(orvantaStandardIconFiles(lazy.which).size(), lazy.files) << what;
            expectSameIcon(orvantaStandardIcon(&widget, lazy.which), widget.style()->standardIcon(lazy.which), what);
        }
    }
}

// Under a desktop icon theme the style takes the theme's icon where the
// theme has one and its own files where it has none: ours too, for a theme
// with every one of them and for one with none.
TEST_F(StandardIcons, UnderAnIconThemeAnswerAsTheStyleDoes)
{
    // The names under which the themed pictures are saved, one for each icon in kLazy.
    const QStringList themeNames = {QStringLiteral("go-previous"), QStringLiteral("go-next"),
                                    QStringLiteral("go-down"), QStringLiteral("user-trash"),
                                    QStringLiteral("folder-new"), QStringLiteral("view-list-details"),
                                    QStringLiteral("view-refresh")};
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    const QString index = QStringLiteral("[Icon Theme]\nName=%1\nDirectories=16x16/actions\n\n"
                                         "[16x16/actions]\nSize=16\nType=Fixed\n");
    for (const QString &theme : {QStringLiteral("orvanta-full"), QStringLiteral("orvanta-empty")}) {
        const QString folder = icons.filePath(theme + QStringLiteral("/16x16/actions"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(icons.filePath(theme + QStringLiteral("/index.theme")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(index.arg(theme).toUtf8());
        file.close();
        // The empty theme gets an index and a folder but no pictures, so it is a valid theme that
        // has none of the icons.
        if (theme != QStringLiteral("orvanta-full"))
            continue;
        for (int i = 0; i < themeNames.size(); ++i) {
            QImage image(16, 16, QImage::Format_ARGB32);
            // Each name gets a hue of its own, from 0 to 240 in steps of 40, so an icon taken for
            // another one shows up as a pixel difference.
            image.fill(QColor::fromHsv(i * 40, 200, 200));
            ASSERT_TRUE(image.save(folder + QLatin1Char('/') + themeNames[i] + QStringLiteral(".png")));
        }
    }
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeBefore = QIcon::themeName();
    // With the temporary folder as the one search path, the themes installed on the machine cannot
    // supply an icon.
    QIcon::setThemeSearchPaths({icons.path()});
    for (const QString &theme : {QStringLiteral("orvanta-full"), QStringLiteral("orvanta-empty")}) {
        QIcon::setThemeName(theme);
        QWidget widget;
        for (const auto &lazy : kLazy) {
            const std::string what = "icon " + std::to_string(int(lazy.which)) + " under " + theme.toStdString();
            const QIcon style = widget.style()->standardIcon(lazy.which);
            // An icon found in a theme carries its name and one from the style's own files has
            // none. This proves that the theme is in effect, so the comparison below covers the
            // case it is meant for.
            EXPECT_EQ(style.name().isEmpty(), theme == QStringLiteral("orvanta-empty")) << what;
            expectSameIcon(orvantaStandardIcon(&widget, lazy.which), style, what);
        }
    }
    QIcon::setThemeName(themeBefore);
    QIcon::setThemeSearchPaths(searchPaths);
}

// The binary icon cache a desktop writes beside a theme folder (what
// gtk-update-icon-cache makes): big-endian, version 1.0, the folders, a hash
// of the names and, per name, the folders holding it.
QByteArray iconThemeCache(const QStringList &dirs, const QList<QPair<QString, int>> &icons)
{
    // The header: version at 0, offset of the hash at 4, offset of the folder list at 8. Both
    // offsets are filled in once those parts have a place.
    QByteArray data(12, '\0');
    // Overwrites four bytes that must already exist, highest byte first: 0x00010000 is stored as
    // 00 01 00 00.
    auto put = [&data](quint32 at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            data[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    auto append = [&data, &put](quint32 value) {
        data.append(4, '\0');
        put(quint32(data.size() - 4), value);
    };
    // Returns the offset where the text starts. The text ends in a zero byte and is padded to a
    // multiple of four, so what follows stays aligned: "folder-new" has 10 bytes, 11 with the
    // zero, and takes 12.
    auto appendText = [&data](const QString &text) {
        const quint32 at = quint32(data.size());
        data.append(text.toUtf8());
        data.append('\0');
        while (data.size() % 4)
            data.append('\0');
        return at;
    };
    put(0, 0x00010000u);
    // The list is a count followed by one offset per folder. The offsets are reserved as zeros
    // first, because the texts they point to come after the whole list. For the single folder
    // "16x16/actions" the count is at 12, the slot at 16 and the text at 20, so the hash starts at
    // 36.
    const quint32 dirList = quint32(data.size());
    put(8, dirList);
    append(quint32(dirs.size()));
    for (qsizetype i = 0; i < dirs.size(); ++i)
        append(0);
    for (qsizetype i = 0; i < dirs.size(); ++i)
        put(dirList + 4 + 4 * quint32(i), appendText(dirs[i]));
    constexpr quint32 kBuckets = 7;
    const quint32 hash = quint32(data.size());
    put(4, hash);
    append(kBuckets);
    // All bits set means "no icon": it marks an empty bucket and, copied into an icon, the end of
    // its chain.
    for (quint32 i = 0; i < kBuckets; ++i)
        append(0xFFFFFFFFu);
    for (const auto &[name, dir] : icons) {
        const QByteArray key = name.toUtf8();
        // The name must not be empty, as its first byte starts the hash. Each further byte gives h
        // * 31 + byte, wrapping at 32 bits: "fo" is 102 * 31 + 111 = 3273. Bytes count as signed,
        // so those above 127 are subtracted; a reader hashing them otherwise would look in the
        // wrong bucket.
        quint32 h = quint32(qint32(static_cast<signed char>(key[0])));
        for (qsizetype i = 1; i < key.size(); ++i)
            h = (h << 5) - h + quint32(qint32(static_cast<signed char>(key[i])));
        // The place of the bucket's slot, after the bucket count. With the hash at 36, remainder 2
        // gives 36 + 4 + 8 = 48.
        const quint32 bucket = hash + 4 + 4 * (h % kBuckets);
        const quint32 icon = quint32(data.size());
        // The bucket's current head, read back highest byte first. Without the uchar casts a byte
        // such as 0xC8 could be widened as a negative number and spoil the higher bytes.
        const quint32 chain = quint32(uchar(data[bucket])) << 24 | quint32(uchar(data[bucket + 1])) << 16
                              | quint32(uchar(data[bucket + 2])) << 8 | quint32(uchar(data[bucket + 3]));
        // An icon is three words: next in chain, offset of the name, offset of the image list. The
        // new icon takes the old head as its next and then becomes the head, so names sharing a
        // bucket all stay reachable.
        append(chain);
        append(0);
        append(0);
        put(bucket, icon);
        put(icon + 4, appendText(name));
        // Taken after the name has been appended, so that it points just past it, where the list
        // begins.
        put(icon + 8, quint32(data.size()));
        // The list holds one image. Its first word has the folder's index in the upper half and
        // the flags in the lower: folder 1 would give 0x00010004.
        append(1);
        // The folder's index and a PNG suffix flag, then no image data.
        append(quint32(dir) << 16 | 4u);
        append(0);
    }
    return data;
}

// Under the default theme of a desktop that names none, whether the theme
// has an icon is read from its cache without parsing its index. It says
// "surely lacks" only where Qt's own look-up finds nothing: a valid cache
// that lists none of the names tried, and it doubts a name or a shorter one
// it lists, a missing or stale cache, a theme that inherits, another theme,
// a fallback file of the name. Either way the icon answers as the style's.
TEST_F(StandardIcons, TheDefaultThemesCacheSaysWhenTheThemeLacksAnIcon)
{
    enum class Setup { Empty, Listed, ShorterListed, NoCache, StaleCache, Inherits, OtherTheme, FallbackFile };
    // Two separate answers are expected: "lacks" from the cache check and "qtFinds" from Qt's
    // look-up. They are never both true. Where both are false the icon is missing, but the cache
    // check may not vouch for it.
    const struct {
        Setup setup;
        bool lacks;
        bool qtFinds;
    } cases[] = {
        {Setup::Empty, true, false},         {Setup::Listed, false, true},     {Setup::ShorterListed, false, true},
        {Setup::NoCache, false, false},      {Setup::StaleCache, false, true}, {Setup::Inherits, false, false},
        {Setup::OtherTheme, false, false},   {Setup::FallbackFile, false, true},
    };
    const QString name = QStringLiteral("folder-new");
    // All four settings are changed in each round and put back after the loop.
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    const QString themeBefore = QIcon::themeName();
    const QString fallbackThemeBefore = QIcon::fallbackThemeName();
    for (const auto &c : cases) {
        const std::string what = "setup " + std::to_string(int(c.setup));
        QTemporaryDir icons;
        ASSERT_TRUE(icons.isValid());
        const QString theme = c.setup == Setup::OtherTheme ? QStringLiteral("orvanta-plain") : QStringLiteral("hicolor");
        const QString root = icons.filePath(theme);
        const QString folder = root + QStringLiteral("/16x16/actions");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString fallback = icons.filePath(QStringLiteral("pixmaps"));
        ASSERT_TRUE(QDir().mkpath(fallback));
        QString index = QStringLiteral("[Icon Theme]\nName=%1\nDirectories=16x16/actions\n").arg(theme);
        // No folder is made for the parent theme, so Qt finds nothing; still, a cache that speaks
        // for one theme cannot rule out what a parent may hold.
        if (c.setup == Setup::Inherits)
            index += QStringLiteral("Inherits=orvanta-parent\n");
        index += QStringLiteral("\n[16x16/actions]\nSize=16\nType=Fixed\n");
        QFile indexFile(root + QStringLiteral("/index.theme"));
        ASSERT_TRUE(indexFile.open(QIODevice::WriteOnly));
        indexFile.write(index.toUtf8());
        indexFile.close();
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        QList<QPair<QString, int>> listed;
        // For the stale case the picture is on disk while the cache written below lists nothing.
        // Trusting that cache would wrongly report the icon as lacking.
        if (c.setup == Setup::Listed || c.setup == Setup::StaleCache)
            listed.append({name, 0});
        // Cutting "folder-new" at its dash gives "folder", and that is the one picture saved here.
        if (c.setup == Setup::ShorterListed)
            listed.append({QStringLiteral("folder"), 0});
        for (const auto &icon : std::as_const(listed)) {
            ASSERT_TRUE(picture.save(folder + QLatin1Char('/') + icon.first + QStringLiteral(".png")));
        }
        // This file lies outside the theme, whose cache is valid and empty, so the cache alone
        // would give the wrong answer.
        if (c.setup == Setup::FallbackFile) {
            ASSERT_TRUE(picture.save(fallback + QLatin1Char('/') + name + QStringLiteral(".png")));
        }
        if (c.setup != Setup::NoCache) {
            QFile cache(root + QStringLiteral("/icon-theme.cache"));
            ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
            cache.write(iconThemeCache({QStringLiteral("16x16/actions")},
                                       c.setup == Setup::StaleCache ? QList<QPair<QString, int>>{} : listed));
            cache.close();
            // The folders as old as the cache, or, for a stale one, newer.
            namespace fs = std::filesystem;
            // Must follow the writing of pictures and cache, since creating a file in a folder
            // renews the folder's time. The stamps are set a minute apart from the cache's own
            // time so that coarse file times cannot blur the order.
            const auto written = fs::last_write_time(fs::path(cache.fileName().toStdString()));
            const auto stamp = c.setup == Setup::StaleCache ? written + std::chrono::seconds(60)
                                                              : written - std::chrono::seconds(60);
            for (const QString &dir : {folder, root})
                fs::last_write_time(fs::path(dir.toStdString()), stamp);
        }
        // The settings come after the files are ready, because Qt keeps what it has read of a
        // theme.
        QIcon::setThemeSearchPaths({icons.path()});
        QIcon::setFallbackSearchPaths({fallback});
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
        QIcon::setThemeName(theme);
        EXPECT_EQ(orvantaIconThemeSurelyLacks(name), c.lacks) << what;
        // A shorter name found counts: the style takes that icon.
        EXPECT_EQ(!QIcon::fromTheme(name).isNull(), c.qtFinds) << what;
        QWidget widget;
        expectSameIcon(orvantaStandardIcon(&widget, QStyle::SP_FileDialogNewFolder),
                       widget.style()->standardIcon(QStyle::SP_FileDialogNewFolder), what);
    }
    QIcon::setThemeName(themeBefore);
    QIcon::setFallbackThemeName(fallbackThemeBefore);
    QIcon::setFallbackSearchPaths(fallbackPaths);
    QIcon::setThemeSearchPaths(searchPaths);
}

// The theme folder is read once for many names, and read anew once its
// cache is rewritten: a name the new cache lists is no longer "surely
// lacked", one it still lacks still is.
TEST_F(StandardIcons, ARewrittenThemeCacheIsReadAnew)
{
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    const QString themeBefore = QIcon::themeName();
    const QString fallbackThemeBefore = QIcon::fallbackThemeName();
    QTemporaryDir icons;
    ASSERT_TRUE(icons.isValid());
    const QString root = icons.filePath(QStringLiteral("hicolor"));
    const QString folder = root + QStringLiteral("/16x16/actions");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString fallback = icons.filePath(QStringLiteral("pixmaps"));
    ASSERT_TRUE(QDir().mkpath(fallback));
    QFile indexFile(root + QStringLiteral("/index.theme"));
    ASSERT_TRUE(indexFile.open(QIODevice::WriteOnly));
    indexFile.write("[Icon Theme]\nName=hicolor\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
    indexFile.close();
    // Writes a cache listing the given names and then makes the folders a minute older than it, so
    // that the cache counts as current each time. A failed ASSERT_TRUE leaves just this lambda,
    // not the test.
    auto writeCache = [&](const QList<QPair<QString, int>> &listed) {
        QFile cache(root + QStringLiteral("/icon-theme.cache"));
        ASSERT_TRUE(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
        cache.write(iconThemeCache({QStringLiteral("16x16/actions")}, listed));
        cache.close();
        namespace fs = std::filesystem;
        const auto written = fs::last_write_time(fs::path(cache.fileName().toStdString()));
        for (const QString &dir : {folder, root})
            fs::last_write_time(fs::path(dir.toStdString()), written - std::chrono::seconds(60));
    };
    writeCache({});
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setFallbackSearchPaths({fallback});
    QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    QIcon::setThemeName(QStringLiteral("hicolor"));
    // These look-ups also make sure that the first cache has been read before it is replaced.
    for (const char *name : {"go-previous", "go-next", "view-refresh"})
        EXPECT_TRUE(orvantaIconThemeSurelyLacks(QString::fromLatin1(name))) << name;

    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/user-trash.png")));
    // Has to come after the picture is saved: the new file renews the folder's time, which would
    // leave the cache looking stale, and the check for "folder-new" below would then get a
    // doubtful answer.
    writeCache({{QStringLiteral("user-trash"), 0}});
    // No QIcon setting changes between the two caches, so the rewrite has to be noticed from the
    // files themselves.
    EXPECT_FALSE(orvantaIconThemeSurelyLacks(QStringLiteral("user-trash")));
    EXPECT_TRUE(orvantaIconThemeSurelyLacks(QStringLiteral("folder-new")));

    QIcon::setThemeName(themeBefore);
    QIcon::setFallbackThemeName(fallbackThemeBefore);
    QIcon::setFallbackSearchPaths(fallbackPaths);
    QIcon::setThemeSearchPaths(searchPaths);
}

// A copy changed after it was made, and one streamed and read back, are
// still the style's icon.
TEST_F(StandardIcons, ChangedCopiesAndStreamedIconsStayTheStylesIcon)
{
    QWidget widget;
    const QIcon style = widget.style()->standardIcon(QStyle::SP_TrashIcon);

    QByteArray bytes;
    {
        // The stream has its own block, so writing is finished before the bytes are read back.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << orvantaStandardIcon(&widget, QStyle::SP_TrashIcon);
    }
    QIcon read;
    QDataStream in(bytes);
    in >> read;
    expectSameIcon(read, style, "streamed");

    QPixmap red(24, 24);
    red.fill(Qt::red);
    QIcon ours = orvantaStandardIcon(&widget, QStyle::SP_TrashIcon);
    QIcon theirs = style;
    // Both icons get the same pixmap, so at each size the added one must win over the icon's own
    // pictures in both or in neither.
    ours.addPixmap(red);
    theirs.addPixmap(red);
    expectSameIcon(ours, theirs, "with a pixmap added");
}

// Icons not read lazily, and widgets with a style of their own, get the
// style's icon itself.
TEST_F(StandardIcons, OtherIconsAndOwnStylesComeFromTheStyle)
{
    QWidget widget;
    // An empty list is the sign that an icon is not read lazily.
    EXPECT_TRUE(orvantaStandardIconFiles(QStyle::SP_DirHomeIcon).isEmpty());
    expectSameIcon(orvantaStandardIcon(&widget, QStyle::SP_DirHomeIcon),
                   widget.style()->standardIcon(QStyle::SP_DirHomeIcon), "home");

    // Declared before the widget and so destroyed after it: QWidget::setStyle does not take
    // ownership, and the widget must not outlive its style. "Windows" differs from the
    // application's Fusion, so an icon taken from the wrong style can be told apart.
    std::unique_ptr<QStyle> own(QStyleFactory::create(QStringLiteral("Windows")));
    QWidget styled;
    styled.setStyle(own.get());
    expectSameIcon(orvantaStandardIcon(&styled, QStyle::SP_ArrowLeft), own->standardIcon(QStyle::SP_ArrowLeft),
                   "own style");
}

} // namespace
