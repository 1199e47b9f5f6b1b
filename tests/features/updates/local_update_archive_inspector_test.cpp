/*
 * Checks how an update archive is judged before it is installed: its kind, its content root,
 * whether it may be installed and the texts shown to the user. Most archives are built in memory
 * and passed through inspect, and a table of cases pairs entries with the checks on the result.
 * Further tests cover size and path limits, zips read from disk, and PackageMeta, which reads the
 * same descriptor from an unpacked folder.
 */
#include "features/updates/data/local_update_archive_inspector.h"
#include "shared/services/export/zip_bytes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using Entries = QList<std::pair<QString, QByteArray>>;

// The year is the configured one that a pack is compared with. The path need not exist, because
// the bytes are passed in; its file name shows up in the detail lines.
LocalUpdateArchiveInspection inspect(const Entries &entries, int year = 2024,
                                     const UpdateArchiveLimits &limits = UpdateArchiveLimits())
{
    return LocalUpdateArchiveInspector(limits).inspectBytes(buildZipBytes(entries), year, QStringLiteral("/x/pack.zip"));
}

// An ASSERT inside check leaves just that lambda, so the loop still goes on to the remaining
// cases.
struct InspectionCase {
    const char *name;
    Entries entries;
    std::function<void(const LocalUpdateArchiveInspection &)> check;
};

