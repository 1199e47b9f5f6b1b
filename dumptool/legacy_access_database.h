#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace dumptool {

// An error that carries the name of its kind, as the log lines name it
// ("CLI: FATAL <class>: <message>").
class DumpError : public std::runtime_error {
public:
    DumpError(QString className, QString message)
        : std::runtime_error(message.toStdString()), _className(std::move(className)), _message(std::move(message))
    {
    }
    const QString &className() const { return _className; }
    const QString &message() const { return _message; }

private:
    QString _className;
    QString _message;
};

// Field kinds as the legacy data-set layer numbers them; the dump's value
// encoding is chosen by these numbers.
namespace FieldKind {
enum : int {
    Unknown = 0,
    String = 1,
    Smallint = 2,
    Integer = 3,
    Word = 4,
    Boolean = 5,
    Float = 6,
    Currency = 7,
    Bcd = 8,
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,
    VarBytes = 13,
    AutoInc = 14,
    Blob = 15,
    Memo = 16,
    Graphic = 17,
    FmtMemo = 18,
    ParadoxOle = 19,
    DBaseOle = 20,
    TypedBinary = 21,
    Guid = 35,
};
}

// A date and time value split into its parts (no time zone).
struct LegacyDateTime {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Forward-only rows of one table, as "SELECT * FROM [table]" delivers them.
class LegacyAccessRows {
public:
    virtual ~LegacyAccessRows() = default;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int field) const = 0;
    virtual int fieldKind(int field) const = 0;
    // Moves to the next row; false at the end. Throws DumpError when a row
    // cannot be read whole.
    virtual bool next() = 0;
    virtual bool isNull(int field) const = 0;
    virtual qint32 asInt32(int field) const = 0;
    virtual bool asBool(int field) const = 0;
    virtual double asDouble(int field) const = 0;
    virtual LegacyDateTime asDateTime(int field) const = 0;
    virtual QString asText(int field) const = 0;
};

class LegacyAccessDatabase {
public:
    virtual ~LegacyAccessDatabase() = default;
    // User tables only: no system tables.
    virtual QStringList tableNames() = 0;
    // True when a query on the table would run: names are matched as the
    // Access engine matches them, without regard to ASCII case.
    virtual bool tableExists(const QString &name) = 0;
    virtual std::unique_ptr<LegacyAccessRows> selectAll(const QString &table) = 0;
};

class LegacyAccessEngine {
public:
    virtual ~LegacyAccessEngine() = default;
    // Throws DumpError when the file cannot be opened as an Access database.
    virtual std::unique_ptr<LegacyAccessDatabase> open(const QString &path) = 0;
};

} // namespace dumptool
