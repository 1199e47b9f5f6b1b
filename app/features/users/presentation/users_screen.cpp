#include "features/users/presentation/users_screen.h"

#include "core/router/orvanta_router.h"
#include "features/users/presentation/user_edit_form.h"
#include "features/users/presentation/users_list_panel.h"
#include "features/users/presentation/users_view_model.h"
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

UsersScreen::UsersScreen(std::shared_ptr<const AppContext> context, UsersViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(viewModel), _breadcrumb(new OrvantaBreadcrumbBar(this)),
      _refresh(new QToolButton), _body(new QStackedWidget(this)), _error(new QLabel),
      _listPanel(new UsersListPanel(viewModel)), _editForm(new UserEditForm)
{
    _viewModel->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _breadcrumb->setTitle(QStringLiteral("Управление пользователями"));
    _breadcrumb->navigateWithRouter([this] { return _context ? _context->router() : nullptr; });
    _refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _refresh->setToolTip(QStringLiteral("Обновить"));
    _refresh->setAutoRaise(true);
    connect(_refresh, &QToolButton::clicked, this, [this]() {
        const UsersReady *ready = _viewModel->ready();
        _viewModel->load(ready ? ready->selectedId : std::nullopt, ready && ready->isNewDraft);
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
    h->addWidget(framed(_listPanel), 1);
    h->addWidget(framed(_editForm), 1);
    _body->addWidget(panes);
    layout->addWidget(_body, 1);

    _editForm->setSaveOperation(
        [this](const AppUserDraft &draft, UserEditForm::Done done) { _viewModel->save(draft, done); });
    connect(_viewModel, &UsersViewModel::stateChanged, this, &UsersScreen::render);
    render();
}

QString UsersScreen::bodyKind() const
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

QString UsersScreen::errorText() const
{
    return _error->text();
}

void UsersScreen::render()
{
    const UsersState &state = _viewModel->state();
    if (const auto *error = std::get_if<UsersError>(&state)) {
        _error->setText(error->message);
        _body->setCurrentIndex(1);
        return;
    }
    const auto *ready = std::get_if<UsersReady>(&state);
    if (!ready) {
        _body->setCurrentIndex(0);
        return;
    }
    _listPanel->setState(*ready);
    _editForm->setInputs(ready->selectedUser(), ready->isNewDraft, ready->administrationTree, ready->summaryReports);
    _editForm->setSupervisorFirstNote(_viewModel->needsSupervisorFirst() ? UsersViewModel::kSupervisorFirst : QString());
    _body->setCurrentIndex(2);
}