TEST(LocalUpdateArchiveInspector, JudgesArchivesByDescriptorAndNames)
{
    const std::vector<InspectionCase> cases = {
        {"single top folder is the content root",
         {{"pack/", {}}, {"pack/meta.json", R"({"kind":"year","year":2024})"}, {"pack/forms/Ф12/Ф12.frs", "x"}},
         [](const auto &r) {
             // The prefix carries no trailing slash; resolveContentRoot puts the separator in.
             EXPECT_EQ(r.contentRootPrefix, QStringLiteral("pack"));
             ASSERT_TRUE(r.meta);
             EXPECT_EQ(r.kind, LocalUpdateArchiveKind::year);
             EXPECT_TRUE(r.detailLines.contains(QStringLiteral("Формы: Ф12")));
         }},
        {"a file at the top means no prefix",
         {{"readme.txt", "x"}, {"pack/", {}}, {"pack/forms/a.frs", "x"}},
         [](const auto &r) { EXPECT_FALSE(r.contentRootPrefix); }},
        {"both kinds of signs without a descriptor",
         {{"controls/a.ovt", "x"}, {"orvanta.exe", "x"}},
         [](const auto &r) {
             // controls/ points to a year pack and orvanta.exe to the program. With no descriptor
             // to decide, neither wins and installation is blocked.
             EXPECT_EQ(r.kind, LocalUpdateArchiveKind::unknown);
             EXPECT_FALSE(r.canInstall);
             EXPECT_EQ(r.blockReason,
                       QStringLiteral("В архиве признаки и программы, и пакета года. Нужен корневой meta.json с kind."));
         }},
        {"type with blanks and a fractional year",
         {{"meta.json", R"({"type":" Year ","year":2024.9})"}},
         [](const auto &r) {
             // The key "type" is accepted in place of "kind", and its value is trimmed and
             // lowercased: " Year " reads as year.
             EXPECT_EQ(r.kind, LocalUpdateArchiveKind::year);
             ASSERT_TRUE(r.meta);
             // The fraction is cut off, not rounded: 2024.9 gives 2024, which matches the
             // configured year, where 2025 would be refused.
             EXPECT_EQ(r.meta->year, 2024);
             EXPECT_EQ(r.installNote, QStringLiteral("Можно установить в отчётный год 2024."));
         }},
        {"a descriptor of another kind is ignored",
         {{"meta.json", R"({"kind":"patch"})"}, {"forms/Ф1/Ф1.frs", "x"}},
         [](const auto &r) {
             EXPECT_FALSE(r.meta);
             // With the descriptor dropped, the kind comes from the names, here the forms/ folder.
             EXPECT_EQ(r.kind, LocalUpdateArchiveKind::year);
             // value(1) returns an empty string when the list is too short, so a missing line
             // fails the comparison instead of reading out of range.
             EXPECT_EQ(r.detailLines.value(1), QStringLiteral("meta.json: нет (тип определён по составу файлов)"));
         }},
        {"a year pack without a year goes into the configured one",
         {{"meta.json", R"({"kind":"year"})"}},
         [](const auto &r) {
             // An absent year is not a mismatch: the configured 2024 fills in.
             EXPECT_TRUE(r.canInstall);
             EXPECT_EQ(r.installNote,
                       QStringLiteral("Можно установить: год в архиве не указан, пакет будет применён к 2024."));
             EXPECT_TRUE(r.detailLines.contains(QStringLiteral("Год пакета: не указан (будет 2024)")));
         }},
        {"a pack of another year is refused",
         {{"meta.json", R"({"kind":"year","year":2023})"}},
         [](const auto &r) {
             EXPECT_FALSE(r.canInstall);
             EXPECT_EQ(r.blockReason, QStringLiteral("Пакет предназначен для 2023 года, в конфигурации выбран 2024."));
         }},
        {"version stands for a missing yearPackVersion",
         {{"meta.json", R"({"kind":"year","version":5})"}},
         [](const auto &r) { EXPECT_EQ(r.meta->yearPackVersion, QStringLiteral("5")); }},
        {"yearPackVersion wins over version",
         {{"meta.json", R"({"kind":"year","version":5,"yearPackVersion":6,"controlsVersion":"","forms":{"Ф1":null}})"}},
         [](const auto &r) {
             // Numbers in the descriptor are kept as text, so 6 is compared as "6".
             EXPECT_EQ(r.meta->yearPackVersion, QStringLiteral("6"));
             // An empty controlsVersion still yields its line, with nothing after the colon and
             // space.
             EXPECT_TRUE(r.detailLines.contains(QStringLiteral("Контроли: ")));
             // A form whose version is JSON null stays in the list with the text "null".
             EXPECT_EQ(r.meta->forms, (FormVersionList{{QStringLiteral("Ф1"), QStringLiteral("null")}}));
         }},
        {"everything below controls makes controls the root",
         {{"controls/a.ovt", "x"}, {"controls/b.ovt", "y"}},
         [](const auto &r) {
             EXPECT_EQ(r.contentRootPrefix, QStringLiteral("controls"));
             // Once controls is taken as the root, the names below it are a.ovt and b.ovt. The
             // folder name no longer counts as a sign of a year pack, so the kind stays unknown.
             EXPECT_EQ(r.kind, LocalUpdateArchiveKind::unknown);
             EXPECT_EQ(r.blockReason,
                       QStringLiteral("Не найдены meta.json и типичный состав архива программы или пакета года."));
         }},
        {"a program package",
         {{"orvanta", "elf"}, {"data/assets/x.png", "x"}, {"lib.dll", "x"}, {"meta.json", R"({"kind":"program","programVersion":"1.4.0"})"}},
         [](const auto &r) {
             EXPECT_EQ(r.kind, LocalUpdateArchiveKind::program);
             EXPECT_TRUE(r.canInstall);
             // The whole list is compared, so the order of the lines is fixed too.
             EXPECT_EQ(r.detailLines,
                       (QStringList{QStringLiteral("Файл: pack.zip"), QStringLiteral("meta.json: kind=program"),
                                    QStringLiteral("Версия программы: 1.4.0"), QStringLiteral("Исполняемые файлы: orvanta"),
                                    QStringLiteral("Есть data/assets"), QStringLiteral("Библиотеки DLL: 1")}));
         }},
        {"counts of a year pack's files",
         {{"controls/a.OVT", "x"}, {"forms/Ф1/Ф1.cnd", "x"}, {"migrations/1.sql", "x"}, {"migrations/2.sql", "x"}, {"indicators/a.stt", "x"}},
         [](const auto &r) {
             // The entry is a.OVT: extensions are matched without regard to case.
             EXPECT_TRUE(r.detailLines.contains(QStringLiteral("Файлы контролей (.ovt): 1")));
             EXPECT_TRUE(r.detailLines.contains(QStringLiteral("Формулы (.cnd): 1")));
             EXPECT_TRUE(r.detailLines.contains(QStringLiteral("Миграции (.sql): 2")));
             EXPECT_TRUE(r.detailLines.contains(QStringLiteral("Показатели (.stt): 1")));
         }},
    };
    for (const InspectionCase &c : cases) {
        // All cases fail through this same loop, so the trace names the one that broke.
        SCOPED_TRACE(c.name);
        c.check(inspect(c.entries));
    }
}

TEST(LocalUpdateArchiveInspector, EmptyArchiveAndElevenRootNames)
{
    // An archive of no entries: the end record alone.
    const QByteArray nothing = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    // The 4-byte signature and 18 zero bytes form the 22-byte end record of a valid zip with zero
    // entries. It is reported as empty, not thrown out as unreadable.
    const LocalUpdateArchiveInspection empty =
        LocalUpdateArchiveInspector().inspectBytes(nothing, 2024, QStringLiteral("empty.zip"));
    EXPECT_EQ(empty.detailLines, QStringList{QStringLiteral("Архив пуст.")});
    EXPECT_EQ(empty.blockReason, QStringLiteral("Устанавливать нечего."));
    EXPECT_FALSE(empty.canInstall);

    Entries eleven;
    // The names are shuffled to show that the list is sorted. It stops at ten, so k.txt, the
    // eleventh, is left out.
    for (const char *name : {"k", "b", "a", "j", "c", "i", "d", "h", "e", "g", "f"})
        eleven.append({QString::fromLatin1(name) + QStringLiteral(".txt"), "x"});
    const LocalUpdateArchiveInspection unknown = inspect(eleven);
    EXPECT_EQ(unknown.detailLines.last(),
              QStringLiteral("В корне: a.txt, b.txt, c.txt, d.txt, e.txt, f.txt, g.txt, h.txt, i.txt, j.txt"));
}

