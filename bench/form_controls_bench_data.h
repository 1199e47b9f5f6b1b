#pragma once

// Data both controls benchmarks generate at start-up: the ORV_BENCH_SCALE
// shrink factor and the year of 30,000 stored controls of one table, a
// quarter of them with «кроме» in their comment.

#include "features/form_controls/data/local_form_controls_repository.h"
#include "support/fixture_year.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <optional>

inline int scaled(int n)
{
    const char *text = std::getenv("ORV_BENCH_SCALE");
    const double s = text ? std::atof(text) : 1.0;
    return s > 0 && s <= 1 ? std::max(1, int(n * s)) : n;
}

struct ListYear {
    QTemporaryDir dir;
    std::optional<FixtureYear> year;
    ListYear()
    {
        year.emplace(FixtureYear::create(dir.filePath(QStringLiteral("year"))));
        QList<ControlRecord> controls;
        for (int i = 0; i < scaled(30000); ++i) {
            ControlRecord c;
            c.formName = QStringLiteral("Ф11");
            c.tableName = QStringLiteral("(1000)");
            c.leftExpression = QStringLiteral("СТР1ГР3");
            c.rightExpression = QStringLiteral("СТР2ГР3");
            c.comment = QStringLiteral("Контроль %1%2").arg(i).arg(i % 4 == 0 ? QStringLiteral(", кроме ФАП") : QString());
            controls.append(c);
        }
        LocalFormControlsRepository(year->main()).importControlRecords(controls, false);
    }
};

inline ListYear &listYear()
{
    static ListYear y;
    return y;
}
