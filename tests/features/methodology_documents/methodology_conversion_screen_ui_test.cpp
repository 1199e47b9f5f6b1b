/*
 * Runs the conversion screen against a real service whose storage lies in a temporary directory.
 * Files are chosen through a replaced picker, converted by clicking the button, and checked in the
 * view model's state, the progress text and the output folder. A run is asynchronous, so the tests
 * wait for isRunning to drop before they look at results.
 */
#include "features/methodology_documents/presentation/methodology_conversion_screen.h"
#include "shared/app/app_context.h"
#include "support/test_files.h"
#include "support/ui_wait.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class MethodologyConversionScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto service = std::make_shared<const MethodologyConversionService>(MethodologyStorage(_root.path()));
        _vm = std::make_shared<MethodologyConversionViewModel>(service, 2025);
        _screen = std::make_unique<MethodologyConversionScreen>(std::make_shared<AppContext>(), _vm);
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        writeText(_sources.filePath(name), bytes);
        return _sources.filePath(name);
    }

    // Sources and output have separate directories, so counting the files of the year folder sees
    // converted documents only.
    QTemporaryDir _root;
    QTemporaryDir _sources;
    std::shared_ptr<MethodologyConversionViewModel> _vm;
    std::unique_ptr<MethodologyConversionScreen> _screen;
};

TEST_F(MethodologyConversionScreenTest, AFailingFileDoesNotStopTheRunAndIsRetriedAlone)
{
    EXPECT_FALSE(_screen->convertButton()->isEnabled());
    EXPECT_FALSE(_screen->clearButton()->isEnabled());
    EXPECT_EQ(_screen->progressText()->text(), QStringLiteral("Выберите файлы для конвертации (.docx, .txt)."));

    const QString a = file(QStringLiteral("a.txt"), "один");
    const QString broken = file(QStringLiteral("b.docx"), "не архив");
    const QString c = file(QStringLiteral("c.txt"), "три");
    // The picker is replaced by a function returning four paths. The .pdf is left out of the list,
    // which puts the broken file at index 1.
    _screen->setPickFiles([&](QWidget *) { return QStringList{a, broken, file(QStringLiteral("x.pdf"), "x"), c}; });
    _screen->pickFiles();
    ASSERT_EQ(_vm->state().items.size(), 3) << "only .docx and .txt are kept";
    _screen->convertButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !_vm->state().isRunning; }));
    EXPECT_EQ(_vm->state().doneCount(), 2);
    EXPECT_EQ(_vm->state().failedCount(), 1);
    // A failed file counts as processed: two done and one failed out of three make 100%.
    EXPECT_EQ(_screen->progressText()->text(), QStringLiteral("Готовность: 100% (готово 2, ошибок 1 из 3)"));
    EXPECT_EQ(_vm->state().items[1].status, MethodologyConversionStatus::failed);
    EXPECT_TRUE(_screen->fileList()->findChild<QLabel *>(QStringLiteral("conversionError")));

    // The second run tries the failed file again and leaves the done ones.
    writeText(broken, "два");
    _screen->convertButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !_vm->state().isRunning; }));
    EXPECT_EQ(QDir(_root.filePath(QStringLiteral("methodology/2025"))).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(_vm->state().failedCount(), 1);
}

TEST_F(MethodologyConversionScreenTest, RemovingClearingAndRounding)
{
    // These paths need not exist, as nothing is converted in this test.
    _vm->setSelectedFiles({QStringLiteral("/a/1.txt"), QStringLiteral("/a/2.txt"), QStringLiteral("/a/3.txt")});
    auto removes = _screen->fileList()->findChildren<QToolButton *>(QStringLiteral("removeItem"));
    ASSERT_EQ(removes.size(), 3);
    removes[1]->click();
    ASSERT_EQ(_vm->state().items.size(), 2);
    EXPECT_EQ(_vm->state().items[1].fileName, QStringLiteral("3.txt"));

    // The state is built by hand to check the rounding: one of three is 33.3, shown as 33, and two
    // of three are 66.7, shown as 67.
    MethodologyConversionState third;
    third.items = {{}, {}, {}};
    third.items[0].status = MethodologyConversionStatus::done;
    EXPECT_EQ(third.percent(), 33);
    third.items[1].status = MethodologyConversionStatus::failed;
    EXPECT_EQ(third.percent(), 67);

    _screen->clearButton()->click();
    EXPECT_TRUE(_vm->state().items.isEmpty());
    EXPECT_TRUE(_screen->emptyHint()->isVisibleTo(_screen.get()));
}

TEST_F(MethodologyConversionScreenTest, OpeningTheFolderCreatesItFirst)
{
    QString opened;
    // The handler only records the folder and reports success, so no file manager is started.
    _screen->setOpenFolder([&](const QString &folder) {
        opened = folder;
        return true;
    });
    _screen->openFolderButton()->click();
    EXPECT_EQ(opened, _root.filePath(QStringLiteral("methodology/2025")));
    EXPECT_TRUE(QFileInfo(opened).isDir());
}

} // namespace
