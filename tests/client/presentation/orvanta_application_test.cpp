/*
 * Checks that giving the application font an explicit family leaves the look of a few faces
 * unchanged. The test sets a 13 px base, records how Qt resolves the sample faces, calls
 * adoptResolvedFontFamily and resolves them again. The application font is process-wide, so it is
 * saved first and put back last.
 */
#include "client/presentation/orvanta_application.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <tuple>

namespace {

struct Face {
    const char *what;
    int pixelSize;
    QFont::Weight weight;
    bool italic;
};

// The faces the home screen shows first.
const Face kFaces[] = {
    {"text", 13, QFont::Normal, false},
    {"labels", 13, QFont::Bold, false},
    {"version corner", 11, QFont::Normal, false},
    {"heading", 29, QFont::Bold, true},
};

QFont faceOf(const QFont &base, const Face &face)
{
    QFont font = base;
    font.setPixelSize(face.pixelSize);
    font.setWeight(face.weight);
    font.setItalic(face.italic);
    return font;
}

auto resolved(const QFont &font)
{
    // QFontInfo tells which font the system really picked, while QFont holds just the request, so
    // a substituted family or style shows up here.
    const QFontInfo info(font);
    return std::make_tuple(info.family(), info.styleName(), info.weight(), info.italic(), info.pixelSize());
}

} // namespace

// Naming the family the platform's generic font resolves to changes no face
// the program shows: each resolves to the very face it did before.
TEST(AdoptResolvedFontFamily, EveryFaceResolvesAsBefore)
{
    const QFont previous = QApplication::font();
    QFont base = previous;
    base.setPixelSize(13);
    QApplication::setFont(base);

    // Taken before the adopt call, which changes the font these faces derive from.
    std::vector<decltype(resolved(QFont()))> before;
    for (const Face &face : kFaces)
        before.push_back(resolved(faceOf(QApplication::font(), face)));
    const QString plainFamily = QFontInfo(QApplication::font()).family();

    adoptResolvedFontFamily(*qApp);
    const QFont adopted = QApplication::font();
    // The family is expected by name just when it covers both scripts; otherwise the check is
    // skipped and the comparison of faces still runs.
    const QList<QFontDatabase::WritingSystem> writes = QFontDatabase::writingSystems(plainFamily);
    if (writes.contains(QFontDatabase::Cyrillic) && writes.contains(QFontDatabase::Latin)) {
        EXPECT_TRUE(adopted.families().contains(plainFamily)) << qPrintable(plainFamily);
    }
    EXPECT_EQ(adopted.pixelSize(), 13) << "only the family is named";
    for (size_t i = 0; i < std::size(kFaces); ++i)
        EXPECT_EQ(resolved(faceOf(adopted, kFaces[i])), before[i]) << kFaces[i].what;

    adoptResolvedFontFamily(*qApp);
    EXPECT_EQ(QApplication::font(), adopted) << "a second call changes nothing";

    QApplication::setFont(previous);
}
