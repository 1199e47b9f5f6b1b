#include "client/presentation/orvanta_application.h"

#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace {

QtMessageHandler previousHandler = nullptr;
thread_local bool inHook = false;

void qtMessageHook(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
    if ((type != QtCriticalMsg && type != QtFatalMsg) || inHook)
        return;
    // The logger might itself make Qt complain; never recurse.
    inHook = true;
    QString where;
    if (context.file)
        where = QStringLiteral("%1:%2").arg(QString::fromUtf8(context.file)).arg(context.line);
    AppLogger::instance().error(message, QStringLiteral("QtMessageHook"), message,
                                where.isEmpty() ? std::nullopt : std::optional<QString>(where));
    inHook = false;
}

} // namespace

OrvantaApplication::OrvantaApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool OrvantaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        logUnhandledError(exceptionText(e));
    } catch (...) {
        logUnhandledError(QStringLiteral("unknown exception"));
    }
    return false;
}

void logUnhandledError(const QString &errorText)
{
    AppLogger::instance().error(QStringLiteral("Unhandled error"), QStringLiteral("EventDispatcher"), errorText);
}

void installQtMessageErrorHook()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    previousHandler = qInstallMessageHandler(qtMessageHook);
}

void adoptResolvedFontFamily(QApplication &app)
{
    QFont font = app.font();
    const QString family = QFontInfo(font).family();
    if (family.isEmpty() || font.families().contains(family))
        return;
    const QList<QFontDatabase::WritingSystem> writes = QFontDatabase::writingSystems(family);
    if (!writes.contains(QFontDatabase::Cyrillic) || !writes.contains(QFontDatabase::Latin))
        return;
    font.setFamilies({family});
    app.setFont(font);
}
