#pragma once

#include <QList>
#include <QString>

// One methodology document of a report year.
struct MethodologyFile {
    QString name; // base name, extension included
    QString path; // full path
    bool operator==(const MethodologyFile &) const = default;
};

// The methodology documents of a report year.
class MethodologyFileLister {
public:
    virtual ~MethodologyFileLister() = default;
    virtual QList<MethodologyFile> listForYear(int year) = 0;
};
