#pragma once

#include <QString>
#include <QVariantMap>
#include <optional>

namespace a1 {

// What the grammar read from one reference: the column letters (upper case),
// the row digits and the two "$" marks.
struct A1NotationMatch {
    QString column;
    QString row;
    bool columnAbsolute = false;
    bool rowAbsolute = false;

    // The result as the grammar's entry map: column, row, column1, row1 and
    // the four absolute flags (the "1" keys repeat the plain ones).
    QVariantMap toMap() const;
};

// Grammar of one A1 reference: column = "$"? letters+, row = "$"? [1-9][0-9]*,
// a1 = column row. Nothing may stand between or around the parts.
class A1Notation {
public:
    // Runs the a1 production on the whole text; none when it does not match
    // or when anything follows.
    std::optional<A1NotationMatch> parse(QStringView text) const;

    // Shared instance for every A1::tryParse.
    static const A1Notation &instance();
};

} // namespace a1
