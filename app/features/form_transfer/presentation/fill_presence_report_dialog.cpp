/*
 * Shows a finished fill report in a read-only two-column table and exports the same report on
 * request. The dialog keeps its own copy of the report, so the export works from the data the
 * table was filled from. Exporting builds the workbook bytes, passes them to the shared delivery
 * with its notice switched off, then rewords the answer and shows it here. Every way out of the
 * export yields the text that was shown, or none after a cancel.
 */
#include "features/form_transfer/presentation/fill_presence_report_dialog.h"

#include "features/form_transfer/data/fill_presence_report_service.h"
#include "features/form_transfer/presentation/form_excel_export_flow.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/export/export_text_cleaners.h"
#include "core/utils/app_error.h"
#include "shared/services/logging/app_logger.h"
#include "shared/presentation/font_scale.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

FillPresenceReportDialog::FillPresenceReportDialog(FillPresenceReport report, QWidget *parent)
    : QDialog(parent), _report(std::move(report))
{
    // Read from _report, because the constructor's parameter has already been moved from.
    setWindowTitle(_report.title);
    auto *layout = new QVBoxLayout(this);
    if (!_report.subtitle.isEmpty()) {
        auto *sub = new QLabel(_report.subtitle, this);
        sub->setFont(scaledFont(sub->font(), 0.9));
        layout->addWidget(sub);
    }
    // Created even for a report without lines and merely hidden further down, so table() has a
    // widget to return in either case.
    _table = new QTableWidget(int(_report.lines.size()), 2, this);
    _table->setHorizontalHeaderLabels({QStringLiteral("Форма"), QStringLiteral("Заполнение таблиц")});
    _table->verticalHeader()->hide();
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setWordWrap(true);
    _table->setFixedSize(640, 360);
    // Integer arithmetic, so the multiplication must come first: 640 * 8 / 30 gives 170, while 8 /
    // 30 alone would give 0. The stretched last section takes the rest of the width.
    _table->setColumnWidth(0, 640 * 8 / 30);
    _table->horizontalHeader()->setStretchLastSection(true);
    for (int i = 0; i < _report.lines.size(); ++i) {
        auto *title = new QTableWidgetItem(_report.lines[i].title);
        if (_report.lines[i].isSection) {
            QFont f = title->font();
            f.setWeight(QFont::DemiBold);
            title->setFont(f);
        }
        _table->setItem(i, 0, title);
        _table->setItem(i, 1, new QTableWidgetItem(_report.lines[i].text));
    }
    // Row heights depend on the wrapped text, the fonts and the column widths, so this has to
    // follow all of them.
    _table->resizeRowsToContents();
    if (_report.lines.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("Нет данных"), this);
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
        _table->hide();
    }
    layout->addWidget(_table);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _excel = new QPushButton(QStringLiteral("В Excel"), this);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    buttons->addWidget(_excel);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(_excel, &QPushButton::clicked, this, [this] { exportToExcel(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

std::optional<QString> FillPresenceReportDialog::exportToExcel()
{
    try {
        const auto bytes = buildFillPresenceReportExcelBytes(_report);
        if (!bytes) {
            const QString notice = QStringLiteral("Не удалось сформировать книгу Excel");
            OrvantaNotice::show(this, notice);
            return notice;
        }
        const QString stem = sanitizeExportFileStem(QStringLiteral("spravka_zapolnennost"), QStringLiteral("spravka"), 40);
        // The final false keeps the delivery silent; without it the user would get its notice and
        // then the reworded one.
        auto notice = deliverFormExcelWorkbook(*bytes, this, stem + QStringLiteral(".xlsx"), stem,
                                               QStringLiteral("Справка о заполненности — Excel"), false);
        // The outcome is recognised by the opening words of the text deliverFormExcelWorkbook
        // returns, so a change of wording there has to be made here too. Other texts, such as a
        // failed save, pass through unchanged.
        if (notice && notice->startsWith(QStringLiteral("Передача данных в Excel завершена"))) {
            notice = QStringLiteral("Открыто в Excel (временный файл в temp).");
        } else if (notice && notice->startsWith(QStringLiteral("Сохранено: "))) {
            // 11 is the length of the prefix tested above, with its colon and space, so mid(11)
            // leaves just the path.
            notice = QStringLiteral("Файл сохранён: ") + notice->mid(11);
        }
        if (notice)
            OrvantaNotice::show(this, *notice);
        return notice;
    } catch (const std::exception &e) {
        // The failure is logged and also becomes the notice, so the button's handler never sees a
        // std::exception.
        AppLogger::instance().error(QStringLiteral("Выгрузка справки заполненности в Excel"),
                                    QStringLiteral("FormDataEntry"), exceptionText(e));
        const QString notice = QStringLiteral("Ошибка выгрузки в Excel: ") + exceptionText(e);
        OrvantaNotice::show(this, notice);
        return notice;
    }
}

void showFillPresenceReportDialog(QWidget *parent, const FillPresenceReport &report)
{
    // exec() blocks until the dialog is closed, which is why it can live on the stack.
    FillPresenceReportDialog dialog(report, parent);
    dialog.exec();
}
