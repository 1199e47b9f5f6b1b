#pragma once

class QApplication;

// Installed once at start; every file dialog the program shows then
// - writes the dates of its "Дата изменения" column in the program's
//   (Russian) locale, not the operating system's ("27 Dec" on a desktop set
//   to English or to C);
// - tells file types and icons by name only. Qt's own provider opens a file
//   whose extension it does not know to look at its first bytes, and on
//   Linux closing any descriptor of a file drops every lock this process
//   holds on it: a dialog shown on a year's folder released the year's
//   SQLite locks, and the next program to close the database there took
//   itself for the last one and deleted the journal we were still writing.
void installFileDialogAdjustments(QApplication &application);
