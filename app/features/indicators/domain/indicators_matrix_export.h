#pragma once

#include "features/indicators/domain/methodology_axes.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <optional>

// The matrix exactly as the output screen shows it: the corner and column
// labels, then one line per display row with its label and value texts.
QList<QStringList> indicatorsMatrixTextRows(const MethodologyAxesForDisplay &axes,
                                            const QMap<QString, std::optional<double>> &values);

// A workbook of one sheet of text cells; none without a display row or column.
std::optional<QByteArray> buildIndicatorsMatrixExcelBytes(const MethodologyAxesForDisplay &axes, const QString &stem,
                                                          const QMap<QString, std::optional<double>> &values);

struct IndicatorsDocxResult {
    std::optional<QByteArray> bytes;
    std::optional<QString> message;
};
// A heading, the build time and the table with its header row marked.
IndicatorsDocxResult buildIndicatorsMatrixDocxBytes(const QString &title, const MethodologyAxesForDisplay &axes,
                                                    const QMap<QString, std::optional<double>> &values,
                                                    const QDateTime &localTime, int microseconds);
IndicatorsDocxResult buildIndicatorsMatrixDocxBytes(const QString &title, const MethodologyAxesForDisplay &axes,
                                                    const QMap<QString, std::optional<double>> &values);
