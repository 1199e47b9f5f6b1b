#include "main.h"

#include <QApplication>
#include <QLabel>

int orvantaMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Подождите, выполняется подготовка…"));
    label.resize(1280, 720);
    label.show();
    return app.exec();
}
