#include "features/medical_types/presentation/medical_types_screen.h"

#include "core/router/orvanta_router.h"
#include "features/medical_types/presentation/medical_type_forms_panel.h"
#include "features/medical_types/presentation/medical_types_tree_panel.h"
#include "features/medical_types/presentation/medical_types_view_model.h"
#include "shared/app/app_context.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/notice/orvanta_notice.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QWidget *progressPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 8);
    layout->addStretch(1);
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

QFrame *framed(QWidget *content)
{
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
    return frame;
}

} // namespace

MedicalTypesScreen::MedicalTypesScreen(std::shared_ptr<const AppContext> context, MedicalTypesViewModel *viewModel,
                                       QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(viewModel), _breadcrumb(new OrvantaBreadcrumbBar(this)),
      _refresh(new QToolButton), _body(new QStackedWidget(this)), _error(new QLabel),
      _treePanel(new MedicalTypesTreePanel(viewModel)), _formsPanel(new MedicalTypeFormsPanel(viewModel))
{
    _viewModel->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _breadcrumb->setTitle(QStringLiteral("Типы медицинских учреждений"));
    _breadcrumb->navigateWithRouter([this] { return _context ? _context->router() : nullptr; });
    _refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _refresh->setToolTip(QStringLiteral("Обновить"));
    _refresh->setAutoRaise(true);
    connect(_refresh, &QToolButton::clicked, this, [this]() { _viewModel->load(); });
    _breadcrumb->addTrailing(_refresh);
    layout->addWidget(_breadcrumb);

    _body->addWidget(progressPage());
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _body->addWidget(_error);
    auto *panes = new QWidget;
    auto *h = new QHBoxLayout(panes);
    h->setContentsMargins(8, 8, 8, 8);
    h->setSpacing(8);
    h->addWidget(framed(_treePanel), 1);
    h->addWidget(framed(_formsPanel), 1);
    _body->addWidget(panes);
    layout->addWidget(_body, 1);

    connect(_viewModel, &MedicalTypesViewModel::stateChanged, this, &MedicalTypesScreen::render);
    connect(_viewModel, &MedicalTypesViewModel::operationFailed, this,
            [this](const QString &message) { OrvantaNotice::show(this, message); });
    render();
}

QString MedicalTypesScreen::bodyKind() const
{
    switch (_body->currentIndex()) {
    case 1:
        return QStringLiteral("error");
    case 2:
        return QStringLiteral("ready");
    default:
        return QStringLiteral("loading");
    }
}

QString MedicalTypesScreen::errorText() const
{
    return _error->text();
}

void MedicalTypesScreen::render()
{
    const MedicalTypesState &state = _viewModel->state();
    if (const auto *error = std::get_if<MedicalTypesError>(&state)) {
        _error->setText(error->message);
        _body->setCurrentIndex(1);
        return;
    }
    const auto *ready = std::get_if<MedicalTypesReady>(&state);
    if (!ready) {
        _body->setCurrentIndex(0);
        return;
    }
    _treePanel->setTree(ready->tree, ready->selectedTypeId);
    _formsPanel->setState(*ready);
    _body->setCurrentIndex(2);
}
