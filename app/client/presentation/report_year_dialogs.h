#pragma once

#include <optional>

class QWidget;

// "Отчётный год <year>": create the year from the current one? true
// ("Создать"), false ("Отмена"), none when closed otherwise.
std::optional<bool> showCreateNextYearDatabaseDialog(QWidget *context, int year);
// "Удалить базу <year> года": true ("Удалить"), false ("Отмена"), none.
std::optional<bool> showDeleteReportYearDialog(QWidget *context, int year);
// "База <deletedYear> года удалена", with what is open now; one "OK".
void showDeleteReportYearResultDialog(QWidget *context, bool createdFreshYear, int deletedYear, int activeYear);
