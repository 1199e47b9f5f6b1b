// The includes show the layering: core/ stands on nothing of the program,
// shared/ on core/ alone, shared/api is the transport without any feature,
// and the server's spine knows of one feature only, the users its guards
// look up.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// "file: included" for every include of a folder's sources that starts
// with one of the forbidden prefixes (and none of the allowed ones).
QStringList includesOf(const QString &folder, const QStringList &forbidden, const QStringList &allowed = {})
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    const QString root = QStringLiteral(ORVANTA_SOURCE_DIR "/app/");
    QStringList found;
    QDirIterator it(root + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString included = m.next().captured(1);
            const auto startsWithAny = [&](const QStringList &prefixes) {
                for (const QString &p : prefixes)
                    if (included.startsWith(p))
                        return true;
                return false;
            };
            if (startsWithAny(forbidden) && !startsWithAny(allowed))
                found << QDir(root).relativeFilePath(path) + QStringLiteral(": ") + included;
        }
    }
    return found;
}

} // namespace

TEST(LayeringTest, IncludesFollowTheLayers)
{
    const QStringList program = {QStringLiteral("shared/"), QStringLiteral("features/"), QStringLiteral("server/"),
                                 QStringLiteral("client/"), QStringLiteral("worksheet"), QStringLiteral("a1/")};
    const struct {
        const char *folder;
        QStringList forbidden;
        QStringList allowed;
    } layers[] = {
        {"core", program, {}},
        {"shared", {QStringLiteral("features/"), QStringLiteral("server/"), QStringLiteral("client/")}, {}},
        {"server/auth", {QStringLiteral("features/"), QStringLiteral("client/")}, {QStringLiteral("features/users/data/")}},
        {"server/http", {QStringLiteral("features/"), QStringLiteral("client/")}, {QStringLiteral("features/users/data/")}},
        {"server/session", {QStringLiteral("features/"), QStringLiteral("client/")}, {QStringLiteral("features/users/data/")}},
        {"server/routes", {QStringLiteral("features/"), QStringLiteral("client/")}, {}},
    };
    for (const auto &layer : layers) {
        const QStringList wrong = includesOf(QString::fromLatin1(layer.folder), layer.forbidden, layer.allowed);
        EXPECT_TRUE(wrong.isEmpty()) << layer.folder << ":\n" << wrong.join(QLatin1Char('\n')).toStdString();
    }
}
