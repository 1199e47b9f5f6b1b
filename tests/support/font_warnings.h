#pragma once

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QtGlobal>

// While it lives, the program's own font (sized in pixels) is the
// application's and every "QFont::…" warning Qt prints is caught instead:
// a font scaled from a point size such a font does not have warns so.
class ProgramFontWarnings {
public:
    explicit ProgramFontWarnings(const QFont &programFont) : _previousFont(QApplication::font())
    {
        QApplication::setFont(programFont);
        _caught = &_warnings;
        _previousHandler = qInstallMessageHandler(catchFontWarnings);
    }
    ~ProgramFontWarnings()
    {
        qInstallMessageHandler(_previousHandler);
        _caught = nullptr;
        QApplication::setFont(_previousFont);
    }
    ProgramFontWarnings(const ProgramFontWarnings &) = delete;
    ProgramFontWarnings &operator=(const ProgramFontWarnings &) = delete;

    const QStringList &warnings() const { return _warnings; }

private:
    static void catchFontWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (_caught && message.startsWith(QStringLiteral("QFont::")))
            _caught->append(message);
        else if (_previousHandler)
            _previousHandler(type, context, message);
    }

    static inline QStringList *_caught = nullptr;
    static inline QtMessageHandler _previousHandler = nullptr;
    QFont _previousFont;
    QStringList _warnings;
};
