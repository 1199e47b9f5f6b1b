/*
 * Builds the home screen and keeps it in step with services looked up in the context. The
 * constructor makes the fixed parts once; refresh() then sets what is visible, hands the session
 * data to the selectors and the version corner, and has rebuildEntries() make the links anew.
 * Signals of the session scope, the user session and the admin mode lead back to refresh(), and so
 * does the return from screens opened through openAndReturn(). The expanded flags live in the
 * screen because they must outlast a rebuild. The corner stands outside the layouts and is placed
 * by hand.
 */
#include "client/presentation/home_screen.h"
#include "shared/presentation/font_scale.h"

#include "client/deferred_start_work.h"
#include "client/presentation/app_style_sheet_gate.h"
#include "client/presentation/admin_mode_entry_dialog.h"
#include "client/presentation/database_dropdown.h"
#include "client/presentation/home_collapsible_section.h"
#include "client/presentation/home_link.h"
#include "client/presentation/home_session_user_line.h"
#include "client/presentation/home_version_corner.h"
#include "client/presentation/report_level_dropdown.h"
#include "client/presentation/report_year_selector.h"
#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/admin_mode_service.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_data_source_mode.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/route_names.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/storage_dialogs/database_storage_dialog.h"
#include "shared/presentation/widgets/standard_icons.h"
#include "shared/services/storage/database_storage_paths.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// The font itself for `text` when its own face holds every letter of it,
// else the font as it is (which takes a missing letter from another font).
// Looking for those other fonts sorts every installed font for the face's
// style and each script, and the heading is the one italic face of the
// start: that search is most of what the face costs before the first frame.
QFont withoutFallbackWhereComplete(const QFont &font, const QString &text)
{
    QFont single = font;
    single.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    const QFontMetrics metrics(single);
    // Goes by whole code points, as one outside the basic plane takes two QChars. A single missing
    // one gives back the font with its fallback.
    for (const char32_t c : text.toUcs4())
        if (!metrics.inFontUcs4(c))
            return font;
    return single;
}