// Archives that would harm the disk are refused before anything else is said of them.
TEST(LocalUpdateArchiveInspector, RefusesArchivesThatLeaveTheFolderOrInflate)
{
    // From forms, one level deep, two steps up end one level above the target folder.
    EXPECT_TRUE(inspect({{"forms/../../evil.sh", "x"}}).safetyProblem);
    EXPECT_TRUE(inspect({{"/etc/passwd", "x"}}).safetyProblem);
    // A drive letter is refused whatever platform the test runs on.
    EXPECT_TRUE(inspect({{"C:/x.txt", "x"}}).safetyProblem);

    // The name is an ordinary one for a year pack, so the refusal comes from the 64 MiB of content
    // under the default limits.
    const LocalUpdateArchiveInspection bomb = inspect({{"migrations/zero.sql", QByteArray(64 * 1024 * 1024, '\0')}});
    ASSERT_TRUE(bomb.safetyProblem);
    EXPECT_FALSE(bomb.canInstall);
    EXPECT_TRUE(bomb.blockReason->contains(QStringLiteral("zip-бомбу")));

    UpdateArchiveLimits few;
    few.maxEntries = 2;
    EXPECT_TRUE(inspect({{"a", "1"}, {"b", "2"}, {"c", "3"}}, 2024, few).safetyProblem);
    UpdateArchiveLimits small;
    small.maxTotalBytes = 10;
    // The limit is inclusive and counts unpacked bytes: 11 against 10 is refused, exactly 10
    // passes.
    EXPECT_TRUE(inspect({{"forms/a.frs", QByteArray(11, 'x')}}, 2024, small).safetyProblem);
    EXPECT_FALSE(inspect({{"forms/a.frs", QByteArray(10, 'x')}}, 2024, small).safetyProblem);
}

TEST(LocalUpdateArchiveInspector, FilesAndContentRoots)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(buildZipBytes({{QStringLiteral("meta.json"), R"({"kind":"year"})"}}));
    // Closing flushes the buffered bytes; inspectFile opens the path on its own and could
    // otherwise see a truncated zip.
    file.close();
    EXPECT_EQ(LocalUpdateArchiveInspector().inspectFile(2024, path).kind, LocalUpdateArchiveKind::year);

    QFile broken(dir.filePath(QStringLiteral("b.zip")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a zip");
    broken.close();
    // Bytes that are no zip raise an exception instead of giving a result with a blockReason, so
    // callers of inspectFile must be ready to catch.
    EXPECT_ANY_THROW(LocalUpdateArchiveInspector().inspectFile(2024, broken.fileName()));

    EXPECT_EQ(LocalUpdateArchiveInspector::resolveContentRoot(QStringLiteral("/s/x"), QStringLiteral("pack")),
              QStringLiteral("/s/x/pack"));
    EXPECT_EQ(LocalUpdateArchiveInspector::resolveContentRoot(QStringLiteral("/s/x"), std::nullopt), QStringLiteral("/s/x"));
}

TEST(PackageMeta, ReadsTheDescriptorOfAnExtractRoot)
{
    QTemporaryDir dir;
    // A missing meta.json gives an empty result here, while readFromExtractRoot below throws for
    // the same folder.
    EXPECT_FALSE(PackageMeta::tryReadFromExtractRoot(dir.path()));
    try {
        PackageMeta::readFromExtractRoot(dir.path());
        FAIL();
    } catch (const std::exception &) {
    }
    QFile file(dir.filePath(QStringLiteral("meta.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid JSON, but an array and not an object, so it counts as no descriptor.
    file.write(R"([1])");
    file.close();
    EXPECT_FALSE(PackageMeta::tryReadFromExtractRoot(dir.path()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"kind":"PROGRAM","programVersion":1.5})");
    file.close();
    const PackageMeta meta = PackageMeta::readFromExtractRoot(dir.path());
    // The kind is lowercased on reading, so code that compares it needs just the lowercase form.
    EXPECT_EQ(meta.kind, QStringLiteral("program"));
    EXPECT_EQ(meta.programVersion, QStringLiteral("1.5"));
}

} // namespace
