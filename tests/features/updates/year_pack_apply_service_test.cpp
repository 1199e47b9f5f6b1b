/*
 * Checks how the contents of an unpacked year pack are walked and handed on, with one temporary
 * folder as the pack and another as the year. The service finds the files and fixes their order,
 * while callbacks passed in by the tests stand for the real imports and only record what they were
 * given. Templates and indicator files are copied straight into the year folder. The last test
 * turns the plans made for the pack's forms into the lists and the question shown to the user.
 */
#include "features/updates/data/year_pack_apply_service.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class YearPackApplyServiceTest : public ::testing::Test {
protected:
    QString pack(const QString &relative) const { return _pack.filePath(relative); }
    QString year(const QString &relative) const { return _year.filePath(relative); }

    QTemporaryDir _pack;
    QTemporaryDir _year;
    YearPackApplyService _service;
};

TEST_F(YearPackApplyServiceTest, ControlsFirstReplacesTheRestAppend)
{
    writeText(pack(QStringLiteral("controls/b.ovt")), "b");
    // The upper-case name shows that the extension is matched without regard to case and that A
    // comes before b.
    writeText(pack(QStringLiteral("controls/A.OVT")), "a");
    writeText(pack(QStringLiteral("controls/c.txt")), "c");
    QStringList calls;
    // Only the first file may replace. If b.ovt replaced as well, the controls just read from
    // A.OVT would be lost.
    _service.importControlsDirectory(_pack.path(), [&](const QString &path, bool replaceAll) {
        calls << QFileInfo(path).fileName() + (replaceAll ? QStringLiteral(":replace") : QStringLiteral(":append"));
    });
    EXPECT_EQ(calls, (QStringList{QStringLiteral("A.OVT:replace"), QStringLiteral("b.ovt:append")}));
}

TEST_F(YearPackApplyServiceTest, FormFolderWithoutStructureStillBringsFormulasAndTemplates)
{
    // Ф30 has no .frs file, yet its .cnd file and its templates must still be taken.
    writeText(pack(QStringLiteral("forms/Ф30/Ф30.cnd")), "cnd");
    // The template folder is found as "Forms" here and as "forms" under Ф12. Both end in the
    // year's one forms folder, without the form's name but with subfolders kept:
    // Forms/sub/шаблон.docx becomes forms/sub/шаблон.docx.
    writeText(pack(QStringLiteral("forms/Ф30/Forms/sub/шаблон.docx")), "docx");
    writeText(pack(QStringLiteral("forms/Ф12/Ф12.frs")), "frs");
    writeText(pack(QStringLiteral("forms/Ф12/forms/a.docx")), "old");
    QStringList frs;
    QStringList cnd;
    _service.importFormsAndAttachments(
        true, _pack.path(), [&](const QString &form, const QString &) { cnd << form; },
        [&](const QString &path) { frs << QFileInfo(path).fileName(); }, _year.path());
    EXPECT_EQ(frs, QStringList{QStringLiteral("Ф12.frs")});
    EXPECT_EQ(cnd, QStringList{QStringLiteral("Ф30")});
    EXPECT_EQ(readText(year(QStringLiteral("forms/sub/шаблон.docx"))), "docx");
    EXPECT_EQ(readText(year(QStringLiteral("forms/a.docx"))), "old");
    // The listing holds structure files only, so Ф30 does not appear in it.
    EXPECT_EQ(YearPackApplyService::listFormFrsPaths(_pack.path()), QStringList{pack(QStringLiteral("forms/Ф12/Ф12.frs"))});
}