QToolButton *iconButton(QWidget *parent, QStyle::StandardPixmap icon, const QString &tooltip, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(orvantaStandardIcon(parent, icon));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

HomeScreen::HomeScreen(std::shared_ptr<const AppContext> context, QWidget *parent)
    : QWidget(parent), _context(std::move(context))
{
    setObjectName(QStringLiteral("homeScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    // The content grows with the view but not below its minimum size; a smaller window scrolls
    // instead of squeezing the rows.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(_scroll);
    _content = new QWidget();
    _content->setMinimumSize(760, 520);
    _scroll->setWidget(_content);

    auto *column = new QVBoxLayout(_content);
    column->setContentsMargins(32, 24, 32, 24);
    auto *heading = new QLabel(QStringLiteral("Орванта"), _content);
    heading->setObjectName(QStringLiteral("homeHeading"));
    QFont hf = scaledFont(heading->font(), 2.2);
    hf.setBold(true);
    hf.setItalic(true);
    heading->setFont(withoutFallbackWhereComplete(hf, heading->text()));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addSpacing(16);

    auto *grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setColumnStretch(1, 1);
    grid->addWidget(boldLabel(QStringLiteral("База данных:"), _content), 0, 0);
    grid->addWidget(boldLabel(QStringLiteral("Отчётный год:"), _content), 1, 0);
    grid->addWidget(boldLabel(QStringLiteral("Уровень отчёта:"), _content), 2, 0);
    // Each selector shares its row with a dash that stands in for it while there is no session;
    // refresh() shows one of the two.
    _databases = new DatabaseDropdown(_content);
    _databasesNone = new QLabel(QStringLiteral("—"), _content);
    _attach = iconButton(_content, QStyle::SP_FileDialogNewFolder, QStringLiteral("Присоединить базу"),
                         QStringLiteral("attachStorage"));
    _years = new ReportYearSelector(_context, _content);
    _yearsNone = new QLabel(QStringLiteral("—"), _content);
    _levels = new ReportLevelDropdown(_context, _content);
    _levelsNone = new QLabel(QStringLiteral("—"), _content);
    _manageLevels = iconButton(_content, QStyle::SP_FileDialogDetailedView,
                               QStringLiteral("Управление уровнями отчёта"), QStringLiteral("manageReportLevels"));
    auto *dbRow = new QHBoxLayout();
    dbRow->addWidget(_databases, 1);
    dbRow->addWidget(_databasesNone, 1);
    dbRow->addWidget(_attach);
    auto *levelRow = new QHBoxLayout();
    levelRow->addWidget(_levels, 1);
    levelRow->addWidget(_levelsNone, 1);
    levelRow->addWidget(_manageLevels);
    auto *yearRow = new QHBoxLayout();
    yearRow->addWidget(_years, 1);
    yearRow->addWidget(_yearsNone, 1);
    grid->addLayout(dbRow, 0, 1);
    grid->addLayout(yearRow, 1, 1);
    grid->addLayout(levelRow, 2, 1);
    auto *gridRow = new QHBoxLayout();
    gridRow->addLayout(grid, 0);
    gridRow->addStretch(1);
    column->addLayout(gridRow);
    column->addSpacing(16);

    _entries = new QVBoxLayout();
    column->addLayout(_entries);
    column->addStretch(1);

    // A child of the screen, not of the scrolled content, so it stays at the top right while the
    // rest scrolls; no layout of the screen knows it.
    _corner = new QWidget(this);
    _corner->setObjectName(QStringLiteral("homeCorner"));
    auto *cornerColumn = new QVBoxLayout(_corner);
    cornerColumn->setContentsMargins(0, 0, 0, 0);
    _userLine = new HomeSessionUserLine(_context, _corner);
    _version = new HomeVersionCorner(_context, _corner);
    cornerColumn->addWidget(_userLine, 0, Qt::AlignRight);
    cornerColumn->addWidget(_version, 0, Qt::AlignRight);

    // Waits for the first paint of the version corner. While no session scope is found refresh()
    // keeps that corner hidden, so neither call is made from here.
    connect(_version, &HomeVersionCorner::firstShown, this, [this] {
        AppStyleSheetGate::release();
        if (const auto deferred = _context->find<DeferredStartWork>())
            deferred->homeShown();
    });
    connect(_attach, &QToolButton::clicked, this, &HomeScreen::attachStorage);
    connect(_manageLevels, &QToolButton::clicked, this,
            [this] { openAndReturn(QStringLiteral("/report-levels"), &_levelListVersion); });
    // The services are optional. One found here stays connected for the life of the screen, while
    // refresh() looks it up again by itself.
    if (const auto scope = _context->find<OrvantaSessionScope>())
        connect(scope.get(), &OrvantaSessionScope::settingsChanged, this, &HomeScreen::refresh);
    if (const auto session = _context->find<AppUserSessionService>())
        connect(session.get(), &AppUserSessionService::changed, this, &HomeScreen::refresh);
    if (const auto admin = _context->find<AdminModeService>())
        connect(admin.get(), &AdminModeService::changed, this, &HomeScreen::refresh);
    // Watched for the whole keyboard: the shortcut works whatever has the
    // focus. The filter sees the corner's layout requests too.
    qApp->installEventFilter(this);
    refresh();
}

HomeScreen::~HomeScreen()
{
    qApp->removeEventFilter(this);
}

bool HomeScreen::isAdminModeShortcut(const QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_G)
        return false;
    // Tests the two bits, not equality: Ctrl+Alt+Shift+G passes as well, Ctrl+G does not.
    const Qt::KeyboardModifiers mods = event->modifiers();
    return (mods & Qt::ControlModifier) && (mods & Qt::AltModifier);
}

// Installed on the application, so it gets the events of every object in the UI thread; the two
// cases it wants are picked out and the rest goes on unchanged.
bool HomeScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _corner && event->type() == QEvent::LayoutRequest) {
        // A line of the corner changed its size (the version corner's text
        // or its busy mark, the user line): the corner takes its new size
        // at once, at the same right edge. It has no layout of the screen
        // to do that for it.
        placeCorner();
        return false;
    }
    if (event->type() == QEvent::KeyPress && isAdminModeShortcut(static_cast<QKeyEvent *>(event))) {
        // One event reaches the filter once per receiver on its way up; act
        // on the first and swallow it.
        QPointer<HomeScreen> self(this);
        // Queued so that the dialog opens after the key event is dealt with, not inside the
        // filter.
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            const auto admin = self->_context->find<AdminModeService>();
            if (admin)
                showAdminModeEntryDialog(self->window(), admin.get());
        });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCorner();
}

// Keeps the corner 24 pixels from the right edge and 12 from the top. A screen 1000 wide and a
// corner 200 wide put it at x = 1000 - 200 - 24 = 776.
void HomeScreen::placeCorner()
{
    // The size hint is stale until the layout has taken in the latest texts and hidden parts.
    if (_corner->layout())
        _corner->layout()->activate();
    const QSize size = _corner->sizeHint();
    _corner->setGeometry(width() - size.width() - 24, 12, size.width(), size.height());
    // The scroll area fills the screen, so the corner must lie above it to be seen.
    _corner->raise();
}

