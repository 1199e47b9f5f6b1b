#include "features/administration/presentation/administration_screen.h"

#include "core/router/orvanta_router.h"
#include "features/administration/presentation/administration_edit_form.h"
#include "features/administration/presentation/administration_tree_panel.h"
#include "features/administration/presentation/administration_view_model.h"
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

AdministrationScreen::AdministrationScreen(std::shared_ptr<const AppContext> context,
                                           AdministrationViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(viewModel), _breadcrumb(new OrvantaBreadcrumbBar(this)),
      _refresh(new QToolButton), _body(new QStackedWidget(this)), _error(new QLabel),
      _treePanel(new AdministrationTreePanel(viewModel)), _editForm(new AdministrationEditForm)
{
    _viewModel->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _breadcrumb->setTitle(QStringLiteral("Административная структура территории"));
    _breadcrumb->navigateWithRouter([this] { return _context ? _context->router() : nullptr; });
    _refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _refresh->setToolTip(QStringLiteral("Обновить"));
    _refresh->setAutoRaise(true);
    connect(_refresh, &QToolButton::clicked, this, [this]() {
        const AdministrationReady *ready = _viewModel->ready();
        _viewModel->load(ready ? ready->selectedId : std::nullopt);
    });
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
    h->addWidget(framed(_editForm), 1);
    _body->addWidget(panes);
    layout->addWidget(_body, 1);

    _editForm->setSaveCallback(
        [this](const AdministrationRecord &record, auto done) { _viewModel->save(record, done); });
    connect(_viewModel, &AdministrationViewModel::stateChanged, this, &AdministrationScreen::render);
    connect(_viewModel, &AdministrationViewModel::operationFailed, this,
            [this](const QString &message) { OrvantaNotice::show(this, message); });
    render();
}

QString AdministrationScreen::bodyKind() const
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

QString AdministrationScreen::errorText() const
{
    return _error->text();
}

void AdministrationScreen::render()
{
    const AdministrationState &state = _viewModel->state();
    if (const auto *error = std::get_if<AdministrationError>(&state)) {
        _error->setText(error->message);
        _body->setCurrentIndex(1);
        _refillForm = true;
        return;
    }
    const auto *ready = std::get_if<AdministrationReady>(&state);
    if (!ready) {
        _body->setCurrentIndex(0);
        _refillForm = true;
        return;
    }
    _treePanel->setTree(ready->tree, ready->selectedId);
    const AdministrationTreeNode *node =
        ready->selectedId ? findAdministrationNode(ready->tree, *ready->selectedId) : nullptr;
    _editForm->setInputs(node ? std::optional<AdministrationRecord>(node->record) : std::nullopt,
                         node && node->children.isEmpty(), ready->medicalTypeOptions, _refillForm);
    _refillForm = false;
    _body->setCurrentIndex(2);
}
