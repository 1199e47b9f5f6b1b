#include "shared/data/control_record.h"

ControlRecord ControlRecord::copyWith(const Changes &c) const
{
    ControlRecord r = *this;
    if (c.leftExpression)
        r.leftExpression = *c.leftExpression;
    if (c.rightExpression)
        r.rightExpression = *c.rightExpression;
    if (c.relation)
        r.relation = *c.relation;
    if (c.cycl)
        r.cycl = *c.cycl;
    if (c.comment)
        r.comment = *c.comment;
    if (c.origin)
        r.origin = *c.origin;
    return r;
}
