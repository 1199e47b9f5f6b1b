#pragma once

class QApplication;

// Qt's own file dialog writes the dates of its "Дата изменения" column in
// the operating system's locale ("27 Dec" on a desktop set to English or
// to C), whatever the program's locale. Installed once at start: every file
// dialog then shows them in the program's (Russian) locale.
void installRussianFileDialogDates(QApplication &application);
