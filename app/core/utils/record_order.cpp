#include "core/utils/record_order.h"

int compareBySortThenId(qint64 sortA, qint64 idA, qint64 sortB, qint64 idB)
{
    // Compared, not subtracted: a difference of two qint64 can overflow.
    if (sortA != sortB)
        return sortA < sortB ? -1 : 1;
    if (idA != idB)
        return idA < idB ? -1 : 1;
    return 0;
}