// Looks the services up anew on each call and keeps none of them, so it can run after any change:
// from the constructor, from the three signals and after a pushed screen closes.
void HomeScreen::refresh()
{
    const auto scope = _context->find<OrvantaSessionScope>();
    const bool hasSession = bool(scope);
    const auto session = _context->find<AppUserSessionService>();
    const bool supervisor = session && session->isSupervisor();
    const auto mode = _context->find<OrvantaDataSourceMode>();
    const bool remote = mode && mode->remote;

    _databases->setVisible(hasSession);
    _years->setVisible(hasSession);
    _levels->setVisible(hasSession);
    _databasesNone->setVisible(!hasSession);
    _yearsNone->setVisible(!hasSession);
    _levelsNone->setVisible(!hasSession);
    // A supervisor on a remote source gets the level button but not the attach button; another
    // user there gets neither.
    _attach->setVisible(hasSession && !remote);
    _manageLevels->setVisible(hasSession && supervisor);
    _version->setVisible(hasSession);
    if (hasSession) {
        const OrvantaSessionData &data = scope->data();
        _databases->setSessionData(data);
        _years->setSessionData(data);
        _levels->setSessionData(data);
        // Counts the returns from the level screen: 0 becomes 1 after the first, so the dropdown
        // can see a change even when the session data is the same.
        _levels->setLevelListVersion(_levelListVersion);
        _version->setInputs(data, _versionCheckVersion);
    }
    rebuildEntries();
    placeCorner();
}

// Replaces the whole block of links instead of changing single ones, so the roles, the mode and
// the expanded flags are read in one place.
void HomeScreen::rebuildEntries()
{
    if (_entriesHost) {
        // Taken out of the layout at once, so that the new host gets its place, but deleted later:
        // a click inside the old host may still be on the stack.
        _entries->removeWidget(_entriesHost);
        _entriesHost->deleteLater();
    }
    _entriesHost = new QWidget(_content);
    auto *layout = new QVBoxLayout(_entriesHost);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    _entries->addWidget(_entriesHost);

    const auto session = _context->find<AppUserSessionService>();
    // Until the session knows its user the shell covers this screen, and the
    // session's change once it does builds the entries for that user.
    if (session && !session->isInitialized())
        return;
    // With no session service the user counts as neither supervisor nor entitled to summaries; the
    // admin mode is asked separately and does not depend on the role.
    const bool supervisor = session && session->isSupervisor();
    const bool summaries = session && session->canOpenSummaryReports();
    const auto admin = _context->find<AdminModeService>();
    const bool adminMode = admin && admin->isAdminMode();
    const auto mode = _context->find<OrvantaDataSourceMode>();
    const bool remote = mode && mode->remote;
    // Makes a link without a parent; the layout or block it is put into takes it over.
    auto link = [this](const QString &text, const QString &path) {
        return new HomeLink(text, [this, path] { open(path); });
    };

    if (supervisor) {
        // The last entry is built by hand because its return must raise the version counter, which
        // link() does not do.
        QList<QWidget *> entries{
            link(QStringLiteral("Формирование административной структуры территории"), QStringLiteral("/administration")),
            link(QStringLiteral("Ведение перечня типов учреждений и назначение им отчетных форм"),
                 QStringLiteral("/medical-types")),
            link(QStringLiteral("Отчётные формы"), QStringLiteral("/report-forms")),
            link(QStringLiteral("Контроли"), QStringLiteral("/form-controls")),
            link(QStringLiteral("Пользователи"), QStringLiteral("/users")),
            new HomeLink(QStringLiteral("Обновления программы"),
                         [this] { openAndReturn(QStringLiteral("/app-update"), &_versionCheckVersion); }),
        };
        layout->addWidget(new HomeCollapsibleSection(QStringLiteral("Настройка"), _settingsExpanded,
                                                     [this] { toggleSettings(); }, entries, _entriesHost));
    } else {
        layout->addSpacing(24);
    }
    // Locally the section has three entries; on a remote source just the comment review is left.
    if (adminMode) {
        QList<QWidget *> entries;
        if (!remote)
            entries.append(link(QStringLiteral("ИИ: проверка контролей"), QStringLiteral("/control-ai-review")));
        entries.append(link(QStringLiteral("Сверка комментариев контролей"), QStringLiteral("/control-comment-review")));
        if (!remote)
            entries.append(
                link(QStringLiteral("Методички → Markdown (для AI)"), QStringLiteral("/methodology-conversion")));
        layout->addWidget(new HomeCollapsibleSection(QStringLiteral("Для администратора"), _adminExpanded,
                                                     [this] { toggleAdmin(); }, entries, _entriesHost));
    }
    // Offered whatever the role or mode.
    layout->addWidget(link(QStringLiteral("Заполнение и контроль отчётных форм"), QStringLiteral("/form-data-entry")));
    if (summaries)
        layout->addWidget(
            link(QStringLiteral("Формирование и контроль сводных отчётов"), QStringLiteral("/summary-reports")));
    if (supervisor) {
        layout->addWidget(link(QStringLiteral("Формирование и контроль рассчитываемых форм (ф47)"),
                               QStringLiteral("/calculated-forms")));
        auto *block = new QFrame(_entriesHost);
        block->setObjectName(QStringLiteral("homeIndicators"));
        block->setFrameShape(QFrame::StyledPanel);
        auto *blockLayout = new QVBoxLayout(block);
        blockLayout->addWidget(boldLabel(QStringLiteral("Показатели"), block));
        for (QWidget *w : {static_cast<QWidget *>(link(QStringLiteral("Методика расчета показателей"),
                                                       QStringLiteral("/indicator-methodologies"))),
                           static_cast<QWidget *>(
                               link(QStringLiteral("Расчёт показателей"), QStringLiteral("/indicators/output")))}) {
            w->setParent(block);
            blockLayout->addWidget(w);
        }
        auto *blockRow = new QHBoxLayout();
        blockRow->addWidget(block);
        blockRow->addStretch(1);
        layout->addLayout(blockRow);
    }
}

