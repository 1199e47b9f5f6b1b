/*
 * Asks the questions about creating and deleting a report year and reports the result of a
 * deletion, each in a blocking message box. These functions only talk to the user: the work on the
 * databases belongs to the callers, who go ahead only on true.
 */
#include "client/presentation/report_year_dialogs.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

std::optional<bool> askYesNo(QWidget *context, const QString &title, const QString &text, const QString &yesText)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, context);
    box.setObjectName(QStringLiteral("reportYearQuestion"));
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    QPushButton *yes = box.addButton(yesText, QMessageBox::AcceptRole);
    // Enter takes the affirmative button, whatever the question.
    box.setDefaultButton(yes);
    box.setEscapeButton(static_cast<QAbstractButton *>(nullptr));
    box.exec();
    // The buttons are custom ones, so the answer is found by comparing the clicked button and not
    // from the value exec() returns.
    if (box.clickedButton() == yes)
        return true;
    if (box.clickedButton() == cancel)
        return false;
    return std::nullopt;
}

} // namespace

// The year is the one to be created, not the one that is open.
std::optional<bool> showCreateNextYearDatabaseDialog(QWidget *context, int year)
{
    return askYesNo(context, QStringLiteral("Отчётный год %1").arg(year),
                    QStringLiteral("Для %1 года нет папки с базой данных. Создать каталог года и скопировать в него "
                                   "файлы базы текущего года?")
                        .arg(year),
                    QStringLiteral("Создать"));
}

// The text promises a zip copy before the deletion, so it has to stay in step with the operation
// that deletes the year.
std::optional<bool> showDeleteReportYearDialog(QWidget *context, int year)
{
    return askYesNo(context, QStringLiteral("Удалить базу %1 года").arg(year),
                    QStringLiteral("Будет удалена база текущего выбранного года (%1). Перед удалением каталог года "
                                   "сохранится в zip в backups/database/. Продолжить?")
                        .arg(year),
                    QStringLiteral("Удалить"));
}

void showDeleteReportYearResultDialog(QWidget *context, bool createdFreshYear, int deletedYear, int activeYear)
{
    // Both texts name the year that is open now. Deleting 2023 with 2024 left gives the title
    // "База 2023 года удалена" and the text "Активный год переключён на 2024.".
    const QString text =
        createdFreshYear
            ? QStringLiteral("Других годов в хранилище нет. Создана новая база за %1 год (как при запуске программы).")
                  .arg(activeYear)
            : QStringLiteral("Активный год переключён на %1.").arg(activeYear);
    QMessageBox box(QMessageBox::Information, QStringLiteral("База %1 года удалена").arg(deletedYear), text,
                    QMessageBox::NoButton, context);
    box.setObjectName(QStringLiteral("reportYearDeleted"));
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.exec();
}
