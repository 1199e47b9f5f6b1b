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

// The number a matrix cell is exported as: the value as its text shows it
// (whole, or rounded to two decimals); none for no value or not a number.
std::optional<double> indicatorExportNumber(const std::optional<double> &value);

// A workbook of one sheet: labels as text cells, figures as number cells
// ("0" when whole, else "0.00"); none without a display row or column.
std::optional<QByteArray> buildIndicatorsMatrixExcelBytes(const MethodologyAxesForDisplay &axes, const QString &stem,
                                                          const QMap<QString, std::optional<double>> &values);

struct IndicatorsDocxResult {
    std::optional<QByteArray> bytes;
    std::optional<QString> message;
};
// A heading, what the figures are for (scope: the organisations, types or
// summary reports; left out when empty), the build time and the table with
// its header row marked.
IndicatorsDocxResult buildIndicatorsMatrixDocxBytes(const QString &title, const MethodologyAxesForDisplay &axes,
                                                    const QMap<QString, std::optional<double>> &values,
                                                    const QDateTime &localTime, int microseconds,
                                                    const QString &scope = {});
IndicatorsDocxResult buildIndicatorsMatrixDocxBytes(const QString &title, const MethodologyAxesForDisplay &axes,
                                                    const QMap<QString, std::optional<double>> &values,
                                                    const QString &scope = {});