QStringList HomeScreen::entryTexts() const
{
    QStringList texts;
    if (!_entriesHost)
        return texts;
    // Finds links at any depth, so those in sections and in the indicators block count too.
    // isHidden() is the link's own state; isVisible() would also be false when a parent is hidden.
    for (const HomeLink *l : _entriesHost->findChildren<HomeLink *>())
        if (!l->isHidden())
            texts.append(l->text());
    return texts;
}

bool HomeScreen::tapEntry(const QString &text)
{
    if (!_entriesHost)
        return false;
    for (HomeLink *l : _entriesHost->findChildren<HomeLink *>())
        if (!l->isHidden() && l->text() == text) {
            // Returns right after the tap: the callback may change the screen, and the list must
            // not be used further.
            l->tap();
            return true;
        }
    return false;
}

QStringList HomeScreen::sectionTitles() const
{
    QStringList titles;
    if (_entriesHost)
        for (const HomeCollapsibleSection *s : _entriesHost->findChildren<HomeCollapsibleSection *>())
            titles.append(s->title());
    return titles;
}

// The flag turns at once but the links follow on the next turn of the event loop, as the click
// comes from a header inside the host being replaced. Until then entryTexts() gives the old
// entries.
void HomeScreen::toggleSettings()
{
    _settingsExpanded = !_settingsExpanded;
    QTimer::singleShot(0, this, [this] { rebuildEntries(); });
}

void HomeScreen::toggleAdmin()
{
    _adminExpanded = !_adminExpanded;
    QTimer::singleShot(0, this, [this] { rebuildEntries(); });
}

void HomeScreen::open(const QString &path)
{
    orvantaOpenScreen(*_context, path);
}

// Raises the counter on every return, whatever the screen hands back. The pointer must lead to a
// member of this screen: it is followed after the test that the screen still lives.
void HomeScreen::openAndReturn(const QString &path, int *counter)
{
    OrvantaRouter *router = _context->router();
    if (!router)
        return;
    QPointer<HomeScreen> self(this);
    router->push(path, [self, counter](const QVariant &) {
        if (!self)
            return;
        ++*counter;
        self->refresh();
    });
}

void HomeScreen::attachStorage()
{
    const auto scope = _context->find<OrvantaSessionScope>();
    if (!scope)
        return;
    // A copy, because the session's data may change while the dialog is open.
    const OrvantaSessionData data = scope->data();
    QPointer<HomeScreen> self(this);
    const auto outcome = showDatabaseStorageDialog(window(), data.applicationRoot,
                                                   defaultDatabaseStoragePath(data.applicationRoot), true,
                                                   data.config.databases);
    // The screen may have gone while the dialog was open, the dialog may give no outcome, and the
    // session data may carry no attach operation.
    if (!self || !outcome || !data.attach)
        return;
    // The answer can arrive after the screen is gone, so self is tested once more. False means the
    // path was already listed.
    data.attach(outcome->entry, outcome->importLegacyYear, [self](bool added) {
        if (!self)
            return;
        OrvantaNotice::show(self, added ? QStringLiteral("Хранилище добавлено и выбрано как активное")
                                        : QStringLiteral("Каталог с таким путём уже есть в списке"));
    });
}
