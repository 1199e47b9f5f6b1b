#include "shared/platform/qt_translations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The texts of Qt's file dialogs that its Russian catalogue lacks (they moved
// to another class than the one the catalogue still names): the type column
// read "Folder" among Russian texts.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || !sourceText)
            return QString();
        static const QHash<QByteArray, QString> texts{
            {"Folder", QStringLiteral("Папка")},   {"Drive", QStringLiteral("Диск")},
            {"File", QStringLiteral("Файл")},      {"%1 File", QStringLiteral("Файл %1")},
            {"Shortcut", QStringLiteral("Ярлык")}, {"Unknown", QStringLiteral("Неизвестно")},
        };
        return texts.value(QByteArray(sourceText));
    }

    bool isEmpty() const override { return false; }
};

} // namespace

bool installRussianQtTranslations(QCoreApplication &application)
{
    // Dates, month names and the widgets' own formats in Russian, whatever
    // the desktop's locale. Numbers of the program never go through it: they
    // are written and read by the numeric-text rules of their own.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCoreApplication::installTranslator(new MissingQtTexts(&application));
    auto *translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
