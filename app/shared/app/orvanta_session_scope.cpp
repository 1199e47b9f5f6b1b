#include "shared/app/orvanta_session_scope.h"

OrvantaSessionScope::OrvantaSessionScope(OrvantaSessionData data, QObject *parent)
    : QObject(parent), _data(std::move(data))
{
}

void OrvantaSessionScope::setData(OrvantaSessionData data)
{
    const bool changed = !(data.config == _data.config) || data.applicationRoot != _data.applicationRoot;
    _data = std::move(data);
    if (changed)
        emit settingsChanged();
}

void OrvantaSessionScope::notifyPairReplaced()
{
    emit pairReplaced();
}
