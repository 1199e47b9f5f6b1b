/*
 * Builds a screen with a breadcrumb bar above a stack of three pages, and switches between them.
 * The constructor adds the loading and error pages, setPanes() appends the two framed panes as the
 * third, and the show methods only change the current index, so the panes live on while another
 * page covers them. A separate function builds the add menu for tree screens.
 */
#include "shared/presentation/master_detail/orvanta_master_detail_screen.h"

#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/widgets/orvanta_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// These values are positions in the stack, so pages must be added in this order: progress and
// error in the constructor, panes in setPanes().
enum Page { loadingPage = 0, errorPage = 1, readyPage = 2 };

QWidget *progressPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QProgressBar;
    // Equal minimum and maximum make Qt show a busy indicator without a percentage.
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
    // Adding the content to the layout makes the frame its parent, so the frame deletes it.
    layout->addWidget(content);
    return frame;
}

} // namespace

OrvantaMasterDetailScreen::OrvantaMasterDetailScreen(const QString &title, std::function<OrvantaRouter *()> router,
                                                     QWidget *parent)
    : QWidget(parent), _breadcrumb(new OrvantaBreadcrumbBar(this)), _refresh(new QToolButton),
      _body(new QStackedWidget(this)), _error(new QLabel)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _breadcrumb->setTitle(title);
    _breadcrumb->navigateWithRouter(std::move(router));
    _refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _refresh->setToolTip(QStringLiteral("Обновить"));
    _refresh->setAutoRaise(true);
    _breadcrumb->addTrailing(_refresh);
    layout->addWidget(_breadcrumb);

    // The first page added becomes the current one, so the screen starts out loading.
    _body->addWidget(progressPage());
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _body->addWidget(_error);
    layout->addWidget(_body, 1);
}

void OrvantaMasterDetailScreen::setPanes(QWidget *master, QWidget *detail)
{
    auto *panes = new QWidget;
    auto *h = new QHBoxLayout(panes);
    h->setContentsMargins(8, 8, 8, 8);
    h->setSpacing(8);
    h->addWidget(framed(master), 1);
    h->addWidget(framed(detail), 1);
    // Old panes are deleted only after the new page is built. A widget passed in again has by then
    // moved to its new frame and survives.
    while (_body->count() > readyPage)
        delete _body->widget(readyPage);
    _body->addWidget(panes);
}

void OrvantaMasterDetailScreen::onRefresh(std::function<void()> reload)
{
    // Connections add up: a second call would make one click run both functions. The function must
    // not be empty, since calling an empty std::function throws.
    connect(_refresh, &QToolButton::clicked, this, [reload = std::move(reload)] { reload(); });
}

QString OrvantaMasterDetailScreen::bodyKind() const
{
    switch (_body->currentIndex()) {
    case errorPage:
        return QStringLiteral("error");
    case readyPage:
        return QStringLiteral("ready");
    default:
        return QStringLiteral("loading");
    }
}

QString OrvantaMasterDetailScreen::errorText() const
{
    // The label keeps its last message after the screen has moved to another page; bodyKind()
    // tells whether it is being shown.
    return _error->text();
}

void OrvantaMasterDetailScreen::showLoading()
{
    _body->setCurrentIndex(loadingPage);
}

void OrvantaMasterDetailScreen::showError(const QString &message)
{
    _error->setText(message);
    _body->setCurrentIndex(errorPage);
}

void OrvantaMasterDetailScreen::showReady()
{
    // Needs setPanes() first: without a third page QStackedWidget ignores the index and the
    // current page stays.
    _body->setCurrentIndex(readyPage);
}

void OrvantaMasterDetailScreen::showOperationFailure(const QString &message)
{
    // The current page is left alone, so the panes remain in view behind the notice.
    OrvantaNotice::show(this, message);
}

OrvantaMenuEntry orvantaTreeAddMenu(const QString &idPrefix, bool hasSelection, std::function<void()> addSameLevel,
                                    std::function<void()> addInside)
{
    OrvantaMenuEntry same = OrvantaMenuEntry::item(QStringLiteral("На том же уровне"), idPrefix + QStringLiteral("_add_same"),
                                                   std::move(addSameLevel));
    // Only this entry receives hasSelection, because a child needs a parent node, while a node on
    // the same level can also be a root.
    OrvantaMenuEntry into = OrvantaMenuEntry::item(QStringLiteral("Внутрь (подуровень)"),
                                                   idPrefix + QStringLiteral("_add_into"), std::move(addInside),
                                                   hasSelection);
    OrvantaMenuEntry add =
        OrvantaMenuEntry::submenu(QStringLiteral("Добавить"), idPrefix + QStringLiteral("_add"), {same, into});
    add.icon = OrvantaIcons::add();
    return add;
}
