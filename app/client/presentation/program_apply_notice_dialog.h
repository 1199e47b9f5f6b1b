#pragma once

class QString;
class QWidget;

// "Обновление не установлено": the message of a program update that did not
// install, with one "OK". Returns when the dialog is closed.
void showProgramApplyNoticeDialog(QWidget *parent, const QString &message);
