#include "shared/presentation/widgets/standard_icons.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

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
                    EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio()) << at << " ratio " << ratio;
                    EXPECT_TRUE(image(a) == image(b)) << at << " ratio " << ratio;
                }
            }
        }
    for (const qreal ratio : {1.0, 2.0}) {
        QImage drawnOurs(40, 40, QImage::Format_ARGB32_Premultiplied), drawnStyle = drawnOurs;
        drawnOurs.setDevicePixelRatio(ratio);
        drawnStyle.setDevicePixelRatio(ratio);
        drawnOurs.fill(Qt::transparent);
        drawnStyle.fill(Qt::transparent);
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
        if (theme != QStringLiteral("orvanta-full"))
            continue;
        for (int i = 0; i < themeNames.size(); ++i) {
            QImage image(16, 16, QImage::Format_ARGB32);
            image.fill(QColor::fromHsv(i * 40, 200, 200));
            ASSERT_TRUE(image.save(folder + QLatin1Char('/') + themeNames[i] + QStringLiteral(".png")));
        }
    }
    const QStringList searchPaths = QIcon::themeSearchPaths();
    const QString themeBefore = QIcon::themeName();
    QIcon::setThemeSearchPaths({icons.path()});
    for (const QString &theme : {QStringLiteral("orvanta-full"), QStringLiteral("orvanta-empty")}) {
        QIcon::setThemeName(theme);
        QWidget widget;
        for (const auto &lazy : kLazy) {
            const std::string what = "icon " + std::to_string(int(lazy.which)) + " under " + theme.toStdString();
            const QIcon style = widget.style()->standardIcon(lazy.which);
            EXPECT_EQ(style.name().isEmpty(), theme == QStringLiteral("orvanta-empty")) << what;
            expectSameIcon(orvantaStandardIcon(&widget, lazy.which), style, what);
        }
    }
    QIcon::setThemeName(themeBefore);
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
    ours.addPixmap(red);
    theirs.addPixmap(red);
    expectSameIcon(ours, theirs, "with a pixmap added");
}

// Icons not read lazily, and widgets with a style of their own, get the
// style's icon itself.
TEST_F(StandardIcons, OtherIconsAndOwnStylesComeFromTheStyle)
{
    QWidget widget;
    EXPECT_TRUE(orvantaStandardIconFiles(QStyle::SP_DirHomeIcon).isEmpty());
    expectSameIcon(orvantaStandardIcon(&widget, QStyle::SP_DirHomeIcon),
                   widget.style()->standardIcon(QStyle::SP_DirHomeIcon), "home");

    std::unique_ptr<QStyle> own(QStyleFactory::create(QStringLiteral("Windows")));
    QWidget styled;
    styled.setStyle(own.get());
    expectSameIcon(orvantaStandardIcon(&styled, QStyle::SP_ArrowLeft), own->standardIcon(QStyle::SP_ArrowLeft),
                   "own style");
}

} // namespace
