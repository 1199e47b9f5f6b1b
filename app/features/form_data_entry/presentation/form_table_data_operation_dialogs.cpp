/*
 * Holds the texts of the yes/no questions asked before table operations, the box that asks them,
 * and the progress dialog of a recalculation. Each factory only fills a FormTableQuestion;
 * askFormTableQuestion shows it modally and returns the answer, leaving the operation itself to
 * the caller.
 */
#include "features/form_data_entry/presentation/form_table_data_operation_dialogs.h"

#include "core/theme/presentation/app_theme.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// The closing true marks the question as destructive, which moves the default button to the
// refusal. Only the body text depends on summaryTable.
FormTableQuestion FormTableQuestion::clearTable(bool summaryTable)
{
    return {QStringLiteral("Очистить таблицу?"),
            summaryTable ? QStringLiteral("Все значения этой таблицы в своде за текущий год будут удалены из базы.")
                         : QStringLiteral("Все введённые значения по этой таблице для текущего года будут удалены из базы."),
            QStringLiteral("Отмена"), QStringLiteral("Очистить"), true};
}

FormTableQuestion FormTableQuestion::recalculateTable()
{
    return {QStringLiteral("Пересчитать таблицу?"), QStringLiteral("Введённые ранее данные будут перезаписаны."),
            QStringLiteral("Нет"), QStringLiteral("Да")};
}

// Has no body text, so askFormTableQuestion shows the title in its place.
FormTableQuestion FormTableQuestion::roundResults()
{
    return {QStringLiteral("Округлять результат?"), QString(), QStringLiteral("Нет"), QStringLiteral("Да")};
}

FormTableQuestion FormTableQuestion::importFromExcel()
{
    return {QStringLiteral("Подгрузить из Excel?"),
            QStringLiteral("Текущие значения таблицы будут удалены и заменены данными с листа книги. Продолжить?"),
            QStringLiteral("Отмена"), QStringLiteral("Выбрать файл")};
}

FormTableQuestion FormTableQuestion::importFromTransferFile()
{
    return {QStringLiteral("Подгрузить из файла?"),
            QStringLiteral("Текущие значения таблицы будут удалены и заменены данными из файла. Продолжить?"),
            QStringLiteral("Отмена"), QStringLiteral("Выбрать файл"), true};
}

bool askFormTableQuestion(QWidget *parent, const FormTableQuestion &question)
{
    QMessageBox box(parent);
    box.setWindowTitle(question.title);
    box.setText(question.text.isEmpty() ? question.title : question.text);
    box.setIcon(QMessageBox::Question);
    QPushButton *reject = box.addButton(question.rejectLabel, QMessageBox::RejectRole);
    QPushButton *accept = box.addButton(question.acceptLabel, QMessageBox::AcceptRole);
    // Enter presses the default button, so for a destructive question a hasty Enter cancels:
    // clearTable lands on «Отмена», not on «Очистить».
    box.setDefaultButton(question.destructive ? reject : accept);
    box.exec();
    // Only a click on the accept button counts as yes; Escape or closing the box gives false.
    return box.clickedButton() == accept;
}

FormTableRecalculationProgressDialog::FormTableRecalculationProgressDialog(bool calculated, QWidget *parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Пересчитать таблицу"));
    // Removes the close button from the title bar; reject below deals with Escape.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setFixedWidth(280);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto *title = new QLabel(QStringLiteral("Пересчитать таблицу"), this);
    title->setFont(orvantaFont(OrvantaTextStyle::titleSmall));
    layout->addWidget(title);
    _line = new QLabel(calculated ? QStringLiteral("Расчёт…") : QStringLiteral("Суммирование…"), this);
    _line->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    layout->addWidget(_line);
    auto *bar = new QProgressBar(this);
    // An equal minimum and maximum of 0 makes the bar show endless motion, as no share of the work
    // done is reported.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    layout->addWidget(bar);
}

QString FormTableRecalculationProgressDialog::line() const { return _line->text(); }

// QDialog sends both Escape and a close request here, so the empty body keeps the dialog open.
// Code that ends it must use accept, done or hide, because calling reject or close has no effect
// while it is shown.
void FormTableRecalculationProgressDialog::reject()
{
    // The store's answer closes it; there is nothing to cancel.
}
