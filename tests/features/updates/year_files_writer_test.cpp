#include "core/utils/app_error.h"
#include "features/updates/data/year_files_writer.h"
#include "support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every file and folder below the year with its content: what a failed set
// must leave exactly as it found.
QStringList treeOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        out << QDir(root).relativeFilePath(path)
                   + (info.isDir() ? QStringLiteral("/") : QLatin1Char('=') + QString::fromUtf8(readText(path)));
    }
    out.sort();
    return out;
}

} // namespace

// A failure at any point of the write, staging or putting in place, takes
// back the whole set: replaced files get their old bytes, new files and the
// folders made for them go, and no temporary file stays.
TEST(YearFilesWriterTest, AFailureAnywhereLeavesTheYearAsItWas)
{
    const std::vector<YearFileUpload> files = {
        {QStringLiteral("forms/a.docx"), "new a"},
        {QStringLiteral("forms/sub/deep/b.docx"), "new b"},
        {QStringLiteral("indicators/c.stt"), "new c"},
        {QStringLiteral("forms/a.docx"), "second a"},
    };
    for (const char *step : {"staged", "placed"}) {
        for (int failAt = 0; failAt < int(files.size()); ++failAt) {
            SCOPED_TRACE(std::string(step) + " #" + std::to_string(failAt));
            QTemporaryDir root;
            const QString year = root.filePath(QStringLiteral("2025"));
            writeText(year + QStringLiteral("/forms/a.docx"), "old a");
            writeText(year + QStringLiteral("/main.db"), "db");
            const QStringList before = treeOf(year);

            YearFilesWriter writer(year);
            int seen = 0;
            writer.setStepHook([&](const QString &s, const QString &) {
                if (s == QLatin1String(step) && seen++ == failAt)
                    throw AppError::io(QStringLiteral("диск заполнен"));
            });
            EXPECT_THROW(writer.writeAll(files), AppError);
            EXPECT_EQ(treeOf(year), before);
        }
    }

    QTemporaryDir root;
    const QString year = root.filePath(QStringLiteral("2025"));
    writeText(year + QStringLiteral("/forms/a.docx"), "old a");
    EXPECT_EQ(YearFilesWriter(year).writeAll(files), 4);
    EXPECT_EQ(treeOf(year), (QStringList{"forms/", "forms/a.docx=second a", "forms/sub/", "forms/sub/deep/",
                                         "forms/sub/deep/b.docx=new b", "indicators/", "indicators/c.stt=new c"}));
}
