#pragma once

#include <QString>
#include <optional>

// The heading parts of a violations window, as its owner screen gives them.
struct FormTableControlErrorsPanelCaption {
    std::optional<int> year;
    std::optional<QString> storageTitle;
    std::optional<QString> reportLevelTitle;
    // The organisation or summary report whose figures were checked.
    std::optional<QString> entityTitle;
    QString contextLabel;

    // «2024 - Основная база - Годовой: ЦРБ - ошибки контроля: форма»; the
    // window's heading and the exported document's.
    QString fullHeading() const;

    // A file name stem of the context label: control and path characters
    // become "_", runs of "_" collapse, at most 80 characters, "errors" when
    // nothing is left.
    static QString safeFileStemForExport(const QString &text);

    bool operator==(const FormTableControlErrorsPanelCaption &) const = default;
};
