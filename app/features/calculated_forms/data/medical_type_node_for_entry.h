/*
 * Keeps a tree of institution types by value and compares two trees level by level.
 */
#pragma once

#include <QList>
#include <QString>

// One institution type of the tree the calculation-condition dialog offers.
struct MedicalTypeNodeForEntry {
    qint64 id = 0;
    QString type;
    QList<MedicalTypeNodeForEntry> children;

    bool operator==(const MedicalTypeNodeForEntry &other) const
    {
        // Equal child counts let the loop index both lists; the same children in another order
        // compare unequal.
        if (id != other.id || type != other.type || children.size() != other.children.size())
            return false;
        for (qsizetype i = 0; i < children.size(); ++i)
            if (!(children[i] == other.children[i]))
                return false;
        return true;
    }
};