TEST_F(YearPackApplyServiceTest, FirstFailureEndsTheWalk)
{
    writeText(pack(QStringLiteral("controls/1.ovt")), "1");
    writeText(pack(QStringLiteral("controls/2.ovt")), "2");
    int calls = 0;
    // The callback's exception comes out with its own type, and the second file is not reached:
    // the pack is left partly imported, and undoing that is up to the caller.
    EXPECT_THROW(_service.importControlsDirectory(_pack.path(),
                                                  [&](const QString &, bool) {
                                                      ++calls;
                                                      throw std::runtime_error("отказ");
                                                  }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
}

TEST_F(YearPackApplyServiceTest, OnlyDirectIndicatorFilesAreCopied)
{
    writeText(pack(QStringLiteral("indicators/a.STT")), "a");
    writeText(pack(QStringLiteral("indicators/b.txt")), "b");
    // A folder can carry the .stt ending too. It is skipped together with the file inside it, so
    // only a.STT arrives.
    writeText(pack(QStringLiteral("indicators/c.stt/inner.stt")), "c");
    _service.copyIndicatorSttFiles(_pack.path(), _year.path());
    EXPECT_EQ(QDir(year(QStringLiteral("indicators"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a.STT")});
    // Nothing at all without the folders.
    QTemporaryDir empty;
    _service.copyIndicatorSttFiles(empty.path(), empty.path());
    // The callback fails the test if it is called at all; a pack without a controls folder is
    // valid and brings nothing.
    _service.importControlsDirectory(empty.path(), [](const QString &, bool) { FAIL(); });
    EXPECT_FALSE(QFileInfo::exists(empty.filePath(QStringLiteral("indicators"))));
}

TEST_F(YearPackApplyServiceTest, RiskSummaryListsOnlyFormsWhoseDataIsAtStake)
{
    // The content "x" is no real structure. It is enough because the plan callback below decides
    // from the file name alone.
    for (const char *form : {"А", "Б", "В", "Г"})
        writeText(pack(QStringLiteral("forms/%1/%1.frs").arg(QString::fromUtf8(form))), "x");
    // Covers the four pairs of mode and entered data: А wipe without data, Б migrate without data,
    // В wipe with data, Г migrate with data.
    const auto plan = [&](const QString &path) {
        const QString form = QFileInfo(path).completeBaseName();
        if (form == QStringLiteral("А"))
            return YearPackFormPlanRisk{form, YearPackFormPlanRisk::Mode::wipeRequired, false};
        if (form == QStringLiteral("Б"))
            return YearPackFormPlanRisk{form, YearPackFormPlanRisk::Mode::migrate, false};
        if (form == QStringLiteral("В"))
            return YearPackFormPlanRisk{form, YearPackFormPlanRisk::Mode::wipeRequired, true};
        return YearPackFormPlanRisk{form, YearPackFormPlanRisk::Mode::migrate, true};
    };
    const YearPackFormRiskSummary summary = YearPackApplyService::summarizeFormDataRisk(_pack.path(), plan);
    // This list takes wipes with or without data, while the two lists after it take only forms
    // with data. Б is in none of them, as migrating an empty form puts nothing at risk.
    EXPECT_EQ(summary.wipeRequired, (QStringList{QStringLiteral("А"), QStringLiteral("В")}));
    EXPECT_EQ(summary.wipeWithData, QStringList{QStringLiteral("В")});
    EXPECT_EQ(summary.migrateWithData, QStringList{QStringLiteral("Г")});
    EXPECT_TRUE(summary.needsUserConfirmation());
    // The question names В and Г but not А, whose wipe would lose no entered data.
    EXPECT_EQ(summary.questionText(),
              QStringLiteral("Будут затёрты (есть заполненные данные):\n  • В\n\n"
                             "Будут сдвинуты по миграции (возможны ошибки координат):\n  • Г\n\n"
                             "Перед изменением будет сделан zip-бэкап каталога года (backups/database/…) и Excel по ЛПУ с данными.\n"
                             "Применить обновление справочников или отменить?"));

    YearPackFormRiskSummary onlyWipe;
    onlyWipe.wipeRequired << QStringLiteral("А");
    // A required wipe alone does not call for a question; entered data has to be at stake.
    EXPECT_FALSE(onlyWipe.needsUserConfirmation());
}

} // namespace
