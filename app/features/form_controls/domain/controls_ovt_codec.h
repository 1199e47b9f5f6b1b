#pragma once

#include "shared/data/control_record.h"

#include <QList>
#include <QString>
#include <QStringList>

// A line of the controls exchange file that cannot be read; the message is
// one of the fixed texts of the format and rejects only its line.
class ControlsOvtFormatError : public std::exception {
public:
    explicit ControlsOvtFormatError(QString message) : _message(std::move(message)), _utf8(_message.toUtf8()) {}
    const QString &message() const { return _message; }
    const char *what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

// The line format of the controls exchange file ".ovt": one control per
// line, 7 to 9 fields in double quotes separated by single commas (form,
// table, left, relation, right, cycle, comment, then optionally origin and
// author); a quote inside a field is doubled.
namespace ControlsOvtCodec {

QStringList splitLegacyLine(const QString &line);
// A control without id; throws ControlsOvtFormatError.
ControlRecord recordFromLine(const QString &line);
// The seven exported fields, without line end.
QString lineFromRecord(const ControlRecord &record);
// Every line followed by CR LF; an empty list gives "".
QString encode(const QList<ControlRecord> &records);

} // namespace ControlsOvtCodec
