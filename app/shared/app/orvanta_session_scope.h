#pragma once

#include "shared/app/orvanta_session_data.h"

#include <QObject>

// Carries the session data to the screens. The root replaces the data at
// every change; screens that show the settings listen to settingsChanged,
// which fires only when the settings themselves differ (a new operation set
// alone changes nothing on screen). pairReplaced tells screens that the year
// databases were closed and opened again under the same settings (a
// suspended task ended), so stores built before then must be built again.
class OrvantaSessionScope : public QObject {
    Q_OBJECT
public:
    explicit OrvantaSessionScope(OrvantaSessionData data = {}, QObject *parent = nullptr);

    const OrvantaSessionData &data() const { return _data; }
    const AppRuntimeConfig &config() const { return _data.config; }
    void setData(OrvantaSessionData data);
    void notifyPairReplaced();

signals:
    void settingsChanged();
    void pairReplaced();

private:
    OrvantaSessionData _data;
};
