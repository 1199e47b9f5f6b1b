#pragma once

class QCoreApplication;

// Qt's own dialogs, menus and context menus speak Russian like the rest of
// the program: the "qtbase_ru" catalogue from Qt's translations folder is
// installed before the first widget is made. A missing catalogue leaves
// Qt's English texts and is not an error. Returns true when it was loaded.
bool installRussianQtTranslations(QCoreApplication &application);
