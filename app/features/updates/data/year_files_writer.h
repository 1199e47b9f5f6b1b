#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// One file of a year pack sent to the server: its path below the year folder
// ("/" separators) and its bytes.
struct YearFileUpload {
    QString relativePath;
    QByteArray bytes;
};

// Writes the print templates and indicator files of a year pack into a year
// folder, the whole set or nothing: every path is checked first, the files
// are written beside their targets under temporary names and only then put
// in place; a failure on the way takes back what was put in place, removes
// the temporary files and the folders made for the set. No component of a
// path is followed when it is a symbolic link, and a target that is a link
// is refused: a link inside the year folder cannot carry a write out of it.
// Messages name paths relative to the year folder only.
class YearFilesWriter {
public:
    // A pack is sent in requests of 20 files; far more in one request is
    // no pack.
    static constexpr int kMaxFiles = 1000;

    explicit YearFilesWriter(QString yearDirectory) : _yearDirectory(std::move(yearDirectory)) {}

    // "Invalid relativePath: <path>" for a path that contains "..", is
    // absolute or lies outside forms/ and indicators/.
    static bool isAcceptedRelativePath(const QString &relativePath);

    // The number of files written. Throws AppError: a format failure (400)
    // for a refused path, a path that runs through a file of the same set
    // (or a file where a path of the set needs a folder) or too many files,
    // an I/O failure otherwise; after
    // any failure the year folder is as it was.
    int writeAll(const std::vector<YearFileUpload> &files) const;

    // Tests: called with "staged" once a file's temporary copy is written and
    // with "placed" once it is in place; a throw there is a failure of the
    // write.
    void setStepHook(std::function<void(const QString &step, const QString &relativePath)> hook)
    {
        _stepHook = std::move(hook);
    }

private:
    QString _yearDirectory;
    std::function<void(const QString &, const QString &)> _stepHook;
};
